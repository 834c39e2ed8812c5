// The host's event client: listen to a named event, emit one. Loaded on
// first use through loadEventClient() in ./events.
import { requireHost, type HostEvent, type UnlistenFn } from "./bridge";

/** Registers a handler for an event; resolves with the function that releases it. */
export function listen<T>(event: string, handler: (event: HostEvent<T>) => void): Promise<UnlistenFn> {
  return requireHost().listen(event, handler as (event: HostEvent<unknown>) => void);
}

/** Sends an event to every listener of the application. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await requireHost().emit(event, payload ?? null);
}

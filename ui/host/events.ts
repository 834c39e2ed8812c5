// Host events for the page's components: the event client, loaded on first
// use, and subscriptions that last as long as a component.
import { isNativeHost, type HostEvent, type UnlistenFn } from "./bridge";
import { loadOnFirstUse } from "./loadOnFirstUse";

export type EventClient = typeof import("./eventClient");

export const loadEventClient: () => Promise<EventClient> = loadOnFirstUse(() => import("./eventClient"));

/**
 * Subscribes to a host event for the life of a component: call it when the
 * component is first displayed and call the answer when it goes away. A
 * subscription that completes after that is released at once. Outside the
 * host it does nothing.
 */
export function subscribe<T>(event: string, handler: (event: HostEvent<T>) => void): () => void {
  if (!isNativeHost()) return () => {};
  let gone = false;
  let release: UnlistenFn | null = null;
  loadEventClient()
    .then((client) => client.listen<T>(event, handler))
    .then(
      (unlisten) => {
        if (gone) unlisten();
        else release = unlisten;
      },
      () => {
        // Without a subscription the component simply hears nothing.
      },
    );
  return () => {
    gone = true;
    if (release) {
      const r = release;
      release = null;
      r();
    }
  };
}

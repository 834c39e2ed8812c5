// The window client, loaded on first use.

export type WindowClientModule = typeof import("./windowClient");

let windowClient: Promise<WindowClientModule> | null = null;

export function loadWindowClient(): Promise<WindowClientModule> {
  if (!windowClient) {
    windowClient = import("./windowClient").catch((e: unknown) => {
      windowClient = null;
      throw e;
    });
  }
  return windowClient;
}

// The window client, loaded on first use.
import { loadOnFirstUse } from "./loadOnFirstUse";

export type WindowClientModule = typeof import("./windowClient");

export const loadWindowClient: () => Promise<WindowClientModule> = loadOnFirstUse(() => import("./windowClient"));

// What the frame starts only inside the desktop host, in this order: the
// recent-files list, the window geometry (restored, then tracked), and the
// subscriptions to the shell's open-file requests and menu choices (Edit ›
// Select All among them, which the shell hands over while no text field has
// the focus).
import { useEffect, useRef } from "react";
import { getRecentFiles } from "../host/files";
import { isNativeHost } from "../host/bridge";
import { subscribe } from "../host/events";
import type { RecentFile } from "../host/files";
import { SETTINGS_KEYS } from "../host/settings";
import { restoreWindowGeometry, trackWindowGeometry } from "./windowGeometry";

export interface HostServiceHandlers {
  setRecentFiles: (files: RecentFile[]) => void;
  /** Opens the first path of an open-file request. */
  openPath: (path: string) => void;
  /** Runs a chosen menu item's identifier. */
  onMenu: (id: string) => void;
  /** The window's Select All, chosen while no text field has the focus. */
  selectAll: () => void;
}

/** The window's Select All, when no text field takes it. */
export const SELECT_ALL_EVENT = "hostkit://select-all";

/** The first path of an `app-open-path` payload, or null when it holds none. */
export function firstOpenPath(payload: unknown): string | null {
  if (!Array.isArray(payload)) return null;
  const first: unknown = payload[0];
  return typeof first === "string" && first !== "" ? first : null;
}

/** The identifier of an `app-menu` payload, or null for an empty one. */
export function menuItemId(payload: unknown): string | null {
  return typeof payload === "string" && payload !== "" ? payload : null;
}

export function useHostServices(handlers: HostServiceHandlers): void {
  const current = useRef(handlers);
  current.current = handlers;

  useEffect(() => {
    if (!isNativeHost()) return;
    let gone = false;
    getRecentFiles().then(
      (files) => {
        if (!gone) current.current.setRecentFiles(Array.isArray(files) ? files : []);
      },
      () => {
        if (!gone) current.current.setRecentFiles([]);
      },
    );
    let stopTracking: (() => void) | null = null;
    void restoreWindowGeometry(SETTINGS_KEYS.window).then(() => {
      if (!gone) stopTracking = trackWindowGeometry(SETTINGS_KEYS.window);
    });
    return () => {
      gone = true;
      stopTracking?.();
    };
  }, []);

  useEffect(
    () =>
      subscribe<unknown>("app-open-path", (event) => {
        const path = firstOpenPath(event.payload);
        if (path !== null) current.current.openPath(path);
      }),
    [],
  );

  useEffect(
    () =>
      subscribe<unknown>("app-menu", (event) => {
        const id = menuItemId(event.payload);
        if (id !== null) current.current.onMenu(id);
      }),
    [],
  );

  useEffect(() => subscribe<unknown>(SELECT_ALL_EVENT, () => current.current.selectAll()), []);
}

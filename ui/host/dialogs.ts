// The host's native dialogs: open, save and message boxes, modal to the window.
import { invoke } from "./bridge";

export type SaveFormat = "tqorvane" | "png" | "svg" | "pdf";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

/** The save dialog's filter for each format. */
export const saveFilters: Readonly<Record<SaveFormat, DialogFilter>> = Object.freeze({
  tqorvane: { name: "TQ Orvane diagram", extensions: ["tqorvane"] },
  png: { name: "PNG image", extensions: ["png"] },
  svg: { name: "SVG", extensions: ["svg"] },
  pdf: { name: "PDF", extensions: ["pdf"] },
});

/** The native open dialog for one diagram, started in the folder when one is given: its path, or null when cancelled. */
export async function pickDiagramToOpen(folder: string | null = null): Promise<string | null> {
  const answer = await invoke<unknown>("plugin:dialog|open", {
    options: {
      title: "Open diagram",
      multiple: false,
      directory: false,
      filters: [
        { name: "TQ Orvane diagram", extensions: ["tqorvane"] },
        { name: "All files", extensions: ["*"] },
      ],
      ...(folder === null ? {} : { defaultPath: folder }),
    },
  });
  return typeof answer === "string" ? answer : null;
}

/** The native save dialog, proposing the default path (a name, in a folder when it names one): the chosen path, or null when cancelled. */
export async function pickSavePath(defaultPath: string, format: SaveFormat): Promise<string | null> {
  const filter = saveFilters[format];
  const answer = await invoke<unknown>("plugin:dialog|save", {
    options: { title: "Save As", defaultPath, filters: [{ name: filter.name, extensions: [...filter.extensions] }] },
  });
  return typeof answer === "string" ? answer : null;
}

export type MessageKind = "info" | "warning" | "error";

/** A native message box modal to the window. */
export async function showMessage(message: string, options: { title?: string; kind?: MessageKind } = {}): Promise<void> {
  await invoke<boolean>("plugin:dialog|message", { options: { message, title: options.title, kind: options.kind ?? "info" } });
}

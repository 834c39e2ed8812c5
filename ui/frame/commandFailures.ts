// Editing commands that the user starts (the native menu, the shortcuts, the
// toolbar, the panels, the context menu) and that fail say so in the status
// line, never only in the console. A command that refuses to act names its
// reason; any other failure gives the command's own sentence. The document
// stays as it was: a command commits only when it has finished its work.
import { CommandRefusal } from "../editor/commandRefusal";
import type { Editor } from "../editor/workingState";

export const COMMAND_FAILED = "Could not complete that command.";
export const LAYOUT_FAILED = "Could not lay out the shapes.";

/** The sentences of the commands that have one of their own, by the editor's command name. */
const FAILURE_TEXTS: ReadonlyMap<string, string> = new Map([["runLayout", LAYOUT_FAILED]]);

/** The status line's text for a failure of the named editor command. */
export function commandFailureText(command: string, error: unknown): string {
  if (error instanceof CommandRefusal) return error.message;
  return FAILURE_TEXTS.get(command) ?? COMMAND_FAILED;
}

/** The editor's commands, each reporting its failure with its text instead of throwing. */
export function reportingFailures(editor: Editor, report: (text: string, error: unknown) => void): Editor {
  const guarded: Record<string, unknown> = { ...editor };
  for (const [name, value] of Object.entries(editor)) {
    if (typeof value !== "function") continue;
    const command = value as (...args: unknown[]) => unknown;
    guarded[name] = (...args: unknown[]) => {
      try {
        return command(...args);
      } catch (error) {
        report(commandFailureText(name, error), error);
        return undefined;
      }
    };
  }
  return guarded as Editor;
}

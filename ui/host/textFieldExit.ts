// When the focus last left a text field, and whether a key was typed into one.
//
// A key can reach the page after the focus has left the field it was typed
// into: the desktop shell's web view queues key presses apart from pointer
// presses, so a click made after a run of keys can be handled before the last
// of them, and a busy page widens that gap. Every event carries the time it
// was made, so a key made before the focus left a text field was typed into
// that field, however late it is handled: it is text, never a shortcut.
import { isTextInputTarget } from "./isTextInputTarget";

/** The parts of a key event read here; events made by tests may leave out the time. */
export interface TypedKey {
  target: EventTarget | null;
  timeStamp?: number;
}

/** The time stamp of the press or key being handled in this task, or none. */
let handling: number | null = null;
/** When the focus last left a text field; keys made before it belong to that field. */
let leftAt = -Infinity;

const INPUT_EVENTS = ["pointerdown", "mousedown", "keydown"] as const;

function noteInput(e: Event): void {
  if (handling === null) setTimeout(() => (handling = null), 0);
  handling = e.timeStamp;
}

function noteFocusOut(e: FocusEvent): void {
  if (isTextInputTarget(e)) noteTextFieldLeft(textFieldExitStamp());
}

/** Notes that the focus left a text field at `at`; for a field taken out of the page, which a browser need not report. */
export function noteTextFieldLeft(at: number): void {
  leftAt = Math.max(leftAt, at);
}

/**
 * The time at which the focus leaves a text field now: that of the press or
 * key being handled (the click on a button, the Tab or Escape key), or the
 * present moment when the focus moves by itself.
 */
export function textFieldExitStamp(): number {
  return handling ?? performance.now();
}

/** Follows presses, keys and the focus leaving text fields, on the whole window; answers the action that stops it. */
export function watchTextFieldExits(): () => void {
  for (const t of INPUT_EVENTS) window.addEventListener(t, noteInput, true);
  window.addEventListener("focusout", noteFocusOut, true);
  return () => {
    for (const t of INPUT_EVENTS) window.removeEventListener(t, noteInput, true);
    window.removeEventListener("focusout", noteFocusOut, true);
  };
}

/** True for a key typed into a text field: one aimed at a field, or one made before the focus left a field. */
export function typedIntoTextField(e: TypedKey): boolean {
  return isTextInputTarget(e) || (e.timeStamp !== undefined && e.timeStamp < leftAt);
}

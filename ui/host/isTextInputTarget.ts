// Whether a key press belongs to a text field: keys typed into an input, a text
// area or editable content edit the text and are left alone by the window's
// shortcuts (the tool letters, Delete, undo and the others).

/** True when the event's target is an INPUT or TEXTAREA element or is content-editable; false without a target. */
export function isTextInputTarget(e: { target: EventTarget | null }): boolean {
  const t = e.target as (EventTarget & { tagName?: string; isContentEditable?: boolean }) | null;
  if (!t) return false;
  const tag = typeof t.tagName === "string" ? t.tagName.toUpperCase() : "";
  return tag === "INPUT" || tag === "TEXTAREA" || t.isContentEditable === true;
}

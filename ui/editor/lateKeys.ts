// Keys typed into the in-place text editor that are handled after it closed.
// The desktop shell's web view can hand the page a click before key presses
// made earlier (it queues the two kinds apart), so a click that leaves the
// field may close it while letters typed before the click are still on their
// way. Those keys are made before the moment the field was left; they are
// taken here, on the whole window and before anything else sees them, and
// typed into the text as the field would have: no shortcut, button or other
// field gets them. The first key made after that moment ends the catch.

/** The field's text and selection when it was left. */
export interface LeftText {
  value: string;
  start: number;
  end: number;
}

/** The text after a key typed into it, or none for a key that is not typing (a shortcut, an arrow). */
export function typeKey(text: LeftText, key: { key: string; ctrlKey: boolean; metaKey: boolean; altKey: boolean }): LeftText | null {
  if (key.ctrlKey || key.metaKey || key.altKey) return null;
  const { value, start, end } = text;
  const put = (s: string, from: number, to: number): LeftText => {
    const at = from + s.length;
    return { value: value.slice(0, from) + s + value.slice(to), start: at, end: at };
  };
  if (key.key === "Enter") return put("\n", start, end);
  if (key.key === "Backspace") return start !== end ? put("", start, end) : put("", Math.max(0, start - charBefore(value, start)), start);
  if (key.key === "Delete") return start !== end ? put("", start, end) : put("", start, Math.min(value.length, start + charAfter(value, start)));
  // A key that types one character names it: one code point.
  if ([...key.key].length === 1) return put(key.key, start, end);
  return null;
}

/** The code units of the character before `at`: two for a surrogate pair. */
function charBefore(value: string, at: number): number {
  if (at <= 0) return 0;
  const c = value.charCodeAt(at - 1);
  return at >= 2 && c >= 0xdc00 && c <= 0xdfff ? 2 : 1;
}

function charAfter(value: string, at: number): number {
  const c = value.charCodeAt(at);
  return c >= 0xd800 && c <= 0xdbff && at + 1 < value.length ? 2 : 1;
}

/**
 * Takes the keys made before `leftAt` that type into the text left in the
 * field, and hands each new text to `apply`. Escape, made before the field was
 * left, only ended the edit and is taken too.
 */
export function catchLateKeys(leftAt: number, left: LeftText, apply: (text: string) => void): void {
  let text = left;
  const taken = new Set<string>();
  const stop = () => {
    window.removeEventListener("keydown", onKeyDown, true);
    window.removeEventListener("keyup", onKeyUp, true);
  };
  const take = (e: KeyboardEvent) => {
    e.preventDefault();
    e.stopImmediatePropagation();
  };
  function onKeyDown(e: KeyboardEvent) {
    if (e.timeStamp >= leftAt) {
      stop();
      return;
    }
    if (e.isComposing) return;
    if (e.key === "Escape") {
      taken.add(e.code);
      take(e);
      return;
    }
    const next = typeKey(text, e);
    if (next === null) return;
    taken.add(e.code);
    take(e);
    text = next;
    apply(next.value);
  }
  // The release of a taken key goes with it (Space or Enter released on a button would press it).
  function onKeyUp(e: KeyboardEvent) {
    if (e.timeStamp < leftAt && taken.delete(e.code)) take(e);
  }
  window.addEventListener("keydown", onKeyDown, true);
  window.addEventListener("keyup", onKeyUp, true);
}

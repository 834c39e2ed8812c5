// The selection as a set of ids, made once per selection list: the canvas,
// the selected-objects lookup and the commands all ask for it, and a
// selection of every object of a large page is costly to hash again.
const sets = new WeakMap<readonly string[], ReadonlySet<string>>();

export function selectionSet(selection: readonly string[]): ReadonlySet<string> {
  let s = sets.get(selection);
  if (!s) {
    s = new Set(selection);
    sets.set(selection, s);
  }
  return s;
}

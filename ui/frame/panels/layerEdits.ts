// The layers panel's changes to a page's layer list (bottom first). Each gives
// the whole new list.
import type { Layer } from "../../model/document";

/** The list with the layer at `index` moved one place up (+1, towards the top) or down (-1); a move off either end changes nothing. */
export function moveLayer(layers: readonly Layer[], index: number, step: 1 | -1): Layer[] {
  const target = index + step;
  if (index < 0 || index >= layers.length || target < 0 || target >= layers.length) return [...layers];
  const next = [...layers];
  const [layer] = next.splice(index, 1);
  next.splice(target, 0, layer);
  return next;
}

export function changeLayer(layers: readonly Layer[], index: number, patch: Partial<Pick<Layer, "name" | "visible" | "locked">>): Layer[] {
  return layers.map((l, i) => (i === index ? { ...l, ...patch } : l));
}

// The layers panel of the side column: the current page's layers, topmost
// first, each with visibility, lock, name and moves up and down.
//
// The rows are drawn again only when a layer's name, visibility, lock or
// place changes: an edit of the page's objects gives every layer that holds
// them a new record, and rows drawn again repaint the side column. The
// changes act on the layers as they stand, which the panel keeps at every
// update.
import { memo, useLayoutEffect, useRef, type JSX, type RefObject } from "react";
import type { Layer } from "../../model/document";
import { changeLayer, moveLayer } from "./layerEdits";

export interface LayersPanelProps {
  /** The current page's layers, bottom first. */
  layers: readonly Layer[];
  onChange: (layers: Layer[]) => void;
  onAdd: () => void;
}

export function LayersPanel({ layers, onChange, onAdd }: LayersPanelProps): JSX.Element {
  const current = useRef(layers);
  useLayoutEffect(() => {
    current.current = layers;
  });
  return <LayerRows layers={layers} current={current} onChange={onChange} onAdd={onAdd} />;
}

interface LayerRowsProps extends LayersPanelProps {
  /** The layers as they stand, which every change starts from. */
  current: RefObject<readonly Layer[]>;
}

function showsSame(a: LayerRowsProps, b: LayerRowsProps): boolean {
  if (a.current !== b.current || a.onChange !== b.onChange || a.onAdd !== b.onAdd || a.layers.length !== b.layers.length) return false;
  return a.layers.every((x, i) => {
    const y = b.layers[i];
    return x === y || (x.id === y.id && x.name === y.name && x.visible === y.visible && x.locked === y.locked);
  });
}

const LayerRows = memo(function LayerRows({ layers, current, onChange, onAdd }: LayerRowsProps): JSX.Element {
  const rows = layers.map((layer, index) => ({ layer, index })).reverse();
  return (
    <section className="layer-list">
      <div className="panel-head">
        <h2>Layers</h2>
        <button type="button" className="text-btn" onClick={() => onAdd()}>
          Add
        </button>
      </div>
      {rows.map(({ layer, index }) => (
        <div key={layer.id} className="layer-row">
          <button
            type="button"
            className={layer.visible ? "tool-btn is-active" : "tool-btn"}
            title={layer.visible ? "Hide layer" : "Show layer"}
            onClick={() => onChange(changeLayer(current.current, index, { visible: !layer.visible }))}
          >
            {layer.visible ? "•" : "○"}
          </button>
          <button
            type="button"
            className={layer.locked ? "tool-btn is-active" : "tool-btn"}
            title={layer.locked ? "Unlock layer" : "Lock layer"}
            onClick={() => onChange(changeLayer(current.current, index, { locked: !layer.locked }))}
          >
            {layer.locked ? "Lock" : "Open"}
          </button>
          <input
            type="text"
            aria-label="Layer name"
            value={layer.name}
            onChange={(e) => onChange(changeLayer(current.current, index, { name: e.target.value }))}
          />
          <button
            type="button"
            className="tool-btn"
            title="Bring layer up"
            disabled={index === layers.length - 1}
            onClick={() => onChange(moveLayer(current.current, index, 1))}
          >
            ↑
          </button>
          <button
            type="button"
            className="tool-btn"
            title="Send layer down"
            disabled={index === 0}
            onClick={() => onChange(moveLayer(current.current, index, -1))}
          >
            ↓
          </button>
        </div>
      ))}
    </section>
  );
}, showsSame);

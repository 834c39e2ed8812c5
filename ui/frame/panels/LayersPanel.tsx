// The layers panel of the side column: the current page's layers, topmost
// first, each with visibility, lock, name and moves up and down.
import { memo, type JSX } from "react";
import type { Layer } from "../../model/document";
import { changeLayer, moveLayer } from "./layerEdits";

export interface LayersPanelProps {
  /** The current page's layers, bottom first. */
  layers: readonly Layer[];
  onChange: (layers: Layer[]) => void;
  onAdd: () => void;
}

export const LayersPanel = memo(function LayersPanel({ layers, onChange, onAdd }: LayersPanelProps): JSX.Element {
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
            onClick={() => onChange(changeLayer(layers, index, { visible: !layer.visible }))}
          >
            {layer.visible ? "•" : "○"}
          </button>
          <button
            type="button"
            className={layer.locked ? "tool-btn is-active" : "tool-btn"}
            title={layer.locked ? "Unlock layer" : "Lock layer"}
            onClick={() => onChange(changeLayer(layers, index, { locked: !layer.locked }))}
          >
            {layer.locked ? "Lock" : "Open"}
          </button>
          <input
            type="text"
            aria-label="Layer name"
            value={layer.name}
            onChange={(e) => onChange(changeLayer(layers, index, { name: e.target.value }))}
          />
          <button
            type="button"
            className="tool-btn"
            title="Bring layer up"
            disabled={index === layers.length - 1}
            onClick={() => onChange(moveLayer(layers, index, 1))}
          >
            ↑
          </button>
          <button
            type="button"
            className="tool-btn"
            title="Send layer down"
            disabled={index === 0}
            onClick={() => onChange(moveLayer(layers, index, -1))}
          >
            ↓
          </button>
        </div>
      ))}
    </section>
  );
});

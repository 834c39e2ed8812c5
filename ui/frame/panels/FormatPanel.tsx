// The format panel of the side column: the style of the selected shapes and
// connectors. Each field shows the first selected shape's (or connector's)
// value; each change applies to all of them alike and reports every selected
// object, changed or not.
import { memo, type JSX } from "react";
import type { ConnectorKind, DiagramObject } from "../../model/document";
import { FILL_SWATCHES, LINE_SWATCHES } from "./catalogue";
import {
  FONT_SIZE_FALLBACK,
  formatTargets,
  LINE_WIDTH_FALLBACK,
  readNumberEntry,
  setConnectorKindOf,
  setConnectorLabel,
  setEndArrow,
  setShapeText,
  styleShapes,
  toggleBold,
  toggleItalic,
  BOLD_WEIGHT,
} from "./formatEdits";

export interface FormatPanelProps {
  /** The selected objects of the current page, in the page's order. */
  selected: readonly DiagramObject[];
  onChange: (objects: DiagramObject[]) => void;
}

interface SwatchRowProps {
  caption: string;
  colours: readonly string[];
  current: string;
  onPick: (colour: string) => void;
}

function SwatchRow({ caption, colours, current, onPick }: SwatchRowProps): JSX.Element {
  return (
    <>
      <div className="swatch-label">{caption}</div>
      <div className="swatches">
        {colours.map((c) => (
          <button
            key={c}
            type="button"
            className={c === current ? "swatch is-active" : "swatch"}
            aria-label={caption + " " + c}
            style={{ background: c }}
            onClick={() => onPick(c)}
          />
        ))}
      </div>
    </>
  );
}

export const FormatPanel = memo(function FormatPanel({ selected, onChange }: FormatPanelProps): JSX.Element {
  const { shape, connector } = formatTargets(selected);
  if (!shape && !connector) {
    return (
      <section className="format-panel">
        <h2>Format</h2>
        <p className="panel-empty">Select a shape or a line to edit its style.</p>
      </section>
    );
  }
  return (
    <section className="format-panel">
      <h2>Format</h2>
      {shape && (
        <>
          <label>
            Text
            <textarea rows={3} value={shape.text} onChange={(e) => onChange(setShapeText(selected, e.target.value))} />
          </label>
          <SwatchRow caption="Fill" colours={FILL_SWATCHES} current={shape.style.fill} onPick={(fill) => onChange(styleShapes(selected, { fill }))} />
          <SwatchRow caption="Line" colours={LINE_SWATCHES} current={shape.style.stroke} onPick={(stroke) => onChange(styleShapes(selected, { stroke }))} />
          <label>
            Line width
            <input
              type="number"
              min={0}
              max={8}
              step={0.25}
              value={shape.style.strokeWidth}
              onChange={(e) => onChange(styleShapes(selected, { strokeWidth: readNumberEntry(e.target.value, LINE_WIDTH_FALLBACK) }))}
            />
          </label>
          <label>
            Font size
            <input
              type="number"
              min={8}
              max={48}
              step={1}
              value={shape.style.fontSize}
              onChange={(e) => onChange(styleShapes(selected, { fontSize: readNumberEntry(e.target.value, FONT_SIZE_FALLBACK) }))}
            />
          </label>
          <div className="panel-row">
            <button
              type="button"
              className={shape.style.fontWeight >= BOLD_WEIGHT ? "tool-btn is-active" : "tool-btn"}
              onClick={() => onChange(toggleBold(selected))}
            >
              Bold
            </button>
            <button
              type="button"
              className={shape.style.fontStyle === "italic" ? "tool-btn is-active" : "tool-btn"}
              onClick={() => onChange(toggleItalic(selected))}
            >
              Italic
            </button>
          </div>
        </>
      )}
      {connector && (
        <>
          <label>
            Line label
            <input type="text" value={connector.label} onChange={(e) => onChange(setConnectorLabel(selected, e.target.value))} />
          </label>
          <label>
            Line style
            <select value={connector.kind} onChange={(e) => onChange(setConnectorKindOf(selected, e.target.value as ConnectorKind))}>
              <option value="straight">Straight</option>
              <option value="elbow">Elbow</option>
              <option value="curve">Curve</option>
            </select>
          </label>
          <label>
            Arrow
            <select value={connector.endArrow === "arrow" ? "arrow" : "none"} onChange={(e) => onChange(setEndArrow(selected, e.target.value))}>
              <option value="arrow">End arrow</option>
              <option value="none">No arrow</option>
            </select>
          </label>
        </>
      )}
    </section>
  );
});

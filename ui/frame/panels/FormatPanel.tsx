// The format panel of the side column: the style of the selected shapes and
// connectors. Each field shows the first selected shape's (or connector's)
// value; each change applies to all of them alike and reports every selected
// object, changed or not.
//
// The fields are drawn again only when what they show changes: a move or a
// resize gives the selected shapes new records at every pointer step, and
// fields drawn again repaint the side column with the canvas. The edits act on
// the selection as it stands, which the panel keeps at every update.
import { memo, useLayoutEffect, useRef, type JSX, type RefObject } from "react";
import type { Connector, ConnectorKind, DiagramObject, Shape } from "../../model/document";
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
import { NumberField } from "./NumberField";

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

export function FormatPanel({ selected, onChange }: FormatPanelProps): JSX.Element {
  const current = useRef(selected);
  useLayoutEffect(() => {
    current.current = selected;
  });
  const { shape, connector } = formatTargets(selected);
  return <FormatFields shape={shape} connector={connector} selection={current} onChange={onChange} />;
}

interface FormatFieldsProps {
  /** The first selected shape and connector, whose values the fields show. */
  shape: Shape | null;
  connector: Connector | null;
  /** The selection as it stands, which every edit changes. */
  selection: RefObject<readonly DiagramObject[]>;
  onChange: (objects: DiagramObject[]) => void;
}

/** The fields show a shape's text and style, and a connector's label, kind and end arrow. */
function showsSame(a: FormatFieldsProps, b: FormatFieldsProps): boolean {
  const sameShape = a.shape === b.shape || (a.shape !== null && b.shape !== null && a.shape.text === b.shape.text && a.shape.style === b.shape.style);
  const sameConnector =
    a.connector === b.connector ||
    (a.connector !== null &&
      b.connector !== null &&
      a.connector.label === b.connector.label &&
      a.connector.kind === b.connector.kind &&
      a.connector.endArrow === b.connector.endArrow);
  return sameShape && sameConnector && a.selection === b.selection && a.onChange === b.onChange;
}

const FormatFields = memo(function FormatFields({ shape, connector, selection, onChange }: FormatFieldsProps): JSX.Element {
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
            <textarea rows={3} value={shape.text} onChange={(e) => onChange(setShapeText(selection.current, e.target.value))} />
          </label>
          <SwatchRow caption="Fill" colours={FILL_SWATCHES} current={shape.style.fill} onPick={(fill) => onChange(styleShapes(selection.current, { fill }))} />
          <SwatchRow caption="Line" colours={LINE_SWATCHES} current={shape.style.stroke} onPick={(stroke) => onChange(styleShapes(selection.current, { stroke }))} />
          <NumberField
            label="Line width"
            min={0}
            max={8}
            step={0.25}
            value={shape.style.strokeWidth}
            onEntry={(text) => onChange(styleShapes(selection.current, { strokeWidth: readNumberEntry(text, LINE_WIDTH_FALLBACK) }))}
          />
          <NumberField
            label="Font size"
            min={8}
            max={48}
            step={1}
            value={shape.style.fontSize}
            onEntry={(text) => onChange(styleShapes(selection.current, { fontSize: readNumberEntry(text, FONT_SIZE_FALLBACK) }))}
          />
          <div className="panel-row">
            <button
              type="button"
              className={shape.style.fontWeight >= BOLD_WEIGHT ? "tool-btn is-active" : "tool-btn"}
              onClick={() => onChange(toggleBold(selection.current))}
            >
              Bold
            </button>
            <button
              type="button"
              className={shape.style.fontStyle === "italic" ? "tool-btn is-active" : "tool-btn"}
              onClick={() => onChange(toggleItalic(selection.current))}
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
            <input type="text" value={connector.label} onChange={(e) => onChange(setConnectorLabel(selection.current, e.target.value))} />
          </label>
          <label>
            Line style
            <select value={connector.kind} onChange={(e) => onChange(setConnectorKindOf(selection.current, e.target.value as ConnectorKind))}>
              <option value="straight">Straight</option>
              <option value="elbow">Elbow</option>
              <option value="curve">Curve</option>
            </select>
          </label>
          <label>
            Arrow
            <select value={connector.endArrow === "arrow" ? "arrow" : "none"} onChange={(e) => onChange(setEndArrow(selection.current, e.target.value))}>
              <option value="arrow">End arrow</option>
              <option value="none">No arrow</option>
            </select>
          </label>
        </>
      )}
    </section>
  );
}, showsSame);

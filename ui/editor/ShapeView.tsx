// The drawing of one shape: its outline (and a note's folded corner) and its
// wrapped text, rotated about its centre when it has a rotation. Drawn the
// same whether selected or not: the selection layer marks the selected ones.
import { memo } from "react";
import type { Shape } from "../model/document";
import { drawnShape } from "../model/drawnStyle";
import { NOTE_FOLD_FILL, placeShapeText } from "../model/geometry";
import type { Box } from "../model/geometry";
import { shapePaths } from "./pathMemo";
import { TextLine } from "./TextLine";
import { pageSpan, rotatedSpan } from "./textRuns";

export interface ShapeViewProps {
  shape: Shape;
  /** True for the shape whose text is being edited: the text field shows its text instead. */
  hiddenText: boolean;
  /** The part of the page near the view, of which a long line draws only what meets it; absent to draw all. */
  near?: Box;
}

export const ShapeView = memo(function ShapeView({ shape: record, hiddenText, near }: ShapeViewProps) {
  const { outline, fold, transform } = shapePaths(record);
  const shape = drawnShape(record);
  const { style, kind } = shape;
  const rotated = transform !== undefined;
  const ox = rotated ? 0 : shape.x;
  const oy = rotated ? 0 : shape.y;
  const isText = kind === "text";
  const stroke = isText ? "none" : style.stroke;
  const fill = isText ? "none" : style.fill;
  const placed = hiddenText ? null : placeShapeText(shape);
  const span = near === undefined ? null : rotated ? rotatedSpan(near, shape, shape.rotation) : pageSpan(near);
  const font = { family: style.fontFamily, size: style.fontSize, weight: style.fontWeight, style: style.fontStyle };
  return (
    <g transform={transform} data-shape-id={shape.id}>
      <path d={outline} fill={fill} stroke={stroke} strokeWidth={style.strokeWidth} />
      {fold !== "" && <path d={fold} fill={NOTE_FOLD_FILL} stroke={stroke} strokeWidth={style.strokeWidth} />}
      {placed &&
        placed.lines.map((line, i) =>
          line.text === "" ? null : (
            <TextLine key={i} text={line.text} x={ox + line.x} y={oy + line.y} anchor={placed.anchor} font={font} fill={style.color} pre span={span} />
          ),
        )}
    </g>
  );
});

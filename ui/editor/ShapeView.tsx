// The drawing of one shape: its outline (and a note's folded corner) and its
// wrapped text, rotated about its centre when it has a rotation. Drawn the
// same whether selected or not: the selection layer marks the selected ones.
import { memo } from "react";
import type { Shape } from "../model/document";
import { drawnShape } from "../model/drawnStyle";
import { NOTE_FOLD_FILL, placeShapeText } from "../model/geometry";
import { shapePaths } from "./pathMemo";

export interface ShapeViewProps {
  shape: Shape;
  /** True for the shape whose text is being edited: the text field shows its text instead. */
  hiddenText: boolean;
}

export const ShapeView = memo(function ShapeView({ shape: record, hiddenText }: ShapeViewProps) {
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
  return (
    <g transform={transform} data-shape-id={shape.id}>
      <path d={outline} fill={fill} stroke={stroke} strokeWidth={style.strokeWidth} />
      {fold !== "" && <path d={fold} fill={NOTE_FOLD_FILL} stroke={stroke} strokeWidth={style.strokeWidth} />}
      {placed &&
        placed.lines.map((line, i) => (
          <text
            key={i}
            x={ox + line.x}
            y={oy + line.y}
            textAnchor={placed.anchor}
            dominantBaseline="central"
            fontFamily={style.fontFamily}
            fontSize={style.fontSize}
            fontWeight={style.fontWeight}
            fontStyle={style.fontStyle}
            fill={style.color}
            style={{ whiteSpace: "pre" }}
          >
            {line.text}
          </text>
        ))}
    </g>
  );
});

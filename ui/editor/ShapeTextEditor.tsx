// The in-place text editor: a multi-line field laid over the shape whose text
// is edited, in screen pixels from the stage's top-left corner.
import { useEffect, useRef } from "react";
import type { JSX } from "react";
import type { Shape } from "../model/document";
import type { Point } from "../model/geometry";

export interface ShapeTextEditorProps {
  shape: Shape;
  zoom: number;
  pan: Point;
  /** A new text; `record` is true for the first change of this text edit. */
  onText: (text: string, record: boolean) => void;
  onClose: () => void;
}

/** Mount it with a key per edited shape, so that each text edit starts unrecorded. */
export function ShapeTextEditor({ shape, zoom, pan, onText, onClose }: ShapeTextEditorProps): JSX.Element {
  const field = useRef<HTMLTextAreaElement | null>(null);
  const recorded = useRef(false);

  useEffect(() => {
    const el = field.current;
    if (!el) return;
    el.focus();
    const end = el.value.length;
    el.setSelectionRange(end, end);
  }, []);

  return (
    <textarea
      ref={field}
      className="shape-editor"
      value={shape.text}
      spellCheck={false}
      style={{
        position: "absolute",
        left: shape.x * zoom + pan.x,
        top: shape.y * zoom + pan.y,
        width: Math.max(80, shape.w * zoom),
        height: Math.max(32, shape.h * zoom),
        fontSize: shape.style.fontSize * zoom,
        fontFamily: shape.style.fontFamily,
        color: shape.style.color,
        textAlign: shape.style.align,
      }}
      onChange={(e) => {
        const first = !recorded.current;
        recorded.current = true;
        onText(e.target.value, first);
      }}
      onBlur={onClose}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          onClose();
        }
      }}
    />
  );
}

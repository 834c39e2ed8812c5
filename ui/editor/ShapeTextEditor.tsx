// The in-place text editor: a multi-line field laid over the shape whose text
// is edited, in screen pixels from the stage's top-left corner.
//
// The field keeps its own text while the user types: a key costs the field's
// own work and renders nothing else (the canvas hides the edited shape's
// text meanwhile). Each change is handed to `onText`, which puts it into the
// document at once or holds it until something reads the document.
import { useLayoutEffect, useRef } from "react";
import type { JSX } from "react";
import { DEFAULT_SHAPE_STYLE, defaultShapeText } from "../model/document";
import { drawnFontSize } from "../model/drawnStyle";
import type { Shape } from "../model/document";
import type { Point } from "../model/geometry";
import { noteTextFieldLeft, textFieldExitStamp } from "../host/textFieldExit";
import { catchLateKeys } from "./lateKeys";
import type { LeftText } from "./lateKeys";

export interface ShapeTextEditorProps {
  shape: Shape;
  /** The shape's text as the document holds it, with what the field handed over and the document does not hold yet. */
  text: string;
  zoom: number;
  pan: Point;
  /** The shape's new text; `first` is true for the first change of this text edit. False when the change is refused. */
  onText: (id: string, text: string, first: boolean) => boolean;
  onClose: () => void;
}

/** Mount it with a key per edited shape, so that each text edit starts unrecorded. */
export function ShapeTextEditor({ shape, text, zoom, pan, onText, onClose }: ShapeTextEditorProps): JSX.Element {
  const field = useRef<HTMLTextAreaElement | null>(null);
  const recorded = useRef(false);
  // The text last handed over; a different text of the shape comes from elsewhere (an undo).
  const sent = useRef(text);
  // How the field was last left, by a press, a lost focus or Escape: when, and its text and
  // selection then. Typing again forgets it (a press that kept the focus in the field).
  const left = useRef<{ at: number; text: LeftText } | null>(null);
  const id = shape.id;
  const latest = useRef({ id, onText });
  latest.current = { id, onText };

  const leave = (at: number) => {
    const el = field.current;
    if (el) left.current = { at, text: { value: el.value, start: el.selectionStart, end: el.selectionEnd } };
  };

  // The field shows the text from its first frame on.
  useLayoutEffect(() => {
    const el = field.current;
    if (!el) return;
    el.value = text;
    el.focus();
    // A kind's default text ("Text", "Note") is selected, so that typing replaces it.
    if (el.value !== "" && el.value === defaultShapeText(shape.kind)) el.select();
    else el.setSelectionRange(el.value.length, el.value.length);
    // Each change goes out as it is typed. React is given no value for the field, not even a
    // first one: after every change it puts a field's given value back as its default, which
    // rewrites the field's content.
    const input = () => {
      const first = !recorded.current;
      left.current = null;
      // A refused change (a text longer than a document may hold) leaves the field with the text the shape keeps.
      if (!latest.current.onText(latest.current.id, el.value, first)) {
        el.value = sent.current;
        return;
      }
      recorded.current = true;
      sent.current = el.value;
    };
    el.addEventListener("input", input);
    // A press anywhere else leaves the field; it is seen here before the canvas or a button acts on it.
    const press = (e: PointerEvent) => {
      if (e.button === 0 && e.target !== el) leave(e.timeStamp);
    };
    window.addEventListener("pointerdown", press, true);
    return () => {
      el.removeEventListener("input", input);
      window.removeEventListener("pointerdown", press, true);
      // Keys typed before the user left, still on their way, go into the text as well.
      // A text edit ended by loading a document takes none.
      const l = left.current;
      if (!l) return;
      noteTextFieldLeft(l.at);
      let first = !recorded.current;
      catchLateKeys(l.at, l.text, (text) => {
        latest.current.onText(latest.current.id, text, first);
        first = false;
      });
    };
    // Runs once per text edit: the component is keyed by the shape.
  }, []);

  // A text of the shape that the field did not send (an undo or redo while editing) is shown, and
  // typing on from it makes a new undo step. It is checked at every drawing, since an undo of the
  // text typed so far brings back the very text the field was last given.
  useLayoutEffect(() => {
    const el = field.current;
    if (el && text !== sent.current) {
      el.value = text;
      sent.current = text;
      recorded.current = false;
    }
  });

  return (
    <textarea
      ref={field}
      className="shape-editor"
      spellCheck={false}
      style={{
        position: "absolute",
        left: shape.x * zoom + pan.x,
        top: shape.y * zoom + pan.y,
        width: Math.max(80, shape.w * zoom),
        height: Math.max(32, shape.h * zoom),
        fontSize: drawnFontSize(shape.style.fontSize, DEFAULT_SHAPE_STYLE.fontSize) * zoom,
        fontFamily: shape.style.fontFamily,
        color: shape.style.color,
        textAlign: shape.style.align,
      }}
      onBlur={() => {
        leave(textFieldExitStamp());
        onClose();
      }}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          leave(e.timeStamp);
          onClose();
        }
      }}
    />
  );
}

// The drawing surface: draws the current page as SVG and turns pointer,
// wheel and Space-key input into page commits, selection changes, view
// changes and requests to edit a shape's text. It owns no document; every
// change goes back through its callbacks.
//
// Pointer and wheel updates are rendered at once (flushSync), so that every
// move is painted in the frame that follows it rather than whenever the
// scheduler gets to it.
//
// Only the objects near the visible area are drawn (drawnPage, cullWindow);
// picking, the rubber band, snapping and everything else work on the page
// itself, never on what is drawn. The selection is drawn apart from the
// objects (SelectionLayer). While a move or resize runs, the page is drawn as
// it was at the press, and the objects the gesture carries are drawn in layers
// of their own (dragPlan, pageSegments, DragLayers): a move shifts those
// layers by a transform, and only the connectors with one moving end are
// routed afresh at every pointer move.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { flushSync } from "react-dom";
import type { JSX } from "react";
import type { Connector, ConnectorKind, Page, Shape, ShapeKind } from "../model/document";
import { addObject, createConnector, createShape } from "../model/document";
import { shapeCenter, shapeIndex, planSnapMove, snapPlannedMove } from "../model/geometry";
import type { AlignmentGuide, MoveSnapPlan, Point } from "../model/geometry";
import { typedIntoTextField } from "../host/textFieldExit";
import { resizeShape } from "./commands";
import { cullWindow } from "./cullWindow";
import type { CullWindow, ViewSize } from "./cullWindow";
import { drawAllObjects, subscribeDrawAll } from "./drawAllSwitch";
import { DragLayers } from "./dragLayers";
import { planDrag } from "./dragPlan";
import { allPositions, drawnPage, positionsIn } from "./drawnPage";
import { GestureMarks } from "./GestureMarks";
import { holdLineCompletion } from "./lineCompletion";
import type { Preview } from "./GestureMarks";
import { LiveConnectors, Paper, SegmentLayers } from "./PageDrawing";
import { pageSegments } from "./pageSegments";
import { planShapeShift, shiftedPage } from "./shapeShift";
import type { ShapeShift } from "./shapeShift";
import { selectedNear } from "./selectedNear";
import { ConnectorSelection, MovingSelection, ShapeSelection } from "./SelectionLayer";
import { selectionSet, selectsWholePage } from "./selectionSet";
import { useCullWindow } from "./useCullWindow";
import {
  clickedSet,
  connectorAt,
  drawnSize,
  handleAt,
  movingSets,
  rectFromPoints,
  replaceShapes,
  rubberHits,
  shapeAt,
  singleSelectedShape,
  toggleIds,
  toPagePoint,
  wheelZoom,
} from "./surface";
import type { HandleName, Tool } from "./surface";

export interface CanvasProps {
  page: Page;
  selection: readonly string[];
  tool: Tool;
  shapeKind: ShapeKind;
  connectorKind: ConnectorKind;
  zoom: number;
  pan: Point;
  editingId: string | null;
  onPan: (pan: Point) => void;
  onZoom: (zoom: number, pan: Point) => void;
  onSelect: (ids: string[]) => void;
  /** False when the edit was refused (it would take the document past what a document may hold). */
  onCommit: (page: Page, record: boolean) => boolean;
  onEditing: (id: string | null) => void;
}

type Gesture =
  | { kind: "pan"; last: Point; pan: Point }
  | { kind: "draw"; start: Point; current: Point }
  | { kind: "rubber"; start: Point; current: Point }
  | { kind: "connect"; from: Shape; current: Point }
  | {
      kind: "move";
      start: Point;
      /** The page and the selection at the press, from which the first pointer move finds what moves. */
      pressed: { page: Page; selection: readonly string[] };
      /** What moves and how it snaps: made after the press's frame or at the first pointer move, whichever comes first. */
      moving: { origin: Shape[]; snap: MoveSnapPlan } | null;
      committed: boolean;
      lastX: number;
      lastY: number;
      drag: DragLayers | null;
      shift: ShapeShift | null;
    }
  | { kind: "resize"; handle: HandleName; start: Point; origin: Shape; committed: boolean; drag: DragLayers | null };

type MoveGesture = Extract<Gesture, { kind: "move" }>;

/** Two presses closer than this in time and space make a double click. */
const DOUBLE_PRESS_MS = 500;
const DOUBLE_PRESS_PX = 6;

/** True when Space goes to a focused button or to a dialog, which take it for themselves (pressing the button). */
function pressesControl(e: KeyboardEvent): boolean {
  const t = e.target;
  if (!(t instanceof Element)) return false;
  return t.tagName === "BUTTON" || t.closest('[role="dialog"], [role="alertdialog"]') !== null;
}

export function Canvas(props: CanvasProps): JSX.Element {
  const P = useRef(props);
  P.current = props;
  // The view as last reported, so that events arriving before the next render build on it.
  const view = useRef({ zoom: props.zoom, pan: props.pan });
  view.current = { zoom: props.zoom, pan: props.pan };

  const host = useRef<HTMLDivElement | null>(null);
  const gesture = useRef<Gesture | null>(null);
  const pending = useRef<Shape | null>(null);
  const rect = useRef({ left: 0, top: 0 });
  const lastPress = useRef({ t: -Infinity, x: 0, y: 0 });
  const spaceRef = useRef(false);
  const [spaceHeld, setSpaceHeld] = useState(false);
  const [preview, setPreview] = useState<Preview>(null);
  const [guides, setGuides] = useState<AlignmentGuide[]>([]);
  // The move under way whose shapes are drawn in layers of their own, or none.
  const [dragging, setDragging] = useState<DragLayers | null>(null);
  // Bumped when a move's shifted layers must take in objects that came near the view.
  const [, setMovingWindow] = useState<CullWindow | null>(null);
  // The canvas's size in pixels, and the part of the page drawn for the view.
  const [size, setSize] = useState<ViewSize>({ width: 0, height: 0 });
  const sizeRef = useRef(size);
  sizeRef.current = size;
  const nearRef = useRef<CullWindow | null>(null);

  const setSpace = useCallback((held: boolean) => {
    spaceRef.current = held;
    setSpaceHeld(held);
  }, []);

  // Space pans temporarily while it is held; the window listens so that focus anywhere counts.
  useEffect(() => {
    const down = (e: KeyboardEvent) => {
      if (e.code !== "Space" || e.repeat || typedIntoTextField(e) || pressesControl(e)) return;
      e.preventDefault();
      setSpace(true);
    };
    const up = (e: KeyboardEvent) => {
      if (e.code === "Space") setSpace(false);
    };
    // A key-up that happens in another window never arrives: forget Space when the window loses focus.
    const blur = () => setSpace(false);
    window.addEventListener("keydown", down);
    window.addEventListener("keyup", up);
    window.addEventListener("blur", blur);
    return () => {
      window.removeEventListener("keydown", down);
      window.removeEventListener("keyup", up);
      window.removeEventListener("blur", blur);
    };
  }, [setSpace]);

  const readRect = () => {
    const el = host.current;
    if (el) {
      const r = el.getBoundingClientRect();
      rect.current = { left: r.left, top: r.top };
    }
    return rect.current;
  };

  const pagePoint = (clientX: number, clientY: number, fresh = false): Point => {
    const r = fresh ? readRect() : rect.current;
    return toPagePoint(clientX, clientY, r, view.current.pan, view.current.zoom);
  };

  /** The drawing plan of a gesture that moves or resizes `shapes` on `page`. */
  const dragLayersFor = (page: Page, shapes: readonly Shape[], kind: "move" | "resize"): DragLayers | null => {
    const plan = planDrag(drawnPage(page), shapes, kind);
    return plan ? new DragLayers(plan) : null;
  };

  /** Commits one step of a move (shifted by `offset`) or resize: the first step records an undo
   *  step and draws the moving objects apart from the page (making that plan when there is none yet
   *  for this page); later steps only shift or redraw those. */
  const commitDragStep = (
    g: { committed: boolean; drag: DragLayers | null },
    page: Page,
    origin: readonly Shape[],
    next: Page,
    step: { offset: Point } | { resized: Shape },
  ) => {
    const offset = "offset" in step ? step.offset : null;
    const record = !g.committed;
    g.committed = true;
    if (record && (g.drag === null || g.drag.plan.base.page !== page)) g.drag = dragLayersFor(page, origin, offset ? "move" : "resize");
    const drag = g.drag;
    let widened = false;
    if (drag) {
      drag.page = next;
      if (offset === null) {
        if ("resized" in step) drag.resized = new Map([[step.resized.id, step.resized]]);
      } else {
        // The shifted layers hold what is near the view as seen from them.
        const { zoom, pan } = view.current;
        const shiftedPan = { x: pan.x + offset.x * zoom, y: pan.y + offset.y * zoom };
        const w = cullWindow(drag.window ?? nearRef.current, zoom, shiftedPan, sizeRef.current);
        widened = w !== drag.window;
        drag.window = w;
        drag.shift(offset);
      }
    }
    flushSync(() => {
      P.current.onCommit(next, record);
      if (record) setDragging(drag);
      else if (drag) {
        drag.notify();
        if (widened) setMovingWindow(drag.window);
      }
    });
  };

  /** What a move carries, how it snaps and how it is drawn, made once per gesture from the page and selection of its press. */
  const prepareMove = (g: MoveGesture): { origin: Shape[]; snap: MoveSnapPlan } => {
    if (g.moving !== null) return g.moving;
    const { moving, others } = movingSets(g.pressed.page, g.pressed.selection);
    g.moving = { origin: moving, snap: planSnapMove(moving, others) };
    g.drag ??= dragLayersFor(g.pressed.page, moving, "move");
    return g.moving;
  };

  const endGesture = () => {
    gesture.current = null;
    setDragging(null);
    setPreview(null);
    setGuides((g) => (g.length ? [] : g));
  };

  /** The pending source as it now stands on the current page, or none (dropping it) when its shape has left the page. */
  const livePending = (): Shape | null => {
    const src = pending.current;
    if (!src) return null;
    const now = shapeIndex(P.current.page).get(src.id);
    if (!now) {
      pending.current = null;
      return null;
    }
    return now;
  };

  const makeConnector = (from: Shape, to: Shape) => {
    const p = P.current;
    const c: Connector = createConnector(from.id, to.id, p.connectorKind);
    pending.current = null;
    if (p.onCommit(addObject(p.page, c), true)) p.onSelect([c.id]);
  };

  const onPointerDown = (e: React.PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    // Ending a text edit puts its text into the page; the press then works on that page.
    if (P.current.editingId !== null) flushSync(() => P.current.onEditing(null));
    const p = P.current;
    const now = e.timeStamp;
    const lp = lastPress.current;
    const repeat = now - lp.t < DOUBLE_PRESS_MS && Math.abs(e.clientX - lp.x) <= DOUBLE_PRESS_PX && Math.abs(e.clientY - lp.y) <= DOUBLE_PRESS_PX;
    lastPress.current = { t: repeat ? -Infinity : now, x: e.clientX, y: e.clientY };

    const pt = pagePoint(e.clientX, e.clientY, true);
    try {
      e.currentTarget.setPointerCapture(e.pointerId);
    } catch {
      // Capture can fail for a pointer that is already gone; the gesture still works inside the canvas.
    }

    if (spaceRef.current || p.tool === "pan") {
      gesture.current = { kind: "pan", last: { x: e.clientX, y: e.clientY }, pan: view.current.pan };
      setPreview(null);
      return;
    }
    if (p.tool === "shape" || p.tool === "text") {
      // The second press of a double click does not draw: the double click edits the shape just made.
      if (repeat) return;
      gesture.current = { kind: "draw", start: pt, current: pt };
      setPreview({ kind: "band", start: pt, current: pt, rubber: false });
      return;
    }
    if (p.tool === "connector") {
      const s = shapeAt(p.page, pt);
      const src = livePending();
      if (src && s && s.id !== src.id) {
        makeConnector(src, s);
        endGesture();
        return;
      }
      if (s) {
        pending.current = s;
        gesture.current = { kind: "connect", from: s, current: pt };
          setPreview({ kind: "line", from: shapeCenter(s), to: pt });
      }
      return;
    }

    // Select tool.
    const shapes = drawnPage(p.page).shapes;
    const handle = handleAt(singleSelectedShape(p.page, p.selection, shapes), pt, view.current.zoom);
    if (handle) {
      const origin = shapes.get(p.selection[0])!;
      gesture.current = { kind: "resize", handle, start: pt, origin, committed: false, drag: null };
      return;
    }
    const s = shapeAt(p.page, pt);
    if (s) {
      const clicked = clickedSet(p.page, s);
      const sel = e.shiftKey ? toggleIds(p.selection, clicked) : clicked;
      p.onSelect(sel);
      // What moves, the other shapes' guide lines and the drawing plan are made once the press is
      // painted, while the pointer is still down (or at the first pointer move if that comes sooner):
      // the press shows its selection without waiting for them, and a click that is over by then makes none.
      const g: MoveGesture = {
        kind: "move",
        start: pt,
        pressed: { page: p.page, selection: sel },
        moving: null,
        committed: false,
        lastX: NaN,
        lastY: NaN,
        drag: null,
        shift: null,
      };
      gesture.current = g;
      requestAnimationFrame(() =>
        setTimeout(() => {
          if (gesture.current === g) prepareMove(g);
        }, 0),
      );
      return;
    }
    const c = connectorAt(p.page, pt, view.current.zoom, shapes);
    if (c) {
      p.onSelect(e.shiftKey ? toggleIds(p.selection, [c.id]) : [c.id]);
      return;
    }
    if (!e.shiftKey) p.onSelect([]);
    gesture.current = { kind: "rubber", start: pt, current: pt };
    setPreview({ kind: "band", start: pt, current: pt, rubber: true });
  };

  const onPointerMove = (e: React.PointerEvent<HTMLDivElement>) => {
    const p = P.current;
    const g = gesture.current;
    if (!g) {
      if (p.tool !== "connector" || !pending.current) return;
      const src = livePending();
      if (!src) return;
      const pt = pagePoint(e.clientX, e.clientY, true);
      gesture.current = { kind: "connect", from: src, current: pt };
      setPreview({ kind: "line", from: shapeCenter(src), to: pt });
      return;
    }
    switch (g.kind) {
      case "pan": {
        const pan = { x: g.pan.x + (e.clientX - g.last.x), y: g.pan.y + (e.clientY - g.last.y) };
        g.last = { x: e.clientX, y: e.clientY };
        g.pan = pan;
        view.current = { zoom: view.current.zoom, pan };
        flushSync(() => p.onPan(pan));
        return;
      }
      case "draw":
      case "rubber": {
        g.current = pagePoint(e.clientX, e.clientY);
        const band: Preview = { kind: "band", start: g.start, current: g.current, rubber: g.kind === "rubber" };
        flushSync(() => setPreview(band));
        return;
      }
      case "connect": {
        g.current = pagePoint(e.clientX, e.clientY);
        setPreview({ kind: "line", from: shapeCenter(g.from), to: g.current });
        return;
      }
      case "move": {
        const pt = pagePoint(e.clientX, e.clientY);
        const page = p.page;
        const { origin, snap: snapPlan } = prepareMove(g);
        const snap = snapPlannedMove(snapPlan, pt.x - g.start.x, pt.y - g.start.y, page.grid.size, page.grid.snap, page.guides);
        setGuides((old) => (sameGuides(old, snap.guides) ? old : snap.guides));
        if (g.committed && snap.x === g.lastX && snap.y === g.lastY) return;
        g.lastX = snap.x;
        g.lastY = snap.y;
        // Where the moving shapes sit is found at the first move; later moves only put them there.
        g.shift ??= planShapeShift(page, origin);
        commitDragStep(g, page, origin, shiftedPage(g.shift, page, snap.x, snap.y), { offset: { x: snap.x, y: snap.y } });
        return;
      }
      case "resize": {
        const pt = pagePoint(e.clientX, e.clientY);
        const page = p.page;
        const resized = resizeShape(g.origin, g.handle, pt, page.grid.size, page.grid.snap);
        commitDragStep(g, page, [g.origin], replaceShapes(page, [resized]), { resized });
        return;
      }
    }
  };

  const onPointerUp = (e: React.PointerEvent<HTMLDivElement>) => {
    const g = gesture.current;
    if (!g) return;
    const p = P.current;
    switch (g.kind) {
      case "rubber": {
        const band = rectFromPoints(g.start, g.current);
        const hits = rubberHits(p.page, band);
        p.onSelect(e.shiftKey ? toggleIds(p.selection, hits) : hits);
        break;
      }
      case "draw": {
        const band = rectFromPoints(g.start, g.current);
        const isText = p.tool === "text";
        const kind: ShapeKind = isText ? "text" : p.shapeKind;
        const size = drawnSize(band, isText);
        const shape = createShape(kind, band.x, band.y, size.w, size.h);
        if (!p.onCommit(addObject(p.page, shape), true)) break;
        p.onSelect([shape.id]);
        if (kind === "text" || shape.text === "") p.onEditing(shape.id);
        break;
      }
      case "connect": {
        const s = shapeAt(p.page, pagePoint(e.clientX, e.clientY));
        if (s && s.id !== g.from.id) makeConnector(g.from, s);
        break;
      }
      default:
        break;
    }
    endGesture();
  };

  const onDoubleClick = (e: React.MouseEvent<HTMLDivElement>) => {
    const p = P.current;
    const s = shapeAt(p.page, pagePoint(e.clientX, e.clientY, true));
    if (!s) return;
    p.onSelect([s.id]);
    p.onEditing(s.id);
  };

  // Leaving the connector tool ends a connect gesture and its preview line at
  // once, before the next paint; the pending source stays for when the tool
  // is chosen again.
  useLayoutEffect(() => {
    if (props.tool !== "connector" && gesture.current?.kind === "connect") endGesture();
    // endGesture only touches refs and state setters, so the tool alone decides.
  }, [props.tool]);

  // The canvas's size decides how much of the page is near the view; it is read before the first paint and on every resize.
  useLayoutEffect(() => {
    const el = host.current;
    if (!el) return;
    const measure = () => {
      const next = { width: el.clientWidth, height: el.clientHeight };
      setSize((old) => (old.width === next.width && old.height === next.height ? old : next));
    };
    measure();
    if (typeof ResizeObserver === "undefined") {
      window.addEventListener("resize", measure);
      return () => window.removeEventListener("resize", measure);
    }
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  // Wheel: Ctrl or Meta zooms about the pointer, otherwise the view pans. Added by hand to be able to prevent the default.
  useEffect(() => {
    const el = host.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      const { zoom, pan } = view.current;
      if (e.ctrlKey || e.metaKey) {
        e.preventDefault();
        const r = el.getBoundingClientRect();
        const next = wheelZoom(zoom, pan, e.deltaY, { x: e.clientX - r.left, y: e.clientY - r.top });
        view.current = next;
        flushSync(() => P.current.onZoom(next.zoom, next.pan));
        return;
      }
      const next = { x: pan.x - e.deltaX, y: pan.y - e.deltaY };
      view.current = { zoom, pan: next };
      flushSync(() => P.current.onPan(next));
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, []);

  const { page, selection, zoom, pan, tool, editingId } = props;
  const drawAll = useSyncExternalStore(subscribeDrawAll, drawAllObjects, drawAllObjects);
  // While a move runs on the page it committed last, the page is drawn as it
  // was at the press with the moving objects in layers of their own; nothing
  // of the whole page is rebuilt per move.
  const drag = dragging !== null && dragging.page === page ? dragging : null;
  useEffect(() => (drag ? holdLineCompletion() : undefined), [drag]);
  const drawn = drawnPage(drag ? drag.plan.base.page : page);
  const near = useCullWindow(zoom, pan, size, drawAll);
  nearRef.current = near;
  const shown = useMemo(() => (drawAll ? allPositions(drawn) : positionsIn(drawn, near)), [drawn, near, drawAll]);
  const movingWindow = drag && !drawAll ? (drag.window ?? near) : near;
  const movingShown = useMemo(
    () => (drag === null ? null : drawAll ? shown : movingWindow === near ? shown : positionsIn(drawn, movingWindow)),
    [drag, drawAll, shown, movingWindow, near, drawn],
  );
  const plan = drag?.plan ?? null;
  const segments = useMemo(() => pageSegments(drawn, shown, plan, movingShown), [drawn, shown, plan, movingShown]);
  // A selection of everything on the drawn page is drawn without a lookup by id.
  const selected = selectsWholePage(selection, drawn.page) ? null : selectionSet(selection);
  const marked = useMemo(() => selectedNear(drawn, shown, selected, plan, movingShown), [drawn, shown, selected, plan, movingShown]);
  // A move draws the handles as at the press, in a layer it shifts; a resize redraws them on the resized shape.
  const handleShape = drag ? (selection.length === 1 ? (drag.handleShape(selection[0]) ?? null) : null) : singleSelectedShape(page, selection, drawn.shapes);
  const handleLayerRef = drag && handleShape && drag.shifts(handleShape.id) ? drag.shiftedLayer : undefined;

  return (
    <div
      ref={host}
      className={`orvane-canvas tool-${spaceHeld ? "pan" : tool}`}
      style={{ position: "relative", width: "100%", height: "100%", overflow: "hidden", touchAction: "none" }}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerUp}
      onDoubleClick={onDoubleClick}
    >
      {/* The page, moved and scaled as a whole by the view: a change of the view redraws no object. */}
      <div
        className="orvane-world"
        style={{ position: "absolute", left: 0, top: 0, transformOrigin: "0 0", transform: `translate(${pan.x}px, ${pan.y}px) scale(${zoom})` }}
      >
        <Paper page={drawn.page} />
        <SegmentLayers drawn={drawn} segments={segments.connectors} kind="connectors" editingId={editingId} drag={drag} near={near} />
        {drag && <LiveConnectors drag={drag} near={near} selection={selected} />}
        <ConnectorSelection connectors={marked.connectors} shapeOf={drawn.shapeOf} />
        {drag && <MovingSelection drag={drag} connectors={marked.movingConnectors} shapes={[]} />}
        <SegmentLayers drawn={drawn} segments={segments.shapes} kind="shapes" editingId={editingId} drag={drag} near={near} />
        <ShapeSelection shapes={marked.shapes} />
        {drag && <MovingSelection drag={drag} connectors={[]} shapes={marked.movingShapes} />}
        <GestureMarks preview={preview} guides={guides} zoom={zoom} handleShape={handleShape} handleLayerRef={handleLayerRef} />
      </div>
      {/* The canvas's top SVG, holding the view transform as the world does; the drawing lies in the world. */}
      <svg className="orvane-svg" width="100%" height="100%" style={{ position: "absolute", left: 0, top: 0, display: "block" }}>
        <g transform={`translate(${pan.x} ${pan.y}) scale(${zoom})`} />
      </svg>
    </div>
  );
}

function sameGuides(a: readonly AlignmentGuide[], b: readonly AlignmentGuide[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i].axis !== b[i].axis || a[i].at !== b[i].at) return false;
  return true;
}


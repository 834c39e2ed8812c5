// The drawing surface: draws the current page as SVG and turns pointer,
// wheel and Space-key input into page commits, selection changes, view
// changes and requests to edit a shape's text. It owns no document; every
// change goes back through its callbacks.
//
// Pointer and wheel updates are rendered at once (flushSync), so that every
// move is painted in the frame that follows it rather than whenever the
// scheduler gets to it.
//
// While a move or resize runs, the page is drawn as it was at the press with
// the moving shapes and their connectors left out, and those are drawn in
// composited layers of their own at their places in the stacking order (see
// DragLayers): a pointer move then re-renders and repaints only them, and
// the browser neither repaints nor re-layers the thousands of other objects.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState } from "react";
import { flushSync } from "react-dom";
import type { JSX } from "react";
import type { Connector, ConnectorKind, DiagramObject, Page, Shape, ShapeKind } from "../model/document";
import { addObject, createConnector, createShape } from "../model/document";
import {
  arrowHeadPath,
  foldPath,
  NOTE_FOLD_FILL,
  outlinePath,
  placeShapeText,
  routeConnector,
  routePath,
  shapeCenter,
  shapeIndex,
  planSnapMove,
  snapPlannedMove,
} from "../model/geometry";
import type { AlignmentGuide, MoveSnapPlan, Point } from "../model/geometry";
import { isTextInputTarget } from "../frame/isTextInputTarget";
import { resizeShape } from "./commands";
import {
  clickedSet,
  connectorAt,
  drawnSize,
  handleAt,
  handlePoint,
  HANDLE_NAMES,
  HANDLE_SIZE,
  movingSets,
  rectFromPoints,
  replaceShapes,
  rubberHits,
  SELECTION_COLOR,
  shapeAt,
  singleSelectedShape,
  toggleIds,
  toPagePoint,
  translatePath,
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
  onCommit: (page: Page, record: boolean) => void;
  onEditing: (id: string | null) => void;
}

type Gesture =
  | { kind: "pan"; last: Point; pan: Point }
  | { kind: "draw"; start: Point; current: Point }
  | { kind: "rubber"; start: Point; current: Point }
  | { kind: "connect"; from: Shape; current: Point }
  | { kind: "move"; start: Point; origin: Shape[]; snap: MoveSnapPlan; committed: boolean; lastX: number; lastY: number; drag: DragLayers | null }
  | { kind: "resize"; handle: HandleName; start: Point; origin: Shape; committed: boolean; drag: DragLayers | null };

/** What the overlay draws while a gesture runs. */
type Preview =
  | { kind: "band"; start: Point; current: Point; rubber: boolean }
  | { kind: "line"; from: Point; to: Point }
  | null;

/** Two presses closer than this in time and space make a double click. */
const DOUBLE_PRESS_MS = 500;
const DOUBLE_PRESS_PX = 6;

/** Grids with more lines than this are drawn as a pattern, so a huge page cannot flood the page with elements. */
const MAX_GRID_LINES = 2000;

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
  // True while a gesture runs: the marks layer is composited apart then.
  const [live, setLive] = useState(false);

  const setSpace = useCallback((held: boolean) => {
    spaceRef.current = held;
    setSpaceHeld(held);
  }, []);

  // Space pans temporarily while it is held; the window listens so that focus anywhere counts.
  useEffect(() => {
    const down = (e: KeyboardEvent) => {
      if (e.code !== "Space" || e.repeat || isTextInputTarget(e) || pressesControl(e)) return;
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

  /** Commits one step of a move or resize: the first step records an undo step and draws the
   *  moving shapes apart from the page; later steps only redraw those shapes. */
  const commitDragStep = (
    g: { committed: boolean; drag: DragLayers | null },
    page: Page,
    origin: readonly Shape[],
    changed: readonly Shape[],
  ) => {
    const next = replaceShapes(page, changed);
    const record = !g.committed;
    g.committed = true;
    if (record && g.drag?.base !== page) g.drag = planDrag(page, origin);
    const drag = g.drag;
    if (drag) {
      drag.moved = new Map(changed.map((s) => [s.id, s]));
      drag.page = next;
    }
    flushSync(() => {
      P.current.onCommit(next, record);
      if (record) setDragging(drag);
      else if (drag) for (const l of drag.listeners) l();
    });
  };

  const endGesture = () => {
    gesture.current = null;
    setDragging(null);
    setLive(false);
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
    p.onCommit(addObject(p.page, c), true);
    p.onSelect([c.id]);
    pending.current = null;
  };

  const onPointerDown = (e: React.PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    const p = P.current;
    const now = e.timeStamp;
    const lp = lastPress.current;
    const repeat = now - lp.t < DOUBLE_PRESS_MS && Math.abs(e.clientX - lp.x) <= DOUBLE_PRESS_PX && Math.abs(e.clientY - lp.y) <= DOUBLE_PRESS_PX;
    lastPress.current = { t: repeat ? -Infinity : now, x: e.clientX, y: e.clientY };

    if (p.editingId !== null) p.onEditing(null);
    const pt = pagePoint(e.clientX, e.clientY, true);
    try {
      e.currentTarget.setPointerCapture(e.pointerId);
    } catch {
      // Capture can fail for a pointer that is already gone; the gesture still works inside the canvas.
    }

    if (spaceRef.current || p.tool === "pan") {
      gesture.current = { kind: "pan", last: { x: e.clientX, y: e.clientY }, pan: view.current.pan };
      setLive(true);
      setPreview(null);
      return;
    }
    if (p.tool === "shape" || p.tool === "text") {
      // The second press of a double click does not draw: the double click edits the shape just made.
      if (repeat) return;
      gesture.current = { kind: "draw", start: pt, current: pt };
      setLive(true);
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
        setLive(true);
        setPreview({ kind: "line", from: shapeCenter(s), to: pt });
      }
      return;
    }

    // Select tool.
    const shapes = shapeIndex(p.page, true);
    const handle = handleAt(singleSelectedShape(p.page, p.selection, shapes), pt, view.current.zoom);
    if (handle) {
      const origin = shapes.get(p.selection[0])!;
      gesture.current = { kind: "resize", handle, start: pt, origin, committed: false, drag: planDrag(p.page, [origin]) };
      setLive(true);
      return;
    }
    const s = shapeAt(p.page, pt);
    if (s) {
      const clicked = clickedSet(p.page, s);
      const sel = e.shiftKey ? toggleIds(p.selection, clicked) : clicked;
      p.onSelect(sel);
      const { moving, others } = movingSets(p.page, sel);
      // The drawing plan and the other shapes' guide lines are made at the press, so that a move has only the drawing to do.
      gesture.current = {
        kind: "move",
        start: pt,
        origin: moving,
        snap: planSnapMove(moving, others),
        committed: false,
        lastX: NaN,
        lastY: NaN,
        drag: planDrag(p.page, moving),
      };
      setLive(true);
      return;
    }
    const c = connectorAt(p.page, pt, view.current.zoom, shapes);
    if (c) {
      p.onSelect(e.shiftKey ? toggleIds(p.selection, [c.id]) : [c.id]);
      return;
    }
    if (!e.shiftKey) p.onSelect([]);
    gesture.current = { kind: "rubber", start: pt, current: pt };
    setLive(true);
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
      setLive(true);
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
        const snap = snapPlannedMove(g.snap, pt.x - g.start.x, pt.y - g.start.y, page.grid.size, page.grid.snap, page.guides);
        setGuides((old) => (sameGuides(old, snap.guides) ? old : snap.guides));
        if (g.committed && snap.x === g.lastX && snap.y === g.lastY) return;
        g.lastX = snap.x;
        g.lastY = snap.y;
        const moved = g.origin.map((s) => ({ ...s, x: s.x + snap.x, y: s.y + snap.y }));
        commitDragStep(g, page, g.origin, moved);
        return;
      }
      case "resize": {
        const pt = pagePoint(e.clientX, e.clientY);
        const page = p.page;
        const resized = resizeShape(g.origin, g.handle, pt, page.grid.size, page.grid.snap);
        commitDragStep(g, page, [g.origin], [resized]);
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
        p.onCommit(addObject(p.page, shape), true);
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
  // While a move runs on the page it committed last, the page is drawn as it
  // was at the press with the moving objects in layers of their own; no index
  // of the whole page is rebuilt per move.
  const drag = dragging !== null && dragging.page === page ? dragging : null;
  const shapes = useMemo(() => (drag ? drag.baseShapes : shapeIndex(page, true)), [page, drag]);
  const handleShape = drag
    ? selection.length === 1
      ? (drag.moved.get(selection[0]) ?? drag.baseShapes.get(selection[0]) ?? null)
      : null
    : singleSelectedShape(page, selection, shapes);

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
      {/* The page, moved and scaled as a whole by the view: a change of the view repaints nothing. */}
      <div
        className="orvane-world"
        style={{ position: "absolute", left: 0, top: 0, transformOrigin: "0 0", transform: `translate(${pan.x}px, ${pan.y}px) scale(${zoom})` }}
      >
        <PageContent page={drag ? drag.base : page} shapes={shapes} selection={selection} editingId={editingId} drag={drag} />
        {/* Previews, guides and handles, above the page; composited apart while a gesture runs. */}
        <svg className={live ? "page-layer page-marks is-live" : "page-layer page-marks"} width={1} height={1} style={LAYER_STYLE}>
          <Overlay preview={preview} guides={guides} zoom={zoom} handleShape={handleShape} />
        </svg>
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

interface PageContentProps {
  page: Page;
  shapes: Map<string, Shape>;
  selection: readonly string[];
  editingId: string | null;
  /** A move under way: its objects are left out of the page's layers and drawn by layers of their own in their place. */
  drag: DragLayers | null;
}

/**
 * The state of a move drawn apart: the page as it was at the press, the
 * objects that move (the moving shapes and the connectors attached to them)
 * and the moved shapes of the last commit. The page's own layers stay
 * untouched while the pointer moves, so the browser repaints only the small
 * layers of the moving objects.
 */
export interface DragLayers {
  base: Page;
  baseShapes: Map<string, Shape>;
  hidden: Set<DiagramObject>;
  moved: Map<string, Shape>;
  /** The page last committed by the move; any other page is drawn whole. */
  page: Page;
  /** A box around everything drawn, in page units, that each moving layer spans. */
  extent: { x: number; y: number; w: number; h: number };
  listeners: Set<() => void>;
}

/** Moves whose objects fall into more separate runs of the stacking order than this are drawn normally. */
const MAX_DRAG_RUNS = 8;

/** The objects of the page in drawing order: connectors with both ends drawn, then shapes, of visible layers. */
function drawnObjects(page: Page, shapes: Map<string, Shape>): { connectors: Connector[]; shapes: Shape[] } {
  const cs: Connector[] = [];
  const ss: Shape[] = [];
  for (const layer of page.layers) {
    if (!layer.visible) continue;
    for (const o of layer.objects) {
      if (o.type === "connector") {
        if (shapes.has(o.from.shapeId) && shapes.has(o.to.shapeId)) cs.push(o);
      } else ss.push(o);
    }
  }
  return { connectors: cs, shapes: ss };
}

/** Runs of consecutive hidden objects, split at layer chunk boundaries as drawn. */
function countRuns(objects: readonly DiagramObject[], hidden: Set<DiagramObject>): number {
  let runs = 0;
  for (let i = 0; i < objects.length; i++) {
    if (hidden.has(objects[i]) && (i % CHUNK === 0 || !hidden.has(objects[i - 1]))) runs++;
  }
  return runs;
}

/** The drawing plan of a move of `origin` on `page`, or none when its objects are too scattered to draw apart. */
export function planDrag(page: Page, origin: readonly Shape[]): DragLayers | null {
  if (origin.length === 0) return null;
  const baseShapes = shapeIndex(page, true);
  const ids = new Set(origin.map((s) => s.id));
  const { connectors, shapes } = drawnObjects(page, baseShapes);
  const hidden = new Set<DiagramObject>();
  let minX = 0;
  let minY = 0;
  let maxX = page.width;
  let maxY = page.height;
  for (const s of shapes) {
    if (ids.has(s.id)) hidden.add(s);
    minX = Math.min(minX, s.x);
    minY = Math.min(minY, s.y);
    maxX = Math.max(maxX, s.x + s.w);
    maxY = Math.max(maxY, s.y + s.h);
  }
  for (const c of connectors) if (ids.has(c.from.shapeId) || ids.has(c.to.shapeId)) hidden.add(c);
  if (countRuns(connectors, hidden) + countRuns(shapes, hidden) > MAX_DRAG_RUNS) return null;
  // Connector stubs, curves and labels reach beyond the boxes; the margin is generous.
  const m = 200;
  return {
    base: page,
    baseShapes,
    hidden,
    moved: new Map(),
    page,
    extent: { x: minX - m, y: minY - m, w: maxX - minX + 2 * m, h: maxY - minY + 2 * m },
    listeners: new Set(),
  };
}

/**
 * The page itself: paper, grid, connectors beneath all shapes, then shapes.
 * Its children are memoised on record identity, so a commit re-renders only
 * the shapes it replaced and the connectors whose end shapes changed.
 */
const PageContent = memo(function PageContent({ page, shapes, selection, editingId, drag }: PageContentProps) {
  const sel = useMemo(() => new Set(selection), [selection]);
  const connectorViews: JSX.Element[] = [];
  const connectorObjects: Connector[] = [];
  const shapeViews: JSX.Element[] = [];
  const shapeObjects: Shape[] = [];
  const keys = new Set<string>();
  const keyOf = (id: string, i: number) => {
    // Identifiers are not checked for uniqueness; keep React keys unique anyway.
    const k = keys.has(id) ? `${id}#${i}` : id;
    keys.add(k);
    return k;
  };
  let i = 0;
  for (const layer of page.layers) {
    if (!layer.visible) continue;
    for (const o of layer.objects) {
      i++;
      if (o.type === "connector") {
        const from = shapes.get(o.from.shapeId);
        const to = shapes.get(o.to.shapeId);
        if (!from || !to) continue;
        connectorViews.push(<ConnectorView key={keyOf(o.id, i)} connector={o} from={from} to={to} selected={sel.has(o.id)} />);
        connectorObjects.push(o);
      } else {
        shapeViews.push(<ShapeView key={keyOf(o.id, i)} shape={o} selected={sel.has(o.id)} hiddenText={o.id === editingId} />);
        shapeObjects.push(o);
      }
    }
  }
  return (
    <>
      <svg className="page-layer" width={1} height={1} style={LAYER_STYLE}>
        <rect className="page-paper" x={0} y={0} width={page.width} height={page.height} fill={page.background} />
        {page.grid.visible && <GridLines size={page.grid.size} width={page.width} height={page.height} />}
      </svg>
      {chunked(connectorViews, connectorObjects, "c", drag, sel, editingId)}
      {chunked(shapeViews, shapeObjects, "s", drag, sel, editingId)}
    </>
  );
});

/**
 * Objects per paint chunk. The page is drawn as a stack of SVG layers of this
 * many objects each (connectors first, then shapes, in stacking order), so
 * that the browser repaints only the layers whose objects changed instead of
 * the whole page on every pointer move.
 */
const CHUNK = 200;
const LAYER_STYLE = { position: "absolute", left: 0, top: 0, overflow: "visible" } as const;

function chunked(
  views: JSX.Element[],
  objects: readonly DiagramObject[],
  prefix: "c" | "s",
  drag: DragLayers | null,
  sel: Set<string>,
  editingId: string | null,
): JSX.Element[] {
  const className = prefix === "c" ? "page-layer page-connectors" : "page-layer page-shapes";
  const out: JSX.Element[] = [];
  for (let i = 0; i < views.length; i += CHUNK) {
    const key = prefix + i / CHUNK;
    const end = Math.min(views.length, i + CHUNK);
    let split = false;
    if (drag) for (let j = i; j < end && !split; j++) split = drag.hidden.has(objects[j]);
    if (!split) {
      out.push(
        <svg key={key} className={className} width={1} height={1} style={LAYER_STYLE}>
          {views.slice(i, end)}
        </svg>,
      );
      continue;
    }
    // A chunk holding moving objects: its other objects in layers before and
    // after them, the moving ones in a layer of their own at their place in
    // the stacking order. The first part keeps the chunk's key and element.
    let part = 0;
    let j = i;
    while (j < end) {
      const hidden = drag!.hidden.has(objects[j]);
      let k = j;
      while (k < end && drag!.hidden.has(objects[k]) === hidden) k++;
      const partKey = part === 0 ? key : `${key}.${part}`;
      if (hidden) {
        out.push(<MovingRun key={partKey + "m"} objects={objects.slice(j, k)} drag={drag!} sel={sel} editingId={editingId} />);
      } else {
        out.push(
          <svg key={partKey} className={className} width={1} height={1} style={LAYER_STYLE}>
            {views.slice(j, k)}
          </svg>,
        );
      }
      part++;
      j = k;
    }
  }
  return out;
}

interface MovingRunProps {
  objects: DiagramObject[];
  drag: DragLayers;
  sel: Set<string>;
  editingId: string | null;
}

/**
 * Consecutive moving objects in a layer of their own (class "page-moving",
 * composited by the style sheet). It spans the whole drawing with an
 * invisible box, so that the browser's layering of what lies above it does
 * not change while it moves. It re-renders on each move without the rest of
 * the page.
 */
const MovingRun = memo(function MovingRun({ objects, drag, sel, editingId }: MovingRunProps) {
  const [, tick] = useReducer((n: number) => n + 1, 0);
  useLayoutEffect(() => {
    drag.listeners.add(tick);
    return () => {
      drag.listeners.delete(tick);
    };
  }, [drag]);
  const cur = (id: string) => drag.moved.get(id) ?? drag.baseShapes.get(id);
  const keys = new Set<string>();
  const views: JSX.Element[] = [];
  objects.forEach((o, i) => {
    const key = keys.has(o.id) ? `${o.id}#${i}` : o.id;
    keys.add(key);
    if (o.type === "connector") {
      const from = cur(o.from.shapeId);
      const to = cur(o.to.shapeId);
      if (from && to) views.push(<ConnectorView key={key} connector={o} from={from} to={to} selected={sel.has(o.id)} />);
    } else {
      views.push(<ShapeView key={key} shape={drag.moved.get(o.id) ?? o} selected={sel.has(o.id)} hiddenText={o.id === editingId} />);
    }
  });
  const e = drag.extent;
  return (
    <svg className="page-layer page-moving" width={1} height={1} style={LAYER_STYLE}>
      <rect x={e.x} y={e.y} width={e.w} height={e.h} fill="transparent" />
      {views}
    </svg>
  );
});

export interface ShapeViewProps {
  shape: Shape;
  selected: boolean;
  hiddenText: boolean;
}

export const ShapeView = memo(function ShapeView({ shape, selected, hiddenText }: ShapeViewProps) {
  const { x, y, w, h, rotation, style, kind } = shape;
  // Unrotated shapes are drawn with their coordinates in the path data rather
  // than a transform each, which keeps the browser's paint and layering work small.
  const rotated = rotation !== 0;
  const ox = rotated ? 0 : x;
  const oy = rotated ? 0 : y;
  const transform = rotated ? `translate(${x} ${y}) rotate(${rotation} ${w / 2} ${h / 2})` : undefined;
  const isText = kind === "text";
  const stroke = selected ? SELECTION_COLOR : isText ? "none" : style.stroke;
  const fill = isText ? "none" : style.fill;
  const placed = hiddenText ? null : placeShapeText(shape);
  return (
    <g transform={transform} className={selected ? "is-selected" : undefined} data-shape-id={shape.id}>
      <path d={translatePath(outlinePath(kind, w, h), ox, oy)} fill={fill} stroke={stroke} strokeWidth={style.strokeWidth} />
      {kind === "note" && <path d={translatePath(foldPath(w, h), ox, oy)} fill={NOTE_FOLD_FILL} stroke={stroke} strokeWidth={style.strokeWidth} />}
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

interface ConnectorViewProps {
  connector: Connector;
  from: Shape;
  to: Shape;
  selected: boolean;
}

const ConnectorView = memo(function ConnectorView({ connector: c, from, to, selected }: ConnectorViewProps) {
  const route = routeConnector(c, from, to);
  const d = routePath(route);
  const color = selected ? SELECTION_COLOR : c.style.stroke;
  const last = route.points[route.points.length - 1];
  const first = route.points[0];
  return (
    <g className={selected ? "is-selected" : undefined} data-connector-id={c.id}>
      {/* A wide transparent line, 10 screen pixels whatever the zoom, that carries the hover cursor. */}
      <path d={d} fill="none" stroke="transparent" strokeWidth={10} vectorEffect="non-scaling-stroke" />
      <path d={d} fill="none" stroke={color} strokeWidth={c.style.strokeWidth} strokeLinecap="round" strokeLinejoin="round" />
      {c.endArrow === "arrow" && <path d={arrowHeadPath(last, route.endAngle)} fill={color} />}
      {c.startArrow === "arrow" && <path d={arrowHeadPath(first, route.startAngle)} fill={color} />}
      {c.label !== "" && (
        <text
          x={route.labelAt.x}
          y={route.labelAt.y}
          textAnchor="middle"
          dominantBaseline="central"
          fontFamily={c.style.fontFamily}
          fontSize={c.style.fontSize}
          fill={c.style.color}
        >
          {c.label}
        </text>
      )}
    </g>
  );
});

export interface GridLinesProps {
  size: number;
  width: number;
  height: number;
}

export const GridLines = memo(function GridLines({ size, width, height }: GridLinesProps) {
  const step = Math.max(size, 1);
  const stroke = "rgba(22,57,122,0.08)";
  const cols = width >= 0 ? Math.floor(width / step) + 1 : 0;
  const rows = height >= 0 ? Math.floor(height / step) + 1 : 0;
  if (!(cols + rows <= MAX_GRID_LINES)) {
    // Too many lines to draw one by one: one tile per cell, lines on its left and top edges.
    const id = `page-grid-${step}`;
    return (
      <g className="page-grid">
        <defs>
          <pattern id={id} width={step} height={step} patternUnits="userSpaceOnUse">
            <path d={`M 0 ${step} V 0 H ${step}`} fill="none" stroke={stroke} strokeWidth={1} />
          </pattern>
        </defs>
        <rect x={0} y={0} width={Math.max(0, width)} height={Math.max(0, height)} fill={`url(#${id})`} />
      </g>
    );
  }
  const lines: JSX.Element[] = [];
  for (let i = 0; i < cols; i++) {
    const x = i * step;
    lines.push(<line key={`x${i}`} x1={x} y1={0} x2={x} y2={height} />);
  }
  for (let i = 0; i < rows; i++) {
    const y = i * step;
    lines.push(<line key={`y${i}`} x1={0} y1={y} x2={width} y2={y} />);
  }
  return (
    <g className="page-grid" stroke={stroke} strokeWidth={1}>
      {lines}
    </g>
  );
});

/**
 * A rectangle as path data, drawn like an SVG rect (from the top-left corner
 * clockwise; nothing when a side is not positive). The marks are paths rather
 * than rects because the browser treats a rect's position as style, and
 * restyling a composited layer's content re-layers the whole page.
 */
export function boxPath(x: number, y: number, w: number, h: number): string {
  return w > 0 && h > 0 ? `M ${x} ${y} h ${w} v ${h} h ${-w} Z` : "";
}

/** Half the side of the overlay's invisible extent, in page units. */
const OVERLAY_EXTENT = 1e4;

interface OverlayProps {
  preview: Preview;
  guides: readonly AlignmentGuide[];
  zoom: number;
  handleShape: Shape | null;
}

function Overlay({ preview, guides, zoom, handleShape }: OverlayProps): JSX.Element {
  let pre: JSX.Element | null = null;
  if (preview?.kind === "band") {
    const b = rectFromPoints(preview.start, preview.current);
    pre = preview.rubber ? (
      <path className="rubber-band" d={boxPath(b.x, b.y, Math.max(1, b.w), Math.max(1, b.h))} fill="rgba(217,130,43,0.12)" stroke={SELECTION_COLOR} />
    ) : (
      <path className="draw-preview" d={boxPath(b.x, b.y, Math.max(1, b.w), Math.max(1, b.h))} fill="none" stroke={SELECTION_COLOR} strokeDasharray="4 3" />
    );
  } else if (preview?.kind === "line") {
    pre = <line className="connect-preview" x1={preview.from.x} y1={preview.from.y} x2={preview.to.x} y2={preview.to.y} stroke={SELECTION_COLOR} strokeDasharray="5 4" />;
  }
  const hs = HANDLE_SIZE / zoom;
  return (
    <g className="canvas-overlay" pointerEvents="none">
      {/* Invisible and larger than any view: the overlay's drawn extent stays the same whatever it shows,
          so the browser need not re-layer the page when handles, guides or a band move while it is composited. */}
      <rect x={-OVERLAY_EXTENT} y={-OVERLAY_EXTENT} width={2 * OVERLAY_EXTENT} height={2 * OVERLAY_EXTENT} fill="transparent" />
      {pre}
      {/* One line per axis, drawn whether or not it shows a guide (transparent when not): a guide that
          comes and goes then changes only the line's place and colour, which the browser redraws
          without re-layering the page. */}
      {(["x", "y"] as const).map((axis) => {
        const g = guides.find((q) => q.axis === axis);
        const at = g === undefined ? 0 : g.at;
        const d = axis === "x" ? `M ${at} -2000 L ${at} 4000` : `M -2000 ${at} L 4000 ${at}`;
        return (
          <path
            key={axis}
            className={g === undefined ? undefined : "guide-line"}
            d={d}
            fill="none"
            stroke={g === undefined ? "transparent" : SELECTION_COLOR}
            strokeWidth={1 / zoom}
          />
        );
      })}
      {handleShape &&
        HANDLE_NAMES.map((name) => {
          const hp = handlePoint(handleShape, name);
          return (
            <path
              key={name}
              className={`handle handle-${name}`}
              d={boxPath(hp.x - hs / 2, hp.y - hs / 2, hs, hs)}
              fill="#fff"
              stroke={SELECTION_COLOR}
              strokeWidth={1 / zoom}
            />
          );
        })}
    </g>
  );
}

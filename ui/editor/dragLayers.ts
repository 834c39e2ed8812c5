// A move or resize under way as the canvas draws it: the plan made at the
// press, the offset and the moved shapes of the last pointer move, and the
// layers that show the moving objects. A move shifts those layers by one
// transform each instead of redrawing what they hold; a resize and the live
// connectors redraw through the listeners.
import type { Page, Shape } from "../model/document";
import type { Point } from "../model/geometry";
import type { CullWindow } from "./cullWindow";
import type { DragPlan } from "./dragPlan";

export class DragLayers {
  readonly plan: DragPlan;
  /** The shift of a move since the press, in page units. */
  offset: Point = { x: 0, y: 0 };
  /** A resize's shape as the last pointer move left it, by id. */
  resized: Map<string, Shape> = new Map();
  /** The page last committed by the gesture: any other page is drawn whole, without the plan. */
  page: Page;
  /** The part of the page near the view as seen from the shifted layers, or none before the first move. */
  window: CullWindow | null = null;
  private readonly layers = new Set<HTMLElement | SVGElement>();
  /** Ids of the shapes a move carries. */
  private readonly movingIds = new Set<string>();
  /** Moving shapes at the current offset, made when asked for. */
  private shifted = new Map<string, Shape>();
  private readonly listeners = new Set<() => void>();

  constructor(plan: DragPlan) {
    this.plan = plan;
    this.page = plan.base.page;
    for (const i of plan.moving) {
      const o = plan.base.objects[i];
      if (o.type === "shape") this.movingIds.add(o.id);
    }
  }

  /** A shape as the gesture now has it: moved or resized, or as it was at the press. */
  current(id: string): Shape | undefined {
    const base = this.plan.base.shapes.get(id);
    if (this.plan.kind === "resize") return this.resized.get(id) ?? base;
    if (!base || !this.movingIds.has(id) || (this.offset.x === 0 && this.offset.y === 0)) return base;
    let s = this.shifted.get(id);
    if (!s) {
      s = { ...base, x: base.x + this.offset.x, y: base.y + this.offset.y };
      this.shifted.set(id, s);
    }
    return s;
  }

  /** True when a move carries this shape, so that a layer shifted by the move shows it where it now is. */
  shifts(id: string): boolean {
    return this.plan.kind === "move" && this.movingIds.has(id);
  }

  /** The shape to draw handles on: as at the press when a move carries it (its layer is shifted), else as the gesture has it. */
  handleShape(id: string): Shape | undefined {
    return this.shifts(id) ? this.plan.base.shapes.get(id) : this.current(id);
  }

  /** A ref for a layer that a move shifts: it takes the current offset at once and every later one. */
  readonly shiftedLayer = (el: HTMLElement | SVGElement | null): (() => void) | undefined => {
    if (!el) return undefined;
    this.layers.add(el);
    el.style.transform = this.transform();
    return () => {
      this.layers.delete(el);
      el.style.transform = "";
    };
  };

  /** Sets the move's offset on every shifted layer. */
  shift(offset: Point): void {
    if (offset.x !== this.offset.x || offset.y !== this.offset.y) this.shifted = new Map();
    this.offset = offset;
    const t = this.transform();
    for (const el of this.layers) el.style.transform = t;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** Tells the redrawn layers (a resized shape, the live connectors) that the gesture moved on. */
  notify(): void {
    for (const l of this.listeners) l();
  }

  private transform(): string {
    const { x, y } = this.plan.kind === "move" ? this.offset : { x: 0, y: 0 };
    return x === 0 && y === 0 ? "" : `translate(${x}px, ${y}px)`;
  }
}

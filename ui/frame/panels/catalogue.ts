// The fixed choices the side panels and the toolbar offer: colour swatches,
// the stencil catalogue and the toolbar's shape buttons.
import type { ShapeKind } from "../../model/document";

export const FILL_SWATCHES: readonly string[] = ["#eef3fb", "#ffffff", "#ffe3c2", "#fff4d6", "#d9efe8", "#f3d6e2", "#16397a"];

export const LINE_SWATCHES: readonly string[] = ["#16397a", "#d9822b", "#333333", "#6b7280", "#1aa39a"];

export type StencilGroup = "Flowchart" | "Org" | "Office";

export interface Stencil {
  id: string;
  label: string;
  kind: ShapeKind;
  group: StencilGroup;
}

export const STENCILS: readonly Stencil[] = [
  { id: "process", label: "Process", kind: "round-rect", group: "Flowchart" },
  { id: "decision", label: "Decision", kind: "diamond", group: "Flowchart" },
  { id: "start", label: "Start / End", kind: "stadium", group: "Flowchart" },
  { id: "data", label: "Data", kind: "parallelogram", group: "Flowchart" },
  { id: "document", label: "Document", kind: "document", group: "Flowchart" },
  { id: "person", label: "Person", kind: "round-rect", group: "Org" },
  { id: "team", label: "Team", kind: "rect", group: "Org" },
  { id: "note", label: "Note", kind: "note", group: "Office" },
  { id: "cloud", label: "Idea", kind: "cloud", group: "Office" },
  { id: "arrow", label: "Arrow", kind: "arrow", group: "Office" },
  { id: "text", label: "Text", kind: "text", group: "Office" },
  { id: "ellipse", label: "Ellipse", kind: "ellipse", group: "Office" },
];

/** The order of the stencil palette's sections. */
export const STENCIL_GROUPS: readonly StencilGroup[] = ["Flowchart", "Org", "Office"];

export interface ToolbarShape {
  kind: ShapeKind;
  /** The tooltip; the button shows its first word. */
  label: string;
}

export const TOOLBAR_SHAPES: readonly ToolbarShape[] = [
  { kind: "round-rect", label: "Rounded rectangle" },
  { kind: "rect", label: "Rectangle" },
  { kind: "ellipse", label: "Ellipse" },
  { kind: "diamond", label: "Diamond" },
  { kind: "stadium", label: "Start / End" },
];

/** The text a toolbar shape button shows: its label up to the first blank. */
export function shapeButtonText(label: string): string {
  const blank = label.indexOf(" ");
  return blank < 0 ? label : label.slice(0, blank);
}

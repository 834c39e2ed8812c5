// The drawing toolbar under the title bar: tools, shape kinds, connector kinds,
// alignment and automatic layout, in groups.
import { memo, type JSX, type ReactNode } from "react";
import { CONNECTOR_KINDS } from "../../model/document";
import type { ConnectorKind, ShapeKind } from "../../model/document";
import type { AlignMode } from "../../editor/commands";
import type { LayoutMode } from "../../editor/layout";
import type { Tool } from "../../editor/surface";
import { shapeButtonText, TOOLBAR_SHAPES } from "./catalogue";

export interface DrawingToolbarProps {
  tool: Tool;
  shapeKind: ShapeKind;
  connectorKind: ConnectorKind;
  onTool: (tool: Tool) => void;
  onShapeKind: (kind: ShapeKind) => void;
  onConnectorKind: (kind: ConnectorKind) => void;
  onLayout: (mode: LayoutMode) => void;
  onAlign: (mode: AlignMode) => void;
  /** True when at least two shapes are selected. */
  canAlign: boolean;
}

interface ToolButtonProps {
  title: string;
  active?: boolean;
  disabled?: boolean;
  onClick: () => void;
  children: ReactNode;
}

function ToolButton({ title, active = false, disabled = false, onClick, children }: ToolButtonProps): JSX.Element {
  return (
    <button type="button" className={active ? "tool-btn is-active" : "tool-btn"} title={title} disabled={disabled} onClick={onClick}>
      {children}
    </button>
  );
}

const ALIGN_BUTTONS: readonly [AlignMode, string, string][] = [
  ["left", "Left", "Align left"],
  ["center", "Center", "Align center"],
  ["top", "Top", "Align top"],
];

const LAYOUT_BUTTONS: readonly [LayoutMode, string, string][] = [
  ["tb", "Layout ↓", "Auto-layout top to bottom"],
  ["lr", "Layout →", "Auto-layout left to right"],
  ["mind", "Mind map", "Auto-layout mind map"],
];

const capitalised = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

export const DrawingToolbar = memo(function DrawingToolbar(props: DrawingToolbarProps): JSX.Element {
  const { tool, shapeKind, connectorKind, onTool, onShapeKind, onConnectorKind, onLayout, onAlign, canAlign } = props;
  return (
    <div className="toolbar orvane-toolbar" role="toolbar" aria-label="Drawing tools">
      <ToolButton title="Select (V)" active={tool === "select"} onClick={() => onTool("select")}>
        Select
      </ToolButton>
      <ToolButton title="Pan (H or space)" active={tool === "pan"} onClick={() => onTool("pan")}>
        Hand
      </ToolButton>
      <span className="tool-divider" />
      {TOOLBAR_SHAPES.map((s) => (
        <ToolButton
          key={s.kind}
          title={s.label}
          active={tool === "shape" && shapeKind === s.kind}
          onClick={() => {
            onShapeKind(s.kind);
            onTool("shape");
          }}
        >
          {shapeButtonText(s.label)}
        </ToolButton>
      ))}
      <ToolButton title="Text (T)" active={tool === "text"} onClick={() => onTool("text")}>
        Text
      </ToolButton>
      <span className="tool-divider" />
      <ToolButton title="Connector (L)" active={tool === "connector"} onClick={() => onTool("connector")}>
        Connector
      </ToolButton>
      {CONNECTOR_KINDS.map((k) => (
        <ToolButton key={k} title={k + " connector"} active={connectorKind === k} onClick={() => onConnectorKind(k)}>
          {capitalised(k)}
        </ToolButton>
      ))}
      <span className="tool-divider" />
      {ALIGN_BUTTONS.map(([mode, text, title]) => (
        <ToolButton key={mode} title={title} disabled={!canAlign} onClick={() => onAlign(mode)}>
          {text}
        </ToolButton>
      ))}
      <span className="tool-divider" />
      {LAYOUT_BUTTONS.map(([mode, text, title]) => (
        <ToolButton key={mode} title={title} onClick={() => onLayout(mode)}>
          {text}
        </ToolButton>
      ))}
    </div>
  );
});

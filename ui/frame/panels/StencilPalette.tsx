// The stencil column left of the canvas: the catalogue by group, each entry a
// button with a small drawing of its shape.
import { memo, type JSX } from "react";
import { outlinePath } from "../../model/geometry";
import type { ShapeKind } from "../../model/document";
import { STENCIL_GROUPS, STENCILS } from "./catalogue";
import type { Stencil } from "./catalogue";

export interface StencilPaletteProps {
  activeId: string | null;
  onPick: (stencil: Stencil) => void;
}

function StencilIcon({ kind }: { kind: ShapeKind }): JSX.Element {
  return (
    <svg width="36" height="26" viewBox="-2 -2 28 20" aria-hidden="true">
      <path d={outlinePath(kind, 24, 16)} fill="#eef3fb" stroke="#16397a" strokeWidth={1.2} />
    </svg>
  );
}

export const StencilPalette = memo(function StencilPalette({ activeId, onPick }: StencilPaletteProps): JSX.Element {
  return (
    <aside className="stencil-palette" aria-label="Stencils">
      <h2>Stencils</h2>
      {STENCIL_GROUPS.map((group) => (
        <section key={group}>
          <h3>{group}</h3>
          {STENCILS.filter((s) => s.group === group).map((s) => (
            <button
              key={s.id}
              type="button"
              className={s.id === activeId ? "stencil-btn is-active" : "stencil-btn"}
              title={s.label}
              onClick={() => onPick(s)}
            >
              <StencilIcon kind={s.kind} />
              <span>{s.label}</span>
            </button>
          ))}
        </section>
      ))}
    </aside>
  );
});

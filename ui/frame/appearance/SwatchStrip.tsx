// A palette's 2 by 2 colour preview.
import type { JSX } from "react";

export interface SwatchStripProps {
  colours: readonly string[];
}

export function SwatchStrip({ colours }: SwatchStripProps): JSX.Element {
  return (
    <span className="palette-swatch" aria-hidden="true">
      {colours.map((c, i) => (
        <span key={i} style={{ background: c }} />
      ))}
    </span>
  );
}

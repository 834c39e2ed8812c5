// The title bar's palette button and its pop-up list of the seven palettes.
import { useRef, useState } from "react";
import type { JSX } from "react";
import { Popover } from "../popover";
import { paletteOf, PALETTES } from "./palettes";
import type { PaletteId } from "./palettes";
import { SwatchStrip } from "./SwatchStrip";

export interface PalettePickerProps {
  value: string;
  onChange: (id: PaletteId) => void;
}

export function PalettePicker({ value, onChange }: PalettePickerProps): JSX.Element {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const current = paletteOf(value);
  return (
    <span className="palette-picker">
      <button
        ref={button}
        type="button"
        className="palette-picker-btn"
        title="Color theme"
        aria-label={"Theme: " + current.label}
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <SwatchStrip colours={current.swatches} />
        <span className="palette-picker-label">{current.label}</span>
        <span className="palette-picker-marker" aria-hidden="true">
          ▾
        </span>
      </button>
      <Popover open={open} anchor={button.current} onClose={() => setOpen(false)} align="end" className="palette-menu" role="listbox" ariaLabel="Color theme">
        {PALETTES.map((p) => {
          const active = p.id === current.id;
          return (
            <button
              key={p.id}
              type="button"
              role="option"
              aria-selected={active}
              className={active ? "palette-option is-active" : "palette-option"}
              onClick={() => {
                onChange(p.id);
                setOpen(false);
              }}
            >
              <SwatchStrip colours={p.swatches} />
              <span>{p.label}</span>
            </button>
          );
        })}
      </Popover>
    </span>
  );
}

// The palette state of the frame: the stored palette, applied at start and on
// every change.
import { useCallback, useEffect, useState } from "react";
import { applyPalette, readPalette, writePalette } from "./palettes";
import type { PaletteId } from "./palettes";

export interface PaletteState {
  palette: PaletteId;
  setPalette: (id: PaletteId) => void;
}

export function usePalette(key: string): PaletteState {
  const [palette, setCurrent] = useState<PaletteId>(() => applyPalette(readPalette(key)));

  useEffect(() => {
    applyPalette(palette);
  }, [palette]);

  const setPalette = useCallback(
    (id: PaletteId) => {
      writePalette(key, id);
      setCurrent(applyPalette(id));
    },
    [key],
  );

  return { palette, setPalette };
}

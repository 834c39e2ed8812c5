// The appearance state of the frame: the stored choice, applied at start,
// again on every change and on every change of the system's colour scheme.
import { useCallback, useEffect, useState } from "react";
import { applyAppearance, bootAppearance, resolveAppearance, watchSystemScheme, writeAppearance } from "./appearance";
import type { Appearance, Theme } from "./appearance";

export interface AppearanceState {
  appearance: Appearance;
  theme: Theme;
  setAppearance: (value: Appearance) => void;
}

export function useAppearance(key: string): AppearanceState {
  const [appearance, setCurrent] = useState<Appearance>(() => bootAppearance(key));
  const [theme, setTheme] = useState<Theme>(() => resolveAppearance(appearance));

  useEffect(() => {
    setTheme(applyAppearance(appearance));
    // Only "system" resolves differently after a change; the others re-apply as they were.
    return watchSystemScheme(() => setTheme(applyAppearance(appearance)));
  }, [appearance]);

  const setAppearance = useCallback(
    (value: Appearance) => {
      writeAppearance(key, value);
      setCurrent(value);
      setTheme(applyAppearance(value));
    },
    [key],
  );

  return { appearance, theme, setAppearance };
}

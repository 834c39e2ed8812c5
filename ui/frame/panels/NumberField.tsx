// A number field of the format panel. While it has the focus it shows what
// the user typed, an empty field included, and reports each change; the value
// reported may differ from the text (an empty entry falls back to a default),
// and showing that value at once would put it under the cursor, where the
// next digits typed would join it. When the field loses the focus it shows
// the value it is given again.
import { useState, type JSX } from "react";

export interface NumberFieldProps {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  /** Called with the field's text at every change. */
  onEntry: (text: string) => void;
}

export function NumberField({ label, value, min, max, step, onEntry }: NumberFieldProps): JSX.Element {
  // What the user typed since the field took the focus; none shows the value.
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <label>
      {label}
      <input
        type="number"
        min={min}
        max={max}
        step={step}
        value={typed ?? value}
        onChange={(e) => {
          setTyped(e.target.value);
          onEntry(e.target.value);
        }}
        onBlur={() => setTyped(null)}
      />
    </label>
  );
}

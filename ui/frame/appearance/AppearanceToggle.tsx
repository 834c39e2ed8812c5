// The title bar's three-way appearance switch.
import type { JSX } from "react";
import type { Appearance } from "./appearance";

export interface AppearanceToggleProps {
  value: Appearance;
  onChange: (value: Appearance) => void;
}

const CHOICES: readonly [Appearance, string][] = [
  ["light", "Light"],
  ["dark", "Dark"],
  ["system", "System"],
];

export function AppearanceToggle({ value, onChange }: AppearanceToggleProps): JSX.Element {
  return (
    <div className="appearance-toggle" role="group" aria-label="Appearance">
      {CHOICES.map(([choice, label]) => (
        <button
          key={choice}
          type="button"
          className={choice === value ? "appearance-btn is-active" : "appearance-btn"}
          aria-pressed={choice === value}
          onClick={() => onChange(choice)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

import { useId, useLayoutEffect, useRef, useState } from "react";
import { DialogShell } from "./DialogShell";

export interface PromptDialogProps {
  title: string;
  label: string;
  initialValue: string;
  confirmLabel?: string;
  /** Receives the field's text as typed (not trimmed); the caller decides when to close. */
  onConfirm: (value: string) => void;
  onCancel: () => void;
}

/** A one-field question: Enter or the confirm button confirms; Escape, "Cancel" or the backdrop cancel. */
export function PromptDialog({ title, label, initialValue, confirmLabel = "OK", onConfirm, onCancel }: PromptDialogProps) {
  const headingId = useId();
  const fieldId = useId();
  const [value, setValue] = useState(initialValue);
  const field = useRef<HTMLInputElement>(null);

  // Opens with the field focused and its whole text selected.
  useLayoutEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  return (
    <DialogShell className="unsaved-dialog" labelledBy={headingId} onBackdrop={() => onCancel()}>
      <h2 id={headingId}>{title}</h2>
      <label htmlFor={fieldId}>{label}</label>
      <input
        id={fieldId}
        ref={field}
        type="text"
        className="prompt-field"
        value={value}
        onChange={(e) => setValue(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            onConfirm(e.currentTarget.value);
          } else if (e.key === "Escape") {
            onCancel();
          }
        }}
      />
      <div className="unsaved-actions">
        <button type="button" className="text-btn" onClick={() => onCancel()}>
          Cancel
        </button>
        <button type="button" className="primary-btn" onClick={() => onConfirm(value)}>
          {confirmLabel}
        </button>
      </div>
    </DialogShell>
  );
}

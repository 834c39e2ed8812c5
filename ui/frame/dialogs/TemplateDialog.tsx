// The list of ready-made documents a new diagram can start from.
import type { JSX } from "react";
import { TEMPLATES } from "../../editor/templates";
import type { Template } from "../../editor/templates";
import { DialogShell } from "./DialogShell";

export interface TemplateDialogProps {
  onChoose: (template: Template) => void;
  onDismiss: () => void;
}

export function TemplateDialog({ onChoose, onDismiss }: TemplateDialogProps): JSX.Element {
  return (
    <DialogShell className="unsaved-dialog templates-dialog" labelledBy="templates-title" onBackdrop={() => onDismiss()}>
      <h2 id="templates-title">New from template</h2>
      <div className="template-list">
        {TEMPLATES.map((t) => (
          <button key={t.id} type="button" className="template-item" onClick={() => onChoose(t)}>
            <strong>{t.name}</strong>
            <span>{t.description}</span>
          </button>
        ))}
      </div>
      <div className="unsaved-actions">
        <button type="button" className="text-btn" onClick={() => onDismiss()}>
          Cancel
        </button>
      </div>
    </DialogShell>
  );
}

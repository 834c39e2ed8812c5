// The title bar: the brand button (About), the document's name, and the file
// actions on the right. In the desktop host it is the window's drag region;
// its buttons stay clickable.
import type { ReactNode } from "react";
import { DocTitle } from "./DocTitle";
import { Wordmark } from "./dialogs/Wordmark";
import { PRODUCT_NAME } from "./windowTitle";

export interface TitleBarProps {
  fileName: string;
  dirty: boolean;
  onAbout: () => void;
  onTemplates: () => void;
  onNew: () => void;
  onOpen: () => void;
  onSave: () => void;
  /** Shown before the four file buttons: the shared-folder indicator, the appearance toggle and the palette picker. */
  controls?: ReactNode;
}

export function TitleBar({ fileName, dirty, onAbout, onTemplates, onNew, onOpen, onSave, controls }: TitleBarProps) {
  return (
    <header className="titlebar" data-hostkit-drag-region="">
      <div className="titlebar-leading">
        <button type="button" className="brand" title={`About ${PRODUCT_NAME}`} onClick={onAbout}>
          <img src="/tqorvane-icon.png" width={20} height={20} alt="" />
          <Wordmark name={PRODUCT_NAME} />
        </button>
        <span className="titlebar-rule" aria-hidden="true" />
        <DocTitle name={fileName} dirty={dirty} />
      </div>
      <div className="file-actions">
        {controls}
        <button type="button" className="text-btn" onClick={onTemplates}>
          Templates
        </button>
        <button type="button" className="text-btn" onClick={onNew}>
          New
        </button>
        <button type="button" className="primary-btn" onClick={onOpen}>
          Open
        </button>
        <button type="button" className="text-btn" onClick={onSave}>
          Save
        </button>
      </div>
    </header>
  );
}

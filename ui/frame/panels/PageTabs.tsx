// The page bar of the status bar: one tab per page, "+ Page" and, with more
// than one page, "Delete page" for the current page. The bar shows the pages'
// names alone, so an edit inside a page does not draw it again.
import { memo, type JSX } from "react";
import type { Page } from "../../model/document";

export interface PageTabsProps {
  pages: readonly Page[];
  currentId: string;
  onSelect: (id: string) => void;
  onAdd: () => void;
  onRename: (id: string) => void;
  onDelete: (id: string) => void;
}

export const PageTabs = memo(function PageTabs({ pages, currentId, onSelect, onAdd, onRename, onDelete }: PageTabsProps): JSX.Element {
  return (
    <div className="page-tabs" role="tablist" aria-label="Pages">
      {pages.map((p) => {
        const current = p.id === currentId;
        return (
          <button
            key={p.id}
            type="button"
            role="tab"
            aria-selected={current}
            className={current ? "page-tab is-active" : "page-tab"}
            onClick={() => onSelect(p.id)}
            onDoubleClick={() => onRename(p.id)}
          >
            {p.name}
          </button>
        );
      })}
      <button type="button" className="tool-btn" title="Add page" onClick={() => onAdd()}>
        + Page
      </button>
      {pages.length > 1 && (
        <button type="button" className="tool-btn" title="Delete this page" onClick={() => onDelete(currentId)}>
          Delete page
        </button>
      )}
    </div>
  );
}, showsSame);

function showsSame(a: PageTabsProps, b: PageTabsProps): boolean {
  const same =
    a.currentId === b.currentId &&
    a.onSelect === b.onSelect &&
    a.onAdd === b.onAdd &&
    a.onRename === b.onRename &&
    a.onDelete === b.onDelete &&
    a.pages.length === b.pages.length;
  return same && a.pages.every((p, i) => p === b.pages[i] || (p.id === b.pages[i].id && p.name === b.pages[i].name));
}

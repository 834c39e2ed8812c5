// The main component: holds the editor's working state and shows the stage
// (the canvas, the in-place text editor and the stage's context menu).
import { useCallback, useEffect } from "react";
import type { JSX } from "react";
import { currentPage, replaceObjects } from "../model/document";
import type { Shape } from "../model/document";
import { shapeIndex } from "../model/geometry";
import { ContextMenu } from "../frame/contextMenu";
import { PromptDialog } from "../frame/dialogs/PromptDialog";
import { Canvas } from "./Canvas";
import { editorShortcut, stageMenuItems } from "./editorInput";
import { ShapeTextEditor } from "./ShapeTextEditor";
import { installTestHook } from "./testHook";
import { useWorkingState } from "./workingState";

export function EditorApp(): JSX.Element {
  const handle = useWorkingState();
  const { state, page, editor, get } = handle;

  // Keyboard shortcuts on the whole window, after the focused element has seen the key.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      editorShortcut(e, editor);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [editor]);

  useEffect(() => installTestHook(handle.get, editor, handle.history), [editor, handle.get, handle.history]);

  const editingShape: Shape | null = state.editingId === null ? null : (shapeIndex(page).get(state.editingId) ?? null);

  const onText = useCallback(
    (text: string, record: boolean) => {
      const s = get();
      const id = s.editingId;
      if (id === null) return;
      const p = currentPage(s.document);
      const shape = shapeIndex(p).get(id);
      if (!shape) return;
      editor.commitPage(replaceObjects(p, [{ ...shape, text }]), record);
    },
    [editor, get],
  );
  const endEditing = useCallback(() => editor.setEditing(null), [editor]);

  return (
    <div className="app orvane-app">
      <main className="orvane-workspace">
        <div
          className="orvane-stage"
          onContextMenu={(e) => {
            e.preventDefault();
            editor.openContextMenu({ x: e.clientX, y: e.clientY });
          }}
        >
          <Canvas
            page={page}
            selection={state.selection}
            tool={state.tool}
            shapeKind={state.shapeKind}
            connectorKind={state.connectorKind}
            zoom={state.zoom}
            pan={state.pan}
            editingId={editingShape ? editingShape.id : null}
            onPan={editor.setPan}
            onZoom={editor.setZoom}
            onSelect={editor.setSelection}
            onCommit={editor.commitPage}
            onEditing={editor.setEditing}
          />
          {editingShape && (
            <ShapeTextEditor key={editingShape.id} shape={editingShape} zoom={state.zoom} pan={state.pan} onText={onText} onClose={endEditing} />
          )}
        </div>
      </main>
      {state.prompt && (
        <PromptDialog
          title={state.prompt.title}
          label={state.prompt.label}
          initialValue={state.prompt.value}
          onConfirm={state.prompt.confirm}
          onCancel={editor.closePrompt}
        />
      )}
      {state.contextMenuAt && (
        <ContextMenu
          x={state.contextMenuAt.x}
          y={state.contextMenuAt.y}
          items={stageMenuItems(editor, state.selection)}
          onClose={editor.closeContextMenu}
        />
      )}
    </div>
  );
}

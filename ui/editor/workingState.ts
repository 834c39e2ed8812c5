// The editor's working state: the document in edit with its history, the
// file name and path, the unsaved-changes flag, the selection, the tool and
// kinds, the view and the shape whose text is edited; the one commit through
// which every edit enters the document; and the editing commands.
//
// The state lives in a ref-held store that re-renders its host on change, so
// that commands always act on the state as it stands, even between renders
// (several pointer events can arrive before the next paint).
import { useEffect, useMemo, useReducer, useRef } from "react";
import type { ConnectorKind, DiagramDocument, DiagramObject, Layer, Page, ShapeKind } from "../model/document";
import { createDocument, createLayer, createPage, currentPage, replaceObjects, replacePage } from "../model/document";
import { shapeIndex } from "../model/geometry";
import type { Point } from "../model/geometry";
import { History, sameJson } from "../model/history";
import { readZoomSetting, writeJsonSetting, ZOOM_KEY } from "../host/settings";
import {
  alignSelectionIn,
  deleteSelectionIn,
  distributeSelectionIn,
  duplicateSelectionIn,
  fitView,
  groupSelectionIn,
  INITIAL_PAN,
  layoutScope,
  renamePageIn,
  reorderSelection,
  selectAllIds,
  selectionOn,
  selectedPlaces,
  selectedPlacesAfter,
  setConnectorKindIn,
  toggleTextStyleIn,
  ungroupSelectionIn,
  zoomInValue,
  zoomOutValue,
} from "./commands";
import type { AlignMode, DistributeAxis, SelectedPlaces } from "./commands";
import { editRefusal, EDIT_TEXT_TOO_LONG } from "./editLimits";
import { MAX_TEXT_LENGTH } from "../model/documentBounds";
import { autoLayout } from "./layout";
import type { LayoutMode } from "./layout";
import { clampZoom } from "./surface";
import type { Tool } from "./surface";

export const UNTITLED_FILE_NAME = "Untitled.tqorvane";

export interface WorkingState {
  document: DiagramDocument;
  fileName: string;
  path: string | null;
  dirty: boolean;
  selection: string[];
  tool: Tool;
  shapeKind: ShapeKind;
  connectorKind: ConnectorKind;
  activeStencilId: string | null;
  zoom: number;
  pan: Point;
  editingId: string | null;
  contextMenuAt: Point | null;
  /** An open one-field prompt (renaming a page), or none. */
  prompt: PromptState | null;
}

export interface PromptState {
  title: string;
  label: string;
  value: string;
  confirm: (text: string) => void;
}

export interface LoadOptions {
  fileName: string;
  path: string | null;
  /** True for a document read from a file: it starts clean. */
  fromFile: boolean;
}

export function initialWorkingState(): WorkingState {
  return {
    document: createDocument(),
    fileName: UNTITLED_FILE_NAME,
    path: null,
    dirty: false,
    selection: [],
    tool: "select",
    shapeKind: "round-rect",
    connectorKind: "elbow",
    activeStencilId: null,
    // The stored zoom is kept inside the editor's range, whatever was stored.
    zoom: clampZoom(readZoomSetting(ZOOM_KEY, 1)),
    pan: INITIAL_PAN,
    editingId: null,
    contextMenuAt: null,
    prompt: null,
  };
}

/**
 * The state machine without React: `read` reads the stored state, `set`
 * merges a change and notifies. Everything the editor does to its state goes
 * through the commands made here. `refused` shows why an edit was not made.
 */
export function makeEditor(
  read: () => WorkingState,
  set: (patch: Partial<WorkingState>) => void,
  history: History,
  refused: (message: string) => void = () => {},
) {
  // Text typed into the in-place editor that the document does not hold yet,
  // and whether putting it there makes the text edit's undo step. Reading the
  // state through `get` puts it there first, so that every command, save and
  // export sees the text as typed.
  let heldText: { id: string; text: string; record: boolean } | null = null;
  const applyHeldText = () => {
    const held = heldText;
    if (held === null) return;
    heldText = null;
    commitText(held.id, held.text, held.record);
  };
  const get = () => {
    applyHeldText();
    return read();
  };
  const page = () => currentPage(get().document);

  // An edit that changes nothing (a stale selection deleted, a page renamed to its own name)
  // records nothing and leaves the unsaved mark alone. An edit that would take the document
  // past what the reader opens is refused: the document stays as it was, and the answer is false.
  const commitDoc = (next: DiagramDocument, record: boolean): boolean => {
    const current = get().document;
    if (record && sameJson(current, next)) return true;
    const refusal = editRefusal(current, next);
    if (refusal !== null) {
      refused(refusal);
      return false;
    }
    if (record) history.push(current);
    set({ document: next, dirty: true });
    return true;
  };
  const commitPage = (next: Page, record: boolean) => commitDoc(replacePage(get().document, next), record);
  /** The current page with the text of one shape replaced; nothing when the shape has left the page or keeps that text. */
  const commitText = (id: string, text: string, record: boolean): boolean => {
    const p = currentPage(read().document);
    const shape = shapeIndex(p).get(id);
    return !shape || shape.text === text || commitPage(replaceObjects(p, [{ ...shape, text }]), record);
  };

  const setZoom = (zoom: number, pan?: Point) => set(pan ? { zoom, pan } : { zoom });

  const editor = {
    /** The working state as it stands, the text held from the in-place editor included. */
    get,
    commitDoc,
    commitPage,
    /**
     * A change typed into the in-place editor: the shape's new text. While the
     * shape is being edited the text is held, and committed when anything
     * reads the state or the edit ends: a key costs no drawing of the page or
     * the panels. The first commit of a text edit makes its undo step, unless
     * the text came back to what it was. Any change to a clean document marks
     * it unsaved at once. A change after the edit ended is committed at once.
     * False when the change is refused (a text longer than the reader opens).
     */
    editText(id: string, text: string, first: boolean): boolean {
      const s = read();
      if (s.editingId !== id) {
        applyHeldText();
        return commitText(id, text, first);
      }
      if (text.length > MAX_TEXT_LENGTH) {
        refused(EDIT_TEXT_TOO_LONG);
        return false;
      }
      heldText = { id, text, record: first || (heldText?.record ?? false) };
      if (!s.dirty) set({ dirty: true });
      return true;
    },
    /**
     * The text typed into the in-place editor for a shape that the document
     * does not hold yet; reading it commits nothing. None when there is none.
     */
    heldTextOf(id: string): string | null {
      return heldText?.id === id ? heldText.text : null;
    },
    // The selection keeps only the objects that the document returned to still holds.
    undoEdit() {
      const back = history.undo(get().document);
      if (back) set({ document: back, dirty: true, selection: selectionOn(currentPage(back), get().selection) });
    },
    redoEdit() {
      const fwd = history.redo(get().document);
      if (fwd) set({ document: fwd, dirty: true, selection: selectionOn(currentPage(fwd), get().selection) });
    },
    canUndo: () => history.canUndo(),
    canRedo: () => history.canRedo(),

    deleteSelection() {
      const next = deleteSelectionIn(page(), get().selection);
      if (!next) return;
      commitPage(next, true);
      set({ selection: [] });
    },
    duplicateSelection() {
      const res = duplicateSelectionIn(page(), get().selection);
      if (res && commitPage(res.page, true)) set({ selection: res.ids });
    },
    alignSelection(mode: AlignMode) {
      const next = alignSelectionIn(page(), get().selection, mode);
      if (next) commitPage(next, true);
    },
    distributeSelection(axis: DistributeAxis) {
      const next = distributeSelectionIn(page(), get().selection, axis);
      if (next) commitPage(next, true);
    },
    runLayout(mode: LayoutMode) {
      const p = page();
      const scope = layoutScope(p, get().selection);
      if (!scope) return;
      commitPage(replaceObjects(p, autoLayout(scope.shapes, scope.connectors, mode)), true);
    },
    groupSelection() {
      const next = groupSelectionIn(page(), get().selection);
      if (next) commitPage(next, true);
    },
    ungroupSelection() {
      const next = ungroupSelectionIn(page(), get().selection);
      if (next) commitPage(next, true);
    },
    bringToFront() {
      commitPage(reorderSelection(page(), get().selection, "front"), true);
    },
    sendToBack() {
      commitPage(reorderSelection(page(), get().selection, "back"), true);
    },
    toggleTextStyle(which: "bold" | "italic") {
      const next = toggleTextStyleIn(page(), get().selection, which);
      if (next) commitPage(next, true);
    },
    setConnectorKind(kind: ConnectorKind) {
      set({ connectorKind: kind });
      const next = setConnectorKindIn(page(), get().selection, kind);
      if (next) commitPage(next, true);
    },
    applyFormat(objects: readonly DiagramObject[]) {
      commitPage(replaceObjects(page(), objects), true);
    },
    changeLayers(layers: Layer[]) {
      commitPage({ ...page(), layers }, true);
    },
    addLayer() {
      const p = page();
      commitPage({ ...p, layers: [...p.layers, createLayer("Layer " + (p.layers.length + 1))] }, true);
    },
    addPage() {
      const doc = get().document;
      const np = createPage("Page " + (doc.pages.length + 1));
      commitDoc({ ...doc, pages: [...doc.pages, np], currentPageId: np.id }, true);
    },
    switchPage(id: string) {
      set({ document: { ...get().document, currentPageId: id }, selection: [] });
    },
    /** Applies a confirmed page name: trimmed, the old name kept when empty. */
    renamePageTo(id: string, text: string) {
      const next = renamePageIn(get().document, id, text);
      if (next) commitDoc(next, true);
    },
    renamePage(id: string) {
      const p = get().document.pages.find((pg) => pg.id === id);
      if (!p) return;
      set({
        prompt: {
          title: "Rename page",
          label: "Page name",
          value: p.name,
          confirm: (text) => {
            editor.renamePageTo(id, text);
            set({ prompt: null });
          },
        },
      });
    },
    closePrompt() {
      set({ prompt: null });
    },
    deletePage(id: string) {
      const doc = get().document;
      if (doc.pages.length <= 1) return;
      const pages = doc.pages.filter((pg) => pg.id !== id);
      if (pages.length === doc.pages.length || pages.length === 0) return;
      commitDoc({ ...doc, pages, currentPageId: pages[0].id }, true);
      set({ selection: [] });
    },
    toggleGrid() {
      const p = page();
      commitPage({ ...p, grid: { ...p.grid, visible: !p.grid.visible } }, false);
    },
    toggleSnap() {
      const p = page();
      commitPage({ ...p, grid: { ...p.grid, snap: !p.grid.snap } }, false);
    },
    toggleGuides() {
      const p = page();
      commitPage({ ...p, guides: !p.guides }, false);
    },

    // View and tool: none of these touches the document or the unsaved mark.
    zoomIn() {
      setZoom(zoomInValue(get().zoom));
    },
    zoomOut() {
      setZoom(zoomOutValue(get().zoom));
    },
    zoomActualSize() {
      setZoom(1);
    },
    zoomToFit() {
      const el = typeof document === "undefined" ? null : document.querySelector<HTMLElement>(".orvane-canvas");
      if (!el) return;
      const v = fitView(page(), el.clientWidth, el.clientHeight);
      setZoom(v.zoom, v.pan);
    },
    setZoom,
    setPan(pan: Point) {
      set({ pan });
    },
    selectAll() {
      set({ selection: selectAllIds(page()) });
    },
    setSelection(ids: string[]) {
      set({ selection: ids });
    },
    setEditing(id: string | null) {
      applyHeldText();
      set({ editingId: id });
    },
    /** The toolbar's choice of a tool: any tool but the shape tool also clears the active stencil. */
    chooseTool(tool: Tool) {
      set(tool === "shape" ? { tool } : { tool, activeStencilId: null });
    },
    /** The tool alone (tool letters, menu insertions of text and connector); the active stencil stays. */
    setTool(tool: Tool) {
      set({ tool });
    },
    setShapeKind(kind: ShapeKind) {
      set({ shapeKind: kind });
    },
    /** A menu's insertion of a shape kind: that kind and the shape tool. */
    insertShapeKind(kind: ShapeKind) {
      set({ shapeKind: kind, tool: "shape" });
    },
    pickStencil(stencil: { id: string; kind: ShapeKind }) {
      set({ activeStencilId: stencil.id, shapeKind: stencil.kind, tool: stencil.kind === "text" ? "text" : "shape" });
    },
    escape() {
      applyHeldText();
      set({ editingId: null, tool: "select", activeStencilId: null });
    },
    openContextMenu(at: Point) {
      set({ contextMenuAt: at });
    },
    closeContextMenu() {
      set({ contextMenuAt: null });
    },

    /** Puts another document in edit (new, template, open): history cleared, view reset. */
    loadIntoEditor(doc: DiagramDocument, opts: LoadOptions) {
      // The text edit ends with the document it was made in.
      heldText = null;
      history.clear();
      set({
        document: doc,
        fileName: opts.fileName,
        path: opts.path,
        dirty: !opts.fromFile,
        selection: [],
        editingId: null,
        pan: INITIAL_PAN,
        zoom: 1,
      });
    },
    /** Replaces the document by its reloaded version from disk; the reload itself can be undone. */
    replaceWithReloaded(doc: DiagramDocument) {
      history.push(get().document);
      set({ document: doc, dirty: false, selection: [], editingId: null });
    },
    setFile(fileName: string, path: string | null) {
      set({ fileName, path });
    },
    markClean() {
      set({ dirty: false });
    },
  };
  return editor;
}

export type Editor = ReturnType<typeof makeEditor>;

export interface EditorHandle {
  state: WorkingState;
  page: Page;
  selectedObjects: DiagramObject[];
  editor: Editor;
  history: History;
  get: () => WorkingState;
}

/** The working state as a React hook: one per EditorApp; `refused` shows why an edit was not made. */
export function useWorkingState(refused: (message: string) => void): EditorHandle {
  const store = useRef<WorkingState | null>(null);
  if (store.current === null) store.current = initialWorkingState();
  const historyRef = useRef<History | null>(null);
  if (historyRef.current === null) historyRef.current = new History();
  const [, bump] = useReducer((n: number) => n + 1, 0);
  const refusedRef = useRef(refused);
  refusedRef.current = refused;

  const editor = useMemo(() => {
    const read = () => store.current!;
    const set = (patch: Partial<WorkingState>) => {
      const old = store.current!;
      store.current = { ...old, ...patch };
      // Every change of the zoom is stored at once.
      if (patch.zoom !== undefined && patch.zoom !== old.zoom) writeJsonSetting(ZOOM_KEY, patch.zoom);
      bump();
    };
    return makeEditor(read, set, historyRef.current!, (message) => refusedRef.current(message));
  }, []);

  // The zoom is written once at start as well.
  useEffect(() => {
    writeJsonSetting(ZOOM_KEY, store.current!.zoom);
  }, []);

  const state = store.current;
  const page = useMemo(() => currentPage(state.document), [state.document]);
  // The selected objects are looked up when read, not at every commit: a move
  // commits a new page per pointer movement and nothing reads them meanwhile.
  // After a commit that keeps every object in its place (a move, a restyle), they are found at their old places.
  const selected = useRef<{ selection: string[]; found: SelectedPlaces } | null>(null);
  const selection = state.selection;
  return {
    state,
    page,
    get selectedObjects() {
      const c = selected.current;
      if (c !== null && c.found.page === page && c.selection === selection) return c.found.objects;
      const found = c !== null && c.selection === selection ? selectedPlacesAfter(c.found, page, selection) : selectedPlaces(page, selection);
      selected.current = { selection, found };
      return found.objects;
    },
    editor,
    history: historyRef.current,
    get: editor.get,
  };
}

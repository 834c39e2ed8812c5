// The application frame: the main component, mounted once. It holds the
// editor's working state and the frame's own state (status line, recent
// files, open dialogs, appearance and palette), lays out the window, routes
// menu choices, shortcuts, open-file requests and title-bar buttons, and
// starts the other parts' services in a fixed order.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { JSX } from "react";
import { currentPage } from "../model/document";
import type { Shape } from "../model/document";
import { shapeIndex } from "../model/geometry";
import { Canvas } from "../editor/Canvas";
import { ShapeTextEditor } from "../editor/ShapeTextEditor";
import { stageMenuItems } from "../editor/stageMenu";
import { installTestHook } from "../editor/testHook";
import { useWorkingState } from "../editor/workingState";
import { createExportFlows } from "../export/flows";
import { dialogFolder } from "../files/dialogFolder";
import { makeDocumentFlows } from "../files/documentFlows";
import { reloadFromDisk } from "../files/reloadFromDisk";
import type { StatInfo } from "../files/quietNative";
import { useExternalChangeWatcher } from "../files/useExternalChangeWatcher";
import type { DocumentFlows } from "../files/documentFlows";
import { AccountDialog } from "../account/AccountDialog";
import { useSettingsSync } from "../account/useSettingsSync";
import { reportingFailures } from "./commandFailures";
import { ContextMenu } from "./contextMenu";
import { AppearanceToggle, PalettePicker, useAppearance, usePalette } from "./appearance";
import { AboutDialog, PromptDialog, RecentFilesDialog, TemplateDialog, TipsDialog, tipsNotSeen } from "./dialogs";
import { PRODUCT_NAME } from "./dialogs/identity";
import { downloadBlob } from "../host/downloadBlob";
import type { FrameActions } from "./frameActions";
import { handleMenuCommand } from "./menuCommands";
import { isNativeHost } from "../host/bridge";
import { loadWindowClient } from "../host/window";
import type { RecentFile } from "../host/files";
import { DrawingToolbar, FormatPanel, LayersPanel, PageTabs, StencilPalette, ZoomBar } from "./panels";
import { SETTINGS_KEYS } from "../host/settings";
import { handleShortcutKey } from "./shortcuts";
import { watchTextFieldExits } from "../host/textFieldExit";
import { START_STATUS, StatusBar } from "./StatusBar";
import { StatusActivities } from "./statusActivity";
import { ACCOUNT_DIALOG_TEXTS, applySyncedPrefs, SYNC_APP_ID, SYNCED_KEYS } from "./syncedSettings";
import { TitleBar } from "./TitleBar";
import { UpdatePrompt } from "./updates/UpdatePrompt";
import { useExitGuard } from "./useExitGuard";
import { useHostServices } from "./useHostServices";
import { windowTitle } from "./windowTitle";

export function EditorApp(): JSX.Element {
  const [status, setStatus] = useState(START_STATUS);
  // An edit that the editor refuses says why in the status line.
  const handle = useWorkingState(setStatus);
  const { state, page, get } = handle;
  // The editor's commands as the window starts them: a failure reaches the status line.
  const editor = useMemo(
    () =>
      reportingFailures(handle.editor, (text, error) => {
        console.error(error);
        setStatus(text);
      }),
    [handle.editor],
  );
  const [activities] = useState(() => new StatusActivities());
  const [recentFiles, setRecentFiles] = useState<RecentFile[]>([]);
  // The file dialogs start beside the document or the most recent file, read when a dialog opens.
  const recentRef = useRef(recentFiles);
  recentRef.current = recentFiles;
  const currentRecentFiles = useCallback(() => recentRef.current, []);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [accountOpen, setAccountOpen] = useState(false);
  const [templatesOpen, setTemplatesOpen] = useState(false);
  const [recentOpen, setRecentOpen] = useState(false);
  const [tipsOpen, setTipsOpen] = useState(tipsNotSeen);

  // The guard's Save is the in-place save of the flows, made just below.
  const flowsRef = useRef<DocumentFlows | null>(null);
  const saveInPlace = useCallback(() => flowsRef.current!.saveDiagram(false), []);

  // Start-up, in order (children first: the canvas's key listeners).
  // The appearance and palette, applied and following the system scheme; then settings sync.
  const { appearance, setAppearance } = useAppearance(SETTINGS_KEYS.appearance);
  const { palette, setPalette } = usePalette(SETTINGS_KEYS.palette);
  const applyRemotePrefs = useCallback(
    (prefs: Record<string, unknown>) => applySyncedPrefs(prefs, setAppearance, setPalette),
    [setAppearance, setPalette],
  );
  useSettingsSync(SYNC_APP_ID, SYNCED_KEYS, [appearance, palette], applyRemotePrefs);
  // The unsaved-changes guard: mirrors the dirty flag, holds back the window's close and the shell's quit.
  // The open-file marker of the shared apps folder goes before the application does.
  const beforeExitRef = useRef<() => Promise<void>>(async () => {});
  const beforeExit = useCallback(() => beforeExitRef.current(), []);
  const [holdExit, setHoldExit] = useState(false);
  const guard = useExitGuard({ dirty: state.dirty, name: state.fileName, save: saveInPlace, beforeExit, holdExit });

  // The external-change watcher with the shared-folder activity, idle while there is no path.
  const syncedRef = useRef<(path: string | null, st?: StatInfo | null) => void>(() => {});
  const synced = useCallback((path: string | null, st?: StatInfo | null) => syncedRef.current(path, st), []);
  // The flows report their own failures; they see the editor's commands as they are.
  const reload = useCallback(
    (expect: StatInfo | null) => reloadFromDisk({ get, editor: handle.editor, synced, setStatus }, expect),
    [get, handle.editor, synced],
  );
  const watcher = useExternalChangeWatcher({ appName: PRODUCT_NAME, path: state.path, dirty: state.dirty, reload });
  syncedRef.current = watcher.synced;
  beforeExitRef.current = watcher.beforeExit;
  useEffect(() => setHoldExit(watcher.holdsMarker), [watcher.holdsMarker]);

  const flows = useMemo(
    () =>
      makeDocumentFlows({
        editor: handle.editor,
        get,
        confirmLeave: guard.confirmLeave,
        setStatus,
        setRecentFiles,
        recentFiles: currentRecentFiles,
        synced,
      }),
    [handle.editor, get, guard.confirmLeave, currentRecentFiles, synced],
  );
  flowsRef.current = flows;

  // Export and print read the document, page and file name current when they start.
  const exports = useMemo(
    () =>
      createExportFlows(
        () => {
          const s = get();
          return { document: s.document, page: currentPage(s.document), fileName: s.fileName, folder: dialogFolder(s.path, currentRecentFiles()) };
        },
        setStatus,
        downloadBlob,
        () => activities.begin(),
      ),
    [get, currentRecentFiles, activities],
  );

  const actions: FrameActions = useMemo(
    () => ({
      editor,
      flows,
      exports,
      dialogs: {
        openTemplates: () => setTemplatesOpen(true),
        openRecent: () => setRecentOpen(true),
        openTips: () => setTipsOpen(true),
        openAccount: () => setAccountOpen(true),
        openAbout: () => setAboutOpen(true),
      },
      setAppearance,
      setPalette,
    }),
    [editor, flows, exports, setAppearance, setPalette],
  );

  // The page title tracks the file name; in the desktop host the window takes the same title.
  useEffect(() => {
    const title = windowTitle(state.fileName);
    document.title = title;
    if (isNativeHost()) {
      loadWindowClient()
        .then((client) => client.currentWindow().setTitle(title))
        .catch(() => {});
    }
  }, [state.fileName]);

  // In the desktop host the native chrome (menu bar, menus, dialogs) takes the chosen
  // appearance; under "system" it follows the desktop, as the page's colour scheme does.
  useEffect(() => {
    if (!isNativeHost()) return;
    loadWindowClient()
      .then((client) => client.currentWindow().setTheme(appearance === "system" ? null : appearance))
      .catch(() => {});
  }, [appearance]);

  // The zoom is stored by the working state. Then, in the desktop host: recent
  // files, window geometry, open-file requests and menu choices.
  const onMenu = useCallback((id: string) => handleMenuCommand(id, actions), [actions]);
  useHostServices({ setRecentFiles, openPath: (path) => void flows.openPath(path), onMenu, selectAll: editor.selectAll });

  // Keyboard shortcuts on the whole window, after the focused element has seen the key; keys
  // typed into a text field, even those handled after the focus left it, are not shortcuts.
  useEffect(() => watchTextFieldExits(), []);
  useEffect(() => {
    const nativeHost = isNativeHost();
    const onKey = (e: KeyboardEvent) => {
      handleShortcutKey(e, actions, { nativeHost });
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [actions]);

  useEffect(() => installTestHook(get, handle.editor, handle.history, onMenu), [handle.editor, get, handle.history, onMenu]);

  const selectedObjects = handle.selectedObjects;
  // Aligning needs two selected shapes; counting stops there, however large the selection.
  let selectedShapeCount = 0;
  for (const o of selectedObjects) if (o.type === "shape" && ++selectedShapeCount >= 2) break;
  const editingShape: Shape | null = state.editingId === null ? null : (shapeIndex(page).get(state.editingId) ?? null);

  const onText = useCallback((id: string, text: string, first: boolean) => editor.editText(id, text, first), [editor]);
  const endEditing = useCallback(() => editor.setEditing(null), [editor]);
  const closeAbout = useCallback(() => setAboutOpen(false), []);
  const closeTips = useCallback(() => setTipsOpen(false), []);
  const closeAccount = useCallback(() => setAccountOpen(false), []);

  return (
    <div className="app orvane-app">
      <TitleBar
        fileName={state.fileName}
        dirty={state.dirty}
        onAbout={() => setAboutOpen(true)}
        onTemplates={() => setTemplatesOpen(true)}
        onNew={() => void flows.newDiagram()}
        onOpen={() => void flows.openDiagram()}
        onSave={() => void flows.saveDiagram(false)}
        controls={
          <>
            {watcher.indicator}
            <AppearanceToggle value={appearance} onChange={setAppearance} />
            <PalettePicker value={palette} onChange={setPalette} />
          </>
        }
      />
      {watcher.banner}
      <DrawingToolbar
        tool={state.tool}
        shapeKind={state.shapeKind}
        connectorKind={state.connectorKind}
        onTool={editor.chooseTool}
        onShapeKind={editor.setShapeKind}
        onConnectorKind={editor.setConnectorKind}
        onLayout={editor.runLayout}
        onAlign={editor.alignSelection}
        canAlign={selectedShapeCount >= 2}
      />
      <main className="orvane-workspace">
        <StencilPalette activeId={state.activeStencilId} onPick={editor.pickStencil} />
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
            <ShapeTextEditor
              key={editingShape.id}
              shape={editingShape}
              text={handle.editor.heldTextOf(editingShape.id) ?? editingShape.text}
              zoom={state.zoom}
              pan={state.pan}
              onText={onText}
              onClose={endEditing}
            />
          )}
        </div>
        <aside className="orvane-sidebar">
          <FormatPanel selected={selectedObjects} onChange={editor.applyFormat} />
          <LayersPanel layers={page.layers} onChange={editor.changeLayers} onAdd={editor.addLayer} />
        </aside>
      </main>
      <StatusBar status={status} activities={activities}>
        <PageTabs
          pages={state.document.pages}
          currentId={page.id}
          onSelect={editor.switchPage}
          onAdd={editor.addPage}
          onRename={editor.renamePage}
          onDelete={editor.deletePage}
        />
        <ZoomBar zoom={state.zoom} onZoom={editor.setZoom} onFit={editor.zoomToFit} />
      </StatusBar>

      {/* Overlays, in stack order; the unsaved-changes question lies above all of them. */}
      {guard.dialog}
      {aboutOpen && <AboutDialog onClose={closeAbout} />}
      {accountOpen && (
        <AccountDialog
          appName={PRODUCT_NAME}
          syncs={ACCOUNT_DIALOG_TEXTS.syncs}
          staysLocal={ACCOUNT_DIALOG_TEXTS.staysLocal}
          onClose={closeAccount}
        />
      )}
      {templatesOpen && (
        <TemplateDialog
          onChoose={(template) => {
            // The dialog stays open when the unsaved-changes question was cancelled.
            void flows.startFromTemplate(template).then((loaded) => {
              if (loaded) setTemplatesOpen(false);
            });
          }}
          onDismiss={() => setTemplatesOpen(false)}
        />
      )}
      {recentOpen && (
        <RecentFilesDialog
          files={recentFiles}
          onOpen={(file) => {
            setRecentOpen(false);
            void flows.openPath(file.path);
          }}
          onDismiss={() => setRecentOpen(false)}
        />
      )}
      {tipsOpen && <TipsDialog onClose={closeTips} />}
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
      <UpdatePrompt onBeforeRelaunch={guard.confirmLeave} />
    </div>
  );
}

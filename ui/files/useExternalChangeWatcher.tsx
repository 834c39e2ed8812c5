// The watcher unit of the main component: the external-change watcher with
// its banner, and the shared apps folder with its indicator and markers.
// Started once for the life of the window; idle while the document has no
// path, and silent outside the desktop host (every native call is quiet).
import { useCallback, useEffect, useMemo, useReducer, useRef, type ReactNode } from "react";
import { findLastWriter, summarizeActivity } from "./activityLog";
import { AppsFolder, type AppsFolderNative } from "./appsFolder";
import { BotActivityMenu } from "./BotActivityMenu";
import { ChangeWatcher, WRITER_WINDOW_MS } from "./changeWatcher";
import { ExternalChangeBanner } from "./ExternalChangeBanner";
import * as quiet from "./quietNative";
import type { StatInfo } from "./quietNative";

export interface ExternalChangeWatcherInput {
  appName: string;
  path: string | null;
  dirty: boolean;
  /** Reloads the document from its path, only from a file of the status given; rejects when it could not. */
  reload: (expect: StatInfo | null) => Promise<void>;
}

export interface ExternalChangeWatcher {
  /**
   * Editor and file agree (after a load, a save to a path, a reload), with
   * the status of the file read or written when it is known.
   */
  synced: (path: string | null, st?: StatInfo | null) => void;
  indicator: ReactNode;
  banner: ReactNode;
  /** True while an open-file marker is kept: the window should not end without `beforeExit`. */
  holdsMarker: boolean;
  /** Removes the open-file marker; awaited before the application ends. */
  beforeExit: () => Promise<void>;
}

const nativeCalls: AppsFolderNative = quiet;

export function useExternalChangeWatcher({ appName, path, dirty, reload }: ExternalChangeWatcherInput): ExternalChangeWatcher {
  const [, bump] = useReducer((n: number) => n + 1, 0);
  // Current values, read when used rather than captured by the timers.
  const live = useRef({ appName, path, dirty, reload });
  live.current = { appName, path, dirty, reload };

  const units = useMemo(() => {
    const folder = new AppsFolder({
      native: nativeCalls,
      appName: () => live.current.appName,
      dirty: () => live.current.dirty,
      now: () => Date.now(),
      changed: () => bump(),
    });
    const watcher = new ChangeWatcher({
      stat: quiet.statFile,
      path: () => live.current.path,
      dirty: () => live.current.dirty,
      reload: (expect) => live.current.reload(expect),
      findWriter: async (p, since) => findLastWriter(await folder.freshLog(), folder.relativePath(p), since)?.bot ?? null,
      now: () => Date.now(),
      changed: () => bump(),
    });
    return { folder, watcher };
  }, []);
  const { folder, watcher } = units;

  useEffect(() => {
    watcher.watch(path);
    folder.setPath(path);
  }, [watcher, folder, path]);

  // A change of the unsaved state rewrites the marker at once.
  useEffect(() => {
    void folder.writeMarker();
  }, [folder, dirty]);

  useEffect(
    () => () => {
      watcher.dispose();
      void folder.dispose();
    },
    [watcher, folder],
  );

  const synced = useCallback((p: string | null, st?: StatInfo | null) => watcher.synced(p, st ?? null), [watcher]);
  const beforeExit = useCallback(() => folder.stopMarker(), [folder]);

  const eff = folder.effectiveRoot();
  const summary = useMemo(
    () => summarizeActivity(folder.log, folder.logTime, folder.seenAt),
    // Worked out again when the shown log, its time or the seen time change.
    [folder.log, folder.logTime, folder.seenAt],
  );
  const indicator =
    eff === null ? null : (
      <BotActivityMenu
        summary={summary}
        now={folder.logTime}
        open={folder.open}
        onToggle={() => folder.toggle()}
        onClose={() => folder.close()}
        hold={folder.hold}
        canHold={folder.root !== null && path !== null}
        onHold={(h) => folder.setHold(h)}
      />
    );

  const conflictWriter = watcher.conflict
    ? (findLastWriter(folder.log, folder.relativePath(path), watcher.baselineAt() - WRITER_WINDOW_MS)?.bot ?? null)
    : null;
  const banner = (
    <ExternalChangeBanner
      conflict={watcher.conflict ? { bot: conflictWriter } : null}
      notice={watcher.notice}
      onReload={() => void watcher.reloadNow()}
      onKeep={() => watcher.keepMine()}
      onDismiss={() => watcher.dismiss()}
    />
  );

  return { synced, indicator, banner, holdsMarker: folder.hasMarker(), beforeExit };
}

// Watching the open document's file for changes made outside the editor:
// every 2 s the file's status is compared with the baseline taken at the last
// load, save or reload. A change seen twice in a row is acted on: reloaded
// at once when the editor holds no unsaved changes, else offered as a
// conflict. Current values (path, unsaved state, the reload) are read when
// used, never captured when the timer started.
import { baseName } from "../host/paths";
import { changedBeforeRead } from "../host/files";
import { toForwardSlashes } from "./appsPaths";
import type { StatInfo } from "./quietNative";

export const WATCH_INTERVAL_MS = 2000;
export const NOTICE_MS = 9000;
/** Writer lookups accept log events dated up to this long before the baseline. */
export const WRITER_WINDOW_MS = 60_000;
export const RELOAD_LATER = "That file could not be reloaded yet. Try again in a moment.";

/**
 * Same file content as far as the watcher can tell: same size, times less
 * than 1 ms apart, and the same file (inode and device) where both statuses
 * know it. A file renamed into place keeps its identity; any other has its own.
 */
export function sameFileStat(a: StatInfo, b: StatInfo): boolean {
  return a.size === b.size && Math.abs(a.mtimeMs - b.mtimeMs) < 1 && sameIdentity(a, b);
}

function sameIdentity(a: StatInfo, b: StatInfo): boolean {
  const known = (x: number | undefined, y: number | undefined) => x === undefined || y === undefined || x === y;
  return known(a.ino, b.ino) && known(a.dev, b.dev);
}

/** The very same status, as two sightings of one change give it. */
function sameSighting(a: StatInfo, b: StatInfo): boolean {
  return a.mtimeMs === b.mtimeMs && a.size === b.size && sameIdentity(a, b);
}

interface Baseline {
  path: string;
  st: StatInfo | null;
  at: number;
}

export interface ChangeWatcherDeps {
  stat(path: string): Promise<StatInfo | null>;
  path(): string | null;
  dirty(): boolean;
  /**
   * Reloads the document from its path, reading only the file of the status
   * given; rejects when it could not (a file of another status included).
   */
  reload(expect: StatInfo | null): Promise<void>;
  /** The agent that last wrote the file since a time, reading the activity log afresh. */
  findWriter(path: string, since: number): Promise<string | null>;
  now(): number;
  /** Called after every change of what the banner shows. */
  changed(): void;
}

export class ChangeWatcher {
  private baseline: Baseline | null = null;
  private pending: StatInfo | null = null;
  conflict: StatInfo | null = null;
  notice: string | null = null;
  private reloading = false;
  private timer: ReturnType<typeof setInterval> | null = null;
  private noticeTimer: ReturnType<typeof setTimeout> | null = null;
  /** Bumped on every stop, so that runs of a stopped timer change nothing. */
  private generation = 0;

  constructor(private readonly deps: ChangeWatcherDeps) {}

  /** The time of the last synchronisation, 0 without a baseline. */
  baselineAt(): number {
    return this.baseline ? this.baseline.at : 0;
  }

  /**
   * Editor and file agree: a new baseline for the path. Its status is the one
   * given, that of the file the editor's content came from or went into;
   * without one it is asked at once.
   */
  synced(path: string | null, st: StatInfo | null = null): void {
    const hadConflict = this.conflict !== null;
    this.pending = null;
    this.conflict = null;
    if (hadConflict) this.deps.changed();
    if (path === null) {
      this.baseline = null;
      return;
    }
    const base: Baseline = { path, st, at: this.deps.now() };
    this.baseline = base;
    if (st !== null) return;
    void this.deps.stat(path).then((now) => {
      if (this.baseline === base) base.st = now;
    });
  }

  /** Follows the document's path: a path runs a 2 s timer, a new path a new timer. */
  watch(path: string | null): void {
    this.stop();
    if (path === null) return;
    const gen = this.generation;
    this.timer = setInterval(() => void this.poll(gen), WATCH_INTERVAL_MS);
  }

  stop(): void {
    this.generation++;
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  /** Stops everything, the notice's timer too. */
  dispose(): void {
    this.stop();
    if (this.noticeTimer !== null) clearTimeout(this.noticeTimer);
    this.noticeTimer = null;
  }

  private live(gen: number): boolean {
    return gen === this.generation;
  }

  /** One run of the timer. */
  async poll(gen = this.generation): Promise<void> {
    const path = this.deps.path();
    const base = this.baseline;
    if (!this.live(gen) || path === null || base === null || base.path !== path || this.reloading) return;
    const st = await this.deps.stat(path);
    if (!this.live(gen) || st === null || this.reloading) return;
    if (base.st === null) {
      base.st = st;
      return;
    }
    if (sameFileStat(st, base.st)) {
      this.pending = null;
      return;
    }
    if (this.conflict !== null && sameFileStat(this.conflict, st)) return;
    if (this.pending === null || !sameSighting(this.pending, st)) {
      this.pending = st;
      return;
    }
    this.pending = null;
    if (this.deps.dirty()) {
      this.conflict = st;
      this.deps.changed();
      return;
    }
    this.reloading = true;
    try {
      const writer = await this.deps.findWriter(path, base.at - WRITER_WINDOW_MS).catch(() => null);
      const name = baseName(toForwardSlashes(path));
      let notice: string;
      try {
        await this.deps.reload(st);
        notice = writer !== null ? writer + " updated " + name + ". Reloaded." : name + " changed on disk. Reloaded.";
      } catch (e) {
        // Another version landed between the status and the read: the
        // baseline stays, and the next runs take that version as a change.
        if (changedBeforeRead(e)) return;
        notice = name + " changed on disk, but it could not be reloaded yet.";
      }
      if (this.live(gen)) this.setNotice(notice);
      // The reload read only a file of this status. After a failure the
      // baseline takes it, so that the same content is not tried again, while
      // any file that replaced it meanwhile still counts as a change.
      base.st = st;
    } finally {
      this.reloading = false;
    }
  }

  setNotice(text: string | null): void {
    if (text === this.notice) return;
    this.notice = text;
    if (this.noticeTimer !== null) clearTimeout(this.noticeTimer);
    this.noticeTimer = text === null ? null : setTimeout(() => this.setNotice(null), NOTICE_MS);
    this.deps.changed();
  }

  /** The banner's "Reload": drops the unsaved changes (the reload can be undone). */
  async reloadNow(): Promise<void> {
    const path = this.deps.path();
    if (path === null) return;
    this.conflict = null;
    this.deps.changed();
    const base = this.baseline;
    const st = await this.deps.stat(path);
    try {
      await this.deps.reload(st);
    } catch {
      this.setNotice(RELOAD_LATER);
      // The status of the file tried, as after a failed automatic reload.
      if (st !== null && base !== null && this.baseline === base) base.st = st;
    }
  }

  /** The banner's "Keep mine": the changed file becomes the baseline; the next save overwrites it. */
  keepMine(): void {
    if (this.conflict !== null && this.baseline !== null) this.baseline.st = this.conflict;
    this.conflict = null;
    this.deps.changed();
  }

  dismiss(): void {
    this.setNotice(null);
  }
}

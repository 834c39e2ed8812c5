// The shared apps folder as the watcher unit runs it: the root search that
// follows the document's path (every 60 s), the activity log poll that
// follows the effective root (every 5 s), and the open-file marker that is
// written while a document inside a found root is open (every 30 s and on
// every change of its unsaved state or of the pause setting). Each loop
// carries its own stopped mark so that late answers change nothing.
import { readTextSetting, SETTINGS_KEYS, writeTextSetting } from "../host/settings";
import { ACTIVITY_LOG_NAME, findAppsRoot, joinPath, relativeToRoot } from "./appsPaths";
import { parseActivityLog, type ActivityLog } from "./activityLog";
import { openMarkerJson, openMarkerPath } from "./openMarker";

export const ROOT_SEARCH_MS = 60_000;
export const LOG_POLL_MS = 5_000;
export const MARKER_REFRESH_MS = 30_000;

/** The quiet native calls the folder needs (see ./quietNative). */
export interface AppsFolderNative {
  statFile(path: string): Promise<unknown>;
  readTextIfExists(path: string): Promise<string | null>;
  /** Writes the application's own file without following links (see ./quietNative). */
  writeOwnFileQuiet(path: string, text: string): Promise<void>;
  removeOwnFileQuiet(path: string): Promise<void>;
  getAppsDefaultRoots(): Promise<string[]>;
}

export interface AppsFolderDeps {
  native: AppsFolderNative;
  appName(): string;
  dirty(): boolean;
  now(): number;
  changed(): void;
}

/** A stored time that is finite and above 0, else null. */
export function readPositiveNumberSetting(key: string): number | null {
  const text = readTextSetting(key);
  if (text === null || text.trim() === "") return null;
  const n = Number(text);
  return Number.isFinite(n) && n > 0 ? n : null;
}

interface Loop {
  stopped: boolean;
  timer: ReturnType<typeof setInterval> | null;
}

function startLoop(run: (loop: Loop) => void | Promise<void>, every: number): Loop {
  const loop: Loop = { stopped: false, timer: null };
  void run(loop);
  loop.timer = setInterval(() => void run(loop), every);
  return loop;
}

function stopLoop(loop: Loop | null): void {
  if (!loop) return;
  loop.stopped = true;
  if (loop.timer !== null) clearInterval(loop.timer);
}

interface MarkerLoop extends Loop {
  relative: string;
  target: Promise<string>;
  onPageHide: () => void;
}

export class AppsFolder {
  path: string | null = null;
  root: string | null = null;
  defaultRoot: string | null = null;
  log: ActivityLog | null = null;
  logTime: number;
  open = false;
  hold: boolean;
  seenAt: number;

  private rootLoop: Loop | null = null;
  private logLoop: Loop | null = null;
  private marker: MarkerLoop | null = null;
  private logRoot: string | null = null;
  private markerKey = "";

  constructor(private readonly deps: AppsFolderDeps) {
    this.logTime = deps.now();
    this.hold = readTextSetting(SETTINGS_KEYS.botsHold) === "1";
    const seen = readPositiveNumberSetting(SETTINGS_KEYS.botsSeenAt);
    this.seenAt = seen ?? deps.now();
    if (seen === null) writeTextSetting(SETTINGS_KEYS.botsSeenAt, String(this.seenAt));
  }

  effectiveRoot(): string | null {
    return this.root ?? this.defaultRoot;
  }

  /** The document's path relative to a found root (a default root does not count). */
  relativePath(path: string | null = this.path): string | null {
    return path !== null && this.root !== null ? relativeToRoot(this.root, path) : null;
  }

  /** Follows the document's path: the root search runs at once and every 60 s. */
  setPath(path: string | null): void {
    if (path === this.path && this.rootLoop) return;
    this.path = path;
    stopLoop(this.rootLoop);
    this.rootLoop = startLoop(async (loop) => {
      const root = path === null ? null : await findAppsRoot(path, async (p) => (await this.deps.native.statFile(p)) != null);
      if (loop.stopped) return;
      let fallback = this.defaultRoot;
      if (root === null) {
        const roots = await this.deps.native.getAppsDefaultRoots();
        if (loop.stopped) return;
        fallback = roots.length > 0 ? roots[0] : null;
      }
      if (root !== this.root || fallback !== this.defaultRoot) {
        this.root = root;
        this.defaultRoot = fallback;
        this.deps.changed();
      }
      this.follow();
    }, ROOT_SEARCH_MS);
    this.follow();
  }

  /** Restarts the log poll and the marker loop when what they depend on changed. */
  private follow(): void {
    const eff = this.effectiveRoot();
    if (eff !== this.logRoot || (eff !== null && this.logLoop === null)) {
      this.logRoot = eff;
      stopLoop(this.logLoop);
      this.logLoop = null;
      if (eff === null) {
        if (this.log !== null) {
          this.log = null;
          this.deps.changed();
        }
      } else {
        let lastText: string | null = null;
        this.logLoop = startLoop(async (loop) => {
          const text = await this.deps.native.readTextIfExists(joinPath(eff, ACTIVITY_LOG_NAME));
          if (loop.stopped) return;
          this.logTime = this.deps.now();
          if (text === null) {
            lastText = null;
            this.log = null;
          } else if (text !== lastText) {
            lastText = text;
            this.log = parseActivityLog(text);
          }
          this.deps.changed();
        }, LOG_POLL_MS);
      }
    }
    const rel = this.relativePath();
    const key = JSON.stringify([this.path, this.root, this.deps.appName(), rel]);
    if (key !== this.markerKey) {
      this.markerKey = key;
      void this.stopMarker();
      if (this.root !== null && rel !== null) this.startMarker(this.root, rel);
    }
  }

  private startMarker(root: string, relative: string): void {
    const target = openMarkerPath(root, relative);
    const onPageHide = () => void target.then((p) => this.deps.native.removeOwnFileQuiet(p));
    const m: MarkerLoop = { stopped: false, timer: null, relative, target, onPageHide };
    this.marker = m;
    if (typeof window !== "undefined" && typeof window.addEventListener === "function") window.addEventListener("pagehide", onPageHide);
    this.deps.changed();
    void this.writeMarker();
    m.timer = setInterval(() => void this.writeMarker(), MARKER_REFRESH_MS);
  }

  /** Writes the marker with the values current now; nothing without a running marker loop. */
  async writeMarker(): Promise<void> {
    const m = this.marker;
    if (!m || m.stopped) return;
    const text = openMarkerJson(m.relative, this.deps.appName(), this.deps.dirty(), this.hold, this.deps.now());
    const path = await m.target;
    if (!m.stopped) await this.deps.native.writeOwnFileQuiet(path, text);
  }

  /** Stops the marker loop and removes the marker file. */
  async stopMarker(): Promise<void> {
    const m = this.marker;
    if (!m) return;
    this.marker = null;
    m.stopped = true;
    this.deps.changed();
    if (m.timer !== null) clearInterval(m.timer);
    if (typeof window !== "undefined" && typeof window.removeEventListener === "function") window.removeEventListener("pagehide", m.onPageHide);
    await this.deps.native.removeOwnFileQuiet(await m.target);
  }

  /** True while a marker is kept for the open document. */
  hasMarker(): boolean {
    return this.marker !== null;
  }

  setHold(hold: boolean): void {
    this.hold = hold;
    writeTextSetting(SETTINGS_KEYS.botsHold, hold ? "1" : "0");
    this.deps.changed();
    void this.writeMarker();
  }

  /** The indicator's button: opening marks everything seen. */
  toggle(): void {
    if (!this.open) {
      this.seenAt = this.deps.now();
      writeTextSetting(SETTINGS_KEYS.botsSeenAt, String(this.seenAt));
      this.open = true;
    } else {
      this.open = false;
    }
    this.deps.changed();
  }

  close(): void {
    if (!this.open) return;
    this.open = false;
    this.deps.changed();
  }

  /** The log as it stands in the folder now, else the one last shown. */
  async freshLog(): Promise<ActivityLog | null> {
    const eff = this.effectiveRoot();
    if (eff !== null) {
      const text = await this.deps.native.readTextIfExists(joinPath(eff, ACTIVITY_LOG_NAME));
      const log = text === null ? null : parseActivityLog(text);
      if (log !== null) return log;
    }
    return this.log;
  }

  /** Ends every loop and removes the marker. */
  async dispose(): Promise<void> {
    stopLoop(this.rootLoop);
    stopLoop(this.logLoop);
    this.rootLoop = null;
    this.logLoop = null;
    this.logRoot = null;
    this.markerKey = "";
    await this.stopMarker();
  }
}

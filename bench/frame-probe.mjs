// The measuring script injected into the editor's page, the same in every
// browser: for a pointer, wheel or key event it takes the main-thread time from
// the start of the event's handling (a capturing listener on the window, which
// runs first) to the end of the next frame that shows what the event changed.
// A task queued from a frame's animation callback runs after that frame's
// style, layout and paint. Work that the page defers past the frame (a render
// scheduled as a task of its own) would escape that measure, so the page's
// DOM changes are watched: when one happened after the frame's animation
// callbacks and layout (seen by a resize observer, which runs after them), the
// sample runs on to the end of the following frame, and so on. One event is
// measured at a time; events that arrive while one is being measured are not
// sampled. It also times a file being opened, from the moment the bytes are
// handed over to the end of the first frame that shows a given shape (or a
// given status text).
// Beside each sample it keeps where the time went: the event's handlers (to a
// bubbling listener on the window, which runs last), the wait for the frame,
// the frame's animation callbacks with style and layout (to the resize
// observer), and what follows up to the queued task, which is mostly paint.

/** Installs `window.__bench` in the page; run in the page. */
export function installFrameProbe() {
  if (window.__bench) return;
  const MODIFIERS = new Set(["Control", "Shift", "Alt", "Meta"]);
  const b = { samples: [], phases: [], t0: null, types: [], load: null };
  let tHandled = null;
  window.__bench = b;
  let lastChange = -1;
  new MutationObserver(() => (lastChange = performance.now())).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  /** Calls `done` at the end of the next frame that leaves no DOM change unpainted. */
  const frameEnd = (done, frames = []) =>
    requestAnimationFrame(() => {
      const f = { raf: performance.now(), laidOut: Infinity };
      frames.push(f);
      const ro = new ResizeObserver(() => {
        f.laidOut = performance.now();
        ro.disconnect();
      });
      ro.observe(document.documentElement);
      setTimeout(() => {
        f.end = performance.now();
        if (lastChange > f.laidOut) frameEnd(done, frames);
        else done(frames);
      }, 0);
    });
  const mark = (e) => {
    if (b.t0 !== null || !b.types.includes(e.type)) return;
    if (e.type === "keydown" && MODIFIERS.has(e.key)) return;
    b.t0 = performance.now();
    tHandled = null;
    frameEnd((frames) => {
      const t0 = b.t0;
      const end = performance.now();
      b.samples.push(end - t0);
      // Handlers, wait for the first frame, its callbacks with style and layout, then paint and any later frames.
      const first = frames[0];
      const handled = tHandled ?? t0;
      const laidOut = Number.isFinite(first.laidOut) ? first.laidOut : first.raf;
      b.phases.push({ handlers: handled - t0, wait: first.raf - handled, layout: laidOut - first.raf, paint: end - laidOut, frames: frames.length });
      b.t0 = null;
    });
  };
  const handled = (e) => {
    if (b.t0 !== null && tHandled === null && b.types.includes(e.type)) tHandled = performance.now();
  };
  for (const t of ["pointermove", "pointerdown", "pointerup", "wheel", "keydown"]) {
    window.addEventListener(t, mark, true);
    window.addEventListener(t, handled, false);
  }

  /**
   * Starts timing a load: done at the end of the first frame in which the
   * selector matches, or, given a status text, the status line reads it. Also
   * keeps the longest time between two frames while it runs.
   */
  b.watchLoad = (selector, status = null) => {
    const load = { t0: performance.now(), ms: null, longestFrameGap: 0 };
    b.load = load;
    let last = load.t0;
    const tick = () => {
      const now = performance.now();
      load.longestFrameGap = Math.max(load.longestFrameGap, now - last);
      last = now;
      const done = status === null ? document.querySelector(selector) : document.querySelector(".status-copy")?.textContent === status;
      if (done) setTimeout(() => (load.ms = performance.now() - load.t0), 0);
      else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  };

  /** The canvas's corner in the viewport with the editor's zoom and pan, the selection's size and the undo state. */
  b.view = () => {
    const r = document.querySelector(".orvane-canvas").getBoundingClientRect();
    const s = window.__tqTest.state();
    return { left: r.left, top: r.top, width: r.width, height: r.height, zoom: s.zoom, pan: { ...s.pan }, selected: s.selection.length };
  };
}

/** The probe as a script body that installs it. */
export const FRAME_PROBE_SCRIPT = `(${installFrameProbe.toString()})();`;

/** The p-th percentile (nearest rank) of the samples; NaN when there are none. */
export function percentile(xs, p) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.max(0, Math.ceil((p / 100) * s.length) - 1))] : NaN;
}

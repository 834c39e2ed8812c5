// Pauses between the heavy steps of an export, so that the window draws a
// frame (the status line's progress among it) before the next step runs.

/** Longest wait for a frame: a window that draws none (covered, minimised) is not waited for longer. */
const FRAME_WAIT_MS = 100;

/**
 * Resolves once the page has drawn its next frame, or at once in a hidden
 * page and where there is no page at all.
 */
export function nextFrame(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof document === "undefined" || typeof requestAnimationFrame !== "function" || document.visibilityState === "hidden") {
      setTimeout(resolve, 0);
      return;
    }
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      clearTimeout(fallback);
      resolve();
    };
    // The animation frame's callbacks run before its paint; the task after them runs after it.
    requestAnimationFrame(() => setTimeout(finish, 0));
    const fallback = setTimeout(finish, FRAME_WAIT_MS);
  });
}

/**
 * A pause for long loops: `nextFrame` once the loop has worked for `budgetMs`
 * since the last frame, nothing before.
 */
export function framePacer(budgetMs = 40): () => Promise<void> {
  let since = performance.now();
  return async () => {
    if (performance.now() - since < budgetMs) return;
    await nextFrame();
    since = performance.now();
  };
}

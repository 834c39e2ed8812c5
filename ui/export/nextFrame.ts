// Pauses between the heavy steps of an export, so that the window answers
// and draws a frame (the status line's progress among it) before the next
// step runs.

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
 * Resolves in a task of its own, queued behind the timers already due, the
 * input and the engine's frame (a message channel's tasks may go before
 * timers, a timer's do not).
 */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * A pause for long loops: nothing until the loop has worked for `budgetMs`,
 * then a task of its own, so that timers and input are answered and the
 * engine draws when a frame is due; and at least every `frameMs` a wait for
 * a frame, for an engine that draws only when the page waits.
 */
export function framePacer(budgetMs = 25, frameMs = 200): () => Promise<void> {
  let since = performance.now();
  let framed = since;
  return async () => {
    const now = performance.now();
    if (now - since < budgetMs) return;
    if (now - framed >= frameMs) {
      await nextFrame();
      framed = performance.now();
    } else await nextTask();
    since = performance.now();
  };
}

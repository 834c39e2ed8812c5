// Put in front of the cases that share helpers (before any other helpers):
// the bridge, finding elements, waiting for a condition and failing a check.
const host = window.__TQ_HOST__;
const $ = (sel) => document.querySelector(sel);
/**
 * Waits until `cond` (may be async) gives a truthy value and answers it; throws naming `what` (a text or a
 * function giving one) after `ms`.
 */
async function until(cond, what, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await cond();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + (typeof what === "function" ? what() : what));
    await test.sleep(40);
  }
}
function check(cond, what) {
  if (!cond) throw new Error(what);
}

// Put in front of the cases that share helpers (before any other helpers):
// the bridge, finding elements, waiting for a condition, failing a check, and
// collecting the failed checks of a case that goes on past them.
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
/** Failed checks that a case goes on past; it ends with `return verdict()`. */
const fails = [];
function expect(cond, what) {
  if (!cond) fails.push(what);
}
/** "ok", or the failed checks in one text. */
function verdict(separator = "; ") {
  return fails.length ? fails.join(separator) : "ok";
}

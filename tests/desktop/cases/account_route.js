// Runs before the page's own scripts in the account cases (inside a function
// that defines SHIPPED_ORIGIN and FAKE_ORIGIN): the page's requests for the
// account service go to the test's stand-in on loopback, as a hosts entry
// would send them. Only the origin changes; every other request is untouched.
const send = window.fetch.bind(window);
window.fetch = (input, init) => {
  const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
  if (!url.startsWith(SHIPPED_ORIGIN + "/")) return send(input, init);
  const routed = FAKE_ORIGIN + url.slice(SHIPPED_ORIGIN.length);
  return send(input instanceof Request ? new Request(routed, input) : routed, init);
};

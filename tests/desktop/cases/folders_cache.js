// Started without a usable cache folder: the editor comes up and keeps what
// the page stores as usual.
await until(() => $(".doc-title"), "the editor", 60000);
localStorage.setItem("probe.cache", "kept");
check(localStorage.getItem("probe.cache") === "kept", "the page's storage does not work");
return "ok";

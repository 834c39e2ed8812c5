// A download that a killed run left behind is gone soon after the start; a
// file that merely looks alike stays.
const exists = async (path) => (await host.invoke("file_stat", { path })) !== null;
await until(async () => !(await exists(STALE)), "the stale download to be removed", 30000);
check(await exists(OTHER), "a file that is no download was removed");
return "ok";

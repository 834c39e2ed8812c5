// What a killed run left behind (a download, a staging folder) is gone soon
// after the start; what merely looks alike stays.
const exists = async (path) => (await host.invoke("file_stat", { path })) !== null;
for (const path of STALE) await until(async () => !(await exists(path)), "the leftover " + path + " to be removed", 30000);
for (const path of OTHER) check(await exists(path), "a lookalike was removed: " + path);
return "ok";

"""Cases of the window's life: the bridge, paths handed over at start and by a
second launch, closing, quitting and restarting (with and without unsaved
changes), what survives a restart, a lost page, saves cut short by a kill,
and the automation interface."""
import hashlib
import json
import os
import random
import subprocess
import time
import urllib.request

from harness import (TIMEOUT, GUARD, PAGE, descendants, expect, expect_ok, follow, free_port, kill_after_line,
                     run_with_keys)


def case_bridge(c):
    status, lines = c.run("bridge.js", extra_env={"TQ_SCRATCH": c.tmp}, libs=PAGE)
    expect_ok(status, lines)


def case_bridge_large(c):
    data = random.Random(13).randbytes(32 << 20)
    big = c.file("big.bin", data)
    digest = hashlib.sha256(data).hexdigest()
    # A file with a second name is written in place: a read of it sees it shrink.
    linked = c.file("linked.bin", data[:8 << 20])
    os.link(linked, os.path.join(c.tmp, "linked-too.bin"))
    script = c.compose("bridge_large.js", PAGE, {"BIG": big, "BIG_SHA256": digest, "LINKED": linked, "DIR": c.tmp})
    status, lines = c.run(script, timeout=TIMEOUT * 2)
    expect_ok(status, lines)
    with open(os.path.join(c.tmp, "slice.bin"), "rb") as f:
        expect(f.read() == data[1000:1000 + (3 << 20)], "the written view holds other bytes")
    with open(os.path.join(c.tmp, "copy.bin"), "rb") as f:
        expect(f.read() == data[:len(data) - 12345][::-1], "the save during a read wrote other bytes")
    expect(not os.path.exists(os.path.join(c.tmp, "gone.bin")), "the removed file is back")
    left = sorted(os.listdir(c.tmp))
    expect(not [n for n in left if n.endswith(".tq-save")], "files left beside: " + str(left))


def case_open_paths(c):
    existing = c.file("plan.tqorvane")
    missing = os.path.join(c.tmp, "missing.tqorvane")
    status, lines = c.run("open_paths.js", ["-psn_0_1", existing, missing])
    expect_ok(status, lines)
    got = [json.loads(l[len("OPEN "):]) for l in lines if l.startswith("OPEN ")]
    expect(got == [[existing]], f"app-open-path payloads were {got}, expected [[{existing!r}]]")


def case_no_open_paths(c):
    missing = os.path.join(c.tmp, "missing.tqorvane")
    status, lines = c.run("open_paths.js", ["-psn_0_1", missing, "--flag"], {"TQ_EXPECT_NONE": "1"})
    expect_ok(status, lines)
    expect(not any(l.startswith("OPEN ") for l in lines), "an app-open-path arrived although no path exists")


def case_exit_guard(c):
    status, lines = c.run("exit_guard.js")
    expect(status == 0, f"exit status {status}, expected 0")
    marks = [l for l in lines if l.startswith("MARK ")]
    expect(marks == ["MARK held-close", "MARK held-exit-code", "MARK permitted"], f"marks were {marks}")
    expect("test script result: ok" not in lines, "the script finished instead of the window closing")


def case_allow_app_exit(c):
    status, lines = c.run("allow_app_exit.js")
    expect(status == 0, f"exit status {status}, expected 0")
    expect("MARK asking" in lines and not any(l.startswith("test script") for l in lines), "allow_app_exit did not end the process")


def case_clean_close(c):
    status, lines = c.run("clean_close.js")
    expect(status == 0 and "MARK closing" in lines, f"closing a clean window: status {status}")
    expect("UNEXPECTED" not in " ".join(lines), "app-exit-requested arrived for a clean document")


def case_restart(c):
    status, lines = c.run("restart.js")
    expect_ok(status, lines)
    expect("MARK restarted" in lines, "the process did not come back after the restart")
    expect(not any("UNEXPECTED" in l for l in lines), "the restart was held back")


def kept_over_restart(script, what, libs=()):
    """A case whose script stores something in its first run ("MARK stored") and
    finds it in the next ("MARK found")."""
    def case(c):
        status, lines = c.run(script, libs=libs)
        expect(status == 0 and "MARK stored" in lines, f"first run: status {status}")
        status, lines = c.run(script, libs=libs)
        expect_ok(status, lines)
        expect("MARK found" in lines, what + " did not survive the restart")
    return case


case_storage = kept_over_restart("storage.js", "local storage")
case_appearance = kept_over_restart("appearance.js", "the appearance and palette", PAGE)


def case_appearance_chrome(c):
    """The menu bar (and with it the menus and native dialogs) is dark while the appearance is dark,
    light while it is light, and the desktop's own under "System", on a light and on a dark desktop."""
    settings = os.path.join(c.env["XDG_CONFIG_HOME"], "gtk-3.0", "settings.ini")
    for desktop in ("light", "dark"):
        os.makedirs(os.path.dirname(settings), exist_ok=True)
        with open(settings, "w") as f:
            f.write(f"[Settings]\ngtk-application-prefer-dark-theme={int(desktop == 'dark')}\n")
        status, lines = c.run(c.compose("appearance_chrome.js", PAGE, {"DIR": c.tmp, "DESKTOP": desktop}))
        expect_ok(status, lines)
        shots = [l.split(" ", 3)[1:] for l in lines if l.startswith("SHOT ")]
        expect(len(shots) == 4, f"{desktop} desktop: pictures {shots}")
        for label, theme, path in shots:
            # The menu bar's strip at the top of the window, as grey from 0 (black) to 1 (white).
            mean = float(subprocess.run(["convert", path, "-crop", "600x16+0+2", "-colorspace", "Gray", "-format",
                                         "%[fx:mean]", "info:"], check=True, stdout=subprocess.PIPE, text=True,
                                        timeout=60).stdout)
            print(f"{desktop} desktop, {label}: menu bar {mean:.2f}", flush=True)
            expect(mean < 0.4 if theme == "dark" else mean > 0.6, f"{desktop} desktop, {label}: menu bar grey {mean:.2f}")


def case_interface_font(c):
    """The interface font narrowed to the families that draw with a face of their own
    here, as fontconfig's own tool sees them, and drawing as the whole stack does."""
    stack = ["Avenir Next", "Segoe UI", "Helvetica Neue", "sans-serif"]

    def face(family):
        return subprocess.run(["fc-match", "-f", "%{file}#%{index}", family], capture_output=True, text=True,
                              check=True).stdout

    generic = face(stack[-1])
    expected = [f for f in stack[:-1] if face(f) != generic] + stack[-1:]
    full = ", ".join(f'"{f}"' for f in stack[:-1]) + ", " + stack[-1]
    status, lines = c.run(c.compose("interface_font.js", (), {"EXPECTED": expected, "FULL": full}))
    expect_ok(status, lines)


def case_second_launch(c):
    # Two documents in one hand-over, one with a blank that travels
    # percent-encoded in the file URL.
    doc = c.file("second doc.tqorvane")
    doc2 = c.file("third.tqorvane")
    second = {}

    def on_line(line):
        if line.startswith("MARK ready") and "run" not in second:
            second["run"] = subprocess.run([c.app, "-psn_0_1", doc, os.path.join(c.tmp, "nope.tqorvane"), doc2],
                                           env=c.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                           timeout=TIMEOUT)

    status, lines = follow(c.start("second_launch.js"), on_line, TIMEOUT * 2, "second_launch.js")
    expect("run" in second, "the first instance never became ready")
    expect(second["run"].returncode == 0, f"the second launch ended with {second['run'].returncode}: {second['run'].stdout}")
    expect_ok(status, lines)
    got = [json.loads(l[len("OPEN "):]) for l in lines if l.startswith("OPEN ")]
    expect(got == [[doc, doc2]], f"forwarded payloads were {got}, expected [[{doc!r}, {doc2!r}]]")


def case_close_request(c):
    status, lines = c.run("close_request.js")
    expect(status == 0, f"exit status {status}, expected 0")
    marks = [l for l in lines if l.startswith("MARK ")]
    expect(marks == ["MARK close-held", "MARK destroying"], f"marks were {marks}")
    expect(not any("UNEXPECTED" in l for l in lines), "app-exit-requested arrived after permit_exit")


def case_page_lost(c):
    proc = c.start("page_lost.js")

    def on_line(line):
        if line.startswith("MARK dirty"):
            killed = 0
            for pid in descendants(proc.pid):
                try:
                    with open(f"/proc/{pid}/comm") as f:
                        if f.read().strip().startswith("WebKitWebProces"):
                            os.kill(pid, 9)
                            killed += 1
                except OSError:
                    pass
            expect(killed > 0, "no web process found to end")

    status, lines = follow(proc, on_line, TIMEOUT, "page_lost.js")
    marks = [l for l in lines if l.startswith("MARK ")]
    expect(status == 0, f"exit status {status}, expected 0")
    expect(marks == ["MARK dirty", "MARK reloaded"], f"marks were {marks}")
    expect(not any("UNEXPECTED" in l for l in lines), "the lost page still held the close")


def check_saved(path):
    """None when the document is whole (or was never written), else what is wrong."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    size = 4 * 1024 * 1024
    if len(data) != size or not data.startswith(b"TQSAVE ") or not data.endswith(b"\nEND"):
        return f"damaged: {len(data)} bytes, starts {data[:16]!r}"
    generation = int(data[7:15])
    body = data[16:size - 4]
    if body.count(bytes([generation % 251])) != len(body):
        return "damaged: mixed content"
    return None


def case_save_kill(c):
    rng = random.Random(1216)
    folder = os.path.join(c.env["XDG_DATA_HOME"], "com.tqorvane.app", "saves")
    path = os.path.join(folder, "doc.tqorvane")
    leftovers = 0
    for round_ in range(8):
        started, _ = kill_after_line(c.start("save_kill.js"), "MARK saving", 0.4 + rng.random() * 0.8, TIMEOUT)
        expect(started, f"round {round_}: the page never started saving")
        problem = check_saved(path)
        expect(problem is None, f"round {round_}: the document is {problem}")
        names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        leftovers += len([n for n in names if n != "doc.tqorvane"])
        print(f"round {round_}: document whole, folder holds {names}", flush=True)
    expect(os.path.exists(path), "no save completed in any round")
    # The next save of the document removes whatever an interrupted one left.
    open(folder + ".once", "w").close()
    status, lines = c.run("save_kill.js")
    expect_ok(status, lines)
    expect(check_saved(path) is None, "the last save damaged the document")
    names = sorted(os.listdir(folder))
    expect(names == ["doc.tqorvane"], f"files left beside the document: {names}")
    print(f"{leftovers} leftover files seen between kills, none after the next save")


def case_destroy_unpermitted(c):
    status, lines = c.run("destroy_unpermitted.js")
    expect(status == 0 and "MARK destroying" in lines, f"exit status {status}, expected 0")


def case_guard_close(c):
    status, lines = run_with_keys(c, "guard_close.js", libs=GUARD)
    marks = [l for l in lines if l.startswith(("MARK ", "ANSWER "))]
    expect(marks == ["ANSWER Cancel"] * 3 + ["MARK kept", "ANSWER Don't Save"], f"marks were {marks}")
    expect(status == 0 and not any(l.startswith("test script") for l in lines),
           f"the window did not close after Don't Save (status {status})")
    expect(not any("UNEXPECTED" in l for l in lines), "closing the window asked to quit as well")


def case_guard_quit(c):
    status, lines = c.run("guard_quit.js", libs=GUARD)
    marks = [l for l in lines if l.startswith(("MARK ", "ANSWER "))]
    expect(marks == ["ANSWER Cancel", "MARK kept", "ANSWER Don't Save"], f"marks were {marks}")
    expect(status == 0 and not any(l.startswith("test script") for l in lines),
           f"the application did not end after Don't Save (status {status})")


def webdriver(port, method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=TIMEOUT) as r:
        return json.loads(r.read() or b"null")


def case_webdriver(c):
    port = free_port()
    driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}", "--host=127.0.0.1"], env=c.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            try:
                webdriver(port, "GET", "/status")
                break
            except OSError:
                time.sleep(0.1)
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": c.app, "args": ["--automation"]}}}}
        session = webdriver(port, "POST", "/session", caps)["value"]["sessionId"]
        url = webdriver(port, "GET", f"/session/{session}/url")["value"]
        expect(url.startswith("tqorvane://localhost/"), f"page URL {url}")
        script = ("const done = arguments[arguments.length - 1];"
                  "window.__TQ_HOST__.invoke('read_file_bytes', {}).then(() => done('resolved'), (e) => done(e));")
        answer = webdriver(port, "POST", f"/session/{session}/execute/async", {"script": script, "args": []})["value"]
        expect(answer == "invalid args `path` for command `read_file_bytes`: command read_file_bytes missing "
                         "required key path", f"answer {answer!r}")
        webdriver(port, "DELETE", f"/session/{session}")
    finally:
        driver.terminate()
        try:
            driver.wait(timeout=10)
        except subprocess.TimeoutExpired:
            driver.kill()

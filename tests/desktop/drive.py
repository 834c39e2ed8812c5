#!/usr/bin/env python3
"""Runs one desktop case: the real window with a script in its page.

Usage: drive.py CASE HOST_EXE APP_EXE CASES_DIR
Run it under a virtual display and a private session bus:
    dbus-run-session -- xvfb-run -a python3 drive.py ...
Each case gets a fresh HOME and XDG folders and ends within a bounded time.
"""
import json
import os
import socket
import urllib.request
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60


class Case:
    def __init__(self, host, app, cases):
        self.host, self.app, self.cases = host, app, cases
        self.key_host = os.path.join(os.path.dirname(host), "tq_key_host")
        self.tmp = tempfile.mkdtemp(prefix="tq-desktop-")
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ)
        self.env.update(
            HOME=home,
            XDG_DATA_HOME=os.path.join(home, "data"),
            XDG_CACHE_HOME=os.path.join(home, "cache"),
            XDG_CONFIG_HOME=os.path.join(home, "config"),
            XDG_RUNTIME_DIR=runtime,
            NO_AT_BRIDGE="1",
            GTK_A11Y="none",
        )
        self.env.pop("TQ_TEST_SCRIPT", None)

    def file(self, name, data=b"x"):
        path = os.path.join(self.tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def start(self, script, args=(), extra_env=None):
        env = dict(self.env)
        env["TQ_TEST_SCRIPT"] = os.path.join(self.cases, script)
        env.update(extra_env or {})
        return subprocess.Popen([self.host, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                text=True)

    def run(self, script, args=(), extra_env=None):
        proc = self.start(script, args, extra_env)
        try:
            out, _ = proc.communicate(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, _ = proc.communicate()
            fail(f"{script} did not end within {TIMEOUT} s; output:\n{out}")
        print(f"--- {script} (status {proc.returncode})\n{out}", flush=True)
        return proc.returncode, out.splitlines()


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def expect(cond, message):
    if not cond:
        fail(message)


def expect_ok(status, lines):
    expect(status == 0 and "test script result: ok" in lines, f"script did not succeed (status {status})")


def case_bridge(c):
    status, lines = c.run("bridge.js", extra_env={"TQ_SCRATCH": c.tmp})
    expect_ok(status, lines)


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


def case_storage(c):
    status, lines = c.run("storage.js")
    expect(status == 0 and "MARK stored" in lines, f"first run: status {status}")
    status, lines = c.run("storage.js")
    expect_ok(status, lines)
    expect("MARK found" in lines, "local storage did not survive the restart")


def case_account_commands(c):
    # An unlocked keyring in this case's session bus, with the case's home.
    subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="pw", env=c.env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True, timeout=30, check=True)
    status, lines = c.run("account_commands.js")
    expect_ok(status, lines)


def case_second_launch(c):
    # Two documents in one hand-over, one with a blank that travels
    # percent-encoded in the file URL.
    doc = c.file("second doc.tqorvane")
    doc2 = c.file("third.tqorvane")
    first = c.start("second_launch.js")
    deadline = time.time() + TIMEOUT
    out = []
    ready = False
    while time.time() < deadline:
        line = first.stdout.readline()
        if not line:
            break
        out.append(line.rstrip("\n"))
        if line.startswith("MARK ready"):
            ready = True
            break
    expect(ready, "the first instance never became ready:\n" + "\n".join(out))
    second = subprocess.run([c.app, "-psn_0_1", doc, os.path.join(c.tmp, "nope.tqorvane"), doc2], env=c.env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=TIMEOUT)
    expect(second.returncode == 0, f"the second launch ended with {second.returncode}: {second.stdout}")
    try:
        rest, _ = first.communicate(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        first.kill()
        fail("the first instance never received the forwarded path")
    lines = out + rest.splitlines()
    print("\n".join(lines))
    expect_ok(first.returncode, lines)
    got = [json.loads(l[len("OPEN "):]) for l in lines if l.startswith("OPEN ")]
    expect(got == [[doc, doc2]], f"forwarded payloads were {got}, expected [[{doc!r}, {doc2!r}]]")


def case_close_request(c):
    status, lines = c.run("close_request.js")
    expect(status == 0, f"exit status {status}, expected 0")
    marks = [l for l in lines if l.startswith("MARK ")]
    expect(marks == ["MARK close-held", "MARK destroying"], f"marks were {marks}")
    expect(not any("UNEXPECTED" in l for l in lines), "app-exit-requested arrived after permit_exit")


def descendants(pid):
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(name))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def case_page_lost(c):
    proc = c.start("page_lost.js")
    lines = []
    deadline = time.time() + TIMEOUT
    try:
        while time.time() < deadline:
            line = proc.stdout.readline()
            if not line:
                break
            lines.append(line.rstrip("\n"))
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
        rest, _ = proc.communicate(timeout=max(1, deadline - time.time()))
        lines += rest.splitlines()
    except subprocess.TimeoutExpired:
        proc.kill()
        fail(f"page_lost did not end; output so far: {lines}")
    print("--- page_lost.js (status %d)\n%s" % (proc.returncode, "\n".join(lines)), flush=True)
    marks = [l for l in lines if l.startswith("MARK ")]
    expect(proc.returncode == 0, f"exit status {proc.returncode}, expected 0")
    expect(marks == ["MARK dirty", "MARK reloaded"], f"marks were {marks}")
    expect(not any("UNEXPECTED" in l for l in lines), "the lost page still held the close")


def case_destroy_unpermitted(c):
    status, lines = c.run("destroy_unpermitted.js")
    expect(status == 0 and "MARK destroying" in lines, f"exit status {status}, expected 0")


def case_keys(c):
    env = dict(c.env)
    env["TQ_TEST_SCRIPT"] = os.path.join(c.cases, "keys.js")
    proc = subprocess.Popen([c.key_host], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    keys = {"MARK blocking": ["ctrl+e"], "MARK passing": ["ctrl+e"], "MARK typing": ["a", "b", "BackSpace"]}
    lines = []
    try:
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            line = proc.stdout.readline()
            if not line:
                break
            line = line.rstrip("\n")
            lines.append(line)
            for key in keys.get(line, []):
                time.sleep(0.1)
                subprocess.run(["xdotool", "key", key], check=True, timeout=10)
        proc.wait(timeout=10)
    finally:
        if proc.poll() is None:
            proc.kill()
    print("\n".join(lines[:50]))
    expect_ok(proc.returncode, lines)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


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


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    if len(sys.argv) != 5 or sys.argv[1] not in CASES:
        print(__doc__ + "\ncases: " + ", ".join(sorted(CASES)))
        sys.exit(2)
    CASES[sys.argv[1]](Case(*sys.argv[2:5]))
    print("PASS")

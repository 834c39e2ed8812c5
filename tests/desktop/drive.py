#!/usr/bin/env python3
"""Runs one desktop case: the real window with a script in its page.

Usage: drive.py CASE HOST_EXE APP_EXE CASES_DIR
Run it under a virtual display and a private session bus:
    dbus-run-session -- xvfb-run -a python3 drive.py ...
Each case gets a fresh HOME and XDG folders and ends within a bounded time.
"""
import base64
import hashlib
import io
import json
import os
import random
import re
import shutil
import signal
import socket
import tarfile
import urllib.request
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
from urllib.parse import parse_qsl, urlsplit

from account_world import SHIPPED_ACCOUNT_ORIGIN, AccountService, Computer

# Generous: on a busy machine the first load of the editor page alone can take a minute.
TIMEOUT = 120
# Helpers that cases share, put in front of a case's own script (see Case.compose).
EDITOR = ("editor_lib.js",)
UPDATE = ("update_lib.js",)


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
        self.env.pop("TQ_TEST_PRELUDE", None)
        # Screenshots that a case saves for a person to look at, beside the test programs.
        self.shots = os.path.join(os.path.dirname(os.path.abspath(host)), "screenshots")

    def file(self, name, data=b"x"):
        path = os.path.join(self.tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def start(self, script, args=(), extra_env=None, exe=None, libs=()):
        env = dict(self.env)
        env["TQ_TEST_SCRIPT"] = self.compose(script, libs) if libs else os.path.join(self.cases, script)
        env.update(extra_env or {})
        return subprocess.Popen([exe or self.host, *args], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)

    def compose(self, script, libs, consts=None):
        """One script from a case's constants, the shared helpers it names (files in
        the cases folder) and the case itself, in that order."""
        text = "".join(f"const {k} = {json.dumps(v)};\n" for k, v in (consts or {}).items())
        for name in (*libs, script):
            with open(os.path.join(self.cases, name)) as f:
                text += f.read() + "\n"
        path = os.path.join(self.tmp, "case-" + script)
        with open(path, "w") as f:
            f.write(text)
        return path

    def files_script(self, script, consts):
        """A document-file case: its constants, the shared helpers, then the case."""
        return self.compose(script, ("files_lib.js",), consts)

    def start_files(self, script, consts, args=(), host=None):
        """Starts the real application with a document-file case. As root the
        process drops the capability to ignore file permissions, so that
        read-only folders refuse it as they refuse a user."""
        env = dict(self.env)
        env["TQ_TEST_SCRIPT"] = self.files_script(script, consts)
        cmd = [host or self.host, *args]
        if os.geteuid() == 0:
            cmd = ["setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner", *cmd]
        return subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def run(self, script, args=(), extra_env=None, exe=None, timeout=TIMEOUT, libs=()):
        proc = self.start(script, args, extra_env, exe, libs)
        try:
            out, _ = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, _ = proc.communicate()
            fail(f"{script} did not end within {timeout} s; output:\n{out}")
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


def case_bridge_large(c):
    data = random.Random(13).randbytes(32 << 20)
    big = c.file("big.bin", data)
    digest = hashlib.sha256(data).hexdigest()
    # A file with a second name is written in place: a read of it sees it shrink.
    linked = c.file("linked.bin", data[:8 << 20])
    os.link(linked, os.path.join(c.tmp, "linked-too.bin"))
    script = c.compose("bridge_large.js", (), {"BIG": big, "BIG_SHA256": digest, "LINKED": linked, "DIR": c.tmp})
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


def case_storage(c):
    status, lines = c.run("storage.js")
    expect(status == 0 and "MARK stored" in lines, f"first run: status {status}")
    status, lines = c.run("storage.js")
    expect_ok(status, lines)
    expect("MARK found" in lines, "local storage did not survive the restart")


def case_appearance(c):
    status, lines = c.run("appearance.js")
    expect(status == 0 and "MARK stored" in lines, f"first run: status {status}")
    status, lines = c.run("appearance.js")
    expect_ok(status, lines)
    expect("MARK found" in lines, "the appearance and palette did not survive the restart")


def case_account_commands(c):
    # An unlocked keyring in this case's session bus, with the case's home.
    subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="pw", env=c.env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True, timeout=30, check=True)
    status, lines = c.run("account_commands.js")
    expect_ok(status, lines)


def run_account(computer, script, consts, on_mark, timeout=TIMEOUT * 2):
    """Runs an account case in the computer's application: real key presses and
    typing that the page asks for ("KEYS k1 k2", "TYPE text"), and its steps
    ("MARK name"), which on_mark carries out before the page is answered."""
    c = computer.case
    acks = os.path.join(c.tmp, "acks")
    os.makedirs(acks, exist_ok=True)
    env = dict(c.env, TQ_TEST_SCRIPT=c.compose(script, ("account_lib.js",), dict(consts, ACKS=acks)))
    proc = subprocess.Popen([c.host], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def on_line(line):
        if line.startswith("KEYS "):
            for key in line.split()[1:]:
                subprocess.run(["xdotool", "key", key], check=True, timeout=10)
        elif line.startswith("TYPE "):
            subprocess.run(["xdotool", "type", "--delay", "60", "--", line[5:]], check=True, timeout=60)
        elif line.startswith("MARK "):
            on_mark(line[5:])
            write_file(os.path.join(acks, line[5:]), b"")

    # A page that stops printing is ended at the deadline too.
    watchdog = threading.Timer(timeout, proc.kill)
    watchdog.start()
    try:
        status, lines = follow(proc, on_line, timeout)
    finally:
        watchdog.cancel()
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    expect(status != -signal.SIGKILL, f"{script} did not end within {timeout} s")
    expect_ok(status, lines)


def with_account_world(computers):
    """A case among the fake account service and this many computers (the first
    one in the case's own home)."""
    def wrap(body):
        def case(c):
            service = AccountService()
            made = []
            try:
                for i in range(computers):
                    made.append(Computer(c if i == 0 else Case(c.host, c.app, c.cases), service, c.cases))
                body(service, *made)
            finally:
                for m in made:
                    m.close()
                service.close()
        return case
    return wrap


def wait_for(cond, what, timeout=60):
    deadline = time.time() + timeout
    while not cond():
        expect(time.time() < deadline, "timed out waiting for " + what)
        time.sleep(0.1)


USER = {"userId": "user-1", "app": "tq-orvane"}
SECRET_FIELDS = ["refreshToken", "displayName", "userId", "vaultKey", "vaultId"]


def stored_account(computer, service):
    """The account kept in the computer's keyring, checked against the service's vault."""
    text = computer.secret()
    expect(text is not None, "no account in the keyring")
    secret = json.loads(text)
    vault = service.control("/state", USER)["vault"]
    expect(list(secret) == SECRET_FIELDS, f"keyring item fields {list(secret)}")
    expect(secret["displayName"] == "Test User" and secret["userId"] == "user-1", "keyring item account")
    expect(len(secret["vaultKey"]) == 43 and vault and secret["vaultId"] == vault["id"], "keyring item vault")
    return secret


def check_sign_ins(entries):
    """Each authorize URL that the opener was given: the shipped origin, the query in its order."""
    for e in entries:
        expect(e["url"].startswith(SHIPPED_ACCOUNT_ORIGIN + "/app/authorize?"), f"opened {e['url']}")
        q = parse_qsl(urlsplit(e["url"]).query, keep_blank_values=True)
        expect([k for k, _ in q] == ["app", "redirect_uri", "state", "code_challenge", "code_challenge_method",
                                     "device"], f"authorize query {q}")
        q = dict(q)
        expect(q["app"] == "tq-orvane" and q["code_challenge_method"] == "S256" and q["device"] != "",
               f"authorize query {q}")
        expect(re.fullmatch(r"http://127\.0\.0\.1:\d+/callback", q["redirect_uri"]) is not None, q["redirect_uri"])
        expect(len(q["state"]) == 22 and len(q["code_challenge"]) == 43, f"state and challenge {q}")
        if not e.get("held"):
            # The browser followed the service's redirect to the listener, which answered its page.
            expect(e.get("status") == 200 and e["final"].startswith(q["redirect_uri"] + "?")
                   and "You can go back to the app." in e.get("page", ""), f"the browser's visit {e}")
    ports = [dict(parse_qsl(urlsplit(e["url"]).query))["redirect_uri"] for e in entries]
    expect(len(set(ports)) == len(ports), f"listeners shared a port: {ports}")


@with_account_world(1)
def case_account_dialog(service, pc):
    seen = {}

    def visited():
        return [e for e in pc.browsed() if not e.get("held")]

    def on_mark(name):
        if name == "browser-idle":
            pc.hold_browser(True)
        elif name == "browser-opened":
            wait_for(lambda: any(e.get("held") for e in pc.browsed()), "the browser window left alone")
        elif name == "browser-deny":
            pc.hold_browser(False)
            service.control("/deny-authorize", {"error": "access_denied"})
        elif name == "browser-finished":
            wait_for(lambda: len(visited()) == 1, "the refused sign-in in the browser")
            expect("?error=access_denied&state=" in visited()[0].get("final", ""), f"refused: {visited()[0]}")
        elif name == "keyring-ready":
            seen["first"] = stored_account(pc, service)
            envelope = service.control("/state", USER)["settings"]
            expect(envelope and envelope["vid"] == seen["first"]["vaultId"], f"uploaded settings {envelope}")
        elif name == "browser-account-page":
            wait_for(lambda: any(e["url"].rstrip("/") == SHIPPED_ACCOUNT_ORIGIN for e in visited()), "the account page")
            page = [e for e in visited() if e["url"].rstrip("/") == SHIPPED_ACCOUNT_ORIGIN][0]
            expect(page.get("status") == 200, f"the account page {page}")
        elif name in ("offline", "online"):
            service.control("/offline", {"on": name == "offline"})
        elif name == "reset-vault":
            service.control("/reset-vault", {"userId": "user-1"})
        elif name == "vault-again":
            seen["again"] = stored_account(pc, service)
            expect(seen["again"]["vaultId"] != seen["first"]["vaultId"], "the new vault kept the old id")
            expect(seen["again"]["vaultKey"] != seen["first"]["vaultKey"], "the new passphrase kept the old key")
        elif name == "signed-out":
            expect(pc.secret() is None, "the keyring still holds the account after signing out")
            logouts = [r for r in service.control("/requests") if r["path"] == "/api/logout" and r["method"] == "POST"]
            expect(len(logouts) == 1 and (logouts[0]["authorization"] or "").startswith("Bearer "), f"logouts {logouts}")
        elif name == "unlocked":
            secret = stored_account(pc, service)
            expect(secret["vaultKey"] == seen["again"]["vaultKey"], "unlocking derived another key")
            expect(secret["refreshToken"] != seen["again"]["refreshToken"], "the new sign-in kept the old session")

    run_account(pc, "account_dialog.js", {}, on_mark)
    expect(pc.secret() is None, "the keyring still holds the account at the end")
    entries = pc.browsed()
    sign_ins = [e for e in entries if "/app/authorize?" in e["url"]]
    expect([bool(e.get("held")) for e in sign_ins] == [True, False, False, False], f"sign-ins {entries}")
    check_sign_ins(sign_ins)
    expect(all(e["final"].startswith(dict(parse_qsl(urlsplit(e["url"]).query))["redirect_uri"] + "?code=")
               for e in sign_ins[2:]), "a completed sign-in carried no code")
    expect(len(entries) == 5, f"the browser was given {[e['url'] for e in entries]}")
    expect(all(e["inherited"] == [] for e in entries), f"the browser inherited {entries[0]['inherited']}")
    # Every request to the service's interface came from the application's page.
    origins = {r["origin"] for r in service.control("/requests") if r["path"].startswith("/api/")}
    expect(origins == {"tqorvane://localhost"}, f"requests came from {origins}")


@with_account_world(2)
def case_account_sync(service, first, second):
    envelopes = []

    def on_mark(name):
        expect(name == "pushed", "step " + name)
        envelope = service.control("/state", USER)["settings"]
        expect(envelope and envelope not in envelopes, f"no new settings uploaded: {envelope}")
        expect(not any(w in json.dumps(envelope) for w in ("matrix", "miami", "dark", "light")),
               "the uploaded settings are readable")
        envelopes.append(envelope)

    run_account(first, "account_sync.js", {"ROLE": "first"}, on_mark, timeout=TIMEOUT * 3 // 2)
    run_account(second, "account_sync.js", {"ROLE": "second"}, on_mark, timeout=TIMEOUT * 3 // 2)
    a, b = stored_account(first, service), stored_account(second, service)
    # The first run's web view helpers are gone before the application starts again there.
    wait_for(lambda: not first.web_processes(), "the first run's web processes to end", 30)
    run_account(first, "account_sync.js", {"ROLE": "back"}, on_mark, timeout=TIMEOUT * 3 // 2)
    expect(stored_account(first, service) != a, "the first computer's restart did not refresh its session")
    expect(a["vaultKey"] == b["vaultKey"], "the two computers hold different sync keys")
    expect(a["refreshToken"] != b["refreshToken"], "the two computers share a session")
    for pc in (first, second):
        entries = pc.browsed()
        expect(len(entries) == 1, f"the browser was given {entries}")
        check_sign_ins(entries)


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
    import random
    rng = random.Random(1216)
    folder = os.path.join(c.env["XDG_DATA_HOME"], "com.tqorvane.app", "saves")
    path = os.path.join(folder, "doc.tqorvane")
    leftovers = 0
    for round_ in range(8):
        proc = c.start("save_kill.js")
        deadline = time.time() + TIMEOUT
        started = False
        while time.time() < deadline:
            line = proc.stdout.readline()
            if not line:
                break
            if line.startswith("MARK saving"):
                started = True
                break
        expect(started, f"round {round_}: the page never started saving")
        time.sleep(0.4 + rng.random() * 0.8)
        os.kill(proc.pid, 9)
        proc.wait(timeout=10)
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


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    expect(head[1:4] == b"PNG", f"{path} is not a PNG")
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def tool(*args):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=TIMEOUT).stdout


def case_export(c):
    # The test host answers the dialogs in order: three exports, a cancel, a
    # write refused by the system (a socket takes no file contents), a print.
    data = os.path.join(c.env["XDG_DATA_HOME"], "com.tqorvane.app")
    out = os.path.join(c.tmp, "exports")
    os.makedirs(out)
    blocked = os.path.join(c.tmp, "blocked.png")
    sock = socket.socket(socket.AF_UNIX)
    sock.bind(blocked)
    sock.close()
    answers = c.file("answers", "\n".join([
        f"save {out}/diagram.png", f"save {out}/diagram.svg", f"save {out}/diagram.pdf", "cancel",
        f"save {blocked}", f"print {data}/printed.pdf"]).encode())
    # Six dialogs, rasterising and printing: more time than the other cases.
    status, lines = c.run("export.js", extra_env={"TQ_TEST_DIALOGS": answers}, timeout=240)
    expect_ok(status, lines)

    dialogs = [l for l in lines if l.startswith("DIALOG ")]
    expect(dialogs == ["DIALOG file|Save As|PNG image|Test.png", "DIALOG file|Save As|SVG|Test.svg",
                       "DIALOG file|Save As|PDF|Test.pdf", "DIALOG file|Save As|PNG image|Test.png",
                       "DIALOG file|Save As|PNG image|Test.png", "DIALOG replace", "DIALOG print|Print",
                       f"DIALOG print-to|file://{data}/printed.pdf"], f"dialogs were {dialogs}")
    statuses = [l for l in lines if l.startswith("STATUS ")]
    expect(statuses == ["STATUS file-export-png Exported diagram.png", "STATUS file-export-svg Exported diagram.svg",
                        "STATUS file-export-pdf Exported diagram.pdf", "STATUS file-export-png Exported diagram.pdf",
                        "STATUS file-export-png Could not export.", "STATUS file-print Could not export."],
           f"statuses were {statuses}")
    expect(sorted(os.listdir(out)) == ["diagram.pdf", "diagram.png", "diagram.svg"], f"exports {os.listdir(out)}")

    png = os.path.join(out, "diagram.png")
    expect(png_size(png) == (3200, 2200), f"PNG size {png_size(png)}")
    colours = int(tool("identify", "-format", "%k", png))
    expect(colours > 50, f"the PNG has {colours} colours")
    tool("xmllint", "--noout", os.path.join(out, "diagram.svg"))
    pdf = os.path.join(out, "diagram.pdf")
    tool("qpdf", "--check", pdf)
    info = tool("pdfinfo", pdf)
    expect("Pages:           1\n" in info and "Page size:       1600 x 1100 pts" in info, "PDF info:\n" + info)
    # The PDF's page rendered at 2 pixels per point matches the PNG.
    tool("pdftoppm", "-r", "144", "-png", "-singlefile", pdf, os.path.join(c.tmp, "pdfpage"))
    rendered = os.path.join(c.tmp, "pdfpage.png")
    expect(png_size(rendered) == (3200, 2200), f"rendered PDF size {png_size(rendered)}")
    diff = subprocess.run(["compare", "-metric", "RMSE", png, rendered, "null:"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=TIMEOUT).stderr
    rmse = float(diff.split("(")[1].split(")")[0])
    print(f"PNG against the rendered PDF: RMSE {rmse:.4f}")
    expect(rmse < 0.02, f"the PDF differs from the PNG: {diff}")

    # The printout: one sheet holding the drawing and not the interface. The
    # web view prints on the dialog's paper as it stands (it does not turn it
    # by the page rule), so the drawing is scaled to fit within it.
    printed = os.path.join(data, "printed.pdf")
    info = tool("pdfinfo", printed)
    print(info)
    expect("Pages:           1\n" in info, "printed pages:\n" + info)
    text = tool("pdftotext", printed, "-")
    for word in ["Plan the release", "Ready?", "Ship it", "Feedback", "draft"]:
        expect(word in text, f"{word!r} missing from the printout: {text!r}")
    for word in ["Exported", "Could not", "Layer 1", "Page 1"]:
        expect(word not in text, f"{word!r} of the interface printed: {text!r}")
    expect("SHEET landscape" in lines, "print sheet orientation")
def window_id(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           stdout=subprocess.PIPE, text=True, timeout=10).stdout.split()
    expect(found, f"no window of process {pid}")
    return found[0]


def run_with_keys(c, script, args=(), extra_env=None, libs=()):
    """Runs a script that asks for real key presses ("KEYS k1 k2 ..."), a screenshot of its
    window ("SHOT name", saved as NAME.png in c.shots) or a new window size ("RESIZE w h")."""
    proc = c.start(script, args, extra_env, libs=libs)
    lines = []
    try:
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            line = proc.stdout.readline()
            if not line:
                break
            line = line.rstrip("\n")
            lines.append(line)
            if line.startswith("KEYS "):
                for key in line.split()[1:]:
                    subprocess.run(["xdotool", "key", key], check=True, timeout=10)
            elif line.startswith("SHOT "):
                os.makedirs(c.shots, exist_ok=True)
                path = os.path.join(c.shots, line.split()[1] + ".png")
                subprocess.run(["import", "-window", window_id(proc.pid), path], check=True, timeout=30)
            elif line.startswith("RESIZE "):
                width, height = line.split()[1:3]
                subprocess.run(["xdotool", "windowsize", window_id(proc.pid), width, height], check=True, timeout=10)
        proc.wait(timeout=10)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    print(f"--- {script} (status {proc.returncode})\n" + "\n".join(lines), flush=True)
    return proc.returncode, lines


def case_menu_tree(c):
    status, lines = c.run("menu_tree.js")
    expect_ok(status, lines)


def case_menu_close(c):
    status, lines = run_with_keys(c, "menu_close.js")
    expect_ok(status, lines)
    expect(not any("UNEXPECTED" in l for l in lines), "closing through the menu asked to quit")


def case_menu_keys(c):
    status, lines = run_with_keys(c, "menu_keys.js")
    expect_ok(status, lines)


def case_guard_close(c):
    status, lines = run_with_keys(c, "guard_close.js", libs=EDITOR)
    marks = [l for l in lines if l.startswith(("MARK ", "ANSWER "))]
    expect(marks == ["ANSWER Cancel"] * 3 + ["MARK kept", "ANSWER Don't Save"], f"marks were {marks}")
    expect(status == 0 and not any(l.startswith("test script") for l in lines),
           f"the window did not close after Don't Save (status {status})")
    expect(not any("UNEXPECTED" in l for l in lines), "closing the window asked to quit as well")


def case_guard_quit(c):
    status, lines = c.run("guard_quit.js", libs=EDITOR)
    marks = [l for l in lines if l.startswith(("MARK ", "ANSWER "))]
    expect(marks == ["ANSWER Cancel", "MARK kept", "ANSWER Don't Save"], f"marks were {marks}")
    expect(status == 0 and not any(l.startswith("test script") for l in lines),
           f"the application did not end after Don't Save (status {status})")


def case_settings_restart(c):
    for run in ("first", "second"):
        status, lines = run_with_keys(c, "settings_restart.js")
        expect_ok(status, lines)
    for name in ("light", "dark"):
        path = os.path.join(c.shots, name + ".png")
        expect(os.path.getsize(path) > 10000, f"the screenshot {path} is missing or empty")
    print("screenshots in " + c.shots)


def case_editor_keys(c):
    status, lines = run_with_keys(c, "editor_keys.js", libs=EDITOR)
    expect_ok(status, lines)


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


# ---- Document files ------------------------------------------------------------

def doc_bytes(*page_names):
    """A ".tqorvane" file: a ZIP holding document.json and mimetype."""
    doc = {"format": "tqorvane", "version": 1, "appVersion": "0.1.4",
           "pages": [{"id": f"p_{i}", "name": n} for i, n in enumerate(page_names)], "currentPageId": "p_0"}
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("document.json", json.dumps(doc))
        z.writestr("mimetype", "application/vnd.tqorvane.diagram")
    return out.getvalue()


def page_names(path):
    """The page names of a saved document; fails the case when it is not a readable document."""
    try:
        with zipfile.ZipFile(path) as z:
            doc = json.loads(z.read("document.json"))
            expect(z.read("mimetype") == b"application/vnd.tqorvane.diagram", f"{path}: mimetype entry")
    except (zipfile.BadZipFile, KeyError, ValueError, OSError) as e:
        fail(f"{path} is not a readable document: {e!r}")
    expect(doc.get("format") == "tqorvane" and isinstance(doc.get("pages"), list), f"{path}: document fields")
    return [p["name"] for p in doc["pages"]]


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def follow(proc, on_line=None, timeout=TIMEOUT * 2):
    """Reads the process's lines until it ends, calling on_line for each; answers (status, lines)."""
    lines = []
    deadline = time.time() + timeout
    try:
        while time.time() < deadline:
            line = proc.stdout.readline()
            if not line:
                break
            line = line.rstrip("\n")
            lines.append(line)
            if on_line:
                on_line(line)
        proc.wait(timeout=max(1, deadline - time.time()))
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        print("\n".join(lines))
        fail("the application did not end in time")
    print("\n".join(lines), flush=True)
    return proc.returncode, lines


def dialogs(lines):
    return [json.loads(l[len("DIALOG "):]) for l in lines if l.startswith("DIALOG ")]


def case_files_flows(c):
    d = os.path.join(c.tmp, "docs")
    os.makedirs(d)
    write_file(os.path.join(d, "bad.tqorvane"), b"this is not a diagram")
    for i in range(13):
        write_file(os.path.join(d, f"many-{i}.tqorvane"), doc_bytes(f"Many {i}"))
    snapshot = {}

    def on_line(line):
        if line == "MARK saved-twice":
            snapshot["plan"] = page_names(os.path.join(d, "plan.tqorvane"))

    status, lines = follow(c.start_files("files_flows.js", {"DIR": d}), on_line)
    expect_ok(status, lines)
    shown = dialogs(lines)
    kinds = [(x["save"], x["options"].get("title"), x["options"].get("defaultPath")) for x in shown]
    expect(kinds[:2] == [(True, "Save As", "Untitled.tqorvane"), (True, "Save As", "plan.tqorvane")],
           f"save dialogs {kinds[:2]}")
    expect(shown[0]["options"]["filters"] == [{"name": "TQ Orvane diagram", "extensions": ["tqorvane"]}],
           f"save filters {shown[0]['options']['filters']}")
    expect(all(k[1] == "Open diagram" and not k[0] for k in kinds[2:]), f"open dialogs {kinds[2:]}")
    expect(shown[2]["options"]["filters"] == [{"name": "TQ Orvane diagram", "extensions": ["tqorvane"]},
                                              {"name": "All files", "extensions": ["*"]}], "open filters")
    # Two saves of plan (one page, then two) and a copy holding the same.
    expect(snapshot.get("plan") == ["Page 1", "Page 2"], f"plan after the second save: {snapshot.get('plan')}")
    expect(page_names(os.path.join(d, "copy.tqorvane")) == ["Page 1", "Page 2"], "copy content")
    with open(os.path.join(c.env["XDG_DATA_HOME"], "com.tqorvane.app", "recent-files.json")) as f:
        stored = json.load(f)
    expect([e["path"] for e in stored][:2] == [os.path.join(d, "many-5.tqorvane"), os.path.join(d, "many-12.tqorvane")],
           "stored recent list")


def case_files_readonly(c):
    d = os.path.join(c.tmp, "docs")
    locked = os.path.join(d, "ro", "locked.tqorvane")
    original = doc_bytes("Kept")
    write_file(locked, original)
    os.chmod(locked, 0o444)
    os.chmod(os.path.dirname(locked), 0o555)
    try:
        status, lines = follow(c.start_files("files_readonly.js", {"DIR": d}))
    finally:
        os.chmod(os.path.dirname(locked), 0o755)
    expect_ok(status, lines)
    with open(locked, "rb") as f:
        expect(f.read() == original, "the refused save changed the file")
    expect(os.listdir(os.path.dirname(locked)) == ["locked.tqorvane"], "the refused save left files behind")


def case_files_open_arg(c):
    doc = os.path.join(c.tmp, "from the command line.tqorvane")
    write_file(doc, doc_bytes("Arg"))
    status, lines = follow(c.start_files("files_open_arg.js", {"WANT": "from the command line.tqorvane"}, ["-psn_0_1", doc]))
    expect_ok(status, lines)


def case_files_second_launch(c):
    doc = os.path.join(c.tmp, "second.tqorvane")
    write_file(doc, doc_bytes("Second"))
    second = {}

    def on_line(line):
        if line == "MARK ready" and "run" not in second:
            second["run"] = subprocess.run([c.app, doc, os.path.join(c.tmp, "other.tqorvane")], env=c.env,
                                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=TIMEOUT)

    status, lines = follow(c.start_files("files_open_arg.js", {"WANT": "second.tqorvane"}), on_line)
    expect("run" in second and second["run"].returncode == 0, f"second launch: {second.get('run')}")
    expect_ok(status, lines)


def case_files_kill_during_saves(c):
    d = os.path.join(c.tmp, "docs")
    os.makedirs(d)
    target = os.path.join(d, "busy.tqorvane")
    rng = random.Random(7)
    for round_ in range(3):
        proc = c.start_files("files_repeated_saves.js", {"DIR": d})
        deadline = time.time() + TIMEOUT * 2
        out = []
        while time.time() < deadline:
            line = proc.stdout.readline()
            out.append(line)
            if not line or line.startswith("MARK saving"):
                break
        if proc.poll() is not None or not os.path.exists(target):
            proc.kill()
            fail(f"round {round_}: nothing saved; output:\n" + "".join(out))
        time.sleep(0.3 + rng.random() * 1.5)
        proc.send_signal(signal.SIGKILL)
        proc.wait(timeout=10)
        names = page_names(target)
        leftovers = [n for n in os.listdir(d) if n != "busy.tqorvane"]
        print(f"round {round_}: {len(names)} pages; other files {leftovers}", flush=True)
        # A killed write may leave its temporary file, never a damaged document.
        for n in leftovers:
            expect(n.startswith(".busy.tqorvane.tmp-"), f"unexpected file {n}")
            os.remove(os.path.join(d, n))


def case_files_watcher(c):
    d = os.path.join(c.tmp, "docs")
    watched = os.path.join(d, "watched.tqorvane")
    write_file(watched, doc_bytes("First"))

    def on_line(line):
        if not line.startswith("MARK "):
            return
        step = line[5:]
        if step == "touch":
            st = os.stat(watched)
            os.utime(watched, ns=(st.st_atime_ns, st.st_mtime_ns + 400_000))
        elif step == "rewrite":
            write_file(watched, doc_bytes("Outside", "Two"))
        elif step == "conflict":
            write_file(watched, doc_bytes("Outside again", "Two", "Three"))
        if step in ("touch", "rewrite", "conflict"):
            write_file(os.path.join(d, "done-" + step), b"")

    status, lines = follow(c.start_files("files_watcher.js", {"DIR": d}), on_line)
    expect_ok(status, lines)
    # "Keep mine" then Save: the editor's version (two pages from the reload) overwrote the outside one.
    expect(page_names(watched) == ["Outside", "Two"], f"after Keep mine and Save: {page_names(watched)}")


def case_files_shared(c):
    for quit_by in ("close", "exit"):
        root = os.path.join(c.tmp, quit_by, "Work", "TQ Apps")
        doc = os.path.join(root, "Sub", "Plan.tqorvane")
        write_file(doc, doc_bytes("Shared"))
        now = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
        log = {"v": 1, "updated": now, "bots": [{"id": "ada", "name": "<b>Ada</b>", "lastSeen": now, "owner": "ops"}],
               "events": [{"ts": "2020-01-01T00:00:00Z", "bot": "<b>Ada</b>", "kind": "connect"}]}
        write_file(os.path.join(root, ".tq-apps-activity.json"), json.dumps(log).encode())
        marker = os.path.join(root, ".tq-apps-open", hashlib.sha1(b"sub/plan.tqorvane").hexdigest() + ".json")
        seen = {}

        def on_line(line):
            if line == "MARK indicator":
                # The marker is written once the root is known, beside the indicator.
                for _ in range(100):
                    if os.path.exists(marker):
                        break
                    time.sleep(0.1)
                with open(marker, "rb") as f:
                    seen["open"] = f.read()
                time.sleep(1.1)
                later = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() + 1))
                log["events"].append({"ts": later, "bot": "<b>Ada</b>", "kind": "write", "file": "Sub/Plan.tqorvane",
                                      "summary": "reshaped the plan"})
                write_file(os.path.join(root, ".tq-apps-activity.json"), json.dumps(log).encode())
            elif line == "MARK paused":
                # The switch rewrites the marker at once.
                for _ in range(100):
                    with open(marker, "rb") as f:
                        seen["paused"] = f.read()
                    if json.loads(seen["paused"])["hold"] != hold_at_start:
                        break
                    time.sleep(0.1)

        # The pause setting is switched on in the first run and stays on for the second.
        hold_at_start = quit_by == "exit"
        proc = c.start_files("files_shared.js", {"DOC": doc, "QUIT": quit_by, "HOLD_AT_START": hold_at_start})
        status, lines = follow(proc, on_line)
        expect(status == 0 and "MARK paused" in lines, f"{quit_by}: status {status}")
        for key, hold in (("open", hold_at_start), ("paused", not hold_at_start)):
            raw = seen.get(key)
            expect(raw is not None, f"{quit_by}: no marker while {key}")
            m = json.loads(raw)
            expect(raw == json.dumps({"v": 1, "file": "Sub/Plan.tqorvane", "app": "TQ Orvane", "ts": m["ts"],
                                      "dirty": False, "hold": hold}, separators=(",", ":")).encode(),
                   f"{quit_by}: marker text {raw!r}")
            expect(isinstance(m["ts"], int) and abs(m["ts"] / 1000 - time.time()) < 120, f"marker time {m['ts']}")
        expect(not os.path.exists(marker), f"{quit_by}: the marker outlived the application")


class UpdateSite:
    """An update feed on an HTTPS server on loopback whose test authority only
    this run trusts, packages signed with the test's own minisign keys, and a
    copy of the application installed in a folder of the case."""

    NEW_VERSION = "0.2.0"

    def __init__(self, c):
        self.c = c
        here = os.path.dirname(os.path.abspath(__file__))
        server = os.path.join(here, "..", "native", "updater", "https_server.py")
        self.www = os.path.join(c.tmp, "www")
        os.makedirs(self.www)
        self.server = subprocess.Popen([sys.executable, server, self.www, os.path.join(c.tmp, "certs")],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       text=True)
        line = self.server.stdout.readline()
        expect(line.startswith("PORT "), f"the HTTPS server did not start: {line!r}")
        self.port = int(line.split()[1])
        self.ca = os.path.join(c.tmp, "certs", "ca.pem")
        self.key = self.make_key("release")
        self.other_key = self.make_key("other")
        # The application, installed where this user may replace it.
        self.app_dir = os.path.join(c.tmp, "app")
        os.makedirs(self.app_dir)
        self.exe = os.path.join(self.app_dir, os.path.basename(c.host))
        shutil.copy(c.host, self.exe)
        os.chmod(self.exe, 0o751)
        with open(self.exe, "rb") as f:
            self.old_bytes = f.read()
        self.new_program = (f"#!/bin/sh\necho 'MARK new version {self.NEW_VERSION}'\n").encode()

    def make_key(self, name):
        pub, sec = (os.path.join(self.c.tmp, f"{name}.{ext}") for ext in ("pub", "sec"))
        subprocess.run(["minisign", "-G", "-f", "-W", "-p", pub, "-s", sec], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        return pub, sec

    def url(self, name):
        return f"https://127.0.0.1:{self.port}/{name}"

    def package(self, name, program):
        data = io.BytesIO(program)
        info = tarfile.TarInfo(os.path.basename(self.exe))
        info.size, info.mode = len(program), 0o755
        with tarfile.open(os.path.join(self.www, name), "w:gz") as tar:
            tar.addfile(info, data)
        return os.path.join(self.www, name)

    def sign(self, path, key):
        sig = path + ".minisig"
        subprocess.run(["minisign", "-S", "-s", key[1], "-m", path, "-x", sig, "-t", "test package"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        with open(sig, "rb") as f:
            text = f.read()
        os.remove(sig)
        return base64.b64encode(text).decode()

    def feed(self, version, package_name, signature, query=""):
        name = f"feed-{version}-{package_name}.json"
        url = self.url(package_name) + query
        with open(os.path.join(self.www, name), "w") as f:
            json.dump({"version": version, "notes": "Faster drawing.", "pub_date": "2026-12-01T10:00:00Z",
                       "platforms": {"linux-x86_64": {"url": url, "signature": signature}}}, f)
        return self.url(name)

    def env(self, feed_url):
        with open(self.key[0], "rb") as f:
            pubkey = base64.b64encode(f.read()).decode()
        return {"TQ_TEST_UPDATE_FEED": feed_url, "TQ_TEST_UPDATE_PUBKEY": pubkey, "TQ_TEST_UPDATE_CA": self.ca}

    def installed(self):
        with open(self.exe, "rb") as f:
            return f.read()

    def close(self):
        self.server.stdin.close()
        self.server.terminate()
        self.server.wait(timeout=10)


def with_update_site(body):
    def case(c):
        site = UpdateSite(c)
        try:
            body(c, site)
        finally:
            site.close()
    return case


@with_update_site
def case_update_install(c, site):
    path = site.package("package.tar.gz", site.new_program)
    # Sent slowly, so that the download lasts long enough to be shown.
    feed = site.feed(site.NEW_VERSION, "package.tar.gz", site.sign(path, site.key), "?slow")
    status, lines = c.run("update_install.js", extra_env=site.env(feed), exe=site.exe, libs=UPDATE)
    expect(any(l == "TEXT TQ Orvane 0.2.0 is ready to install. | Faster drawing." for l in lines),
           "the prompt did not name the version and its notes")
    progress = [l.removeprefix("PROGRESS ") for l in lines if l.startswith("PROGRESS ")]
    # The download is slowed so that it is always drawn. A fast install can hand over to the
    # restart before "Installing…" is drawn (the page draws the latest step), and "Restarting…"
    # may not be drawn before the process is replaced: the steps drawn keep their order.
    steps = ["Downloading…", "Installing…", "Restarting…"]
    expect(progress[:1] == ["Downloading…"] and all(p in steps for p in progress)
           and [steps.index(p) for p in progress] == sorted(set(steps.index(p) for p in progress)),
           f"progress texts were {progress}")
    expect(status == 0 and "MARK new version 0.2.0" in lines, f"the restarted process did not report the new version")
    expect(site.installed() == site.new_program, "the executable was not replaced")
    expect(os.stat(site.exe).st_mode & 0o7777 == 0o751, "the executable lost its permissions")
    expect(os.listdir(site.app_dir) == [os.path.basename(site.exe)], f"left in the app folder: {os.listdir(site.app_dir)}")


@with_update_site
def case_update_unsaved(c, site):
    path = site.package("package.tar.gz", site.new_program)
    feed = site.feed(site.NEW_VERSION, "package.tar.gz", site.sign(path, site.key))
    proc = c.start("update_unsaved.js", extra_env=site.env(feed), exe=site.exe, libs=UPDATE)
    lines, at_question = [], []
    deadline = time.time() + TIMEOUT
    try:
        while time.time() < deadline:
            line = proc.stdout.readline()
            if not line:
                break
            lines.append(line.rstrip("\n"))
            if line.startswith("MARK question"):
                # The question comes after the installation.
                at_question.append(site.installed() == site.new_program)
            if line.startswith("MARK cancelled"):
                expect(proc.poll() is None, "the application ended after Cancel")
        proc.wait(timeout=max(1, deadline - time.time()))
    except subprocess.TimeoutExpired:
        proc.kill()
        fail(f"update_unsaved did not end; output so far: {lines}")
    print("--- update_unsaved.js (status %d)\n%s" % (proc.returncode, "\n".join(lines)), flush=True)
    marks = [l for l in lines if l.startswith("MARK ")]
    expect(marks == ["MARK question", "MARK cancelled", "MARK question", "MARK dont-save", "MARK new version 0.2.0"],
           f"marks were {marks}")
    expect(at_question == [True, True], "the question came before the update was installed")
    expect(proc.returncode == 0, f"exit status {proc.returncode}")


@with_update_site
def case_update_refused(c, site):
    path = site.package("package.tar.gz", site.new_program)
    feed = site.feed(site.NEW_VERSION, "package.tar.gz", site.sign(path, site.other_key))
    status, lines = c.run("update_refused.js", extra_env=site.env(feed), exe=site.exe, libs=UPDATE)
    expect_ok(status, lines)
    errors = [l for l in lines if l.startswith("ERROR ")]
    expect(len(errors) == 1 and "another key" in errors[0], f"the error shown was {errors}")
    expect(site.installed() == site.old_bytes, "a refused package changed the executable")
    expect(os.listdir(site.app_dir) == [os.path.basename(site.exe)], f"left in the app folder: {os.listdir(site.app_dir)}")


def no_prompt(c, site, feed):
    status, lines = c.run("update_none.js", extra_env=site.env(feed), exe=site.exe)
    expect_ok(status, lines)
    expect(site.installed() == site.old_bytes, "the executable changed")


@with_update_site
def case_update_same_version(c, site):
    path = site.package("package.tar.gz", site.new_program)
    no_prompt(c, site, site.feed("0.1.4", "package.tar.gz", site.sign(path, site.key)))


@with_update_site
def case_update_unreachable_feed(c, site):
    no_prompt(c, site, f"https://127.0.0.1:{free_port()}/latest.json")


@with_update_site
def case_update_malformed_feed(c, site):
    with open(os.path.join(site.www, "broken.json"), "w") as f:
        f.write('{"version": "0.2.0", "platforms": ')
    no_prompt(c, site, site.url("broken.json"))


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    if len(sys.argv) != 5 or sys.argv[1] not in CASES:
        print(__doc__ + "\ncases: " + ", ".join(sorted(CASES)))
        sys.exit(2)
    CASES[sys.argv[1]](Case(*sys.argv[2:5]))
    print("PASS")

"""The harness of the desktop cases: a case's scratch home, starting the
application with a script (and the shared helpers it names), following its
output, and failing the case."""
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time


# Generous: on a busy machine the first load of the editor page alone can take a minute.
TIMEOUT = 120

# Helpers that cases share, put in front of a case's own script (see Case.compose).
PAGE = ("page_lib.js",)
EDITOR = (*PAGE, "editor_lib.js")
GUARD = (*EDITOR, "guard_lib.js")
FILES = (*PAGE, "files_lib.js")
ACCOUNT = (*PAGE, "account_lib.js")
UPDATE = (*PAGE, "update_lib.js")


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
        for name in ("TQ_TEST_SCRIPT", "TQ_TEST_PRELUDE", "TQ_TEST_DIALOGS"):
            self.env.pop(name, None)
        # Screenshots that a case saves (test.screenshot), beside the test programs.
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

    def dialog_answers(self, answers):
        """The environment that has the test host answer the native file and print
        dialogs, in order, with these lines (see dialog_answers.h)."""
        path = os.path.join(self.tmp, "dialog-answers")
        with open(path, "w") as f:
            f.write("".join(a + "\n" for a in answers))
        return {"TQ_TEST_DIALOGS": path}

    def run(self, script, args=(), extra_env=None, exe=None, timeout=TIMEOUT, libs=()):
        return follow(self.start(script, args, extra_env, exe, libs), timeout=timeout, name=script)


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def expect(cond, message):
    if not cond:
        fail(message)


def expect_ok(status, lines):
    expect(status == 0 and "test script result: ok" in lines, f"script did not succeed (status {status})")


def follow(proc, on_line=None, timeout=TIMEOUT * 2, name="the application"):
    """Reads the process's lines until it ends, calling on_line for each, and
    prints them; answers (status, lines). A process still running after
    `timeout` seconds (printing or not) is ended and fails the case."""
    lines = []
    late = threading.Event()

    def end():
        # Its own processes too: one still holding the output would keep the reading going.
        late.set()
        for pid in [*descendants(proc.pid), proc.pid]:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    watchdog = threading.Timer(timeout, end)
    watchdog.start()
    try:
        for line in iter(proc.stdout.readline, ""):
            lines.append(line.rstrip("\n"))
            if on_line:
                on_line(lines[-1])
        proc.wait()
    finally:
        watchdog.cancel()
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        print(f"--- {name} (status {proc.returncode})\n" + "\n".join(lines), flush=True)
    expect(not late.is_set(), f"{name} did not end within {timeout} s")
    return proc.returncode, lines


def kill_after_line(proc, prefix, delay, timeout):
    """Reads the process's lines until one starts with prefix, lets it run `delay`
    seconds more and kills it; answers whether the line came within `timeout`
    seconds, and the lines read (printed)."""
    lines = []
    deadline = time.time() + timeout
    came = False
    while not came and time.time() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        lines.append(line.rstrip("\n"))
        came = line.startswith(prefix)
    if came:
        time.sleep(delay)
    proc.kill()
    proc.wait(timeout=10)
    print("\n".join(lines), flush=True)
    return came, lines


def press_keys(keys):
    """Real key presses through the X server, one after the other."""
    for key in keys:
        subprocess.run(["xdotool", "key", key], check=True, timeout=10)


def wait_for(cond, what, timeout=60):
    """Waits until cond() gives a truthy value and answers it."""
    deadline = time.time() + timeout
    while not (value := cond()):
        expect(time.time() < deadline, "timed out waiting for " + what)
        time.sleep(0.1)
    return value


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


def window_id(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           stdout=subprocess.PIPE, text=True, timeout=10).stdout.split()
    expect(found, f"no window of process {pid}")
    return found[0]


def run_with_keys(c, script, args=(), extra_env=None, libs=()):
    """Runs a script that asks for real key presses ("KEYS k1 k2 ..."), real typing with a pause
    between keys ("TYPE ms text"), a real pointer move or click at a screen point ("POINTER x y",
    "CLICK x y") or a new window size ("RESIZE w h")."""
    proc = c.start(script, args, extra_env, libs=libs)

    def on_line(line):
        if line.startswith("KEYS "):
            press_keys(line.split()[1:])
        elif line.startswith("TYPE "):
            _, pause, text = line.split(" ", 2)
            subprocess.run(["xdotool", "type", "--delay", pause, "--", text], check=True, timeout=60)
        elif line.startswith("POINTER ") or line.startswith("CLICK "):
            x, y = line.split()[1:3]
            click = ["click", "1"] if line.startswith("CLICK ") else []
            subprocess.run(["xdotool", "mousemove", x, y, *click], check=True, timeout=10)
        elif line.startswith("RESIZE "):
            width, height = line.split()[1:3]
            subprocess.run(["xdotool", "windowsize", window_id(proc.pid), width, height], check=True, timeout=10)

    return follow(proc, on_line, TIMEOUT, script)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def dialogs(lines):
    """The native dialogs that the test host reported, in order (see dialog_answers.h)."""
    return [json.loads(l[len("DIALOG "):]) for l in lines if l.startswith("DIALOG ")]

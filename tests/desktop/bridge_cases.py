"""Cases of the bridge under strain: large calls and large events one after the
other, answers given long after their calls, and file commands answering
while secret calls wait on the keyring's unlock prompt."""
import os
import subprocess
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from harness import TIMEOUT, PAGE, expect, expect_ok, follow


def case_bridge_large_alternating(c):
    # Each round moves some 60 MB of text each way; six rounds take minutes.
    script = c.compose("bridge_alternating.js", (), {"DIR": c.tmp})
    status, lines = c.run(script, timeout=TIMEOUT * 6)
    expect_ok(status, lines)
    with open(os.path.join(c.tmp, "big.bin"), "rb") as f:
        expect(f.read() == bytes([7]) * (20 << 20), "the last save holds other bytes")


def case_bridge_late_answers(c):
    # The saves go to a pipe, which holds each save until the page asks the test to empty it.
    pipe = os.path.join(c.tmp, "pipe")
    os.mkfifo(pipe)
    reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
    size = 20 << 20
    drained = []

    def on_line(line):
        if not line.startswith("DRAIN "):
            return
        round_ = int(line.split()[1])
        got = bytearray()
        deadline = time.time() + TIMEOUT
        while len(got) < size:
            expect(time.time() < deadline, f"round {round_}: the save stopped after {len(got)} bytes")
            try:
                chunk = os.read(reader, min(size - len(got), 1 << 20))
            except BlockingIOError:
                chunk = b""
            if not chunk:
                # The pipe is empty (or the save has not opened it yet): like a slow
                # disk, the test takes the next bytes a little later.
                time.sleep(0.01)
            got += chunk
        drained.append(got == bytes([round_]) * size)

    proc = c.start(c.compose("bridge_late_answers.js", (), {"PIPE": pipe}))
    try:
        status, lines = follow(proc, on_line, TIMEOUT * 4, "bridge_late_answers.js")
    finally:
        os.close(reader)
    expect_ok(status, lines)
    expect(drained == [True] * 6, f"the saves' bytes as they reached the pipe: {drained}")


class LockedKeyring:
    """A session bus of the case's own, started inside the virtual display so that
    the keyring's prompter (which the bus starts) shows its unlock prompt there,
    and gnome-keyring on it with its login keyring locked: a call that stores a
    secret waits on the prompt until someone answers it."""

    PASSWORD = "pw"

    def __init__(self, c):
        self.env = dict(c.env)
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().strip()
        subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input=self.PASSWORD,
                       env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True, timeout=30,
                       check=True)
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                        "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
                        "['/org/freedesktop/secrets/collection/login']"], env=self.env, stdout=subprocess.DEVNULL,
                       timeout=30, check=True)

    def prompt(self):
        """The unlock prompt's window, when it is on the screen."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "gcr-prompter"], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=10)
        return (found.stdout.split() or [None])[0]

    def answer_prompt(self):
        """Types the password into the prompt and presses Enter, as the user would."""
        window = self.prompt()
        expect(window is not None, "no unlock prompt to answer")
        for keys in (["windowfocus", "--sync", window], ["type", "--delay", "50", self.PASSWORD], ["key", "Return"]):
            subprocess.run(["xdotool", *keys], env=self.env, check=True, timeout=30)

    def close(self):
        # The keyring and the prompter end with their bus.
        self.bus.terminate()
        self.bus.wait(timeout=10)


def prompt_watch(keyring):
    """A server on loopback whose /prompt answers "shown" once the unlock prompt is
    on the screen (or "missing" after a minute), for the page to wait on without
    a command of its own."""

    class Handler(BaseHTTPRequestHandler):
        def do_GET(self):
            deadline = time.time() + 60
            while keyring.prompt() is None and time.time() < deadline:
                time.sleep(0.1)
            body = b"shown" if keyring.prompt() is not None else b"missing"
            self.send_response(200)
            self.send_header("Access-Control-Allow-Origin", "*")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def case_files_beside_secrets(c):
    keyring = LockedKeyring(c)
    server = prompt_watch(keyring)
    try:
        script = c.compose("files_beside_secrets.js", PAGE, {
            "DIR": c.tmp, "PROMPT": f"http://127.0.0.1:{server.server_address[1]}/prompt"})
        env = dict(keyring.env, TQ_TEST_SCRIPT=script)
        proc = subprocess.Popen([c.host], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

        def on_line(line):
            if line == "UNLOCK":
                keyring.answer_prompt()

        status, lines = follow(proc, on_line, TIMEOUT * 2, "files_beside_secrets.js")
        expect_ok(status, lines)
    finally:
        server.shutdown()
        keyring.close()

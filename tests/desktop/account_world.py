"""What the account cases run the application among: the fake account service
on loopback with its controls, and computers, each a case's fresh home with its
own session bus, an unlocked gnome-keyring on it, and a test browser that the
application's opener launches for web links (test_browser.py)."""
import json
import os
import subprocess
import sys
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
# The service's origin that the page was built with (the page's build setting and its default).
SHIPPED_ACCOUNT_ORIGIN = (os.environ.get("VITE_ACCOUNT_ORIGIN") or "https://account.haldenor.example").rstrip("/")
# Loopback only, never through a proxy from the environment.
_LOOPBACK = urllib.request.build_opener(urllib.request.ProxyHandler({}))


class AccountService:
    """tests/fakes/account-service.mjs in a process of its own."""

    def __init__(self):
        script = os.path.join(HERE, "..", "fakes", "account-service.mjs")
        self.proc = subprocess.Popen(["node", script], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline()
        try:
            info = json.loads(line)
        except ValueError:
            self.close()
            raise RuntimeError(f"the fake account service did not start: {line!r}")
        self.origin, self.control_origin = info["origin"], info["control"]

    def control(self, route, body=None):
        data = json.dumps(body or {}).encode()
        req = urllib.request.Request(self.control_origin + route, data=data, method="POST",
                                     headers={"Content-Type": "application/json"})
        with _LOOPBACK.open(req, timeout=30) as answer:
            return json.loads(answer.read() or b"null")

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Computer:
    """One installation of the application: the case's home, a session bus of its
    own with an unlocked keyring, the test browser as the default for web links,
    and the prelude that routes the page's account requests to the fake service."""

    def __init__(self, case, service, cases_dir):
        self.case, self.env = case, case.env
        self.home_entry = ("HOME=" + self.env["HOME"]).encode()
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().strip()
        subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="pw", env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True, timeout=30, check=True)

        self.browser_log = os.path.join(case.tmp, "browser.log")
        apps = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps)
        os.makedirs(self.env["XDG_CONFIG_HOME"], exist_ok=True)
        exec_line = " ".join([sys.executable, os.path.join(HERE, "test_browser.py"), self.browser_log,
                              SHIPPED_ACCOUNT_ORIGIN, service.origin, "%u"])
        with open(os.path.join(apps, "tq-test-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test browser\nNoDisplay=true\n"
                    f"Exec={exec_line}\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/http=tq-test-browser.desktop\n"
                    "x-scheme-handler/https=tq-test-browser.desktop\n")

        with open(os.path.join(cases_dir, "account_route.js")) as f:
            route = f.read()
        prelude = os.path.join(case.tmp, "prelude.js")
        with open(prelude, "w") as f:
            f.write(f"(() => {{\nconst SHIPPED_ORIGIN = {json.dumps(SHIPPED_ACCOUNT_ORIGIN)};\n"
                    f"const FAKE_ORIGIN = {json.dumps(service.origin)};\n{route}}})();\n")
        self.env["TQ_TEST_PRELUDE"] = prelude

    def web_processes(self):
        """The web view's helper processes still running from this computer's application."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/comm") as f:
                    if not f.read().startswith("WebKit"):
                        continue
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if self.home_entry in f.read().split(b"\0"):
                        found.append(int(pid))
            except OSError:
                pass
        return found

    def secret(self):
        """The application's item in this computer's keyring, or None."""
        found = subprocess.run(["secret-tool", "lookup", "service", "com.haldenor.account", "account", "tq-orvane"],
                               env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=30)
        return found.stdout if found.returncode == 0 and found.stdout else None

    def browsed(self):
        """What the test browser was given, in order, with what it found."""
        if not os.path.exists(self.browser_log):
            return []
        with open(self.browser_log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def hold_browser(self, on):
        hold = self.browser_log + ".hold"
        if on:
            open(hold, "w").close()
        elif os.path.exists(hold):
            os.remove(hold)

    def close(self):
        # The keyring ends with its bus.
        self.bus.terminate()
        self.bus.wait(timeout=10)

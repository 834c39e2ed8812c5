"""Cases of the folders the application needs: one that its user cannot use, as a run under sudo
that kept HOME leaves it (owned by root, mode 0700), is named in a message and a dialog, and the
application then runs without its cache or ends with status 1, never by a signal."""
import os
import shutil
import subprocess

from harness import TIMEOUT, dialogs, expect, follow


# The user the application runs as when the test runs as root: one who cannot use root's folders.
OTHER_UID = 65534


class OtherUser:
    """The application started as a user who does not own the folders the case blocks. Run as root,
    the case starts it as another user (setpriv) in a session bus of that user's own, and a blocked
    folder is one that root owns with mode 0700; run as any other user, the application runs as
    that user and a blocked folder has mode 0000."""

    def __init__(self, c):
        self.c = c
        self.as_root = os.geteuid() == 0
        self.blocked = []
        home = c.env["HOME"]
        self.data = os.path.join(c.env["XDG_DATA_HOME"], "com.tqorvane.app")
        self.cache = os.path.join(c.env["XDG_CACHE_HOME"], "com.tqorvane.app")
        for folder in (c.env["XDG_DATA_HOME"], c.env["XDG_CACHE_HOME"], c.env["XDG_CONFIG_HOME"]):
            os.makedirs(folder, exist_ok=True)
        self.host = c.host
        if self.as_root:
            # Everything the other user must reach: the case's folder, a copy of the program, the
            # display's key, and a home and runtime folder of its own.
            os.chmod(c.tmp, 0o755)
            self.host = os.path.join(c.tmp, os.path.basename(c.host))
            shutil.copy(c.host, self.host)
            for root, dirs, files in os.walk(home):
                for name in (root, *(os.path.join(root, n) for n in dirs + files)):
                    os.chown(name, OTHER_UID, OTHER_UID)
            os.chown(c.env["XDG_RUNTIME_DIR"], OTHER_UID, OTHER_UID)
            if os.environ.get("XAUTHORITY"):
                key = os.path.join(c.tmp, "xauthority")
                shutil.copy(os.environ["XAUTHORITY"], key)
                os.chown(key, OTHER_UID, OTHER_UID)
                c.env["XAUTHORITY"] = key

    def block(self, folder):
        """Makes the folder one that the application's user cannot use."""
        os.makedirs(folder, exist_ok=True)
        if self.as_root:
            os.chown(folder, 0, 0)
            os.chmod(folder, 0o700)
        else:
            os.chmod(folder, 0)
        self.blocked.append(folder)

    def run(self, script=None):
        """Runs the application (with a script in its page, or none) to its end; answers its status,
        its output lines and its standard error."""
        env = dict(self.c.env, **self.c.dialog_answers([]))
        if script:
            env["TQ_TEST_SCRIPT"] = self.c.compose(script, ("page_lib.js",))
        command = [self.host]
        if self.as_root:
            command = ["setpriv", f"--reuid={OTHER_UID}", f"--regid={OTHER_UID}", "--clear-groups",
                       "dbus-run-session", "--", self.host]
        errors = os.path.join(self.c.tmp, "stderr")
        with open(errors, "w") as err:
            proc = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=err, text=True)
            status, lines = follow(proc, timeout=TIMEOUT, name=script or "the application")
        with open(errors) as f:
            stderr = f.read()
        print("--- standard error\n" + stderr, flush=True)
        return status, lines, stderr

    def release(self):
        """Gives the blocked folders back, so that the case's files can be removed."""
        for folder in self.blocked:
            os.chmod(folder, 0o700)
        self.blocked = []


def case_folders_unusable(c):
    # Each folder that the application cannot run without: the application says which and why, in
    # a dialog and on standard error, and ends with status 1.
    user = OtherUser(c)
    cases = [
        ("the data folder", user.data),
        # What a partial repair leaves: the web view's sandbox shares this one with its web process.
        ("the data folder's subfolder", os.path.join(user.data, "mediakeys")),
        # The web view's sandbox looks into the user's configuration folder.
        ("the user's configuration folder", c.env["XDG_CONFIG_HOME"]),
    ]
    try:
        for what, folder in cases:
            if what == "the data folder's subfolder":
                os.makedirs(user.data, exist_ok=True)
                if user.as_root:
                    os.chown(user.data, OTHER_UID, OTHER_UID)
            user.block(folder)
            status, lines, stderr = user.run()
            expect(status == 1, f"{what}: the status was {status}, not 1")
            shown = dialogs(lines)
            expect(len(shown) == 1 and shown[0]["dialog"] == "message" and shown[0]["type"] == "error",
                   f"{what}: the dialogs were {shown}")
            reason = "Permission denied (it belongs to root, mode 0700)" if user.as_root else "Permission denied"
            expect(shown[0]["text"] == "TQ Orvane cannot start" and
                   shown[0]["secondary"].startswith(f"{what[0].upper() + what[1:]} cannot be used:\n{folder}\n{reason}"),
                   f"{what}: the dialog said {shown[0]}")
            expect(f"TQ Orvane cannot start: {what} {folder} cannot be used: {reason}" in stderr,
                   f"{what}: standard error did not name the folder and the reason")
            expect("readPIDFromPeer" not in stderr, f"{what}: the web view was started")
            user.release()
            os.chmod(folder, 0o700)
            if user.as_root:
                os.chown(folder, OTHER_UID, OTHER_UID)
    finally:
        user.release()


def case_folders_cache_unusable(c):
    # Without its cache the application says so, then runs as usual and keeps its settings.
    user = OtherUser(c)
    user.block(user.cache)
    try:
        status, lines, stderr = user.run("folders_cache.js")
    finally:
        user.release()
    expect(status == 0 and "test script result: ok" in lines, f"the script did not succeed (status {status})")
    shown = dialogs(lines)
    expect(len(shown) == 1 and shown[0]["type"] == "warning" and shown[0]["text"] == "TQ Orvane runs without its cache"
           and f"The cache folder cannot be used:\n{user.cache}\nPermission denied" in shown[0]["secondary"],
           f"the dialogs were {shown}")
    expect(f"TQ Orvane runs without its cache: the cache folder {user.cache} cannot be used: Permission denied"
           in stderr, "standard error did not name the cache folder")
    expect(os.path.isdir(os.path.join(user.data, "localstorage")), "the page's storage is not in the data folder")

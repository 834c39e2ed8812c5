"""Cases of the folders the application needs and the files in its data folder: one that its user
cannot use, as a run under sudo that kept HOME leaves it (owned by root, mode 0700 or 0600), is
named in a message and a dialog, and the application then runs without its cache or ends with
status 1, never by a signal."""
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
        self.blocked_files = []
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

    def run(self, script=None, consts=None):
        """Runs the application (with a script in its page and its constants, or none) to its end;
        answers its status, its output lines and its standard error."""
        env = dict(self.c.env, **self.c.dialog_answers([]))
        if script:
            env["TQ_TEST_SCRIPT"] = self.c.compose(script, ("page_lib.js",), consts)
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

    def block_file(self, path):
        """Makes the file one that the application's user cannot read and write: root's, mode 0600,
        as a run under sudo leaves it (made empty where missing); mode 0000 when not run as root."""
        if not os.path.exists(path):
            open(path, "wb").close()
            if self.as_root:
                os.chown(path, OTHER_UID, OTHER_UID)
        self.blocked_files.append((path, os.stat(path).st_mode & 0o7777))
        if self.as_root:
            os.chown(path, 0, 0)
            os.chmod(path, 0o600)
        else:
            os.chmod(path, 0)

    def release(self):
        """Gives the blocked folders and files back to the application's user, so that it can use
        them again and the case's files can be removed."""
        for folder in self.blocked:
            os.chmod(folder, 0o700)
            if self.as_root:
                os.chown(folder, OTHER_UID, OTHER_UID)
        for path, mode in self.blocked_files:
            if self.as_root:
                os.chown(path, OTHER_UID, OTHER_UID)
            os.chmod(path, mode)
        self.blocked = []
        self.blocked_files = []


# The local storage database of the page's origin, in the data folder, and its journal files.
STORAGE = os.path.join("localstorage", "tqorvane_localhost_0.localstorage")


def case_folders_unusable(c):
    # Each folder that the application cannot run without, and the files in its data folder: the
    # application says which and why, in a dialog and on standard error, ends with status 1 and
    # removes nothing. Once this user can use them again, the settings of the first run are there.
    user = OtherUser(c)
    stored = os.path.join(user.data, STORAGE)
    journals = [stored + "-shm", stored + "-wal"]  # in the order they are named
    moved = user.data + ".moved"
    denied = "Permission denied (it belongs to root, mode 0700)" if user.as_root else "Permission denied"
    file_denied = "Permission denied (it belongs to root, mode 0600)" if user.as_root else "Permission denied"

    def block_folder(folder):
        def block():
            os.makedirs(user.data, exist_ok=True)
            user.block(folder)
        return block

    def link_data_to_nowhere():
        os.rename(user.data, moved)
        os.symlink(user.data + ".missing", user.data)
        if user.as_root:
            os.lchown(user.data, OTHER_UID, OTHER_UID)

    def put_data_back():
        os.remove(user.data)
        os.rename(moved, user.data)

    recent = os.path.join(user.data, "recent-files.json")
    record = os.path.join(user.data, "unfinished-saves", "0-0")

    def block_app_files():
        # The recent-files list and a record of an unfinished save, the user's until now.
        os.makedirs(os.path.dirname(record), exist_ok=True)
        for path, text in ((recent, b"[]"), (record, b"")):
            with open(path, "wb") as f:
                f.write(text)
        if user.as_root:
            for path in (os.path.dirname(record), recent, record):
                os.chown(path, OTHER_UID, OTHER_UID)
        user.block_file(recent)
        user.block_file(record)

    # (what the case blocks, how, how it is put right, what is named with which reason)
    cases = [
        ("the data folder", block_folder(user.data), user.release, [("the data folder", user.data, denied)]),
        # What a partial repair leaves: the web view's sandbox shares this one with its web process.
        ("the data folder's subfolder", block_folder(os.path.join(user.data, "mediakeys")), user.release,
         [("the data folder's subfolder", os.path.join(user.data, "mediakeys"), denied)]),
        # The web view's sandbox looks into the user's configuration folder.
        ("the user's configuration folder", block_folder(c.env["XDG_CONFIG_HOME"]), user.release,
         [("the user's configuration folder", c.env["XDG_CONFIG_HOME"], denied)]),
        ("the data folder as a link to nowhere", link_data_to_nowhere, put_data_back,
         [("the data folder", user.data, f"it is a link to {user.data}.missing, which does not exist")]),
        # What a run under sudo that kept HOME leaves while it runs or when it is killed: the
        # storage's journal files are root's, the database still the user's.
        ("the storage's journal files", lambda: [user.block_file(f) for f in journals], user.release,
         [("the data folder's file", f, file_denied) for f in journals]),
        ("the storage's database", lambda: user.block_file(stored), user.release,
         [("the data folder's file", stored, file_denied)]),
        ("the application's own files", block_app_files, user.release,
         [("the data folder's file", recent, file_denied), ("the data folder's file", record, file_denied)]),
    ]
    try:
        status, lines, _ = user.run("folders_settings.js")
        expect(status == 0 and "SETTINGS stored" in lines, f"the settings were not stored (status {status})")
        expect(os.path.isfile(stored), f"the page's storage is not {stored}")
        for case, block, put_right, named in cases:
            before = set(os.listdir(os.path.join(user.data, "localstorage")))
            block()
            # The script would store the settings afresh, were the page to run.
            status, lines, stderr = user.run("folders_settings.js")
            expect(status == 1, f"{case}: the status was {status}, not 1")
            shown = dialogs(lines)
            expect(len(shown) == 1 and shown[0]["dialog"] == "message" and shown[0]["type"] == "error",
                   f"{case}: the dialogs were {shown}")
            said = "".join(f"{what[0].upper() + what[1:]} cannot be used:\n{path}\n{reason}" for what, path, reason in named[:1])
            expect(shown[0]["text"] == "TQ Orvane cannot start" and shown[0]["secondary"].startswith(said),
                   f"{case}: the dialog said {shown[0]}")
            for what, path, reason in named:
                expect(f"{what[0].upper() + what[1:]} cannot be used:\n{path}\n{reason}" in shown[0]["secondary"],
                       f"{case}: the dialog did not name {path}")
                expect(f"{what} {path} cannot be used: {reason}" in stderr,
                       f"{case}: standard error did not name {path} with the reason")
            expect(stderr.count("TQ Orvane cannot start: ") == 1, f"{case}: standard error did not say it once")
            expect("readPIDFromPeer" not in stderr, f"{case}: the web view was started")
            put_right()
            kept = set(os.listdir(os.path.join(user.data, "localstorage")))
            expect(before <= kept, f"{case}: the page's storage lost {sorted(before - kept)}")
        status, lines, _ = user.run("folders_settings.js")
        expect(status == 0 and "SETTINGS kept" in lines, f"the settings were not kept (status {status})")
    finally:
        user.release()


def case_folders_cache_unusable(c):
    # Without its cache the application says so, then runs as usual and keeps its settings from one
    # run to the next.
    user = OtherUser(c)
    user.block(user.cache)
    try:
        for run in ("first", "second"):
            status, lines, stderr = user.run("folders_cache.js", {"RUN": run})
            expect(status == 0 and "test script result: ok" in lines,
                   f"the {run} run's script did not succeed (status {status})")
            shown = dialogs(lines)
            expect(len(shown) == 1 and shown[0]["type"] == "warning"
                   and shown[0]["text"] == "TQ Orvane runs without its cache"
                   and f"The cache folder cannot be used:\n{user.cache}\nPermission denied" in shown[0]["secondary"],
                   f"the {run} run's dialogs were {shown}")
            expect(f"TQ Orvane runs without its cache: the cache folder {user.cache} cannot be used: Permission denied"
                   in stderr, f"the {run} run's standard error did not name the cache folder")
    finally:
        user.release()
    expect(os.path.isdir(os.path.join(user.data, "localstorage")), "the page's storage is not in the data folder")
    # The user's cache or configuration folder as a link to nowhere (one on a tmpfs, gone after a
    # reboot) is as good as missing: the application starts, and its settings are there.
    for key in ("XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        folder = c.env[key]
        aside = folder + ".aside"
        os.rename(folder, aside)
        os.symlink(folder + ".gone", folder)
        if user.as_root:
            os.lchown(folder, OTHER_UID, OTHER_UID)
        try:
            status, lines, _ = user.run("folders_cache.js", {"RUN": "second"})
            expect(status == 0 and "test script result: ok" in lines,
                   f"with {key} a link to nowhere the application did not start as usual (status {status})")
        finally:
            os.remove(folder)
            os.rename(aside, folder)

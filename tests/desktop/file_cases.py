"""Cases of document files: save, open and the recent list through the native
dialogs, refused writes, paths from the command line, kills during saves,
changes made outside, and shared folders."""
import hashlib
import io
import json
import os
import random
import shutil
import struct
import subprocess
import time
import zipfile
import zlib

from inotify import IN_MOVED_TO, IN_OPEN, OnEvent
from harness import (TIMEOUT, EDITOR, FILES, fail, expect, expect_ok, follow, kill_after_line, press_keys, wait_for,
                     window_id, write_file, dialogs)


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


def start_files(c, script, consts, args=(), answers=(), extra_env=None, wrap=(), libs=FILES, real_dialogs=False):
    """Starts the real application with a document-file case, its dialogs
    answered with `answers` (or left to real key presses with `real_dialogs`),
    under the command `wrap` when given. As root the
    process drops the capability to ignore file permissions, so that
    read-only folders refuse it as they refuse a user."""
    env = dict(c.env, TQ_TEST_SCRIPT=c.compose(script, libs, consts), **(extra_env or {}))
    if not real_dialogs:
        env.update(c.dialog_answers(answers))
    cmd = [c.host, *args]
    if os.geteuid() == 0 or wrap:
        cmd = ["setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner", *cmd]
    cmd = [*wrap, *cmd]
    return subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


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

    # Save, Save As, the refused file, the missing one (typed, as a user may), the reopened
    # one, a cancelled open and thirteen more files.
    answers = [f"save {d}/plan.tqorvane", f"save {d}/copy.tqorvane", f"open {d}/bad.tqorvane",
               f"open {d}/gone.tqorvane", f"open {d}/plan.tqorvane", "cancel",
               *(f"open {d}/many-{i}.tqorvane" for i in range(13))]
    status, lines = follow(start_files(c, "files_flows.js", {"DIR": d}, answers=answers), on_line)
    expect_ok(status, lines)
    shown = dialogs(lines)
    kinds = [(x["action"], x["title"], x.get("name")) for x in shown]
    expect(len(shown) == len(answers), f"{len(shown)} dialogs for {len(answers)} answers: {kinds}")
    expect(kinds[:2] == [("save", "Save As", "Untitled.tqorvane"), ("save", "Save As", "plan.tqorvane")],
           f"save dialogs {kinds[:2]}")
    diagrams = {"name": "TQ Orvane diagram", "patterns": ["*.[tT][qQ][oO][rR][vV][aA][nN][eE]"]}
    expect(shown[0]["filters"] == [diagrams], f"save filters {shown[0]['filters']}")
    expect(all(k == ("open", "Open diagram", None) for k in kinds[2:]), f"open dialogs {kinds[2:]}")
    expect(shown[2]["filters"] == [diagrams, {"name": "All files", "patterns": ["*"]}], "open filters")
    # Two saves of plan (one page, then two) and a copy holding the same.
    expect(snapshot.get("plan") == ["Page 1", "Page 2"], f"plan after the second save: {snapshot.get('plan')}")
    expect(page_names(os.path.join(d, "copy.tqorvane")) == ["Page 1", "Page 2"], "copy content")
    with open(os.path.join(c.env["XDG_DATA_HOME"], "com.tqorvane.app", "recent-files.json")) as f:
        stored = json.load(f)
    expect([e["path"] for e in stored][:2] == [os.path.join(d, "many-5.tqorvane"), os.path.join(d, "many-12.tqorvane")],
           "stored recent list")


def case_files_typed_names(c):
    """Names typed into GTK's real save dialog without the extension of its filter get it; a file of
    the final name is asked about before it is written, "Cancel" going back to the dialog."""
    home = c.env["HOME"]
    proc = start_files(c, "files_typed_names.js", {"HOME": home}, real_dialogs=True)
    main = {}
    questions = []

    def visible(name=None):
        args = ["--name", f"^{name}$"] if name else []
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(proc.pid), *args],
                               stdout=subprocess.PIPE, text=True, timeout=10).stdout.split()
        return found

    def type_into_dialog(typed):
        wait_for(lambda: visible("Save As"), "the save dialog")
        dialog = visible("Save As")[0]
        # A moment for the dialog to fill in the proposed name, which the typing replaces.
        time.sleep(0.5)
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog], check=True, timeout=10)
        press_keys(["ctrl+a"])
        subprocess.run(["xdotool", "type", "--delay", "20", "--", typed], check=True, timeout=60)
        press_keys(["Return"])

    def name_of(window):
        found = subprocess.run(["xdotool", "getwindowname", window], stdout=subprocess.PIPE, text=True, timeout=10)
        return found.stdout.rstrip("\n") if found.returncode == 0 else None

    def question():
        # A window of the application that is neither the main window nor the save dialog.
        others = lambda: [w for w in visible() if w != main["id"] and name_of(w) not in (None, "Save As")]
        return wait_for(others, "the question whether to replace the file")[0]

    def answer(window, key):
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=10)
        press_keys([key])

    def on_line(line):
        if "id" not in main and line.startswith(("NAME ", "REPLACE ")):
            main["id"] = window_id(proc.pid)
        if line.startswith("NAME "):
            type_into_dialog(line[5:])
        elif line.startswith("REPLACE "):
            target = os.path.join(home, line[8:] + ".tqorvane")
            for key in ("Escape", "Return"):
                type_into_dialog(line[8:])
                window = question()
                questions.append((key, page_names(target)))
                answer(window, key)

    status, lines = follow(proc, on_line)
    expect_ok(status, lines)
    saved = sorted(n for n in os.listdir(home) if not n.startswith(".") and not os.path.isdir(os.path.join(home, n)))
    expect(saved == ["INLINE.SVG", "Plan.TQORVANE", "inline.pdf", "inline.png", "inline.tqorvane"], f"saved {saved}")
    # Asked twice, the file untouched each time; replaced after the second.
    expect(questions == [("Escape", ["Page 1"]), ("Return", ["Page 1"])], f"questions {questions}")
    expect(page_names(os.path.join(home, "inline.tqorvane")) == ["Page 1", "Page 2"], "the replaced file")
    expect(page_names(os.path.join(home, "Plan.TQORVANE")) == ["Page 1"], "Plan.TQORVANE")


def case_files_dialog_folder(c):
    """The file dialogs open beside the document; without a path beside the most
    recent file; with neither in the home folder; never in the folder the process
    was started from."""
    a = os.path.join(c.tmp, "first")
    b = os.path.join(c.tmp, "second")
    write_file(os.path.join(a, "plan.tqorvane"), doc_bytes("Plan"))
    os.makedirs(b)
    answers = [f"open {a}/plan.tqorvane", f"save {a}/plan.png", f"save {b}/new.tqorvane", f"save {b}/again.tqorvane",
               f"open {a}/plan.tqorvane"]
    status, lines = follow(start_files(c, "files_dialog_folder.js", {}, answers=answers))
    expect_ok(status, lines)
    shown = [(d["action"], d["folder"]) for d in dialogs(lines)]
    expect(shown == [("open", c.env["HOME"]), ("save", a), ("save", a), ("save", b), ("open", b)],
           f"the dialogs opened in {shown}")


def case_files_readonly(c):
    d = os.path.join(c.tmp, "docs")
    locked = os.path.join(d, "ro", "locked.tqorvane")
    original = doc_bytes("Kept")
    write_file(locked, original)
    os.chmod(locked, 0o444)
    os.chmod(os.path.dirname(locked), 0o555)
    try:
        status, lines = follow(start_files(c, "files_readonly.js", {"DIR": d}, answers=[f"open {locked}"]))
    finally:
        os.chmod(os.path.dirname(locked), 0o755)
    expect_ok(status, lines)
    with open(locked, "rb") as f:
        expect(f.read() == original, "the refused save changed the file")
    expect(os.listdir(os.path.dirname(locked)) == ["locked.tqorvane"], "the refused save left files behind")


def hostile_file(path, doc):
    """A ".tqorvane" file of compact JSON, as small as such a document gets."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("document.json", json.dumps(doc, separators=(",", ":")))
        z.writestr("mimetype", "application/vnd.tqorvane.diagram")


def hostile_text(path, text):
    """A ".tqorvane" file whose document.json holds `text` as it stands."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("document.json", text)
        z.writestr("mimetype", "application/vnd.tqorvane.diagram")


def repeated_entry_archive(path, copies):
    """An archive whose central directory lists one "document.json" record
    `copies` times, each pointing at the same data: "{}" and blanks, 128 MiB as
    declared and inflated, about 130 KB compressed."""
    text = bytearray(b" " * (128 * 1024 * 1024))
    text[:21] = b'{"format":"tqorvane"}'
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = deflate.compress(bytes(text)) + deflate.flush()
    crc = zlib.crc32(text)
    name = b"document.json"
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(data), len(text), len(name), 0) + name + data
    record = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc, len(data), len(text),
                         len(name), 0, 0, 0, 0, 0, 0) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, copies, copies, copies * len(record), len(local), 0)
    write_file(path, local + record * copies + end)


def case_files_hostile(c):
    d = os.path.join(c.tmp, "docs")
    os.makedirs(d)
    letters = "abcdefghijklmnopqrstuvwxyz"
    one_page = lambda objects: {"format": "tqorvane", "pages": [{"id": "p", "layers": [{"id": "l", "objects": objects}]}]}
    filled = lambda pattern, n: (pattern * (n // len(pattern) + 1))[:n]
    too_large = lambda what: f"This diagram is too large to open: {what}."
    cases = [
        ("long-word", one_page([{"id": "s", "x": 300, "y": 200, "text": filled(letters, 1_000_000)}]), None, 1),
        ("long-label", one_page([{"id": "a", "x": 100, "y": 200}, {"id": "b", "x": 700, "y": 200},
                                 {"type": "connector", "id": "c", "from": {"shapeId": "a"}, "to": {"shapeId": "b"},
                                  "label": filled(letters, 1_000_000)}]), None, 3),
        ("long-text", one_page([{"id": "s", "x": 300, "y": 200, "text": filled("lorem ipsum dolor sit amet ", 1_000_000)}]), None, 1),
        ("longer-text", one_page([{"id": "s", "text": filled("lorem ipsum dolor sit amet ", 60_000_000)}]),
         too_large("one of its texts is longer than 1,000,000 characters"), 0),
        ("stacked", one_page([{"id": f"s{i}"} for i in range(25_000)]), None, 25_000),
        ("more-stacked", one_page([{"id": f"s{i}"} for i in range(1_000_000)]),
         too_large("one of its pages has more than 25,000 shapes and connectors"), 0),
        ("pages", {"format": "tqorvane", "pages": [{} for _ in range(1000)]}, None, 0),
        ("more-pages", {"format": "tqorvane", "pages": [{} for _ in range(200_000)]}, too_large("it has more than 1,000 pages"), 0),
        ("layers", {"format": "tqorvane", "pages": [{"layers": [{} for _ in range(10_000)]}]},
         too_large("one of its pages has more than 1,000 layers"), 0),
        # Structure that outweighs its bytes (document.json as text), and a document listed again and again.
        ("nested", '{"format":"tqorvane","notes":' + "[" * 64_000_000 + "]" * 64_000_000 + "}",
         "This file is not a TQ Orvane diagram.", 0),
        ("empty-objects", '{"format":"tqorvane","notes":[' + "{}," * 43_999_999 + "{}]}",
         too_large("its document holds more than 4,200,000 values"), 0),
        ("zero-objects", '{"format":"tqorvane","pages":[{"layers":[{"objects":[' + "0," * 63_999_999 + "0]}]}]}",
         too_large("its document holds more than 4,200,000 values"), 0),
        ("repeated", 100, too_large("its document is larger than 128 MiB"), 0),
    ]
    exported = {"long-word", "long-label"}
    consts = {"GUARD_MS": 90_000, "CASES": []}
    answers = []
    for name, doc, refusal, objects in cases:
        path = os.path.join(d, name + ".tqorvane")
        if isinstance(doc, int):
            repeated_entry_archive(path, doc)
        elif isinstance(doc, str):
            hostile_text(path, doc)
        else:
            hostile_file(path, doc)
        consts["CASES"].append({"name": name, "status": refusal or f"Opened {name}.tqorvane",
                                "exportPng": name in exported, "objects": objects})
        answers.append(f"open {path}")
        if name in exported:
            answers.append(f"save {d}/{name}.png")
    status, lines = follow(start_files(c, "files_hostile.js", consts, answers=answers), timeout=TIMEOUT * 5)
    expect_ok(status, lines)
    for name in sorted(exported):
        with open(os.path.join(d, name + ".png"), "rb") as f:
            expect(f.read(8) == b"\x89PNG\r\n\x1a\n", f"{name}.png is no PNG file")


def case_files_limits(c):
    """Growing edits at the bounds of what the reader opens, then save and open,
    through the real dialogs: the editor never writes a document that it
    refuses to open."""
    d = os.path.join(c.tmp, "docs")
    os.makedirs(d)
    hostile_file(os.path.join(d, "one.tqorvane"),
                 {"format": "tqorvane", "pages": [{"id": "p", "layers": [{"id": "l", "objects": [{"id": "s", "x": 40, "y": 40}]}]}]})
    # 99,996 rounded rectangles with identifiers as long as the editor's own and short texts: a
    # compact file of a few megabytes whose document.json, written pretty-printed, is over 64 MiB.
    shape = lambda i: {"id": f"s_{i:x}k3x9qz", "kind": "round-rect", "text": f"Step {i}"}
    hostile_file(os.path.join(d, "compact.tqorvane"),
                 {"format": "tqorvane", "pages": [{"id": f"p{p}", "layers": [{"id": f"l{p}", "objects": [shape(p * 24_999 + i) for i in range(24_999)]}]}
                                                  for p in range(4)]})
    answers = [f"open {d}/one.tqorvane", f"save {d}/limits.tqorvane", f"open {d}/limits.tqorvane",
               f"open {d}/compact.tqorvane", f"save {d}/pretty.tqorvane", f"open {d}/pretty.tqorvane"]
    consts = {"GUARD_MS": 120_000, "REFUSED": "Not done: the page would have more than 25,000 shapes and connectors."}
    status, lines = follow(start_files(c, "files_limits.js", consts, answers=answers, libs=(*EDITOR, "files_lib.js")),
                           timeout=TIMEOUT * 3)
    expect_ok(status, lines)
    # Whatever was written is what the reader reads: pretty-printed, within the bound on its document.json.
    with zipfile.ZipFile(os.path.join(d, "pretty.tqorvane")) as z:
        size = z.getinfo("document.json").file_size
    expect(64 * 1024 * 1024 < size <= 128 * 1024 * 1024, f"pretty.tqorvane's document.json is {size} bytes")


def case_files_open_arg(c):
    doc = os.path.join(c.tmp, "from the command line.tqorvane")
    write_file(doc, doc_bytes("Arg"))
    status, lines = follow(start_files(c, "files_open_arg.js", {"WANT": "from the command line.tqorvane"}, ["-psn_0_1", doc]))
    expect_ok(status, lines)


def case_files_second_launch(c):
    doc = os.path.join(c.tmp, "second.tqorvane")
    write_file(doc, doc_bytes("Second"))
    second = {}

    def on_line(line):
        if line == "MARK ready" and "run" not in second:
            second["run"] = subprocess.run([c.app, doc, os.path.join(c.tmp, "other.tqorvane")], env=c.env,
                                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=TIMEOUT)

    status, lines = follow(start_files(c, "files_open_arg.js", {"WANT": "second.tqorvane"}), on_line)
    expect("run" in second and second["run"].returncode == 0, f"second launch: {second.get('run')}")
    expect_ok(status, lines)


def case_files_kill_during_saves(c):
    d = os.path.join(c.tmp, "docs")
    os.makedirs(d)
    target = os.path.join(d, "busy.tqorvane")
    rng = random.Random(7)
    for round_ in range(3):
        proc = start_files(c, "files_repeated_saves.js", {"DIR": d}, answers=[f"save {target}"])
        saving, _ = kill_after_line(proc, "MARK saving", 0.3 + rng.random() * 1.5, TIMEOUT * 2)
        expect(saving and os.path.exists(target), f"round {round_}: nothing saved")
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
    snapshot = {}
    agents = []

    def put(name, data):
        """A file of the agent's, written beside the document under another name."""
        path = os.path.join(d, name)
        write_file(path, data)
        return path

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
        elif step == "saved":
            snapshot["saved"] = page_names(watched)
        elif step == "race-save":
            # The moment the save renames its file into place, the agent renames its own over it.
            mine = put(".agent-after-save", doc_bytes("Agent after save"))
            agents.append(OnEvent(d, IN_MOVED_TO, lambda: os.rename(mine, watched), name="watched.tqorvane"))
        elif step == "race-read":
            # Half a version goes in place; the moment the application opens it to reload it, the
            # whole version replaces it.
            whole = doc_bytes("Agent whole", "Two")
            half = put(".agent-half", whole[:len(whole) // 2])
            full = put(".agent-whole", whole)
            agents.append(OnEvent(half, IN_OPEN, lambda: os.rename(full, watched)))
            os.rename(half, watched)
        elif step == "race-open":
            # The moment the application opens the document to open it again, the agent's version
            # replaces it.
            during = put(".agent-during-open", doc_bytes("Agent during open"))
            agents.append(OnEvent(watched, IN_OPEN, lambda: os.rename(during, watched)))
        write_file(os.path.join(d, "done-" + step), b"")

    status, lines = follow(start_files(c, "files_watcher.js", {"DIR": d}, answers=[f"open {watched}"]), on_line)
    expect_ok(status, lines)
    # "Keep mine" then Save: the editor's version (two pages from the reload) overwrote the outside one.
    expect(snapshot.get("saved") == ["Outside", "Two"], f"after Keep mine and Save: {snapshot.get('saved')}")
    for agent in agents:
        expect(agent.wait(5) and agent.error is None, f"an agent did not act: {agent.error}")
    expect(page_names(watched) == ["Agent during open"], f"at the end: {page_names(watched)}")


def case_files_shared(c):
    # Links planted in the shared folder, each leading to a file of the user's: one at the marker's
    # name, one in place of the marker folder. Neither is followed.
    runs = (("close", "link at the marker"), ("exit", None), ("close", "link as the marker folder"))
    for run, (quit_by, planted) in enumerate(runs):
        top = os.path.join(c.tmp, f"run-{run}")
        root = os.path.join(top, "Work", "TQ Apps")
        doc = os.path.join(root, "Sub", "Plan.tqorvane")
        write_file(doc, doc_bytes("Shared"))
        now = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
        log = {"v": 1, "updated": now, "bots": [{"id": "ada", "name": "<b>Ada</b>", "lastSeen": now, "owner": "ops"}],
               "events": [{"ts": "2020-01-01T00:00:00Z", "bot": "<b>Ada</b>", "kind": "connect"}]}
        write_file(os.path.join(root, ".tq-apps-activity.json"), json.dumps(log).encode())
        marker_name = hashlib.sha1(b"sub/plan.tqorvane").hexdigest() + ".json"
        marker_folder = os.path.join(root, ".tq-apps-open")
        marker = os.path.join(marker_folder, marker_name)
        # The user's own files, which a link may lead to.
        thesis = os.path.join(top, "Documents", "thesis.txt")
        thesis_text = b"Chapter 1\nThe text of the thesis.\n"
        write_file(thesis, thesis_text)
        elsewhere = os.path.join(top, "Documents", "elsewhere")
        write_file(os.path.join(elsewhere, marker_name), thesis_text)
        if planted == "link at the marker":
            os.makedirs(marker_folder)
            os.symlink(thesis, marker)
        elif planted == "link as the marker folder":
            os.symlink(elsewhere, marker_folder)
        writes_markers = planted != "link as the marker folder"
        seen = {}

        def on_line(line):
            if line == "MARK indicator" and writes_markers:
                # The marker is written once the root is known, beside the indicator.
                for _ in range(100):
                    if os.path.exists(marker) and not os.path.islink(marker):
                        break
                    time.sleep(0.1)
                seen["link"] = os.path.islink(marker)
                with open(marker, "rb") as f:
                    seen["open"] = f.read()
            if line == "MARK indicator":
                time.sleep(1.1)
                later = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() + 1))
                log["events"].append({"ts": later, "bot": "<b>Ada</b>", "kind": "write", "file": "Sub/Plan.tqorvane",
                                      "summary": "reshaped the plan"})
                write_file(os.path.join(root, ".tq-apps-activity.json"), json.dumps(log).encode())
            elif line == "MARK paused" and writes_markers:
                # The switch rewrites the marker at once.
                for _ in range(100):
                    with open(marker, "rb") as f:
                        seen["paused"] = f.read()
                    if json.loads(seen["paused"])["hold"] != hold_at_start:
                        break
                    time.sleep(0.1)

        # The pause setting is switched at each run and kept for the next.
        hold_at_start = run % 2 == 1
        proc = start_files(c, "files_shared.js", {"DOC": doc, "QUIT": quit_by, "HOLD_AT_START": hold_at_start},
                             answers=[f"open {doc}"])
        status, lines = follow(proc, on_line)
        expect(status == 0 and "MARK paused" in lines, f"run {run}: status {status}")
        for path in (thesis, os.path.join(elsewhere, marker_name)):
            expect(os.path.exists(path), f"run {run} ({planted}): {path} was removed through a link")
            with open(path, "rb") as f:
                expect(f.read() == thesis_text, f"run {run} ({planted}): {path} was written through a link")
        expect(sorted(os.listdir(elsewhere)) == [marker_name], f"run {run}: files made in {elsewhere}")
        if not writes_markers:
            expect(os.readlink(marker_folder) == elsewhere, f"run {run}: the marker folder link was changed")
            continue
        expect(seen.get("link") is False, f"run {run}: the marker is still a link")
        for key, hold in (("open", hold_at_start), ("paused", not hold_at_start)):
            raw = seen.get(key)
            expect(raw is not None, f"run {run}: no marker while {key}")
            m = json.loads(raw)
            expect(raw == json.dumps({"v": 1, "file": "Sub/Plan.tqorvane", "app": "TQ Orvane", "ts": m["ts"],
                                      "dirty": False, "hold": hold}, separators=(",", ":")).encode(),
                   f"run {run}: marker text {raw!r}")
            expect(isinstance(m["ts"], int) and abs(m["ts"] / 1000 - time.time()) < 120, f"marker time {m['ts']}")
        expect(not os.path.lexists(marker), f"run {run}: the marker outlived the application")
        expect(os.listdir(marker_folder) == [], f"run {run}: left in the marker folder: {os.listdir(marker_folder)}")


def case_files_damaged_recent(c):
    """With a damaged recent-files store (a folder in its place, a cut-off text, a link to itself)
    the window still opens a document and lists it; the damaged store is kept beside the fresh one."""
    store = os.path.join(c.env["XDG_DATA_HOME"], "com.tqorvane.app", "recent-files.json")
    cut_off = '[\n  {\n    "path": "/docs/a.tqor'
    for damage in ("folder", "cut-off text", "link to itself"):
        shutil.rmtree(os.path.dirname(store), ignore_errors=True)
        if damage == "folder":
            os.makedirs(os.path.join(store, "inside"))
        elif damage == "link to itself":
            os.makedirs(os.path.dirname(store))
            os.symlink("recent-files.json", store)
        else:
            write_file(store, cut_off.encode())
        doc = os.path.join(c.tmp, damage.replace(" ", "-"), "plan.tqorvane")
        write_file(doc, doc_bytes("Plan"))
        status, lines = follow(start_files(c, "files_damaged_recent.js", {"DOC": doc}, answers=[f"open {doc}"]))
        expect_ok(status, lines)
        with open(store) as f:
            expect([e["path"] for e in json.load(f)] == [doc], f"{damage}: the stored list")
        aside = store + ".damaged"
        if damage == "folder":
            expect(os.path.isdir(os.path.join(aside, "inside")), "the damaged folder was not kept")
        elif damage == "link to itself":
            expect(os.readlink(aside) == "recent-files.json", "the damaged link was not kept")
        else:
            with open(aside) as f:
                expect(f.read() == cut_off, "the damaged text was not kept")

"""Cases of saves that must not lose a document: files written in place (a
second name, a read-only folder) killed part-way or meeting a full disk, and
saves of one path at the same moment."""
import os
import random
import string
import subprocess
import threading

from harness import expect, expect_ok, follow
from file_cases import doc_bytes, page_names, start_files

REPAIRED = " as it was before a save that did not finish."
SKIP = 77  # the exit status CTest takes for a skipped case


def random_doc(rng, pages=250):
    """A document whose compressed bytes run to some ten thousand: pages with random names."""
    letters = string.ascii_letters + string.digits
    return doc_bytes(*("".join(rng.choice(letters) for _ in range(60)) for _ in range(pages)))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def second_name(root, content):
    """A document with a second name in another folder; answers its names."""
    names = [os.path.join(root, "docs", "plan.tqorvane"), os.path.join(root, "elsewhere", "plan copy.tqorvane")]
    for n in names:
        os.makedirs(os.path.dirname(n), exist_ok=True)
    with open(names[0], "wb") as f:
        f.write(content)
    os.link(names[0], names[1])
    return names


def read_only_folder(root, content):
    """A writable document in a folder that takes no new file; answers its name."""
    name = os.path.join(root, "locked", "plan.tqorvane")
    os.makedirs(os.path.dirname(name))
    with open(name, "wb") as f:
        f.write(content)
    os.chmod(os.path.dirname(name), 0o555)
    return [name]


KINDS = (("a second name", second_name), ("a read-only folder", read_only_folder))


def case_files_in_place_kills(c):
    """Each kind of file is saved in place by the real window and killed part-way: at chosen bytes
    of the write (a preloaded helper kills the process there) and at random moments (from outside).
    Each next start opens the file: every name then holds the content it had before the killed
    save (or, after a kill from outside, some whole content), and the status line says when the
    file was put back."""
    shim = os.environ.get("TQ_KILL_AT_BYTE", "")
    expect(os.path.exists(shim), f"the kill helper is missing: {shim!r}")
    rng = random.Random(2024)
    plain = "Opened plan.tqorvane"
    for kind, make in KINDS:
        root = os.path.join(c.tmp, kind.replace(" ", "-"))
        names = make(root, random_doc(rng))
        size = len(read(names[0]))
        go, armed = os.path.join(root, "go"), os.path.join(root, "armed")
        rounds = [("once", 0), ("once", 4097), ("once", size // 3), ("once", size // 2), ("again", None),
                  ("again", None), ("check", None)]
        # What the next open must find: ("as it was", bytes), ("put back", bytes) or ("whole", None).
        expected = ("as it was", read(names[0]))
        for mode, after in rounds:
            what = f"{kind}, {mode} {after}"
            extra = {}
            if after is not None:
                extra = {"LD_PRELOAD": shim, "TQ_KILL_IN": os.path.basename(c.host), "TQ_KILL_FILE": names[0],
                         "TQ_KILL_AFTER": str(after), "TQ_KILL_ARMED": armed}
            opened = {}

            def on_line(line):
                if line == "MARK saving" and mode == "again":
                    threading.Timer(0.3 + rng.random() * 1.5, proc.kill).start()
                if not line.startswith("MARK opened "):
                    return
                status = line[len("MARK opened "):]
                now = [read(n) for n in names]
                expect(all(b == now[0] for b in now), f"{what}: the names of the file differ")
                page_names(names[0])  # fails the case unless it is a whole document
                how, want = expected
                if how == "whole":
                    expect(status in (plain, plain + REPAIRED), f"{what}: status {status!r}")
                else:
                    expect(status == (plain + REPAIRED if how == "put back" else plain), f"{what}: status {status!r}")
                    expect(now[0] == want, f"{what}: the file does not hold what it held before the killed save")
                opened["bytes"] = now[0]
                with open(go, "w"):
                    pass

            proc = start_files(c, "files_in_place.js", {"MODE": mode, "GO": go, "ARMED": armed},
                               answers=[f"open {names[0]}"], extra_env=extra)
            status, lines = follow(proc, on_line)
            for path in (go, armed):
                if os.path.exists(path):
                    os.remove(path)
            expect("bytes" in opened, f"{what}: the document was not opened")
            if mode == "check":
                expect_ok(status, lines)
                break
            expect(status == -9 and "MARK saving" in lines, f"{what}: ended with status {status}")
            cut = read(names[0]) != opened["bytes"]
            print(f"{what}: the file is {'other than' if cut else 'as'} it was at the open", flush=True)
            if mode == "once":
                # Past the first byte the new content differs (a ZIP's dates and checksums).
                expect(cut == (after > 0), f"{what}: the kill left the file {'cut' if cut else 'as it was'}")
                expected = ("put back" if cut else "as it was", opened["bytes"])
            else:
                expected = ("whole", None)
        records = os.path.join(c.env["XDG_DATA_HOME"], "com.tqorvane.app", "unfinished-saves")
        expect(not os.path.exists(records) or os.listdir(records) == [], f"{kind}: records left: {os.listdir(records)}")
        expect(sorted(os.listdir(os.path.dirname(names[0]))) == ["plan.tqorvane"], f"{kind}: files left beside the document")


def case_files_full_disk(c):
    """On a small file system of its own, filled to the last block, the window saves a document
    that has grown by some hundred pages: the save fails, and every name of the file keeps its
    bytes (the page compares them), whether the file has a second name or sits in a read-only
    folder. The small file system is mounted in a mount namespace of the application alone."""
    mapping = [] if os.geteuid() == 0 else ["--map-root-user"]
    probe = subprocess.run(["unshare", *mapping, "--mount", "true"], stderr=subprocess.PIPE, text=True)
    if probe.returncode != 0:
        print(f"SKIP: no mount namespace here: {probe.stderr.strip()}", flush=True)
        raise SystemExit(SKIP)
    rng = random.Random(5)
    # Mounts the small disk, copies the prepared folder onto it (second names kept), fills it and
    # starts the rest of the command line.
    script = ('mount -t tmpfs -o size=1m tmpfs "$1" && cp -a "$2/." "$1/" && '
              '{ dd if=/dev/zero of="$1/filler" bs=4096 2>/dev/null; true; } && shift 2 && exec "$@"')
    for kind, make in KINDS:
        slug = kind.replace(" ", "-")
        staging, small = os.path.join(c.tmp, "staging-" + slug), os.path.join(c.tmp, "small-" + slug)
        os.makedirs(small)
        names = [os.path.join(small, os.path.relpath(n, staging)) for n in make(staging, random_doc(rng))]
        wrap = ["unshare", *mapping, "--mount", "--propagation", "private", "sh", "-c", script, "sh", small, staging]
        status, lines = follow(start_files(c, "files_full_disk.js", {"NAMES": names}, answers=[f"open {names[0]}"],
                                           wrap=wrap))
        expect_ok(status, lines)


def case_files_simultaneous_saves(c):
    """Three hundred pairs of saves at the same moment, of one path and of two files whose names
    begin alike, through the real bridge."""
    status, lines = follow(start_files(c, "files_simultaneous_saves.js", {}))
    expect_ok(status, lines)

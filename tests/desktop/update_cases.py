"""Cases of the updater: a feed on an HTTPS server on loopback, signed packages
and an installed copy of the application."""
import base64
import io
import json
import os
import shutil
import subprocess
import sys
import tarfile

from harness import TIMEOUT, UPDATE, expect, expect_ok, follow, free_port, write_file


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
        # The newer release: a program of this machine that prints "MARK new version 0.2.0".
        with open(os.path.join(os.path.dirname(c.host), "tq_update_stub"), "rb") as f:
            self.new_program = f.read()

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

    def sign(self, path, key, version=NEW_VERSION):
        """Base64 text of the package's signature as released: its trusted comment names the version."""
        sig = path + ".minisig"
        subprocess.run(["minisign", "-S", "-s", key[1], "-m", path, "-x", sig, "-t", f"timestamp:1 version:{version}"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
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
    at_question = []

    def on_line(line):
        if line.startswith("MARK question"):
            # The question comes after the installation.
            at_question.append(site.installed() == site.new_program)
        if line.startswith("MARK cancelled"):
            expect(proc.poll() is None, "the application ended after Cancel")

    status, lines = follow(proc, on_line, TIMEOUT, "update_unsaved.js")
    marks = [l for l in lines if l.startswith("MARK ")]
    expect(marks == ["MARK question", "MARK cancelled", "MARK question", "MARK dont-save", "MARK new version 0.2.0"],
           f"marks were {marks}")
    expect(at_question == [True, True], "the question came before the update was installed")
    expect(status == 0, f"exit status {status}")


def refused(c, site, feed, error_part):
    status, lines = c.run("update_refused.js", extra_env=site.env(feed), exe=site.exe, libs=UPDATE)
    expect_ok(status, lines)
    errors = [l for l in lines if l.startswith("ERROR ")]
    expect(len(errors) == 1 and error_part in errors[0], f"the error shown was {errors}")
    expect(site.installed() == site.old_bytes, "a refused package changed the executable")
    expect(os.listdir(site.app_dir) == [os.path.basename(site.exe)], f"left in the app folder: {os.listdir(site.app_dir)}")


@with_update_site
def case_update_refused(c, site):
    path = site.package("package.tar.gz", site.new_program)
    refused(c, site, site.feed(site.NEW_VERSION, "package.tar.gz", site.sign(path, site.other_key)), "another key")


@with_update_site
def case_update_replayed(c, site):
    # A validly signed older build offered as a newer release.
    path = site.package("package.tar.gz", site.new_program)
    feed = site.feed("9.9.9", "package.tar.gz", site.sign(path, site.key, version="0.0.9"))
    refused(c, site, feed, "The update's signature is for version 0.0.9, not for the offered version 9.9.9.")


@with_update_site
def case_update_not_a_program(c, site):
    # A signed package whose executable would not start on this machine leaves the installation as it was.
    path = site.package("package.tar.gz", b"#!/bin/sh\necho 'MARK new version 0.2.0'\n")
    refused(c, site, site.feed(site.NEW_VERSION, "package.tar.gz", site.sign(path, site.key)),
            f"The update package's {os.path.basename(site.exe)} is not a program for this machine: "
            "it is not an ELF executable.")


@with_update_site
def case_update_stale_leftovers(c, site):
    # What a run killed during a download left in the temporary folder, and during an installation
    # beside the executable, goes at the next start; what merely looks alike stays.
    tmp = os.path.join(c.tmp, "tmpdir")
    os.makedirs(tmp)
    stale, other = (c.file(os.path.join("tmpdir", name), b"part of a download") for name in
                    ("hostkit-update-Ab3dE9", "hostkit-update-notes"))
    name = os.path.basename(site.exe)
    staging, lookalike = (os.path.join(site.app_dir, f".{name}.update-{end}") for end in ("Xy12Zw", "notes"))
    for folder in (staging, lookalike):
        write_file(os.path.join(folder, "share", "part"), b"part of an update")
    write_file(os.path.join(staging, name), b"part of the new executable")
    env = dict(c.env, **site.env(site.url("none.json")), TMPDIR=tmp,
               TQ_TEST_SCRIPT=c.compose("update_stale.js", UPDATE, {"STALE": [stale, staging],
                                                                     "OTHER": [other, lookalike]}))
    proc = subprocess.Popen([site.exe], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    status, lines = follow(proc, timeout=TIMEOUT, name="update_stale.js")
    expect_ok(status, lines)
    expect(not os.path.exists(stale), "the stale download is still there")
    expect(not os.path.exists(staging), "the stale staging folder is still there")
    expect(os.path.exists(other) and os.path.exists(os.path.join(lookalike, "share", "part")),
           "what only looks like a leftover was removed")
    expect(site.installed() == site.old_bytes, "the executable changed")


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

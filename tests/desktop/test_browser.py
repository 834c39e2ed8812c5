#!/usr/bin/env python3
"""A stand-in for the system browser, registered in an account case's home as
the default application for web links, so that the application's opener
launches it as it would launch a browser.

Usage (the Exec line of its .desktop file):
    test_browser.py LOG SHIPPED_ORIGIN FAKE_ORIGIN URL

It appends one JSON line per URL to LOG. A page of the account service is
loaded from the test's fake service (the shipped origin routed to loopback, as
a hosts entry would route it) and its redirects are followed as a browser
follows them: the sign-in's redirect reaches the application's loopback
listener. While the file LOG.hold exists it only notes the URL, as a browser
window that the user leaves alone.
"""
import json
import os
import sys
import urllib.error
import urllib.request


def visit(url, shipped, fake):
    """Loads a page of the account service as the browser does, following its
    redirects; answers what it found."""
    entry = {}
    routed = fake + url[len(shipped):]
    # Loopback only, never through a proxy from the environment.
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    try:
        with opener.open(routed, timeout=30) as answer:
            entry.update(status=answer.status, final=answer.geturl(), page=answer.read().decode("utf-8", "replace"))
    except urllib.error.HTTPError as e:
        entry.update(status=e.code, final=e.geturl())
    except OSError as e:
        entry["error"] = str(e)
    return entry


def main():
    log, shipped, fake, url = sys.argv[1:5]
    # The switches the application sets for itself when painting without a GPU stay its own.
    entry = {"url": url, "inherited": [k for k in ("GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER") if k in os.environ]}
    if url.startswith(shipped + "/") or url == shipped:
        try:
            open(log + ".hold").close()
            entry["held"] = True
        except OSError:
            entry.update(visit(url, shipped, fake))
    with open(log, "a") as f:
        f.write(json.dumps(entry) + "\n")


if __name__ == "__main__":
    main()

"""Agents that act at the moment the application touches a file: an inotify
watch, armed before the application is let go, runs an action on the first
event that matches, in a thread of its own, at once."""
import ctypes
import os
import select
import struct
import threading

IN_OPEN = 0x20
IN_MOVED_TO = 0x80

_libc = ctypes.CDLL(None, use_errno=True)
_HEADER = struct.Struct("iIII")


class OnEvent:
    """Watches `path` (a file, or a folder with `name` the entry of interest)
    for `mask` and runs `action` once on the first such event. `done` tells
    whether it ran; `error` holds what went wrong."""

    def __init__(self, path, mask, action, name=None, timeout=60):
        self.done = threading.Event()
        self.error = None
        self._fd = _libc.inotify_init1(os.O_CLOEXEC)
        if self._fd < 0 or _libc.inotify_add_watch(self._fd, os.fsencode(path), mask) < 0:
            raise OSError(ctypes.get_errno(), f"inotify on {path}")
        self._thread = threading.Thread(target=self._run, args=(mask, action, name, timeout), daemon=True)
        self._thread.start()

    def _events(self, timeout):
        ready, _, _ = select.select([self._fd], [], [], timeout)
        if not ready:
            return None
        data = os.read(self._fd, 65536)
        at = 0
        out = []
        while at < len(data):
            _wd, mask, _cookie, length = _HEADER.unpack_from(data, at)
            name = data[at + _HEADER.size:at + _HEADER.size + length].rstrip(b"\0").decode()
            out.append((mask, name))
            at += _HEADER.size + length
        return out

    def _run(self, mask, action, name, timeout):
        try:
            while True:
                events = self._events(timeout)
                if events is None:
                    self.error = "no event came"
                    return
                if any(m & mask and (name is None or n == name) for m, n in events):
                    action()
                    self.done.set()
                    return
        except Exception as e:  # noqa: BLE001 - told to the case
            self.error = repr(e)
        finally:
            os.close(self._fd)

    def wait(self, timeout=60):
        self._thread.join(timeout)
        return self.done.is_set()

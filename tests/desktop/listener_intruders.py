"""Other local programs talking to the sign-in listener while the browser has
not yet come back: connections left idle, one that trickles its request a byte
at a time, and callbacks that the sign-in did not send (another state, none,
an error=timeout of their own)."""
import socket
import threading

FORGED = ("/callback?code=forged&state=forged", "/callback?code=forged", "/callback?error=timeout",
          "/callback?error=access_denied")


def _connect(port):
    return socket.create_connection(("127.0.0.1", port), timeout=30)


class Intruders:
    """Used as a context: on entry they connect and send; what they hold open
    stays open until the exit. `answers` holds the status line the listener
    gave each forged callback."""

    def __init__(self, port, idle=10):
        self.port, self.idle = port, idle
        self.held, self.answers = [], []
        self.stop = threading.Event()
        self.trickler = None

    def __enter__(self):
        self.held = [_connect(self.port) for _ in range(self.idle)]
        slow = _connect(self.port)
        self.held.append(slow)
        self.trickler = threading.Thread(target=self._trickle, args=(slow,), daemon=True)
        self.trickler.start()
        for target in FORGED:
            with _connect(self.port) as s:
                s.sendall(f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\n\r\n".encode())
                answer = b""
                while chunk := s.recv(4096):
                    answer += chunk
            self.answers.append(answer.split(b"\r\n", 1)[0].decode("latin-1"))
        return self

    def _trickle(self, s):
        try:
            s.sendall(b"GET /callback?code=slow&state=")
            while not self.stop.wait(0.05):
                s.sendall(b"x")
        except OSError:
            pass  # the listener has closed it

    def __exit__(self, *exc):
        self.stop.set()
        self.trickler.join(timeout=30)
        for s in self.held:
            s.close()

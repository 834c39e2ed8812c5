#!/usr/bin/env python3
"""A small HTTPS file server on 127.0.0.1 for the updater's tests.

Usage: https_server.py ROOT CERTS
Makes a test certificate authority and a server certificate for 127.0.0.1
in CERTS (with the openssl tool) unless they are there, serves the files
under ROOT on a free port, prints "PORT <n>" and runs until its standard
input closes. The clients trust CERTS/ca.pem only for the test run.

A request with the query "?truncate" announces the file's whole length but
sends only its first half, then closes the connection; one with "?slow"
sends the file in ten pieces a tenth of a second apart; "?trickle" sends it
in pieces of 64 bytes a second apart; "?length=N"
announces N bytes, sends the file and closes; "?unsized" sends the file
without announcing its length and closes.
"""
import http.server
import os
import shutil
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse


def make_certificates(folder):
    ca, key, cert = (os.path.join(folder, n) for n in ("ca.pem", "server.key", "server.pem"))
    if all(os.path.exists(p) for p in (ca, key, cert)):
        return key, cert
    os.makedirs(folder, exist_ok=True)

    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, cwd=folder, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Updater test authority",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
    return key, cert


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, fmt, *args):
        sys.stderr.write("https_server: " + (fmt % args) + "\n")

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        relative = urllib.parse.unquote(url.path).lstrip("/")
        path = os.path.realpath(os.path.join(self.root, relative))
        if not path.startswith(os.path.realpath(self.root) + os.sep) or not os.path.isfile(path):
            self.send_error(404)
            return
        query = url.query
        size = os.path.getsize(path)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if query.startswith("length="):
            self.send_header("Content-Length", query.removeprefix("length="))
        elif query != "unsized":
            self.send_header("Content-Length", str(size))
        if query in ("truncate", "unsized") or query.startswith("length="):
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            with open(path, "rb") as f:
                if query == "trickle":
                    while piece := f.read(64):
                        self.wfile.write(piece)
                        self.wfile.flush()
                        time.sleep(1)
                elif query == "slow":
                    body = f.read()
                    step = max(1, -(-len(body) // 10))
                    for at in range(0, len(body), step):
                        self.wfile.write(body[at:at + step])
                        self.wfile.flush()
                        time.sleep(0.1)
                elif query == "truncate":
                    self.wfile.write(f.read(size // 2))
                else:
                    # Large packages are sent in pieces, not read whole.
                    shutil.copyfileobj(f, self.wfile, 1 << 20)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            # The client stopped reading: a download it refused, or one killed on purpose.
            self.close_connection = True


def main():
    root, certs = sys.argv[1], sys.argv[2]
    key, cert = make_certificates(certs)
    Handler.root = root
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"PORT {server.server_address[1]}", flush=True)
    sys.stdin.read()  # until the test closes its end
    server.shutdown()


if __name__ == "__main__":
    main()

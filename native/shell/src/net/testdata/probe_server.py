#!/usr/bin/env python3
"""Local endpoints for the HTTPS probe's tests and benchmark.

Usage: probe_server.py

Makes, with openssl, into a fresh temporary folder: ca.pem (the test CA), other-ca.pem (a CA
that signs nothing here), ca-twin.pem (a CA with the test CA's name and a key of its own, which
signs nothing here either), server.pem and server.key (for 127.0.0.1 and localhost, from the test
CA) and store/, laid out like Debian's /etc/ssl/certs with the test CA as its only authority.
Then listens on 127.0.0.1:
  https   TLS (offering h2 and http/1.1, speaking only the latter), the paths below
  http    plain HTTP, the same paths; nothing should ever reach it
  proxy   plain CONNECT proxy that tunnels to any target
  silent  accepts connections (the kernel does) and never reads or answers
Paths (the query string is kept in logs and redirects, and otherwise ignored):
  /status/<code>   answers <code>
  /redirect/<n>    302 to /redirect/<n-1>; /redirect/0 answers 200
  /to-http         302 to the plain listener's /status/200
  /early-hints     103 Early Hints, then 200
  /hang            reads the request and never answers
  /large           200 with a 50 MiB body, sent slowly
Prints one JSON line with the ports and paths once every listener is up, and appends one JSON
line per event to events.jsonl in the folder:
  {"event": "request", "server": "https"|"http", "connection": n,
   "protocol": the ALPN protocol agreed or null, "path": p, "headers": [[name, value], ...]}
  {"event": "tunnel", "target": "host:port"}
  {"event": "body", "sent": bytes, "complete": bool}
Ends, removing the folder, when its standard input closes.
"""

import http.server
import itertools
import json
import os
import select
import shutil
import socket
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

LARGE_BODY_BYTES = 50 * 1024 * 1024
LARGE_BODY_CHUNK = 64 * 1024
# At this pace the whole body would take several seconds: a reader of the body cannot hide.
LARGE_BODY_PAUSE_SECONDS = 0.005


class EventLog:
    def __init__(self, path):
        self._file = open(path, "a", encoding="utf-8")
        self._lock = threading.Lock()

    def write(self, **event):
        with self._lock:
            self._file.write(json.dumps(event) + "\n")
            self._file.flush()


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def make_ca(folder, name, subject=None):
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-days", "2", "-subj", f"/CN=Probe test {subject or name}",
            "-keyout", f"{folder}/{name}.key", "-out", f"{folder}/{name}.pem",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")


def make_certificates(folder):
    make_ca(folder, "ca")
    make_ca(folder, "other-ca")
    make_ca(folder, "ca-twin", subject="ca")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-subj", "/CN=127.0.0.1", "-keyout", f"{folder}/server.key",
            "-out", f"{folder}/server.csr")
    with open(f"{folder}/server.ext", "w", encoding="ascii") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                  "extendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", f"{folder}/server.csr", "-CA", f"{folder}/ca.pem",
            "-CAkey", f"{folder}/ca.key", "-set_serial", "1", "-days", "2",
            "-extfile", f"{folder}/server.ext", "-out", f"{folder}/server.pem")
    store = f"{folder}/store"
    os.mkdir(store)
    shutil.copy(f"{folder}/ca.pem", f"{store}/ca-certificates.crt")
    openssl("rehash", store)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    connection_ids = itertools.count(1)

    def setup(self):
        super().setup()
        self.connection_id = next(Handler.connection_ids)

    def log_message(self, *args):
        pass

    def do_GET(self):
        protocol = None
        if self.server.tls is not None:
            protocol = self.connection.selected_alpn_protocol()
        self.server.log.write(event="request", server=self.server.name,
                              connection=self.connection_id, protocol=protocol, path=self.path,
                              headers=[[name, value] for name, value in self.headers.items()])
        url = urllib.parse.urlsplit(self.path)
        query = f"?{url.query}" if url.query else ""
        parts = url.path.strip("/").split("/")
        if parts[0] == "status" and len(parts) == 2:
            self.respond(int(parts[1]))
        elif parts[0] == "redirect" and len(parts) == 2:
            left = int(parts[1])
            if left == 0:
                self.respond(200)
            else:
                self.respond(302, [("Location", f"/redirect/{left - 1}{query}")])
        elif parts == ["to-http"]:
            self.respond(302, [("Location", f"http://127.0.0.1:{self.server.plain_port}"
                                            f"/status/200{query}")])
        elif parts == ["early-hints"]:
            self.wfile.write(b"HTTP/1.1 103 Early Hints\r\nLink: </app.css>; rel=preload\r\n\r\n")
            self.respond(200)
        elif parts == ["hang"]:
            # Returns only once the client has given up.
            self.rfile.read()
            self.close_connection = True
        elif parts == ["large"]:
            self.send_large_body()
        else:
            self.respond(400)

    def respond(self, status, headers=()):
        body = b"ok\n"
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_large_body(self):
        self.send_response(200)
        self.send_header("Content-Length", str(LARGE_BODY_BYTES))
        self.end_headers()
        chunk = b"x" * LARGE_BODY_CHUNK
        sent = 0
        try:
            while sent < LARGE_BODY_BYTES:
                self.wfile.write(chunk)
                sent += len(chunk)
                time.sleep(LARGE_BODY_PAUSE_SECONDS)
        except OSError:
            pass
        self.close_connection = True
        self.server.log.write(event="body", sent=sent, complete=sent == LARGE_BODY_BYTES)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, name, log, tls=None):
        super().__init__(("127.0.0.1", 0), Handler)
        self.name = name
        self.log = log
        self.tls = tls
        self.plain_port = None

    def finish_request(self, request, client_address):
        # Without it, a response written in pieces waits on the client's delayed ACK.
        request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.tls is None:
            return super().finish_request(request, client_address)
        # The handshake runs on the connection's own thread, so a stuck client stalls nobody.
        with self.tls.wrap_socket(request, server_side=True) as connection:
            return super().finish_request(connection, client_address)

    def handle_error(self, request, client_address):
        pass


class TunnelHandler(socketserver.BaseRequestHandler):
    def handle(self):
        head = b""
        while b"\r\n\r\n" not in head:
            data = self.request.recv(4096)
            if not data:
                return
            head += data
        method, target, _ = head.split(b"\r\n", 1)[0].decode("ascii").split(" ")
        if method != "CONNECT":
            self.request.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        self.server.log.write(event="tunnel", target=target)
        host, port = target.rsplit(":", 1)
        with socket.create_connection((host, int(port))) as upstream:
            self.request.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            self.relay(self.request, upstream)

    @staticmethod
    def relay(client, upstream):
        while True:
            readable, _, _ = select.select([client, upstream], [], [])
            for source in readable:
                data = source.recv(65536)
                if not data:
                    return
                (upstream if source is client else client).sendall(data)


class TunnelServer(socketserver.ThreadingTCPServer):
    daemon_threads = True

    def __init__(self, log):
        super().__init__(("127.0.0.1", 0), TunnelHandler)
        self.log = log

    def handle_error(self, request, client_address):
        pass


def serve(folder):
    make_certificates(folder)
    log = EventLog(f"{folder}/events.jsonl")
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(f"{folder}/server.pem", f"{folder}/server.key")
    # Offering HTTP/2 first shows whether a client would take it.
    tls.set_alpn_protocols(["h2", "http/1.1"])
    secure = Server("https", log, tls)
    plain = Server("http", log)
    secure.plain_port = plain.server_address[1]
    tunnel = TunnelServer(log)
    silent = socket.create_server(("127.0.0.1", 0), backlog=64)
    for server in (secure, plain, tunnel):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({
        "https": secure.server_address[1],
        "http": plain.server_address[1],
        "proxy": tunnel.server_address[1],
        "silent": silent.getsockname()[1],
        "folder": folder,
        "ca": f"{folder}/ca.pem",
        "other_ca": f"{folder}/other-ca.pem",
        "ca_twin": f"{folder}/ca-twin.pem",
        "store": f"{folder}/store",
        "events": f"{folder}/events.jsonl",
    }), flush=True)
    sys.stdin.buffer.read()


def main():
    with tempfile.TemporaryDirectory(prefix="probe-server-") as folder:
        serve(folder)


if __name__ == "__main__":
    main()

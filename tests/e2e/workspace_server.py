"""The local workspace: an HTTPS server on port 443 whose answer to /app is the scenario that a test
chose, a plain HTTP listener on port 80 that only records, and an HTTP CONNECT proxy.

Everything it sees is recorded with a timestamp so that tests (and the benchmark) can observe the
program from outside: every request with its method, path, header lines in order and, for large
bodies, whether the body was fully sent; every failed TLS handshake; every report that a page
posted to /report; every tunnel the proxy opened.

Run as a script it serves one scenario until interrupted and writes its records as JSON lines.
"""

import argparse
import http.server
import ipaddress
import json
import select
import signal
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
from pathlib import Path

PAGES = Path(__file__).resolve().parent / "pages"
WORKSPACE_HOST = "workspace.quenlix.test"
PROXY_PORT = 3128

# /app answers with a page, a status, a redirect chain or misbehaviour.
PAGE_SCENARIOS = {
    "workspace": "workspace.html",
    "links": "links.html",
    "scripts": "scripts.html",
    "leave-confirm": "leave-confirm.html",
    "leave-hold": "leave-hold.html",
    "leave-ignore": "leave-ignore.html",
    "exports": "exports.html",
    "leave-unload-cancel": "leave-unload-cancel.html",
    "leave-twice": "leave-twice.html",
    "leave-pushstate": "leave-pushstate.html",
    "navigate": "navigate.html",
}
STATUS_SCENARIOS = {"status-401": 401, "status-403": 403, "status-404": 404, "status-503": 503}
REDIRECT_SCENARIOS = {"redirect-3": 3, "redirect-4": 4}
# Certificates other than the trusted one, by scenario (names as make-certs writes them).
CERT_SCENARIOS = {"untrusted": "untrusted", "system-trusted": "system"}
OTHER_SCENARIOS = {"redirect-http", "stall", "large-body"} | set(CERT_SCENARIOS)
SCENARIOS = set(PAGE_SCENARIOS) | set(STATUS_SCENARIOS) | set(REDIRECT_SCENARIOS) | OTHER_SCENARIOS

LARGE_BODY_BYTES = 32 * 1024 * 1024
LARGE_BODY_CHUNK = 128 * 1024
LARGE_BODY_PAUSE = 0.02  # the whole body takes about 5 s, so an early close is plain to see


class Records:
    """Thread-safe lists of what the servers saw, with a way to wait for something to appear."""

    def __init__(self, sink=None):
        self._lock = threading.Condition()
        self._sink = sink
        self.requests = []
        self.tls_failures = []
        self.reports = []
        self.tunnels = []

    def add(self, kind, entry):
        entry.setdefault("time", time.time())
        with self._lock:
            getattr(self, kind).append(entry)
            if self._sink:
                self._sink.write(json.dumps({"kind": kind, **entry}) + "\n")
                self._sink.flush()
            self._lock.notify_all()

    def changed(self):
        with self._lock:
            self._lock.notify_all()

    def wait_for(self, predicate, timeout):
        """Waits until predicate(self) is truthy; returns its last value (falsy on time-out)."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                value = predicate(self)
                remaining = deadline - time.monotonic()
                if value or remaining <= 0:
                    return value
                self._lock.wait(min(remaining, 0.25))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QuenlixTestWorkspace"
    sys_version = ""

    def log_message(self, *args):
        pass

    def _record(self, **extra):
        entry = {
            "scheme": self.server.scheme,
            "method": self.command,
            "path": self.path,
            "version": self.request_version,
            "headers": [[k, v] for k, v in self.headers.items()],
            "client_port": self.client_address[1],
            **extra,
        }
        self.server.records.add("requests", entry)
        return entry

    def _send(self, status, body=b"", content_type="text/html; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _page(self, name, status=200):
        self._send(status, (PAGES / name).read_bytes())

    def do_HEAD(self):
        self.do_GET()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self._record()
        if self.path == "/report":
            try:
                data = json.loads(body or b"{}")
            except ValueError:
                data = {"raw": body.decode("utf-8", "replace")}
            self.server.records.add("reports", {"host": self.headers.get("Host"), **data})
        self._send(204)

    def do_GET(self):
        if self.server.scheme == "http":
            self._record()
            self._send(200, b"<!doctype html><title>Plain HTTP</title>")
            return
        path = self.path.split("?", 1)[0]
        if path == "/app":
            self._app(self.server.owner.scenario)
        elif path == "/exports/next":
            self._next_export_action()
        elif path == "/navigate-to":
            self._send(200, self.server.owner.navigate_to.encode(), content_type="text/plain")
        elif path == "/redirect":
            self._record()
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            self._send(302, headers=[("Location", query["to"][0])])
        elif path.startswith("/hop/"):
            self._record()
            self._hop(int(path.rsplit("/", 1)[1]))
        else:
            self._record()
            self._static(path)

    def _next_export_action(self):
        """The next action that a test queued for the exports page, or 204 when there is none."""
        actions = self.server.owner.export_actions
        if actions:
            self._send(200, json.dumps(actions.pop(0)).encode(), content_type="application/json")
        else:
            self._send(204)

    def _static(self, path):
        routes = {
            "/report.js": ("report.js", "text/javascript"),
            "/workspace": ("workspace.html", None),
            "/signin": ("signin.html", None),
            "/frame": ("frame.html", None),
        }
        if path not in routes:
            self._send(404, b"<!doctype html><title>Not here</title>")
            return
        name, content_type = routes[path]
        body = (PAGES / name).read_bytes()
        self._send(200, body, **({"content_type": content_type} if content_type else {}))

    def _hop(self, remaining):
        target = f"/hop/{remaining - 1}" if remaining > 1 else "/signin"
        self._send(302, headers=[("Location", target)])

    def _app(self, scenario):
        if scenario == "large-body":
            self._large_body()
            return
        self._record(scenario=scenario)
        if scenario in PAGE_SCENARIOS or scenario in CERT_SCENARIOS:
            self._page(PAGE_SCENARIOS.get(scenario, "workspace.html"))
        elif scenario in STATUS_SCENARIOS:
            status = STATUS_SCENARIOS[scenario]
            if status < 500:
                self._page("workspace.html", status)
            else:
                self._send(status, b"busy")
        elif scenario in REDIRECT_SCENARIOS:
            self._hop(REDIRECT_SCENARIOS[scenario])
        elif scenario == "redirect-http":
            self._send(302, headers=[("Location", f"http://{WORKSPACE_HOST}/app")])
        elif scenario == "stall":
            # Request read, no answer ever: the client's own limit must end the wait.
            self.server.owner.stopping.wait()
            self.close_connection = True

    def _large_body(self):
        """A workspace page padded to a large body that trickles out, noting how far it got."""
        entry = self._record(scenario="large-body", body="sending", bytes_sent=0)
        page = (PAGES / "workspace.html").read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(LARGE_BODY_BYTES))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.flush()
        try:
            self.wfile.write(page)
            entry["bytes_sent"] = len(page)
            while entry["bytes_sent"] < LARGE_BODY_BYTES:
                if self.server.owner.stopping.wait(LARGE_BODY_PAUSE):
                    entry["body"] = "stopped"
                    return
                size = min(LARGE_BODY_CHUNK, LARGE_BODY_BYTES - entry["bytes_sent"])
                self.wfile.write(b" " * size)
                entry["bytes_sent"] += size
            entry["body"] = "complete"
        except (OSError, ssl.SSLError):
            entry["body"] = "closed-early"
        finally:
            self.close_connection = True
            self.server.records.changed()


class Listener(socketserver.ThreadingMixIn, http.server.HTTPServer):
    """One listening socket; TLS, when on, is done in the connection's own thread."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, owner, port, scheme):
        self.owner, self.scheme, self.records = owner, scheme, owner.records
        super().__init__(("127.0.0.1", port), Handler)

    def finish_request(self, request, client_address):
        self.owner.track(request)
        if self.scheme == "https":
            try:
                request = self.owner.tls_context().wrap_socket(request, server_side=True)
            except (OSError, ssl.SSLError) as error:
                self.records.add("tls_failures", {"client_port": client_address[1], "error": str(error)})
                return
            self.owner.track(request)
        super().finish_request(request, client_address)


class ConnectProxy(socketserver.ThreadingMixIn, socketserver.TCPServer):
    """A CONNECT-only proxy that tunnels to loopback alone and records each tunnel."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, owner, port):
        self.owner = owner
        super().__init__(("127.0.0.1", port), ConnectHandler)


class ConnectHandler(socketserver.StreamRequestHandler):
    def handle(self):
        self.server.owner.track(self.connection)
        line = self.rfile.readline(4096).decode("latin-1").strip()
        headers = []
        while (header := self.rfile.readline(4096).decode("latin-1").strip()):
            headers.append(header)
        method, target, _ = (line.split(" ") + ["", ""])[:3]
        host, _, port = target.rpartition(":")
        entry = {"method": method, "target": target, "headers": headers, "upstream_port": None}
        address = socket.gethostbyname(host) if method == "CONNECT" and host else ""
        if not address or not ipaddress.ip_address(address).is_loopback:
            self.server.owner.records.add("tunnels", entry)
            self.wfile.write(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
            return
        upstream = socket.create_connection((address, int(port)), timeout=5)
        self.server.owner.track(upstream)
        # The server sees the tunnel's requests come from this port: that ties them to the proxy.
        entry["upstream_port"] = upstream.getsockname()[1]
        self.server.owner.records.add("tunnels", entry)
        self.wfile.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
        self._pipe(self.connection, upstream)

    def _pipe(self, a, b):
        peers = {a: b, b: a}
        while not self.server.owner.stopping.is_set():
            readable, _, _ = select.select(list(peers), [], [], 0.25)
            for sock in readable:
                data = sock.recv(65536)
                if not data:
                    return
                peers[sock].sendall(data)


class WorkspaceServer:
    """The HTTPS workspace (443), the plain listener (80) and, when asked, the proxy."""

    def __init__(self, certs, scenario="workspace", https_port=443, http_port=80, proxy_port=None,
                 sink=None):
        assert scenario in SCENARIOS, scenario
        self.scenario = scenario
        # What the exports page does next, in order (see pages/exports.html).
        self.export_actions = []
        # Where the navigate page sends its window.
        self.navigate_to = ""
        self.records = Records(sink)
        self.stopping = threading.Event()
        self._contexts = {name: self._context(certs, name)
                          for name in ["server", *CERT_SCENARIOS.values()]}
        self._sockets, self._sockets_lock = [], threading.Lock()
        self._servers = [Listener(self, https_port, "https"), Listener(self, http_port, "http")]
        if proxy_port:
            self._servers.append(ConnectProxy(self, proxy_port))
        self._threads = [threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.1},
                                          daemon=True) for s in self._servers]

    @staticmethod
    def _context(certs, name):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(Path(certs) / f"{name}.pem", Path(certs) / f"{name}.key")
        context.set_alpn_protocols(["http/1.1"])
        return context

    def tls_context(self):
        return self._contexts[CERT_SCENARIOS.get(self.scenario, "server")]

    def track(self, sock):
        with self._sockets_lock:
            self._sockets.append(sock)

    def start(self):
        for thread in self._threads:
            thread.start()
        return self

    def stop(self):
        self.stopping.set()
        for server in self._servers:
            server.shutdown()
            server.server_close()
        with self._sockets_lock:
            for sock in self._sockets:
                try:
                    sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                sock.close()
        for thread in self._threads:
            thread.join(5)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--certs", required=True, help="folder made by make-certs")
    parser.add_argument("--scenario", default="workspace", choices=sorted(SCENARIOS))
    parser.add_argument("--record", help="file for the JSON lines of records (default: stdout)")
    parser.add_argument("--proxy-port", type=int)
    args = parser.parse_args()
    sink = open(args.record, "a", buffering=1) if args.record else sys.stdout
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    server = WorkspaceServer(args.certs, args.scenario, proxy_port=args.proxy_port, sink=sink).start()
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        server.stop()


if __name__ == "__main__":
    main()

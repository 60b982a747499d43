"""Serves a folder as the workspace over HTTPS on loopback port 443, for the page script's
real-engine tests. Files are read on every request, so a test may write them at any time.

    workspace_server.py SITE CERT KEY
"""

import http.server
import ssl
import sys
from functools import partial


class Handler(http.server.SimpleHTTPRequestHandler):
    def guess_type(self, path):
        # Pages have no extension; the files keep theirs.
        return "text/html" if "." not in path.rsplit("/", 1)[-1] else super().guess_type(path)

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


def main():
    site, cert, key = sys.argv[1:4]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 443), partial(Handler, directory=site))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

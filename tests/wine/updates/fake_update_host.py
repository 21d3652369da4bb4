#!/usr/bin/env python3
"""A stand-in for the update host, on loopback only: serves the files of a
folder under /storage/v1/object/public/till-windows/ and answers 404 to
everything else. It writes the port it listens on to a file once it listens,
and one line per request ("GET /path status") to a log.

    fake_update_host.py <folder> <port file> <request log>
"""
import http.server
import os
import sys

PREFIX = "/storage/v1/object/public/till-windows/"


def main():
    folder, port_file, request_log = sys.argv[1:4]

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            name = self.path[len(PREFIX):] if self.path.startswith(PREFIX) else ""
            path = os.path.join(folder, name)
            body = None
            if name and "/" not in name and name not in (".", "..") and os.path.isfile(path):
                with open(path, "rb") as served:
                    body = served.read()
            status = 200 if body is not None else 404
            with open(request_log, "a", encoding="utf-8") as log:
                log.write(f"GET {self.path} {status}\n")
            self.send_response(status)
            self.send_header("Content-Length", str(len(body or b"")))
            self.send_header("Content-Type", "application/json" if name.endswith(".json")
                             else "application/octet-stream")
            self.end_headers()
            if body:
                self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(port_file + ".tmp", "w", encoding="utf-8") as port:
        port.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()

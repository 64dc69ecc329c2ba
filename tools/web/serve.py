#!/usr/bin/env python3
"""Serves the browser build (python's http.server) with the wasm MIME type and
no caching, so a rebuilt page is what the next reload gets.
usage: serve.py DIR [--port N] [--lan]   (127.0.0.1 unless --lan: 0.0.0.0)"""
import argparse
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".mjs": "text/javascript", ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8019)
    parser.add_argument("--lan", action="store_true", help="listen on every address (phones on this network)")
    args = parser.parse_args()
    host = "0.0.0.0" if args.lan else "127.0.0.1"
    server = http.server.ThreadingHTTPServer((host, args.port), functools.partial(Handler, directory=args.folder))
    port = server.server_address[1]
    print(f"Curbside is served at http://127.0.0.1:{port}/" +
          (f" and on this machine's network addresses, port {port}" if args.lan else ""), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

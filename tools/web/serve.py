#!/usr/bin/env python3
"""Serves the packed browser build (tools/web/package.py's site/ folder) with
python's http.server the way a web app is served: a file whose name carries
its content's hash is cached for a year and never asked again; the page, the
service worker and the manifest are revalidated on every visit (a 304 when
unchanged). A file's brotli or gzip copy made at build time goes out when the
browser takes that encoding.
usage: serve.py DIR [--port N] [--lan]   (127.0.0.1 unless --lan: 0.0.0.0)"""
import argparse
import email.utils
import functools
import http.server
import os
import re
import sys

# index.0123456789.wasm, nav.0123456789/core.mjs
HASHED = re.compile(r"(^|/)[^/]*\.[0-9a-f]{10}(\.[^/]*)?(/|$)")
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The encodings named in an Accept-Encoding header, without those refused (q=0)."""
    names = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        if name and not re.search(r"q\s*=\s*0(\.0*)?\s*$", params.strip()):
            names.add(name.strip().lower())
    return names


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".mjs": "text/javascript", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json", ".data": "application/octet-stream",
                      ".ico": "image/x-icon"}

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to DIR/
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path) or path.endswith((".br", ".gz")):
            self.send_error(404, "File not found")
            return None
        chosen, encoding = path, None
        takes = accepted(self.headers.get("Accept-Encoding"))
        for name, suffix in ENCODINGS:
            if name in takes and os.path.isfile(path + suffix):
                chosen, encoding = path + suffix, name
                break
        compressible = any(os.path.isfile(path + suffix) for _, suffix in ENCODINGS)
        stat = os.stat(chosen)
        # The ETag names the copy sent: the brotli and the plain copy are different bytes.
        etag = f'"{int(stat.st_mtime_ns):x}-{stat.st_size:x}{"-" + encoding if encoding else ""}"'
        url_path = self.path.split("?", 1)[0].lstrip("/")
        cache = ("public, max-age=31536000, immutable" if HASHED.search(url_path) else "no-cache")
        status = 200
        if etag in [t.strip() for t in (self.headers.get("If-None-Match") or "").split(",")]:
            status = 304
        self.send_response(status)
        self.send_header("Content-Type", self.guess_type(path))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if compressible:
            self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", cache)
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        if status == 304:
            self.end_headers()
            return None
        self.send_header("Content-Length", str(stat.st_size))
        self.end_headers()
        return open(chosen, "rb")

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8019)
    parser.add_argument("--lan", action="store_true", help="listen on every address (phones on this network)")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.folder, "index.html")):
        print(f"serve.py: {args.folder} has no index.html (build the web preset first)", file=sys.stderr)
        return 1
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

#!/usr/bin/env python3
"""Packs the browser build for serving: BUILD/site/ gets the page with
content-hashed file names (index.<hash>.js/.wasm/.data, sounds.<hash>.js/.data,
nav.<hash>/), the web app manifest and its icons, the service worker that
keeps the build offline, and a brotli and a gzip copy of every file that shrinks.
usage: package.py BUILD_DIR   (BUILD_DIR holds emcc's index.html/.js/.wasm/.data,
                              the sound package's sounds.js/.data and nav/)"""
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import zlib

THEME = "#30496f"
HASH_LEN = 10


def digest(data):
    return hashlib.sha256(data).hexdigest()[:HASH_LEN]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    if isinstance(data, str):
        data = data.encode()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ------------------------------------------------------------------ icons
# The icon is drawn here, from the game's own look: a yellow bus in the
# theme's blue, kept inside the middle 80 % so a maskable crop never cuts it.

def png(width, height, rows):
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


def inside_round_rect(x, y, box, radius):
    x0, y0, x1, y1 = box
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + radius), x1 - radius)
    cy = min(max(y, y0 + radius), y1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


# Shapes in a unit square, painted in order (later on top).
SHAPES = [
    ("#e5e9ef", lambda x, y: 0.16 <= x <= 0.84 and 0.70 <= y <= 0.74),                      # kerb line
    ("#f4b63f", lambda x, y: inside_round_rect(x, y, (0.20, 0.30, 0.80, 0.66), 0.06)),       # body
    ("#d8962a", lambda x, y: 0.20 <= x <= 0.80 and 0.56 <= y <= 0.60),                      # stripe
    ("#bfe3f5", lambda x, y: any(inside_round_rect(x, y, (wx, 0.36, wx + 0.11, 0.50), 0.02)
                                 for wx in (0.26, 0.40, 0.54))),                                  # windows
    ("#bfe3f5", lambda x, y: inside_round_rect(x, y, (0.68, 0.36, 0.75, 0.54), 0.02)),       # door
    ("#23262b", lambda x, y: (x - 0.33) ** 2 + (y - 0.66) ** 2 <= 0.06 ** 2 or
                             (x - 0.67) ** 2 + (y - 0.66) ** 2 <= 0.06 ** 2),                   # wheels
    ("#9aa3ad", lambda x, y: (x - 0.33) ** 2 + (y - 0.66) ** 2 <= 0.025 ** 2 or
                             (x - 0.67) ** 2 + (y - 0.66) ** 2 <= 0.025 ** 2),                  # hubs
]


def icon(size):
    background = rgb(THEME)
    paints = [(rgb(c), test) for c, test in SHAPES]
    samples = ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75))  # 2 x 2 for smooth edges
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total = [0, 0, 0]
            for sx, sy in samples:
                x, y = (px + sx) / size, (py + sy) / size
                colour = background
                for c, test in paints:
                    if test(x, y):
                        colour = c
                for i in range(3):
                    total[i] += colour[i]
            row.extend(round(t / len(samples)) for t in total)
        rows.append(row)
    return png(size, size, rows)


def ico(png_bytes, size):
    # One PNG entry: every browser reads PNG inside ICO.
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png_bytes), 6 + 16)
    return header + entry + png_bytes


# ------------------------------------------------------------------ compression

COMPRESSIBLE = (".html", ".js", ".mjs", ".wasm", ".data", ".json", ".webmanifest", ".ico", ".svg")


def precompress(path):
    data = read(path)
    for suffix, command in ((".br", ["brotli", "-q", "11", "-f", "-o", path + ".br", path]),
                            (".gz", ["gzip", "-9", "-n", "-k", "-f", path])):
        subprocess.run(command, check=True)
        # A copy that saves under a tenth is not worth the second file.
        if os.path.getsize(path + suffix) > 0.9 * len(data):
            os.remove(path + suffix)


# ------------------------------------------------------------------ the site

def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = sys.argv[1]
    tools = os.path.dirname(os.path.abspath(__file__))
    site = os.path.join(build, "site")
    staging = site + ".new"
    shutil.rmtree(staging, ignore_errors=True)
    os.makedirs(staging)

    files = {}  # the name emcc's script asks for -> the hashed name
    for name in ("index.js", "index.wasm", "index.data", "sounds.js", "sounds.data"):
        data = read(os.path.join(build, name))
        stem, ext = os.path.splitext(name)
        files[name] = f"{stem}.{digest(data)}{ext}"
        write(os.path.join(staging, files[name]), data)

    # The navigation modules import each other by relative name: one hashed folder.
    nav_src = os.path.join(build, "nav")
    nav_names = sorted(os.listdir(nav_src))
    nav_hash = digest(b"".join(n.encode() + b"\0" + read(os.path.join(nav_src, n)) for n in nav_names))
    nav = f"nav.{nav_hash}"
    os.makedirs(os.path.join(staging, nav))
    for n in nav_names:
        shutil.copyfile(os.path.join(nav_src, n), os.path.join(staging, nav, n))

    icons = {}
    for size in (192, 512):
        icons[size] = icon(size)
        write(os.path.join(staging, f"icon-{size}.png"), icons[size])
    write(os.path.join(staging, "favicon.ico"), ico(icons[192], 192))

    manifest = {
        "name": "Curbside", "short_name": "Curbside", "lang": "zh", "start_url": "./", "scope": "./", "id": "./",
        "display": "standalone", "orientation": "portrait", "theme_color": THEME, "background_color": THEME,
        "icons": [{"src": f"icon-{s}.png", "sizes": f"{s}x{s}", "type": "image/png", "purpose": p}
                  for s in (192, 512) for p in ("any", "maskable")],
    }
    write(os.path.join(staging, "manifest.webmanifest"), json.dumps(manifest, indent=1))

    # emcc's page, pointed at the hashed names.
    page = read(os.path.join(build, "index.html")).decode()
    for marker in ("/*CURBSIDE_FILES*/{}", "./nav/"):
        if marker not in page:
            print(f"package.py: the page lacks {marker!r} (tools/web/shell.html changed?)", file=sys.stderr)
            return 1
    sizes = {name: os.path.getsize(os.path.join(build, name)) for name in files}  # for the loading bar
    page = page.replace("/*CURBSIDE_FILES*/{}", json.dumps({"files": files, "sizes": sizes}))
    page = page.replace('src="index.js"', f'src="{files["index.js"]}"').replace("./nav/", f"./{nav}/")
    write(os.path.join(staging, "index.html"), page)

    # The service worker keeps exactly this build: its list (and so its bytes)
    # changes with every build, which is what makes the browser install it anew.
    cached = ["./", "manifest.webmanifest", "favicon.ico", "icon-192.png", "icon-512.png"] + \
        sorted(files.values()) + [f"{nav}/{n}" for n in nav_names]
    build_id = digest(page.encode() + "\n".join(cached).encode())
    worker = read(os.path.join(tools, "sw.js")).decode()
    worker = worker.replace("/*BUILD*/''", json.dumps(build_id)).replace("/*FILES*/[]", json.dumps(cached))
    write(os.path.join(staging, "sw.js"), worker)

    for root, _, names in os.walk(staging):
        for n in names:
            if n.endswith(COMPRESSIBLE):
                precompress(os.path.join(root, n))

    shutil.rmtree(site, ignore_errors=True)
    os.rename(staging, site)
    total = sum(os.path.getsize(os.path.join(r, n)) for r, _, ns in os.walk(site) for n in ns if not n.endswith((".br", ".gz")))
    print(f"package.py: {site} ({total // 1024} KB before compression), build {build_id}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Puts the page together as one self-contained HTML file: its style, its
script, and the Worker's source with the compiled C++ (the WebAssembly
inside it) in the page itself, so that it works opened from the disk and
offline. The Content-Security-Policy allows exactly these: the page's own
style and script by their hashes, the Worker from a blob, the compiling of
WebAssembly, and nothing from anywhere but the page's own site.

Beside it go what a site serving the page needs to make it installable and
usable offline: the web app manifest, the icon and the service worker that
keeps the three in the browser's cache. The page uses them only when it is
served over http(s); opened from the disk it needs none of them.

The Worker's source goes in gzipped, and the compiled module's WebAssembly
inside it gzipped again (the Worker hands it to the module), in all a third
of their size: a browser paints the page once it has all of it, and on a
phone's network the first paint waited seconds for their bytes. The page and
the Worker unpack them with the browser's own DecompressionStream.

  web/assemble.py GLUE.js OUT.html       (GLUE.wasm beside GLUE.js)
"""

import base64
import gzip
import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def read(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return f.read()


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def main():
    glue_path, out_path = sys.argv[1:3]
    with open(glue_path, encoding="utf-8") as f:
        glue = f.read()
    with open(os.path.splitext(glue_path)[0] + ".wasm", "rb") as f:
        # mtime 0: the same build makes the same page, and the same cache.
        engine = base64.b64encode(gzip.compress(f.read(), 9, mtime=0)).decode()
    css = read("page.css")
    page = read("page.js")
    worker = glue + "\nconst kEngine = '" + engine + "';\n" + read("worker.js")
    if "</script" in page.lower():
        sys.exit("assemble: page.js holds '</script', which would end its element early")
    packed_worker = base64.b64encode(gzip.compress(worker.encode("utf-8"), 9, mtime=0)).decode()
    policy = "; ".join([
        "default-src 'none'",
        "script-src " + digest(page) + " 'wasm-unsafe-eval'",
        "worker-src blob: 'self'",
        "manifest-src 'self'",
        "style-src " + digest(css),
        "img-src data: 'self'",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    html = read("page.html")
    for key, value in (("@CSP@", policy), ("@CSS@", css), ("@WORKER@", packed_worker), ("@PAGE@", page)):
        if html.count(key) != 1:
            sys.exit(f"assemble: page.html must hold {key} once")
        html = html.replace(key, value)
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(html)
    folder = os.path.dirname(os.path.abspath(out_path))
    page_name = os.path.basename(out_path)
    with open(os.path.join(HERE, "..", "data", "org.quorvel.Quorvel.svg"), encoding="utf-8") as f:
        icon = f.read()
    with open(os.path.join(folder, "quorvel.svg"), "w", encoding="utf-8") as f:
        f.write(icon)
    manifest = read("manifest.webmanifest").replace("@PAGE_NAME@", page_name)
    with open(os.path.join(folder, "manifest.webmanifest"), "w", encoding="utf-8") as f:
        f.write(manifest)
    # A new page is a new cache: the version is the page's own digest.
    version = hashlib.sha256(html.encode("utf-8")).hexdigest()[:16]
    worker_script = read("service-worker.js")
    for key, value in (("@VERSION@", version), ("@PAGE_NAME@", page_name)):
        worker_script = worker_script.replace(key, value)
    with open(os.path.join(folder, "service-worker.js"), "w", encoding="utf-8") as f:
        f.write(worker_script)


if __name__ == "__main__":
    main()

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

  web/assemble.py GLUE.js OUT.html
"""

import base64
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
    css = read("page.css")
    page = read("page.js")
    worker = glue + "\n" + read("worker.js")
    for name, text in (("the compiled module", glue), ("page.js", page), ("worker.js", worker)):
        if "</script" in text.lower():
            sys.exit(f"assemble: {name} holds '</script', which would end its element early")
    policy = "; ".join([
        "default-src 'none'",
        "script-src " + digest(page) + " 'wasm-unsafe-eval'",
        "worker-src blob: 'self'",
        # The compiled module fetches its own bytes from the data: address it
        # is inlined in; refused, it falls back to decoding them, and says so
        # in red on every start. Nothing leaves the page by it.
        "connect-src data:",
        "manifest-src 'self'",
        "style-src " + digest(css),
        "img-src data: 'self'",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    html = read("page.html")
    for key, value in (("@CSP@", policy), ("@CSS@", css), ("@WORKER@", worker), ("@PAGE@", page)):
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

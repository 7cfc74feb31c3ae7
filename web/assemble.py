#!/usr/bin/env python3
"""Puts the page together as one self-contained HTML file: its style, its
script, and the Worker's source with the compiled C++ (the WebAssembly
inside it) in the page itself, so that it works opened from the disk and
offline. The Content-Security-Policy allows exactly these: the page's own
style and script by their hashes, the Worker from a blob, the compiling of
WebAssembly, and nothing from anywhere.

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
        "worker-src blob:",
        "style-src " + digest(css),
        "img-src data:",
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


if __name__ == "__main__":
    main()

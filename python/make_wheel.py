#!/usr/bin/env python3
"""Writes the quorvel wheel from the package laid out in the build folder.

A wheel is a zip with the package and a .dist-info folder (PEP 427); this
writes one with the standard library alone, so that the build needs nothing
from outside Debian and pip can install it with no network.
"""

import argparse
import base64
import hashlib
import pathlib
import sys
import sysconfig
import zipfile


def record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--package", required=True, type=pathlib.Path)
    parser.add_argument("--version", required=True)
    parser.add_argument("--readme", type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    args = parser.parse_args()

    # The interpreter the module was built for, and the platform it runs on.
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    tag = f"{python}-{python}-{platform}"
    info = f"quorvel-{args.version}.dist-info"
    readme = args.readme.read_text(encoding="utf-8") if args.readme else ""
    metadata = (
        "Metadata-Version: 2.1\n"
        "Name: quorvel\n"
        f"Version: {args.version}\n"
        "Summary: The smallest time resolution of Standard MIDI Files\n"
        "License: MIT\n"
        f"Requires-Python: =={sys.version_info.major}.{sys.version_info.minor}.*\n"
        "Description-Content-Type: text/markdown\n"
        "\n" + readme
    )
    wheel = (
        "Wheel-Version: 1.0\n"
        "Generator: quorvel make_wheel.py\n"
        "Root-Is-Purelib: false\n"
        f"Tag: {tag}\n"
    )

    files = []
    for path in sorted(args.package.iterdir()):
        if path.is_file() and path.suffix != ".pyc":
            files.append((f"quorvel/{path.name}", path.read_bytes()))
    files.append((f"{info}/METADATA", metadata.encode()))
    files.append((f"{info}/WHEEL", wheel.encode()))
    files.append((f"{info}/top_level.txt", b"quorvel\n"))
    record = "\n".join(record_line(name, data) for name, data in files)
    record += f"\n{info}/RECORD,,\n"
    files.append((f"{info}/RECORD", record.encode()))

    args.out.mkdir(parents=True, exist_ok=True)
    target = args.out / f"quorvel-{args.version}-{tag}.whl"
    temporary = target.with_suffix(".tmp")
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in files:
            entry = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            entry.external_attr = 0o644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, data)
    temporary.replace(target)
    return 0


if __name__ == "__main__":
    sys.exit(main())

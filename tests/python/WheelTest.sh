#!/usr/bin/env bash
# The wheel as a user installs it: into a fresh virtual environment, from the
# file alone (no index, no network), then imported from elsewhere than the
# build folder, and its record held to quorvel-check's.
set -euo pipefail
python=$1 dist=$2 check=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" -m venv "$work/venv"
wheel=$(ls "$dist"/quorvel-*.whl)
"$work/venv/bin/pip" install --quiet --no-index --no-cache-dir "$wheel"
printf 'MThd\0\0\0\6\0\0\0\1\1\340MTrk\0\0\0\14\0\220\74\144\170\200\74\100\0\377\57\0' >"$work/song.mid"
cd "$work"
got=$(env -u PYTHONPATH "$work/venv/bin/python" -c \
    'import json, quorvel; print(json.dumps(quorvel.check("song.mid"), separators=(",", ":")))')
want=$("$check" --json song.mid)
if [[ "$got" != "$want" ]]; then
    echo "the wheel's record: $got" >&2
    echo "quorvel-check's:    $want" >&2
    exit 1
fi
# Its location is the virtual environment's, not the build folder's.
env -u PYTHONPATH "$work/venv/bin/python" -c \
    'import quorvel, sys; assert quorvel.__file__.startswith(sys.prefix), quorvel.__file__'
echo "the wheel installs and checks: $got"

"""Quorvel: the smallest time resolution of Standard MIDI Files.

Every function returns the records the command-line programs print with
--json, as dicts with the same keys: a script, quorvel-check and the page
read one contract (its JSON Schemas are in the project's docs/schemas).

    >>> import quorvel
    >>> record = quorvel.check("song.mid", grid=True)
    >>> record["optimal"], [row["resolution"] for row in record["grid"]][:3]

A file is a path (str or os.PathLike) or its bytes (bytes, bytearray or
memoryview), named in the record by name=. Paths that are not UTF-8 come
back in records as os.fsdecode() gives them, so os.fsencode() restores them.
"""

from __future__ import annotations

import json
import os
from typing import Any, Dict, Iterable, Iterator, List, Optional, Tuple, Union

from . import _quorvel

__all__ = ["check", "moves", "rescale", "check_many", "common", "summary", "Refused"]
__version__ = _quorvel.version

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
Source = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview]


class Refused(Exception):
    """A file the rescale (or the list of its moves) will not write.

    .kind is the stable name of why ("moves-unchosen", "delta-too-large",
    "check-failed", ...); .record is the whole record, as the CLI prints it.
    """

    def __init__(self, record: Dict[str, Any]):
        error = record.get("error") or {}
        self.kind: str = error.get("kind") or record.get("kind") or "refused"
        self.record = record
        message = error.get("message") or record.get("message") or self.kind
        super().__init__(message)


def _name(path: PathLike) -> bytes:
    # Bytes as the file system has them: a name need not be UTF-8.
    return os.fsencode(path)


def _source(source: Source, name: Optional[PathLike]) -> Tuple[bytes, Optional[bytes]]:
    # A file's bytes, or the path to read them from.
    if isinstance(source, (bytes, bytearray, memoryview)):
        return (b"" if name is None else _name(name)), bytes(source)
    return _name(source), None


def _only(only: Union[None, str, Iterable[str]]) -> Optional[str]:
    if only is None or isinstance(only, str):
        return only
    return ",".join(only)


def check(
    source: Source,
    *,
    name: Optional[PathLike] = None,
    grid: bool = False,
    tracks: bool = False,
    within: Optional[float] = None,
    targets: Iterable[int] = (),
) -> Dict[str, Any]:
    """The record of one file, as quorvel-check --json prints it.

    grid: every candidate resolution with what rounding to it moves (--grid);
    tracks: each track's own resolution and music (--tracks); within: the
    tolerance in ms of the recommended row (--within); targets: more
    resolutions for the grid (--targets).  A file that fails its check is
    a record too, with "status" and "error" saying why.
    """
    line = _quorvel.check_record(
        *_source(source, name), grid, tracks, within, [int(t) for t in targets]
    )
    return json.loads(line)


def moves(
    source: Source,
    resolution: int,
    *,
    name: Optional[PathLike] = None,
    only: Union[None, str, Iterable[str]] = None,
) -> List[Dict[str, Any]]:
    """Every event quorvel-rescale --round --to resolution moves, in time
    order, as quorvel-check --moves R --json lists them.

    only: what may move ("pedal", "track:3", or a list of such); a file
    where anything else moves raises Refused (kind "moves-unchosen").
    """
    lines = _quorvel.moves_records(*_source(source, name), int(resolution), _only(only))
    records = [json.loads(line) for line in lines]
    if len(records) == 1 and "message" in records[0]:
        raise Refused(records[0])
    return records


def rescale(
    source: Source,
    to: Optional[int] = None,
    *,
    name: Optional[PathLike] = None,
    round: bool = False,
    only: Union[None, str, Iterable[str]] = None,
    keep_division: bool = False,
) -> Tuple[bytes, Dict[str, Any]]:
    """The file written at resolution `to` (its optimal one when None), as
    bytes, and what that cost, as quorvel-rescale --json reports it.

    round: move events to the nearest tick where `to` is not exact; only:
    what may move; keep_division: put the events on the grid of `to` and keep
    the file's division. Nothing is written to disk. A refusal raises
    Refused with its kind and the record's fields.
    """
    written, line = _quorvel.rescale(
        *_source(source, name), to, round, _only(only), keep_division
    )
    record = json.loads(line)
    if written is None:
        raise Refused(record)
    return written, record


def check_many(
    paths: Iterable[PathLike],
    *,
    jobs: Optional[int] = None,
    grid: bool = False,
    tracks: bool = False,
    within: Optional[float] = None,
    targets: Iterable[int] = (),
) -> Iterator[Dict[str, Any]]:
    """The records of many files, in the order given, checked on `jobs`
    threads (every core the process may use when None) while Python runs on:
    the interpreter's lock is let go while the files are checked."""
    many = _quorvel.CheckMany(
        [_name(p) for p in paths],
        _jobs(jobs),
        grid,
        tracks,
        within,
        [int(t) for t in targets],
    )
    while True:
        lines = many.next_records()
        if not lines:
            return
        for line in lines:
            yield json.loads(line)


def common(
    paths: Iterable[PathLike], *, within: Optional[float] = None, jobs: Optional[int] = None
) -> Dict[str, Any]:
    """One resolution for a set, as quorvel-check --common gives it: the
    smallest at which every file is exact and, with within, the recommended
    one with its cost."""
    line = _quorvel.common_record([_name(p) for p in paths], within, _jobs(jobs))
    return json.loads(line)


def summary(
    paths: Iterable[PathLike], *, within: Optional[float] = None, jobs: Optional[int] = None
) -> Dict[str, Any]:
    """A picture of a set, as quorvel-check --summary --json gives it."""
    return json.loads(_quorvel.summary_record([_name(p) for p in paths], within, _jobs(jobs)))


def _jobs(jobs: Optional[int]) -> int:
    if jobs is None:
        return _quorvel.usable_cores()
    if jobs < 1:
        raise ValueError("jobs is 1 or more")
    return int(jobs)

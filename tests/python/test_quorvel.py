"""The Python module against the command-line programs, in a real
interpreter: each call gives the record quorvel-check or quorvel-rescale
prints with --json for the same file."""

import collections
import json
import os
import pathlib
import struct
import subprocess
import sys
import threading

import pytest

import quorvel

CHECK = os.environ["QUORVEL_CHECK"]
RESCALE = os.environ["QUORVEL_RESCALE"]
SHARED = pathlib.Path(os.environ.get("QUORVEL_SHARED_MIDI_DIR", "/nonexistent"))


def quantity(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def midi(division, *tracks):
    """A Standard MIDI File of these tracks' events (delta, bytes), each
    ended by End of Track."""
    out = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), division)
    for events in tracks:
        body = b"".join(quantity(delta) + data for delta, data in events) + b"\x00\xff\x2f\x00"
        out += b"MTrk" + struct.pack(">I", len(body)) + body
    return out


# Quarter notes held at 480 by a pedal a tick late: the notes need 1.
PEDAL = midi(
    480,
    [(0, b"\x90\x3c\x64"), (480, b"\x80\x3c\x40"), (0, b"\x90\x3e\x64"), (480, b"\x80\x3e\x40")],
    [(0, b"\x90\x28\x64"), (1, b"\xb0\x40\x7f"), (959, b"\xb0\x40\x00"), (0, b"\x80\x28\x40")],
)


def cli_records(*arguments):
    run = subprocess.run([CHECK, "--json", *arguments], capture_output=True, check=False)
    return [json.loads(line) for line in run.stdout.decode().splitlines()]


@pytest.fixture
def pedal(tmp_path):
    path = tmp_path / "pedal.mid"
    path.write_bytes(PEDAL)
    return path


def shared_files():
    if not SHARED.is_dir():
        pytest.skip(f"the shared test files are not at {SHARED}")
    return sorted(SHARED.glob("*.mid"))


@pytest.mark.parametrize(
    "options, arguments",
    [
        ({}, []),
        ({"grid": True}, ["--grid"]),
        ({"tracks": True, "within": 5}, ["--tracks", "--within", "5"]),
        ({"grid": True, "targets": [7, 100]}, ["--grid", "--targets", "7,100"]),
    ],
)
def test_check_gives_the_cli_record(pedal, options, arguments):
    assert quorvel.check(pedal, **options) == cli_records(*arguments, str(pedal))[0]
    # From bytes, under a name, the same record.
    assert quorvel.check(PEDAL, name=str(pedal), **options) == quorvel.check(str(pedal), **options)


def test_check_of_every_shared_file_and_check_many_keep_the_cli_order():
    files = shared_files()
    expected = cli_records("--grid", *map(str, files))
    assert [quorvel.check(f, grid=True) for f in files] == expected
    # Many jobs, many files: each record where its file was given.
    many = list(quorvel.check_many(files * 5, jobs=8, grid=True))
    assert many == expected * 5


def test_a_failed_check_is_a_record_not_an_exception(tmp_path):
    (tmp_path / "text.mid").write_bytes(b"not MIDI")
    record = quorvel.check(tmp_path / "text.mid")
    assert record["error"]["kind"] == "abnormal-file"
    assert record == cli_records(str(tmp_path / "text.mid"))[0]


def test_moves_list_what_moves_and_only_refuses_the_rest(pedal):
    moved = quorvel.moves(pedal, 240)
    assert moved == cli_records("--moves", "240", str(pedal))
    assert {(m["track"], m["kind"]) for m in moved} == {(2, "pedal")}
    assert quorvel.moves(PEDAL, 240, only=["pedal"]) == quorvel.moves(PEDAL, 240)
    with pytest.raises(quorvel.Refused) as refused:
        quorvel.moves(pedal, 240, only="notes")
    assert refused.value.kind == "moves-unchosen"


def test_rescale_writes_the_bytes_the_cli_writes(pedal, tmp_path):
    out = tmp_path / "out.mid"
    run = subprocess.run(
        [RESCALE, "--json", "--round", "--to", "240", "--only", "pedal", str(pedal), str(out)],
        capture_output=True,
        check=True,
    )
    written, cost = quorvel.rescale(PEDAL, 240, name=str(pedal), round=True, only="pedal")
    assert written == out.read_bytes()
    expected = json.loads(run.stdout)
    expected["output"] = None
    assert cost == expected
    assert quorvel.check(written)["optimal"] == 240
    # In place: the division kept, the pedal on the grid of 240.
    kept, report = quorvel.rescale(pedal, 240, round=True, keep_division=True)
    assert report["keptDivision"] and quorvel.check(kept)["division"] == 480
    assert quorvel.check(kept)["optimal"] == 240


@pytest.mark.parametrize(
    "call, kind",
    [
        (lambda: quorvel.rescale(PEDAL, 240), "not-exact"),
        (lambda: quorvel.rescale(PEDAL, 240, round=True, only="notes"), "moves-unchosen"),
        (lambda: quorvel.rescale(b"RIFF....", name="x.mid"), "check-failed"),
    ],
)
def test_a_refusal_raises_with_its_kind(call, kind):
    with pytest.raises(quorvel.Refused) as refused:
        call()
    assert refused.value.kind == kind
    assert refused.value.record["error"]["kind"] == kind


def test_common_and_summary_are_the_cli_records(tmp_path, pedal):
    other = tmp_path / "other.mid"
    other.write_bytes(midi(96, [(0, b"\x90\x3c\x64"), (48, b"\x80\x3c\x40")]))
    files = [str(pedal), str(other)]
    assert quorvel.common(files, within=5) == cli_records("--common", "--within", "5", *files)[-1]
    assert quorvel.summary(files) == cli_records("--summary", *files)[0]


def test_a_name_that_is_not_utf8_comes_back_as_the_file_system_gives_it(tmp_path):
    if sys.platform == "win32":
        pytest.skip("Windows names are UTF-16")
    name = os.fsencode(tmp_path) + b"/\xff\xfe.mid"
    with open(name, "wb") as file:
        file.write(PEDAL)
    record = quorvel.check(os.fsdecode(name))
    assert os.fsencode(record["path"]) == name
    assert record["optimal"] == 480


def test_the_interpreter_runs_on_while_files_are_checked(tmp_path):
    # A file long enough to check that another thread gets its turn, if the
    # lock is let go: 200,000 notes a tick apart.
    big = tmp_path / "big.mid"
    big.write_bytes(midi(960, [(1, b"\x90\x3c\x64"), (1, b"\x80\x3c\x40")] * 100_000))
    ran = 0
    stop = threading.Event()

    def count():
        nonlocal ran
        while not stop.is_set():
            ran += 1
            stop.wait(0.0002)

    previous = sys.getswitchinterval()
    # No turn is forced on this thread: the other runs only when this one
    # lets the lock go.
    sys.setswitchinterval(100)
    thread = threading.Thread(target=count)
    thread.start()
    turns = []
    try:
        for call in (
            lambda: quorvel.check(big, grid=True),
            lambda: next(quorvel.check_many([big, big], jobs=1, grid=True)),
        ):
            before = ran
            call()
            turns.append(ran - before)
    finally:
        stop.set()
        thread.join()
        sys.setswitchinterval(previous)
    assert all(turn > 0 for turn in turns), turns


def test_help_says_what_each_call_does():
    assert "quorvel-check --json" in quorvel.check.__doc__
    assert quorvel.__version__ == subprocess.run(
        [CHECK, "--version"], capture_output=True, text=True, check=True
    ).stdout.split()[1]


SCHEMAS = pathlib.Path(__file__).resolve().parents[2] / "docs" / "schemas"


def validators():
    jsonschema = pytest.importorskip("jsonschema")
    found = {}
    for path in SCHEMAS.glob("*.schema.json"):
        schema = json.loads(path.read_text(encoding="utf-8"))
        jsonschema.Draft202012Validator.check_schema(schema)
        found[path.name.split(".")[0]] = jsonschema.Draft202012Validator(schema)
    return found


def test_every_record_holds_to_its_schema(tmp_path, pedal):
    """Every record of every JSON output, the CLIs' and the module's, is one
    of the kinds docs/schemas describes, and holds to its schema."""
    schemas = validators()
    (tmp_path / "text.mid").write_bytes(b"not MIDI")
    odd = tmp_path / "odd.mid"
    # A track named in bytes no decoding reads, and a tempo, a meter and SMPTE
    # time elsewhere, so that each optional member is there once.
    odd.write_bytes(
        midi(
            480,
            [(0, b"\xff\x03\x02\xff\xfe"), (0, b"\xff\x51\x03\x07\xa1\x20"),
             (0, b"\xff\x58\x04\x03\x02\x18\x08"), (5, b"\x90\x3c\x64"), (7, b"\x80\x3c\x40")],
        )
    )
    smpte = tmp_path / "smpte.mid"
    smpte.write_bytes(midi(0xE728, [(0, b"\x90\x3c\x64"), (40, b"\x80\x3c\x40")]))
    files = [str(p) for p in (pedal, odd, smpte, tmp_path / "text.mid", tmp_path / "gone.mid")]
    files += [str(p) for p in (shared_files() if SHARED.is_dir() else [])]
    outputs = [
        [],
        ["--explain", "--grid", "--tracks", "--within", "5", "--targets", "7,1000"],
        ["--common", "--within", "5"],
        ["--common"],
        ["--summary"],
        ["--moves", "240"],
        ["--moves", "240", "--only", "notes"],
    ]
    records = []
    for arguments in outputs:
        records += cli_records(*arguments, *files)
    out = tmp_path / "out"
    run = subprocess.run(
        [RESCALE, "--json", "--round", "--to", "240", "-o", str(out), *files],
        capture_output=True,
        check=False,
    )
    records += [json.loads(line) for line in run.stdout.decode().splitlines()]
    again = subprocess.run(
        [RESCALE, "--json", "--skip-existing", "--round", "--to", "240", "-o", str(out), *files],
        capture_output=True,
        check=False,
    )
    records += [json.loads(line) for line in again.stdout.decode().splitlines()]
    records.append(quorvel.check(odd, grid=True, tracks=True, within=1))
    records.append(quorvel.summary(files))
    records.append(quorvel.common(files, within=1))
    records.append(quorvel.rescale(pedal, 240, round=True)[1])
    seen = collections.Counter()
    problems = set()
    for record in records:
        kind = record["record"]
        seen[kind] += 1
        for error in schemas[kind].iter_errors(record):
            where = "/".join(map(str, error.absolute_path))
            problems.add((kind, where, error.message[:160]))
    assert not problems, sorted(problems)
    assert set(seen) == set(schemas), seen
    # The odd track's name came as text, its bytes beside it.
    tracks = quorvel.check(odd, tracks=True)["trackResolutions"]
    assert tracks[0]["name"] == "\ufffd\ufffd" and tracks[0]["nameBytes"] == "fffe"


def test_standard_input_and_a_named_pipe_are_read_as_files(tmp_path):
    piped = subprocess.run([CHECK, "--json", "-"], input=PEDAL, capture_output=True, check=True)
    assert json.loads(piped.stdout) == quorvel.check(PEDAL, name="-")
    if not hasattr(os, "mkfifo"):
        pytest.skip("no named pipes here")
    fifo = tmp_path / "song.mid"
    os.mkfifo(fifo)

    def write():
        with open(fifo, "wb") as end:
            end.write(PEDAL)

    writer = threading.Thread(target=write)
    writer.start()
    run = subprocess.run([CHECK, "--json", str(fifo)], capture_output=True, check=True, timeout=20)
    writer.join()
    assert json.loads(run.stdout) == quorvel.check(PEDAL, name=str(fifo))

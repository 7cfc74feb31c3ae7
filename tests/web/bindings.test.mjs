// The binding layer under node, with the very module the page runs.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { endOfTrack, midiFile, song } from './midi.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const buildWeb = process.env.QUORVEL_BUILD_WEB ?? path.join(here, '..', '..', 'build-web');
const QuorvelModule = createRequire(import.meta.url)(path.join(buildWeb, 'web', 'quorvel_web.js'));
// Its WebAssembly handed to it, as the page's Worker hands it (node's fetch
// takes no file path).
const module = await QuorvelModule({
    wasmBinary: fs.readFileSync(path.join(buildWeb, 'web', 'quorvel_web.wasm')),
});

const misnamed = midiFile(96, [endOfTrack, endOfTrack]);
misnamed[0x1a] = 0x58; // "XTrk": the second chunk is refused at 0x1A

const checks = [
    { name: 'song.mid', bytes: song, status: 'ok', optimalLine: '最適分解能－96÷24＝4',
      error: null, optimal: 4, gridRows: 22 },
    { name: 'misnamed.mid', bytes: misnamed, status: 'error',
      message: 'トラック番号 2が異常です (オフセット－0x1A)',
      error: { kind: 'refused-track', track: 2, offset: 26 } },
    { name: 'riff.mid', bytes: Uint8Array.from([0x52, 0x49, 0x46, 0x46, 0, 0]), status: 'error',
      message: 'ファイルが異常です', error: { kind: 'abnormal-file', track: null, offset: null } },
    { name: 'smpte.mid', bytes: midiFile(0xe728, [endOfTrack]), status: 'ok',
      timing: { smpte: { framesPerSecond: 25, ticksPerFrame: 40 } } },
];

for (const c of checks) {
    test(`check: ${c.name}`, () => {
        const progress = [];
        const answer = module.checkBytes(c.name, c.bytes, '', [], (text) => progress.push(text));
        const record = JSON.parse(answer.record);
        assert.equal(record.path, c.name);
        assert.equal(record.status, c.status);
        if (c.message !== undefined) {
            assert.equal(record.message, c.message);
            assert.equal(answer.optimalLine, undefined);
        }
        if (c.error !== undefined) {
            assert.deepEqual(record.error, c.error);
        }
        if (c.timing !== undefined) {
            assert.deepEqual(record.timing, c.timing);
        }
        if (c.optimalLine !== undefined) {
            assert.equal(answer.optimalLine, c.optimalLine);
            assert.equal(record.optimal, c.optimal);
            assert.equal(record.grid.length, c.gridRows);
            assert.deepEqual(progress, ['計算中－1/1']);
        }
    });
}

// The comparison of bytes on the windows' presenter, as the page opens it:
// each thing the presenter has its view do, in order.
function opened(name, bytes) {
    const store = new module.ComparisonStore();
    const { comparison } = store.check(name, bytes, '', [], null);
    const act = (action, argument = null, handed = bytes) => {
        const said = [];
        const answer = store.act(comparison, action, argument, handed,
                                 (message) => said.push(message));
        return answer.missing ? 'missing' : said;
    };
    return { store, comparison, act };
}
const only = (said, view) => said.filter((message) => message.view === view);

test('the comparison as the windows lay it out, and the tolerance marks its rows again', () => {
    const { store, comparison, act } = opened('song.mid', song);
    const said = act('open');
    assert.deepEqual(said.map((message) => message.view),
                     ['table', 'keepDivision', 'busy', 'busy', 'moves']);
    const { table } = said[0];
    // What a save may move: at 4 nothing does, so everything may.
    assert.deepEqual(table.moveChoices,
                     ['すべて', '分解能を決めているものだけ（トラック 1 のノートの終わり）']);
    assert.equal(table.moveChoice, 0);
    // 4 divides 96: the division may be kept.
    assert.deepEqual([said[1].offered, said[1].checked], [true, false]);
    assert.equal(table.title, '分解能の比較 ― song.mid');
    assert.deepEqual(table.headers.slice(0, 2), ['分解能', '状態']);
    assert.equal(table.rows[table.chosenRow].resolution, 4);
    // At 1 both notes would vanish: each keeps one tick by its note off,
    // the second a whole quarter (500 ms) late, and End of Track behind it.
    assert.deepEqual(table.rows[0].cells, ['1', '丸め', '4', '1', '2', '500.00', '96.00', '1',
                                           '1:1:24',
                                           'ノートの終わり 2、ノートの開始 1、トラックの終わり 1']);
    assert.deepEqual([table.typedMin, table.typedMax, table.typedDefault], [1, 32767, 4]);
    assert.equal(table.tolerance, '1.00');
    assert.equal(said[4].moves.summary, '分解能 4 で動くイベントはありません');
    // A new tolerance marks the same rows again, reading nothing: no bytes
    // are handed over, and the chosen row's moves are not looked for again.
    const wider = act('tolerance', '300', null);
    assert.deepEqual(wider.map((message) => message.view), ['table', 'keepDivision', 'saveResult']);
    const marked = wider[0].table.rows.find((row) => row.cells[1].includes('推奨'));
    assert.equal(marked.resolution, 2);
    assert.equal(marked.cells[1], '丸め・推奨（300.00 ms 以内）');
    assert.deepEqual(wider[0].table.rows.map((row) => row.cells.slice(2)),
                     table.rows.map((row) => row.cells.slice(2)));
    assert.equal(wider[0].table.chosenRow, table.chosenRow);
    assert.deepEqual(act('tolerance', '1,5', null),
                     [{ view: 'saveResult', text: '許容するずれは 0 以上の数で指定してください',
                        failed: true }]);
    // The Worker reads the file only for what may read it.
    assert.deepEqual([['tolerance', '300'], ['bar', 2], ['key', 'Escape'], ['key', 'ArrowDown'],
                      ['saveRow', null], ['rounding', true]]
        .map(([action, argument]) => module.ComparisonStore.reads(action, argument)),
                     [false, false, false, true, true, true]);
    // The table's keys: Down goes to the next row and lists it; Escape
    // closes.
    const down = act('key', 'ArrowDown');
    assert.deepEqual(only(down, 'select'), [{ view: 'select', row: table.chosenRow + 1 }]);
    assert.match(only(down, 'moves')[0].moves.summary, /^分解能 6 で/);
    assert.deepEqual(act('key', 'Escape', null), [{ view: 'close' }]);
    // One no longer kept is missing.
    store.forget(comparison);
    assert.equal(act('open'), 'missing');
    store.delete();
    assert.deepEqual(module.comparisonTexts(),
                     { saveRow: 'この分解能で保存…', saveMoves: '一覧を保存…', typedLabel: '分解能を指定', saveTyped: '保存',
                       toleranceLabel: '許容するずれ（ms）', moveChoiceLabel: '動かすもの',
                       keepDivision: '分解能を変えずに直す', noFile: 'ファイルがありません',
                       abnormalFile: 'ファイルが異常です', reading: '読み込み中', checked: 'OK',
                       tooLarge: 'ファイルが大きすぎて、このページでは読めません（1.5 GB まで）',
                       outOfMemory: 'メモリが足りず、このページでは最後まで処理できませんでした',
                       summaryTitle: 'まとめ', summaryChart: '最適分解能ごとのファイル数',
                       summaryResolution: '最適分解能', summaryFiles: 'ファイル数',
                       largestCheckedFile: 2 ** 31 - 1, largestFile: 1.5 * 2 ** 30,
                       largeFile: 64 * 2 ** 20,
                       tableKeys: ['ArrowUp', 'ArrowDown', 'Home', 'End', ' ', 'Enter'],
                       fileListKeys: { ArrowUp: 'previous', ArrowDown: 'next', Home: 'first',
                                       End: 'last', Enter: 'open' } });
});

test('an exact save downloads at once, with the check of what was written', () => {
    const { store, act } = opened('song.mid', song);
    act('open');
    const said = act('saveRow');
    assert.deepEqual(only(said, 'askRounding'), []);
    const [download] = only(said, 'download');
    assert.equal(download.name, 'song-4.mid');
    const again = JSON.parse(module.checkBytes('song-4.mid', download.bytes, '', [], null).record);
    assert.equal(again.division, 4);
    assert.equal(again.optimal, 4);
    assert.match(only(said, 'saveResult')[0].text, /song-4\.mid/);
    store.delete();
});

test('a save that moves events asks with its cost, and writes once the answer comes', () => {
    const { store, act } = opened('song.mid', song);
    act('open');
    const asked = act('saveTyped', '5');
    // Asked about, 5 joins the rows, chosen; nothing is written yet.
    const table = only(asked, 'table')[0].table;
    assert.equal(table.rows[table.chosenRow].resolution, 5);
    const [question] = only(asked, 'askRounding');
    assert.match(question.question, /^分解能 5 ではイベントが動きます。/);
    // Ticks 24 and 48 of 96 land at 1.25 and 2.5 of 5: both move.
    assert.match(question.question, /動くイベント: 2 個（全 5 個）/);
    assert.deepEqual(only(asked, 'download'), []);
    const written = act('rounding', true);
    const [download] = only(written, 'download');
    assert.equal(download.name, 'song-5.mid');
    assert.equal(JSON.parse(module.checkBytes('song-5.mid', download.bytes, '', [], null).record)
        .division, 5);
    // No question waits now: another answer writes nothing.
    assert.deepEqual(only(act('rounding', true), 'download'), []);
    store.delete();
});

test('what a save refuses is said, beeped, and asks nothing', () => {
    const { store, act } = opened('song.mid', song);
    act('open');
    for (const typed of ['0', '32768', 'x', '2.5', '']) {
        assert.deepEqual(act('saveTyped', typed),
                         [{ view: 'saveResult', text: '分解能は 1～32767 で指定してください',
                            failed: true }, { view: 'beep' }], typed);
    }
    store.delete();
    // A file the writer would have to guess at.
    const metaThenData = midiFile(96, [[0x00, 0x90, 0x3c, 0x64, 0x00, 0xff, 0x01, 0x01, 0x61,
                                        0x10, 0x3c, 0x00, ...endOfTrack]]);
    const strict = opened('meta.mid', metaThenData);
    strict.act('open');
    assert.equal(only(strict.act('saveTyped', '96'), 'saveResult')[0].text,
                 'トラック番号 1でメタイベントかシステムエクスクルーシブの直後に' +
                 'ステータスのないデータがあります (オフセット－0x20)');
    strict.store.delete();
    // An SMPTE file has no rows, and a resolution typed for it is refused
    // for its timing.
    const smpte = opened('smpte.mid', midiFile(0xe728, [[0x01, 0xc0, 0x05, ...endOfTrack]]));
    assert.equal(only(smpte.act('open'), 'table')[0].table.rows.length, 0);
    assert.match(only(smpte.act('saveTyped', '48'), 'saveResult')[0].text, /SMPTE/);
    smpte.store.delete();
});

// The records the page writes hold to the schemas quorvel-check's do, as
// Python's jsonschema reads them; and the picture of a set made from the
// files' parts is quorvel-check --summary's of the same files.
test('the page\'s records hold to their schemas, and its summary is the CLI\'s', async (t) => {
    const { execFileSync } = await import('node:child_process');
    const fs = await import('node:fs');
    const os = await import('node:os');
    const records = checks.map((c) => module.checkBytes(c.name, c.bytes, '', [], null).record);
    const parts = checks.map((c) => new module.ComparisonStore().check(c.name, c.bytes, '', [],
                                                                        null).summaryPart);
    const summary = module.summaryOf(parts);
    assert.equal(summary.shown, true);
    assert.equal(module.summaryOf(parts.slice(0, 1)).shown, false);
    records.push(summary.record);
    const schemas = path.join(here, '..', '..', 'docs', 'schemas');
    const validator = `
import json, pathlib, sys
import jsonschema
schemas = {p.name.split(".")[0]: json.loads(p.read_text()) for p in pathlib.Path(sys.argv[1]).glob("*.json")}
for line in sys.stdin:
    record = json.loads(line)
    jsonschema.validate(record, schemas[record["record"]], cls=jsonschema.Draft202012Validator)
print("valid")`;
    try {
        execFileSync('/usr/bin/python3', ['-c', 'import jsonschema']);
    } catch {
        t.skip('no jsonschema for Python here');
        return;
    }
    assert.equal(execFileSync('/usr/bin/python3', ['-c', validator, schemas],
                              { input: records.map((r) => r.trim()).join('\n') + '\n', encoding: 'utf8' }).trim(),
                 'valid');
    const checkProgram = process.env.QUORVEL_CHECK_PROGRAM
        ?? path.join(here, '..', '..', 'build', 'cli', 'quorvel-check');
    if (!fs.existsSync(checkProgram)) {
        t.skip(`no quorvel-check at ${checkProgram}`);
        return;
    }
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-web-'));
    try {
        for (const c of checks) {
            fs.writeFileSync(path.join(folder, c.name), c.bytes);
        }
        const cli = JSON.parse(execFileSync(checkProgram, ['--json', '--summary',
            ...checks.map((c) => c.name)], { cwd: folder, encoding: 'utf8' }).trim() || '{}');
        const page = JSON.parse(summary.record);
        assert.deepEqual(page, cli);
    } catch (error) {
        // quorvel-check exits 1 where a file fails: its output is the record.
        if (error.stdout === undefined) {
            throw error;
        }
        assert.deepEqual(JSON.parse(summary.record), JSON.parse(error.stdout));
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
    assert.equal(summary.lines[0], '4 個のファイルのうち 2 個を調べました（2 個は読めません）');
});

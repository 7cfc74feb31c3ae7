// The binding layer under node, with the very module the page runs.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { endOfTrack, midiFile, song } from './midi.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const buildWeb = process.env.QUORVEL_BUILD_WEB ?? path.join(here, '..', '..', 'build-web');
const QuorvelModule = createRequire(import.meta.url)(path.join(buildWeb, 'web', 'quorvel_web.js'));
const module = await QuorvelModule();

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

test('rescale: exact, written at once with the check of what was written', () => {
    const answer = module.rescaleBytes('song.mid', song, 4, false, false);
    assert.equal(answer.refused, false);
    assert.equal(answer.exact, true);
    assert.equal(answer.name, 'song-4.mid');
    assert.equal(answer.line, 'resolution 4 (was 96, delta times divided by 24)');
    const again = JSON.parse(module.checkBytes('song-4.mid', answer.bytes, '', [], null).record);
    assert.equal(again.division, 4);
    assert.equal(again.optimal, 4);
});

test('rescale: a lossy resolution is refused without rounding and costed with it', () => {
    const refused = module.rescaleBytes('song.mid', song, 5, false, false);
    assert.equal(refused.refused, true);
    assert.equal(refused.message, '分解能 5 ではイベントが動きます');
    const rounded = module.rescaleBytes('song.mid', song, 5, true, false);
    assert.equal(rounded.refused, false);
    assert.equal(rounded.exact, false);
    assert.match(rounded.question, /^分解能 5 ではイベントが動きます。/);
    // Ticks 24 and 48 of 96 land at 1.25 and 2.5 of 5: both move.
    assert.match(rounded.question, /動くイベント: 2 個（全 5 個）/);
});

test('the comparison as the windows lay it out, and its cost asked before a save', () => {
    const { table } = module.checkBytes('song.mid', song, '', [], null);
    assert.equal(table.title, '分解能の比較 ― song.mid');
    assert.deepEqual(table.headers.slice(0, 2), ['分解能', '状態']);
    assert.equal(table.rows[table.chosenRow].resolution, 4);
    // At 1 both notes would vanish: each keeps one tick by its note off,
    // the second a whole quarter (500 ms) late, and End of Track behind it.
    assert.deepEqual(table.rows[0].cells, ['1', '丸め', '4', '1', '2', '500.00', '96.00', '1',
                                           '1:1:24']);
    assert.deepEqual([table.typedMin, table.typedMax, table.typedDefault], [1, 32767, 4]);
    assert.equal(table.tolerance, '1.00');
    assert.deepEqual(module.comparisonTexts(),
                     { saveRow: 'この分解能で保存…', typedLabel: '分解能を指定', saveTyped: '保存',
                       toleranceLabel: '許容するずれ（ms）', noFile: 'ファイルがありません',
                       abnormalFile: 'ファイルが異常です',
                       tooLarge: 'ファイルが大きすぎて、このページでは読めません（1.5 GB まで）',
                       outOfMemory: 'メモリが足りず、このページでは最後まで処理できませんでした' });
    // A Worker's store keeps what it checked: a new tolerance marks the same
    // rows again without the bytes, and one it no longer keeps is missing.
    const store = new module.ComparisonStore();
    const kept = store.check('song.mid', song, '', [], null);
    assert.deepEqual(kept.table, table);
    const remarked = store.remark(kept.comparison, '300').table;
    assert.equal(remarked.rows.find((row) => row.cells[1].includes('推奨')).resolution, 2);
    assert.deepEqual(remarked.rows.map((row) => row.cells.slice(2)),
                     table.rows.map((row) => row.cells.slice(2)));
    assert.equal(store.remark(kept.comparison, 'x').toleranceMessage,
                 '許容するずれは 0 以上の数で指定してください');
    store.forget(kept.comparison);
    assert.equal(store.remark(kept.comparison, '300').missing, true);
    store.delete();
    // A wider tolerance recommends a coarser row; a tolerance that is no
    // number is said, not guessed at.
    const wider = module.checkBytes('song.mid', song, '300', [], null).table;
    const marked = wider.rows.find((row) => row.cells[1].includes('推奨'));
    assert.equal(marked.resolution, 2);
    assert.equal(marked.cells[1], '丸め・推奨（300.00 ms 以内）');
    assert.equal(module.checkBytes('song.mid', song, '1,5', [], null).toleranceMessage,
                 '許容するずれは 0 以上の数で指定してください');
    // An SMPTE file has no rows, and a resolution typed for it is refused
    // for its timing.
    const smpte = midiFile(0xe728, [[0x01, 0xc0, 0x05, ...endOfTrack]]);
    assert.equal(module.checkBytes('smpte.mid', smpte, '', [], null).table.rows.length, 0);
    assert.match(module.estimateBytes(smpte, 48, true).message, /SMPTE/);
    // A typed resolution is listed with the rest.
    const typedRows = module.checkBytes('song.mid', song, '', [100], null).table.rows;
    assert.ok(typedRows.some((row) => row.resolution === 100));

    assert.equal(module.estimateBytes(song, 4, false).exact, true);
    const lossy = module.estimateBytes(song, 5, false);
    assert.equal(lossy.exact, false);
    assert.match(lossy.question, /動くイベント: 2 個（全 5 個）/);
    for (const typed of [0, 32768, NaN, 2.5]) {
        assert.equal(module.estimateBytes(song, typed, false).message,
                     '分解能は 1～32767 で指定してください', String(typed));
        assert.equal(module.rescaleBytes('song.mid', song, typed, true, false).refused, true);
    }
});

test('rescale: a file the writer would have to guess at is refused', () => {
    const metaThenData = midiFile(96, [[0x00, 0x90, 0x3c, 0x64, 0x00, 0xff, 0x01, 0x01, 0x61,
                                        0x10, 0x3c, 0x00, ...endOfTrack]]);
    const answer = module.rescaleBytes('meta.mid', metaThenData, 96, true, false);
    assert.equal(answer.refused, true);
    assert.equal(answer.message, 'トラック番号 1でメタイベントかシステムエクスクルーシブの直後に' +
                                 'ステータスのないデータがあります (オフセット－0x20)');
});

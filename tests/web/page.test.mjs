// The page as a person meets it: opened from the disk in Debian's chromium,
// given files, its rows read, the comparison opened, the rescale downloaded
// and checked by the native quorvel-check; and not one request leaves it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { endOfTrack, midiFile, song } from './midi.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '..', '..');
const pageFile = path.join(process.env.QUORVEL_BUILD_WEB ?? path.join(root, 'build-web'),
                           'quorvel.html');
const checkProgram = process.env.QUORVEL_CHECK_PROGRAM ??
                     path.join(root, 'build', 'cli', 'quorvel-check');
const browserPath = process.env.QUORVEL_CHROMIUM ?? '/usr/bin/chromium';

let browser;
let context;
let page;
const requests = []; // every request that is not the page's own file, data or blob
const policyErrors = [];

before(async () => {
    browser = await chromium.launch({
        executablePath: browserPath,
        args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
               '--disable-component-update', '--disable-sync'],
    });
    context = await browser.newContext({ acceptDownloads: true, locale: 'ja-JP' });
    // The context sees the Worker's requests as well as the page's.
    context.on('request', (request) => {
        if (!/^(file|data|blob):/.test(request.url())) {
            requests.push(request.url());
        }
    });
    page = await context.newPage();
    page.on('console', (message) => {
        if (/Content.Security.Policy/i.test(message.text())) {
            policyErrors.push(message.text());
        }
    });
    await page.goto('file://' + pageFile);
});

after(async () => {
    await browser?.close();
});

function midiUpload(name, bytes) {
    return { name, mimeType: 'audio/midi', buffer: Buffer.from(bytes) };
}

// A file's row as its cells read, the line under the optimal resolution
// that says what holds the file back left out (tests of it read it alone).
async function rowTexts(name) {
    const row = page.locator(`#results tbody tr[data-name="${name}"].done`);
    await row.waitFor();
    return row.locator('td').evaluateAll((cells) => cells.map((cell) => {
        const copy = cell.cloneNode(true);
        copy.querySelectorAll('.holding').forEach((holding) => holding.remove());
        return copy.textContent;
    }));
}

// What a key or a click does in the comparison shows once its presenter, in
// the Worker, has answered: this waits, as a person would, for the row with
// the keyboard to be resolution, and its moves listed.
async function keyboardOn(resolution) {
    await page.locator('#moves-summary', { hasText: `分解能 ${resolution} で` }).waitFor();
    await page.waitForFunction((r) => document.activeElement?.dataset.resolution === r,
                               String(resolution), { timeout: 10000 }).catch(() => {});
    return page.evaluate(() => document.activeElement.dataset.resolution);
}

// What quorvel-check says of the downloaded bytes.
async function checkedDownload(download) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-web-'));
    const file = path.join(folder, download.suggestedFilename());
    await download.saveAs(file);
    try {
        return execFileSync(checkProgram, [file], { encoding: 'utf8' }).replace(file + '  ', '');
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
}

test('the page has its title and its policy allows nothing from outside', async () => {
    assert.equal(await page.title(), '最適分解能計算ソフト－Quorvel');
    const policy = await page.locator('meta[http-equiv="Content-Security-Policy"]')
        .getAttribute('content');
    assert.match(policy, /^default-src 'none';/);
});

test('files given to the page are checked, with the window\'s texts', async () => {
    const misnamed = midiFile(96, [endOfTrack, endOfTrack]);
    misnamed[0x1a] = 0x58;
    await page.setInputFiles('#files', [midiUpload('song.mid', song),
                                        midiUpload('broken.mid', misnamed)]);
    assert.deepEqual(await rowTexts('song.mid'),
                     ['song.mid', '96', '24', '最適分解能－96÷24＝4', 'OK']);
    assert.deepEqual(await rowTexts('broken.mid'),
                     ['broken.mid', '96', '', '', 'トラック番号 2が異常です (オフセット－0x1A)']);
    // Two files: the picture of the set, its chart's figures as a table too.
    await page.locator('#summary-lines li', { hasText: '2 個のファイルのうち 1 個' }).waitFor();
    assert.equal(await page.locator('#summary-lines li').first().textContent(),
                 '2 個のファイルのうち 1 個を調べました（1 個は読めません）');
    assert.deepEqual(await page.locator('#summary-table tbody td').allTextContents(), ['4', '1']);
    assert.equal(await page.locator('#summary-chart rect').count(), 1);
    assert.equal(await page.locator('#summary-chart').getAttribute('role'), 'img');
});

test('the comparison downloads the optimal rescale at once', async () => {
    await page.locator('#results tbody tr[data-name="song.mid"]').click();
    // The comparison is drawn as its presenter in the Worker says.
    await page.locator('#grid tbody tr.selected').waitFor();
    assert.equal(await page.locator('#comparison-title').textContent(), '分解能の比較 ― song.mid');
    // Its one track, as the windows list it: notes starting on eighths and
    // ending on sixteenths, the ends holding the file at 4.
    assert.deepEqual(await page.locator('#tracks li').allTextContents(),
                     ['トラック 1：分解能 4、ノート 2、ノートの分解能 4、クオンタイズ済み（グリッド 2）、'
                      + '分解能を決めているもの：ノートの終わり 2']);
    assert.equal(await page.locator('#recommendation').textContent(),
                 '推奨 4：これより粗い分解能はどれも許容するずれを超える');
    const rows = page.locator('#grid tbody tr');
    assert.equal(await rows.count(), 22);
    // At 4 nothing moves: the line says so, with no empty strip or list.
    await page.locator('#moves-summary', { hasText: '分解能 4 で動くイベントはありません' }).waitFor();
    assert.equal(await page.locator('#moves-strip').isVisible(), false);
    assert.equal(await page.locator('#moves-list').isVisible(), false);
    // The windows' words, from the one place they are written.
    assert.deepEqual((await page.locator('#grid thead th').allTextContents()).slice(0, 2),
                     ['分解能', '状態']);
    assert.equal(await page.locator('#save-row').textContent(), 'この分解能で保存…');
    // Resolution 1: both notes keep one tick by their note offs, the second
    // a whole quarter late, 500 ms at 120 quarter notes a minute.
    assert.deepEqual(await rows.nth(0).locator('td').allTextContents(),
                     ['1', '丸め', '4', '1', '2', '500.00', '96.00', '1', '1:1:24',
                      'ノートの終わり 2、ノートの開始 1、トラックの終わり 1']);
    // The tolerance marks another row, and the chosen one stays.
    await page.fill('#tolerance', '300');
    await page.locator('#grid tbody tr[data-resolution="2"] td', { hasText: '推奨' }).waitFor();
    assert.equal(await page.locator('#grid tbody tr.selected td').first().textContent(), '4');
    await page.fill('#tolerance', '1');
    await page.locator('#grid tbody tr[data-resolution="4"] td', { hasText: '推奨' }).waitFor();
    assert.equal(await page.locator('#grid tbody tr.selected td').first().textContent(), '4');
    const [download] = await Promise.all([page.waitForEvent('download'),
                                          page.click('#save-row')]);
    assert.equal(download.suggestedFilename(), 'song-4.mid');
    assert.equal(await checkedDownload(download), '分解能－4  最適分解能－4÷1＝4\n');
    await page.screenshot({ path: path.join(path.dirname(pageFile), 'page.png'), fullPage: true });
});

test('a resolution that moves events asks first, and writes only when agreed', async () => {
    const questions = [];
    const answerWith = (accept) => (dialog) => {
        questions.push(dialog.message());
        return accept ? dialog.accept() : dialog.dismiss();
    };
    await page.fill('#typed', '5');
    page.once('dialog', answerWith(false));
    await page.click('#save-typed');
    // Nothing is downloaded after "no"; wait for the question to be answered.
    while (questions.length === 0) {
        await page.waitForTimeout(20);
    }
    page.once('dialog', answerWith(true));
    const [download] = await Promise.all([page.waitForEvent('download'),
                                          page.click('#save-typed')]);
    assert.equal(questions.length, 2);
    assert.match(questions[0], /^分解能 5 ではイベントが動きます。/);
    assert.equal(download.suggestedFilename(), 'song-5.mid');
    assert.equal(await checkedDownload(download), '分解能－5  最適分解能－5÷1＝5\n');
});

test('a typed resolution out of range says so and asks nothing', async () => {
    let asked = false;
    const listener = (dialog) => {
        asked = true;
        return dialog.dismiss();
    };
    page.on('dialog', listener);
    await page.fill('#typed', '0');
    await page.click('#save-typed');
    await page.waitForFunction(() => document.getElementById('save-result').textContent !== '' &&
                               document.getElementById('save-result').classList.contains('failed'));
    assert.equal(await page.locator('#save-result').textContent(),
                 '分解能は 1～32767 で指定してください');
    page.off('dialog', listener);
    assert.equal(asked, false);
});

// What of level error the page, its Worker included, logs from now on.
async function errorsLogged(browserContext, loggingPage) {
    const cdp = await browserContext.newCDPSession(loggingPage);
    const errors = [];
    cdp.on('Log.entryAdded', ({ entry }) => {
        if (entry.level === 'error') {
            errors.push(`${entry.source}: ${entry.text.slice(0, 200)}`);
        }
    });
    await cdp.send('Log.enable');
    return { cdp, errors };
}

// Nothing said in red while a file is checked, by the page or its Worker.
test('no error is logged while a file is loaded and checked', async () => {
    const { cdp, errors } = await errorsLogged(context, page);
    // A fresh Worker: the page's own start, as it loads, and its check.
    await page.reload();
    await page.setInputFiles('#files', [midiUpload('logged.mid', song)]);
    await rowTexts('logged.mid');
    await cdp.detach();
    assert.deepEqual(errors, []);
    await page.click('#clear');
});

test('no request left the page, and its policy blocked nothing it needs', () => {
    assert.deepEqual(requests, []);
    assert.deepEqual(policyErrors, []);
});

// A file that is gone by the time the page reads it fails alone, with the
// window's text, and the files after it are checked; the list can be cleared.
test('a file that cannot be read fails alone, and the list can be cleared', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-web-'));
    try {
        // A first file large enough that the second is read well after it.
        const long = midiFile(96, [Array.from({ length: 1500000 }, (_, i) =>
            [0x00, 0x90, 0x3c, i % 2 ? 0x00 : 0x64]).flat().concat(endOfTrack)]);
        const names = ['first.mid', 'gone.mid', 'last.mid'];
        fs.writeFileSync(path.join(folder, names[0]), long);
        fs.writeFileSync(path.join(folder, names[1]), song);
        fs.writeFileSync(path.join(folder, names[2]), song);
        await page.setInputFiles('#files', names.map((name) => path.join(folder, name)));
        fs.unlinkSync(path.join(folder, 'gone.mid'));
        assert.deepEqual(await rowTexts('gone.mid'), ['gone.mid', '', '', '', 'ファイルがありません']);
        assert.deepEqual(await rowTexts('last.mid'),
                         ['last.mid', '96', '24', '最適分解能－96÷24＝4', 'OK']);
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
    await page.click('#clear');
    assert.equal(await page.locator('#results tbody tr').count(), 0);
    assert.equal(await page.locator('#comparison').isHidden(), true);
});

// Files too large are refused before a byte of them is read: sparse files
// here, which take no room on the disk.
test('a file too large for the page, or for the check, is refused before it is read', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-web-'));
    try {
        const sized = (name, bytes) => {
            const file = path.join(folder, name);
            fs.writeFileSync(file, song);
            fs.truncateSync(file, bytes);
            return file;
        };
        await page.setInputFiles('#files', [sized('large.mid', 1600 * 1024 ** 2),
                                            sized('huge.mid', 2 * 1024 ** 3)]);
        assert.deepEqual(await rowTexts('large.mid'),
                         ['large.mid', '', '', '', 'ファイルが大きすぎて、このページでは読めません（1.5 GB まで）']);
        assert.deepEqual(await rowTexts('huge.mid'), ['huge.mid', '', '', '', 'ファイルが異常です']);
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
    await page.click('#clear');
});

test('the keyboard alone reaches and uses the comparison', async () => {
    // A file whose check fails is said to a screen reader with its reason.
    await page.setInputFiles('#files', [midiUpload('notes.mid', Buffer.from('not a MIDI file'))]);
    await page.locator('#results tbody tr[data-name="notes.mid"].done').waitFor();
    assert.equal(await page.locator('#announce').textContent(), 'notes.mid: ファイルが異常です');
    await page.click('#clear');
    await page.setInputFiles('#files', [midiUpload('one.mid', song), midiUpload('two<b>.mid', song)]);
    await rowTexts('two<b>.mid');
    // Each file's result is said to a screen reader.
    assert.equal(await page.locator('#announce').textContent(),
                 'two<b>.mid: 最適分解能－96÷24＝4');
    const first = page.locator('#results tbody tr[data-name="one.mid"]');
    await first.focus();
    const focusedFile = () => page.evaluate(() => document.activeElement.dataset.name);
    await page.keyboard.press('ArrowDown');
    assert.equal(await focusedFile(), 'two<b>.mid');
    // The last row stays the last; Home and End go to the ends.
    await page.keyboard.press('ArrowDown');
    assert.equal(await focusedFile(), 'two<b>.mid');
    await page.keyboard.press('Home');
    assert.equal(await focusedFile(), 'one.mid');
    await page.keyboard.press('End');
    assert.equal(await focusedFile(), 'two<b>.mid');
    await page.keyboard.press('Enter');
    await page.locator('#comparison-title', { hasText: 'two<b>.mid' }).waitFor();
    assert.equal(await page.locator('#comparison-title').textContent(),
                 '分解能の比較 ― two<b>.mid');
    assert.equal(await page.locator('#results tbody tr[data-name="two<b>.mid"]')
        .getAttribute('aria-selected'), 'true');
    // The comparison's chosen row has the focus, and says it is chosen.
    assert.equal(await keyboardOn(4), '4');
    assert.equal(await page.locator('#grid tbody tr[data-resolution="4"]')
        .getAttribute('aria-selected'), 'true');
    await page.keyboard.press('ArrowDown');
    assert.equal(await keyboardOn(6), '6');
    // Enter saves the row; this one moves events and asks first.
    const asked = new Promise((resolve) => page.once('dialog', (dialog) => {
        resolve(dialog.message());
        dialog.dismiss();
    }));
    await page.keyboard.press('Enter');
    assert.match(await asked, /^分解能 6 ではイベントが動きます。/);
    // The saved name is the one the browser keeps, and the line says so.
    await page.keyboard.press('ArrowUp');
    const [download] = await Promise.all([page.waitForEvent('download'),
                                          page.keyboard.press('Enter')]);
    assert.equal(download.suggestedFilename(), 'two_b_-4.mid');
    await page.locator('#save-result', { hasText: 'two_b_-4.mid' }).waitFor();
});

test('the keyboard chooses without saving, Escape closes, one press saves once', async () => {
    // Open from the previous test: two<b>.mid's comparison.
    let downloads = 0;
    const counting = () => { downloads += 1; };
    page.on('download', counting);
    // Home and End reach the ends, Space chooses: nothing is saved.
    await page.locator('#grid tbody tr[data-resolution="4"]').focus();
    await page.keyboard.press('End');
    assert.equal(await keyboardOn(960), '960');
    await page.keyboard.press('Home');
    assert.equal(await keyboardOn(1), '1');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press(' ');
    assert.equal(await keyboardOn(2), '2');
    assert.equal(await page.locator('#grid tbody tr[data-resolution="2"]')
        .getAttribute('aria-selected'), 'true');
    assert.equal(downloads, 0);
    // Two presses of the save button while one save runs give one file.
    await page.locator('#grid tbody tr[data-resolution="4"]').click();
    await keyboardOn(4);
    const first = page.waitForEvent('download');
    await page.evaluate(() => {
        const button = document.getElementById('save-row');
        button.click();
        button.click();
    });
    await first;
    await page.locator('#save-result', { hasText: 'two_b_-4.mid' }).waitFor();
    await page.waitForTimeout(300);
    assert.equal(downloads, 1);
    page.off('download', counting);
    // Escape closes the comparison and gives the focus back to the file's row.
    await page.locator('#grid tbody tr[data-resolution="4"]').focus();
    await page.keyboard.press('Escape');
    await page.locator('#comparison').waitFor({ state: 'hidden' });
    assert.equal(await page.evaluate(() => document.activeElement.dataset.name), 'two<b>.mid');
    // The save's result was said to a screen reader, once: by its own line,
    // a live region, and not again by the page's announcer.
    assert.equal(await page.locator('#save-result').getAttribute('role'), 'status');
    assert.match(await page.locator('#save-result').textContent(), /two_b_-4\.mid/);
    assert.doesNotMatch(await page.locator('#announce').textContent(), /two_b_-4\.mid/);
    await page.keyboard.press('Enter');
    assert.equal(await page.locator('#comparison').isHidden(), false);
    await keyboardOn(4);
});

test('the same file picked again is checked again, cleared or not', async () => {
    await page.click('#clear');
    for (let round = 0; round < 2; ++round) {
        const picked = page.waitForEvent('filechooser');
        await page.click('#pick');
        await (await picked).setFiles([midiUpload('again.mid', song)]);
        await page.locator('#results tbody tr[data-name="again.mid"].done')
            .nth(round).waitFor();
    }
    assert.equal(await page.locator('#results tbody tr[data-name="again.mid"]').count(), 2);
    await page.click('#clear');
    const picked = page.waitForEvent('filechooser');
    await page.click('#pick');
    await (await picked).setFiles([midiUpload('again.mid', song)]);
    assert.deepEqual(await rowTexts('again.mid'),
                     ['again.mid', '96', '24', '最適分解能－96÷24＝4', 'OK']);
    await page.click('#clear');
});

test('clearing the list while a large file is checked brings nothing back', async () => {
    const long = midiFile(96, [Array.from({ length: 2000000 }, (_, i) =>
        [0x00, 0x90, 0x3c, i % 2 ? 0x00 : 0x64]).flat().concat(endOfTrack)]);
    await page.setInputFiles('#files', [midiUpload('long.mid', long), midiUpload('after.mid', song),
                                        midiUpload('later.mid', song)]);
    await page.locator('#results tbody tr[data-name="long.mid"]').waitFor();
    await page.click('#clear');
    // Long enough for the large file's check and the others' to have come.
    await page.waitForTimeout(4000);
    assert.equal(await page.locator('#results tbody tr').count(), 0);
    // The list and the comparison as the tests after this one find them.
    await page.setInputFiles('#files', [midiUpload('one.mid', song), midiUpload('two<b>.mid', song)]);
    await rowTexts('two<b>.mid');
    await page.locator('#results tbody tr[data-name="two<b>.mid"]').click();
});

test('a screen reader hears the chosen rows, and each table is one Tab stop', async () => {
    // The comparison of two<b>.mid, which the test before opened, once the
    // Worker has answered: the file's row chosen, and the comparison's row 4.
    await page.locator('#results tbody tr[data-name="two<b>.mid"][aria-selected="true"]').waitFor();
    await page.waitForFunction(() => [...document.querySelectorAll('#grid tbody tr')]
        .some((row) => row.getAttribute('aria-selected') === 'true' &&
                       row.cells[0]?.textContent === '4'));
    const cdp = await context.newCDPSession(page);
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const selectedRows = nodes.filter((node) => node.role?.value === 'row' &&
        node.properties?.some((p) => p.name === 'selected' && p.value.value === true))
        .map((node) => node.name?.value ?? '');
    assert.ok(selectedRows.some((name) => name.startsWith('two<b>.mid')), selectedRows.join(' | '));
    assert.ok(selectedRows.some((name) => name.startsWith('4 ')), selectedRows.join(' | '));
    await cdp.detach();
    // From the picker to the tolerance: the clear button, the files' table,
    // the comparison's table, and no row more.
    await page.locator('#pick').focus();
    let tabs = 0;
    while (await page.evaluate(() => document.activeElement.id) !== 'tolerance' && tabs < 60) {
        await page.keyboard.press('Tab');
        tabs += 1;
    }
    assert.ok(tabs <= 5, `${tabs} Tabs from the picker to the tolerance`);
});

// A Worker whose C++ fails is seen: the question is answered as failed, and
// another Worker checks the next file. The failure is planted: an action that
// is a number, which the bindings refuse by throwing, as an abort of the C++
// would.
test('a Worker that fails is replaced, and the next file is checked', async () => {
    // The number one.mid's comparison has in the Worker that fails.
    const oldNumber = await page.evaluate(() => [...document.querySelectorAll('#results tbody tr')]
        .find((row) => row.dataset.name === 'one.mid').entry.comparison.id);
    const answer = await page.evaluate(async () => ask({ op: 'act', comparison: 1, action: 5 }));
    assert.equal(answer.crashed, true);
    // As many files as reach that number again in the new Worker.
    await page.setInputFiles('#files', [midiUpload('after.mid', song),
        ...Array.from({ length: oldNumber - 1 }, (_, i) => midiUpload(`filler${i}.mid`, song))]);
    assert.deepEqual(await rowTexts('after.mid'),
                     ['after.mid', '96', '24', '最適分解能－96÷24＝4', 'OK']);
    await rowTexts(oldNumber > 1 ? `filler${oldNumber - 2}.mid` : 'after.mid');
    // A file the failed Worker checked opens its own comparison, checked
    // again by the new one, whose comparisons are numbered anew.
    await page.locator('#results tbody tr[data-name="one.mid"]').click();
    await page.locator('#grid tbody tr.selected').waitFor();
    assert.equal(await page.locator('#comparison-title').textContent(), '分解能の比較 ― one.mid');
});

// A comparison whose Worker is replaced keeps what the user set: the next key
// checks the file again in the new Worker, and the tolerance typed and the
// row chosen are as they were, the key going on from that row.
test('after a Worker is replaced, the comparison keeps its tolerance and its row', async () => {
    // one.mid's comparison is open: the test before opened it.
    await page.fill('#tolerance', '5');
    const row32 = page.locator('#grid tbody tr[data-resolution="32"]');
    await row32.click();
    await page.locator('#grid tbody tr.selected[data-resolution="32"]').waitFor();
    await page.locator('#moves-summary', { hasText: '分解能 32 で' }).waitFor();
    // The comparison's own Worker fails in the middle of what the user did:
    // the line under the table says so, and the list, which that Worker
    // held, is no longer shown for a row it may not describe.
    await page.evaluate(() => act(5));
    assert.equal(await page.locator('#save-result').textContent(),
                 'メモリが足りず、このページでは最後まで処理できませんでした');
    assert.equal(await page.locator('#moves').isVisible(), false);
    assert.equal(await page.locator('#grid tbody tr.selected').getAttribute('data-resolution'),
                 '32');
    await row32.focus();
    await page.keyboard.press('ArrowDown');
    await page.locator('#grid tbody tr.selected[data-resolution="48"]').waitFor();
    await page.locator('#moves-summary', { hasText: '分解能 48 で' }).waitFor();
    assert.equal(await page.inputValue('#tolerance'), '5');
    assert.equal(await page.locator('#grid tbody tr.selected').count(), 1);
});

// A dropped folder gives its .mid, .midi and .kar files and its subfolders', in name
// order; its other files are left. The browser's entries of a drop are
// stood in for: no test can drop a folder.
test('a dropped folder\'s MIDI files are checked', async () => {
    const names = await page.evaluate(async (bytes) => {
        const file = (name) => ({ isFile: true, isDirectory: false, name,
                                  file: (ok) => ok(new File([new Uint8Array(bytes)], name)) });
        const folder = (name, children) => ({
            isFile: false, isDirectory: true, name,
            createReader: () => {
                let given = false;
                return { readEntries: (ok) => { ok(given ? [] : children); given = true; } };
            },
        });
        const dropped = folder('songs', [file('b.MID'), file('notes.txt'), file('.hidden.mid'),
                                         folder('sub', [file('c.mid'), file('d.Midi')]),
                                         file('a.mid'), file('e.kar')]);
        const files = await filesDropped({ items: [{ webkitGetAsEntry: () => dropped }],
                                           files: [] });
        return files.map((f) => f.name);
    }, [...song]);
    // In name order, a subfolder where its name stands: e.kar before sub/.
    assert.deepEqual(names, ['a.mid', 'b.MID', 'e.kar', 'c.mid', 'd.Midi']);
});

test('the list and the strip follow the chosen row, drawn only where they are seen', async () => {
    // Division 480 in 4/4: track 1 plays C4 at 1,927 and 11,533, track 2 E4
    // at 11,530. At 4 they move, in bars 2 and 7 only.
    const bars = midiFile(480, [
        [0x8f, 0x07, 0x90, 0x3c, 0x64, 0x78, 0x80, 0x3c, 0x40, 0xca, 0x0e, 0x90, 0x3c, 0x64,
         0x78, 0x80, 0x3c, 0x40, ...endOfTrack],
        [0xda, 0x0a, 0x91, 0x40, 0x64, 0x81, 0x70, 0x81, 0x40, 0x40, ...endOfTrack]]);
    await page.setInputFiles('#files', [midiUpload('bars.mid', bars)]);
    await rowTexts('bars.mid');
    // Track 1 alone needs 480; track 2 would take 48.
    assert.equal(await page.locator('#results tbody tr[data-name="bars.mid"] .holding')
        .textContent(), '分解能を決めているもの：トラック 1 のノートの開始 2 個、'
                        + 'ノートの終わり 2 個、トラックの終わり 1 個（これがなければ 48）');
    // A track named in Shift_JIS, as a Japanese sequencer writes ベース,
    // whose pedal holds the file back: the page reads the name as the
    // windows do.
    const named = midiFile(480, [
        [0x00, 0x90, 0x3c, 0x64, 0x83, 0x60, 0x80, 0x3c, 0x40, ...endOfTrack],
        [0x00, 0xff, 0x03, 0x06, 0x83, 0x78, 0x81, 0x5b, 0x83, 0x58, 0x01, 0xb0, 0x40, 0x7f,
         0x87, 0x3f, 0xb0, 0x40, 0x00, ...endOfTrack]]);
    await page.setInputFiles('#files', [midiUpload('named.mid', named)]);
    await rowTexts('named.mid');
    assert.equal(await page.locator('#results tbody tr[data-name="named.mid"] .holding')
        .textContent(), '分解能を決めているもの：トラック 2（ベース）のペダル 2 個（これがなければ 1）');
    await page.locator('#results tbody tr[data-name="bars.mid"]').click();
    await page.locator('#grid tbody tr[data-resolution="4"]').click();
    const summary = page.locator('#moves-summary');
    await page.locator('#moves-summary', { hasText: '分解能 4 で' }).waitFor();
    assert.equal(await summary.textContent(),
                 '分解能 4 で動くイベント 8（トラック 1：5、トラック 2：3）');
    const firstRow = page.locator('#moves-rows .moves-row[aria-rowindex="2"] span');
    await firstRow.first().waitFor();
    assert.deepEqual(await firstRow.allTextContents(),
                     ['1', '2:1:007', 'ノートオン C4 ch 1', '1927', '16', '2:1:0', '7.29', '']);
    // The list downloads as CSV for a spreadsheet, the windows' file.
    const [list] = await Promise.all([page.waitForEvent('download'), page.click('#save-moves')]);
    assert.equal(list.suggestedFilename(), 'bars-4-moves.csv');
    const csvFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-web-'));
    const csvFile = path.join(csvFolder, list.suggestedFilename());
    await list.saveAs(csvFile);
    const csv = fs.readFileSync(csvFile);
    fs.rmSync(csvFolder, { recursive: true, force: true });
    assert.deepEqual([...csv.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    assert.equal(csv.toString('utf8').split('\r\n').length, 10); // header, 8 moves, the end
    await page.locator('#save-result', { hasText: 'bars-4-moves.csv' }).waitFor();
    const strip = page.locator('#moves-strip');
    assert.equal(await strip.getAttribute('aria-label'),
                 '小節 2：最大 7.29 ms、小節 7：最大 13.54 ms');
    // The picture: seven bars across, bars 2 and 7 shaded, bar 4 blank,
    // bar 7 the darkest; it is drawn once the Worker has laid it out.
    await page.waitForFunction(() => {
        const canvas = document.getElementById('moves-strip');
        return canvas.getContext('2d').getImageData(canvas.width - 2, 9, 1, 1).data[3] > 0;
    });
    const alphaOfBar = (bar) => strip.evaluate((canvas, at) => canvas.getContext('2d')
        .getImageData(Math.floor((2 * at - 1) * canvas.width / 14), 9, 1, 1).data[3], bar);
    assert.equal(await alphaOfBar(4), 0);
    assert.ok(await alphaOfBar(2) > 0);
    assert.ok(await alphaOfBar(7) > await alphaOfBar(2));
    // Bar 7's cell brings its first move, the list's third row.
    const box = await strip.boundingBox();
    await strip.click({ position: { x: box.width * 13 / 14, y: box.height / 2 } });
    // The presenter answers from the Worker: the row it selects is waited for.
    const selected = async (row) => {
        await page.locator(`#moves-rows .moves-row.selected[aria-rowindex="${row}"]`)
            .waitFor({ timeout: 5000 }).catch(() => {});
        return page.locator('#moves-rows .moves-row.selected').getAttribute('aria-rowindex');
    };
    assert.equal(await selected(4), '4');
    // A bar where nothing moves beeps, and the list stays.
    await page.evaluate(() => {
        window.beeps = 0;
        const start = AudioContext.prototype.createOscillator;
        AudioContext.prototype.createOscillator = function () {
            window.beeps += 1;
            return start.call(this);
        };
    });
    await strip.click({ position: { x: box.width * 7 / 14, y: box.height / 2 } });
    await page.waitForFunction(() => window.beeps === 1, null, { timeout: 5000 });
    assert.equal(await selected(4), '4');
    // By keys: Home to bar 2, Enter, which a screen reader is told.
    await strip.focus();
    await page.keyboard.press('Home');
    await page.keyboard.press('Enter');
    assert.equal(await selected(2), '2');
    assert.equal(await page.locator('#announce').textContent(), '小節 2：最大 7.29 ms');
    // Right from bar 2 is bar 7, the last, where Right stays; Space chooses
    // it as Enter does; Left goes back.
    await page.keyboard.press('ArrowRight');
    assert.equal(await strip.getAttribute('aria-label'), '小節 7：最大 13.54 ms');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press(' ');
    assert.equal(await selected(4), '4');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await strip.getAttribute('aria-label'), '小節 2：最大 7.29 ms');

    // A header sorts the list by its column, and says so; a second press
    // sorts it the other way: the largest error first, in time among equals.
    const errorHeader = page.locator('#moves-list .moves-head [role="columnheader"]').nth(6);
    const firstCells = () => page.locator('#moves-rows .moves-row[aria-rowindex="2"] span')
        .allTextContents();
    await errorHeader.locator('button').click();
    await page.locator('#moves-list .moves-head [aria-sort="ascending"]').waitFor();
    await errorHeader.locator('button').click();
    await page.locator('#moves-list .moves-head [aria-sort="descending"]').waitFor();
    await page.waitForFunction(() => document.querySelector(
        '#moves-rows .moves-row[aria-rowindex="2"] span:nth-child(7)')?.textContent === '13.54');
    assert.deepEqual((await firstCells()).slice(0, 4), ['1', '7:1:013', 'ノートオン C4 ch 1', '11533']);
    assert.equal(await page.locator('#moves-list [aria-sort]').count(), 1);

    // Thousands of moves: the list holds the rows in sight, not all of them.
    const many = [];
    for (let i = 0; i < 5000; ++i) {
        many.push(0x07, 0x90, 0x3c, 0x64, 0x05, 0x80, 0x3c, 0x40);
    }
    await page.setInputFiles('#files', [midiUpload('many.mid', midiFile(96, [[...many, ...endOfTrack]]))]);
    await rowTexts('many.mid');
    await page.locator('#results tbody tr[data-name="many.mid"]').click();
    await page.locator('#grid tbody tr[data-resolution="1"]').click();
    await page.locator('#moves-summary', { hasText: '分解能 1 で' }).waitFor();
    await page.locator('#moves-rows .moves-row span').first().waitFor();
    const count = Number(await page.locator('#moves-list').getAttribute('aria-rowcount'));
    assert.ok(count > 5000, `the list counts ${count} rows`);
    assert.ok(await page.locator('#moves-rows .moves-row').count() < 60);
    // Scrolled to its end, the last move is drawn.
    await page.locator('#moves-scroll').evaluate((list) => { list.scrollTop = list.scrollHeight; });
    await page.locator(`#moves-rows .moves-row[aria-rowindex="${count}"] span`).first().waitFor();

    // Taller than a browser draws an element (millions of rows; here, for
    // the test, 3,000 pixels): the list is that tall, and every row can
    // still be reached, the last and the middle ones too.
    const scroller = page.locator('#moves-scroll');
    await scroller.evaluate((list) => { list.dataset.tallest = '3000'; });
    try {
        await page.locator('#grid tbody tr[data-resolution="2"]').click();
        await page.locator('#moves-summary', { hasText: '分解能 2 で' }).waitFor();
        await page.locator('#moves-rows .moves-row span').first().waitFor();
        const tall = Number(await page.locator('#moves-list').getAttribute('aria-rowcount'));
        assert.ok(tall * 10 > 3000, `the list counts only ${tall} rows`);
        assert.equal(await page.locator('#moves-rows').evaluate((rows) => rows.offsetHeight), 3000);
        await scroller.evaluate((list) => { list.scrollTop = list.scrollHeight; });
        await page.locator(`#moves-rows .moves-row[aria-rowindex="${tall}"] span`).first()
            .waitFor();
        // Halfway down, a row of the middle of the list is in sight.
        await scroller.evaluate((list) => { list.scrollTop = (list.scrollHeight - list.clientHeight) / 2; });
        const middle = Math.floor(tall / 2);
        const rowsInSight = () => page.evaluate(() => {
            const box = document.getElementById('moves-scroll').getBoundingClientRect();
            return [...document.querySelectorAll('#moves-rows .moves-row')].filter((r) => {
                const at = r.getBoundingClientRect();
                return r.textContent !== '' && at.top >= box.top - 1 && at.bottom <= box.bottom + 1;
            }).map((r) => Number(r.getAttribute('aria-rowindex')));
        });
        await page.waitForFunction((m) => [...document.querySelectorAll('#moves-rows .moves-row')]
            .some((r) => r.textContent !== '' && Math.abs(Number(r.getAttribute('aria-rowindex')) - m) < 30),
                                   middle, { timeout: 5000 }).catch(() => {});
        const inSight = await rowsInSight();
        assert.ok(inSight.some((r) => Math.abs(r - middle) < 30),
                  `halfway down rows ${inSight[0]} to ${inSight.at(-1)} of ${tall} are in sight`);
    } finally {
        await scroller.evaluate((list) => { list.dataset.tallest = '8000000'; });
    }
});

// Division 960: track 1 plays sixteenths, track 2's pedal is a tick late at
// 1 and 961, which alone holds the file at 960.
const held = midiFile(960, [
    [0x00, 0x90, 0x3c, 0x64, 0x81, 0x70, 0x80, 0x3c, 0x40, 0x00, 0x90, 0x3e, 0x64, 0x81, 0x70,
     0x80, 0x3e, 0x40, ...endOfTrack],
    [0x01, 0xb0, 0x40, 0x7f, 0x87, 0x40, 0xb0, 0x40, 0x00, 0x87, 0x3f, 0xff, 0x2f, 0x00]]);

test('the comparison moves only what holds the file back, and can keep the division', async () => {
    await page.setInputFiles('#files', [midiUpload('held.mid', held)]);
    await rowTexts('held.mid');
    await page.locator('#results tbody tr[data-name="held.mid"]').click();
    await page.locator('#comparison-title', { hasText: 'held.mid' }).waitFor();
    await page.locator('#grid tbody tr.selected[data-resolution="4"]').waitFor();
    // At 4 only the pedal moves, so only it may: the rows that would move
    // more say so.
    const choice = page.locator('#move-choice');
    assert.equal(await choice.isVisible(), true);
    assert.deepEqual(await choice.locator('option').allTextContents(),
                     ['すべて', '分解能を決めているものだけ（トラック 2 のペダル）']);
    assert.equal(await choice.evaluate((select) => select.selectedIndex), 1);
    const stateOf = (resolution) =>
        page.locator(`#grid tbody tr[data-resolution="${resolution}"] td`).nth(1).textContent();
    assert.equal(await stateOf(3), '丸め・ほかも動く');
    // Kept at 960, the pedal on 4's grid.
    const keep = page.locator('#keep-division');
    await page.waitForFunction(() => !document.getElementById('keep-division').disabled);
    await keep.check();
    const questions = [];
    page.once('dialog', (dialog) => {
        questions.push(dialog.message());
        return dialog.accept();
    });
    const [download] = await Promise.all([page.waitForEvent('download'),
                                          page.click('#save-row')]);
    assert.match(questions[0], /分解能 960 のまま保存します/);
    assert.equal(await checkedDownload(download), '分解能－960  最適分解能－960÷240＝4\n');
    assert.match(await page.locator('#save-result').textContent(),
                 /^held-4\.mid を分解能 960 のまま、分解能 4 のグリッドに合わせて保存しました/);
    // Everything may move again: no row says more moves.
    await choice.selectOption({ index: 0 });
    await page.waitForFunction(() => document.querySelector(
        '#grid tbody tr[data-resolution="3"] td:nth-child(2)')?.textContent === '丸め');
    // A row whose resolution 960 is no multiple of clears the box.
    await page.locator('#grid tbody tr[data-resolution="72"]').click();
    await page.waitForFunction(() => document.getElementById('keep-division').disabled);
    assert.equal(await keep.isChecked(), false);
});

test('axe-core finds nothing to fix, with the comparison open', async () => {
    const axeSource = fs.readFileSync(
        createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
    await page.evaluate(axeSource);
    const violations = await page.evaluate(async () => (await window.axe.run()).violations
        .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
    assert.deepEqual(violations, []);
});

test('on a phone nothing scrolls sideways', async () => {
    await page.setViewportSize({ width: 390, height: 800 });
    try {
        const width = await page.evaluate(() => document.documentElement.scrollWidth);
        assert.ok(width <= 390, `the page is ${width} px wide`);
        // Each cell of a file's card says what it is, once: the optimal
        // resolution's text names itself.
        const status = page.locator('#results tbody tr[data-name="one.mid"] td.status');
        assert.equal(await status.getAttribute('data-label'), '状態');
        const optimal = page.locator('#results tbody tr[data-name="one.mid"] td.optimal');
        assert.equal(await optimal.getAttribute('data-label'), null);
        // A failed file's card: its name and why, no empty lines.
        const misnamed = midiFile(96, [endOfTrack, endOfTrack]);
        misnamed[0x1a] = 0x58;
        await page.setInputFiles('#files', [midiUpload('card.mid', misnamed)]);
        await rowTexts('card.mid');
        const shown = await page.locator('#results tbody tr[data-name="card.mid"] td')
            .evaluateAll((cells) => cells.filter((c) => getComputedStyle(c).display !== 'none')
                .map((c) => c.textContent));
        assert.deepEqual(shown, ['card.mid', '96', 'トラック番号 2が異常です (オフセット－0x1A)']);
        // The save controls are targets of 24 px at least, and stay in view.
        const saveRow = await page.locator('#save-row').boundingBox();
        assert.ok(saveRow.height >= 24, `the save button is ${saveRow.height} px high`);
        assert.equal(await page.locator('.saving').first()
            .evaluate((p) => getComputedStyle(p).position), 'sticky');
        // Every column of a move stands in sight, at 390 px and at 320, and
        // no header is cut short.
        for (const width of [390, 320]) {
            await page.setViewportSize({ width, height: 800 });
            await page.locator('#moves-rows .moves-row span').first().waitFor();
            const rights = await page.locator('#moves-rows .moves-row').first().locator('span')
                .evaluateAll((cells) => cells.map((c) => c.getBoundingClientRect().right));
            assert.equal(rights.length, 8);
            assert.ok(rights.every((right) => right <= width),
                      `at ${width} px the move's cells end at ${rights.join(', ')}`);
        }
        const cut = await page.locator('.moves-head span').evaluateAll((heads) =>
            heads.filter((h) => h.scrollWidth > h.clientWidth).map((h) => h.textContent));
        assert.deepEqual(cut, []);
    } finally {
        await page.setViewportSize({ width: 1280, height: 720 });
    }
});

// A 100 MB file is read by the Worker, never copied on the page: no task on
// the page's thread takes over 100 ms while it is checked and saved.
test('no long task while a 100 MB file is checked and saved', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-web-'));
    try {
        // Running-status notes on a grid of 30 ticks of 480: optimal 16.
        const events = 33 * 1024 * 1024;
        const body = Buffer.alloc(4 + 3 * (events - 1) + 4);
        body.set([0x00, 0x90, 0x3c, 0x64], 0);
        for (let i = 1; i < events; ++i) {
            const at = 4 + 3 * (i - 1);
            body[at] = (i % 4) * 30;
            body[at + 1] = 0x30 + (i % 40);
            body[at + 2] = i % 2 ? 0 : 100;
        }
        body.set([0x00, 0xff, 0x2f, 0x00], body.length - 4);
        const header = Buffer.from([0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0,
                                    0x4d, 0x54, 0x72, 0x6b, 0, 0, 0, 0]);
        header.writeUInt32BE(body.length, 18);
        const file = path.join(folder, 'large.mid');
        fs.writeFileSync(file, Buffer.concat([header, body]));
        await page.evaluate(() => {
            window.longTasks = [];
            new PerformanceObserver((list) => {
                for (const entry of list.getEntries()) {
                    window.longTasks.push(Math.round(entry.duration));
                }
            }).observe({ type: 'longtask' });
        });
        await page.setInputFiles('#files', [file]);
        await rowTexts('large.mid');
        await page.locator('#results tbody tr[data-name="large.mid"]').click();
        const [download] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }),
                                              page.click('#save-row')]);
        assert.equal(download.suggestedFilename(), 'large-16.mid');
        assert.deepEqual(await page.evaluate(() => window.longTasks.filter((ms) => ms > 100)), []);
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
});

// Served over http, the page names its manifest, its service worker keeps
// it, and it opens and checks files with the network gone.
test('served, the page installs its service worker and works offline', async () => {
    const folder = path.dirname(pageFile);
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.svg': 'image/svg+xml',
                    '.webmanifest': 'application/manifest+json' };
    const missing = []; // what the page asked for and the server does not have
    const server = http.createServer((request, response) => {
        // The folder's address serves the page, as a server's index would.
        const name = path.basename(new URL(request.url, 'http://localhost').pathname) ||
                     'quorvel.html';
        const file = path.join(folder, name);
        if (!fs.existsSync(file)) {
            missing.push(name);
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': types[path.extname(name)] ?? 'text/plain' });
        response.end(fs.readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const served = await browser.newContext({ locale: 'ja-JP' });
    try {
        const url = `http://127.0.0.1:${server.address().port}/quorvel.html`;
        const servedPage = await served.newPage();
        // Nothing said in red, served either, by the page or its Worker.
        const { errors } = await errorsLogged(served, servedPage);
        await servedPage.goto(url);
        // Ready, or not within 20 s.
        assert.equal(await servedPage.evaluate(() => Promise.race([
            navigator.serviceWorker.ready.then((registration) => !!registration.active),
            new Promise((resolve) => setTimeout(() => resolve(false), 20000)),
        ])), true);
        assert.equal(await servedPage.locator('link[rel="manifest"]').getAttribute('href'),
                     'manifest.webmanifest');
        const manifest = await (await served.request.get(new URL('manifest.webmanifest', url).href))
            .json();
        assert.equal(manifest.start_url, 'quorvel.html');
        assert.equal(manifest.icons[0].src, 'quorvel.svg');
        await served.setOffline(true);
        await servedPage.reload();
        assert.equal(await servedPage.title(), '最適分解能計算ソフト－Quorvel');
        await servedPage.setInputFiles('#files', [midiUpload('song.mid', song)]);
        const row = servedPage.locator('#results tbody tr[data-name="song.mid"].done');
        await row.waitFor();
        assert.deepEqual(await row.locator('td').allTextContents(),
                         ['song.mid', '96', '24',
                          '最適分解能－96÷24＝4分解能を決めているもの：トラック 1 の'
                          + 'ノートの終わり 2 個（これがなければ 2）', 'OK']);
        assert.deepEqual(errors, []);
        // Offline, the folder's own address opens the page too.
        await servedPage.goto(new URL('./', url).href);
        assert.equal(await servedPage.title(), '最適分解能計算ソフト－Quorvel');
        // Nothing was asked for that the page's folder does not hold: no
        // favicon.ico beside the icon it names.
        assert.deepEqual(missing, []);
    } finally {
        await served.close();
        server.close();
    }
});

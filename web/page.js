// The page: it hands files to the Worker and draws what comes back. Every
// figure and every text of the check and the comparison comes from the C++
// (the records quorvel-check prints, and the comparison as the windows'
// presenter lays it out, with its texts); nothing of the check, and no
// decision of the comparison, is made here.
'use strict';

// The largest file the page reads: its WebAssembly holds 2 GB in all, the
// file's bytes and what the check and the rescale make of them.
const kLargestFile = 1.5 * 1024 * 1024 * 1024;
// The check's own limit: a file of 2 GiB or more is abnormal, as in the window.
const kLargestCheckedFile = 2 * 1024 * 1024 * 1024 - 1;

const workerUrl = URL.createObjectURL(new Blob(
    [document.getElementById('worker-source').textContent], { type: 'text/javascript' }));
const waiting = new Map(); // question id -> { resolve, progress }
let nextId = 1;

// A Worker whose C++ aborted (out of memory) is of no more use: the questions
// it left are answered as failed, and another Worker takes its place.
function startWorker() {
    const started = new Worker(workerUrl);
    started.onmessage = (message) => {
        const answer = message.data;
        const asked = waiting.get(answer.id);
        if (!asked) {
            return;
        }
        if (answer.progress !== undefined) {
            asked.progress(answer.progress);
            return;
        }
        if (answer.crashed && started === worker) {
            replaceCrashedWorker();
            return;
        }
        waiting.delete(answer.id);
        asked.resolve(answer);
    };
    started.onerror = (event) => {
        event.preventDefault();
        if (started === worker) {
            replaceCrashedWorker();
        }
    };
    return started;
}

// Every question the Worker left is answered as failed, and another Worker
// takes its place for the files after.
function replaceCrashedWorker() {
    worker.terminate();
    worker = startWorker();
    for (const [id, asked] of waiting) {
        waiting.delete(id);
        asked.resolve({ id, crashed: true });
    }
}
let worker = startWorker();

// A Worker's WebAssembly memory grows to the largest file it held and never
// shrinks: after a large file, once it has nothing more to answer, another
// Worker takes its place and the memory is given back.
const kLargeFile = 64 * 1024 * 1024;

function ask(question, progress = () => {}) {
    return new Promise((resolve) => {
        const id = nextId++;
        const asked = worker;
        waiting.set(id, {
            resolve: (answer) => {
                answer.from = asked;
                if ((question.file?.size ?? 0) > kLargeFile && waiting.size === 0 &&
                    worker === asked) {
                    asked.terminate();
                    worker = startWorker();
                }
                resolve(answer);
            },
            progress,
        });
        worker.postMessage({ ...question, id });
    });
}

// The comparison's and the check's words, as the windows show them.
const pageTexts = ask({ op: 'texts' }).then(({ texts }) => texts);

// Served over http(s), the page can be installed and works offline: its
// manifest is named and its service worker keeps it. Opened from the disk it
// needs neither.
if (location.protocol === 'http:' || location.protocol === 'https:') {
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    // The icon the build writes, so that the browser asks for no other.
    const icon = document.createElement('link');
    icon.rel = 'icon';
    icon.type = 'image/svg+xml';
    icon.href = 'quorvel.svg';
    document.head.append(manifest, icon);
    navigator.serviceWorker?.register('service-worker.js');
}

const results = document.querySelector('#results tbody');
const comparison = document.getElementById('comparison');
const gridBody = document.querySelector('#grid tbody');
const saveResult = document.getElementById('save-result');
const typed = document.getElementById('typed');
const tolerance = document.getElementById('tolerance');
let shown = null; // the file whose comparison is open
let chosen = null; // the resolution of the selected row

// A cell, with its column's name for a narrow screen, where each row reads
// as a card.
function cell(row, text, className, label) {
    const td = row.insertCell();
    td.textContent = text;
    if (className) {
        td.className = className;
    }
    if (label) {
        td.dataset.label = label;
    }
    return td;
}

function selectOnly(body, row) {
    for (const other of body.rows) {
        other.classList.toggle('selected', other === row);
        other.setAttribute('aria-selected', String(other === row));
    }
    rovingFocus(body, row);
}

// One Tab stop for a table: its chosen row, or its first; the arrows, Home
// and End move within it.
function rovingFocus(body, row) {
    for (const other of body.rows) {
        other.tabIndex = other === row ? 0 : -1;
    }
}

// Rows take the focus: the arrow keys, Home and End move between them (and
// choose the row moved to, where choose is given), Space chooses, Enter does
// what a click (a file's row) or a double-click (a resolution's row) does.
function keyboardRows(body, enter, choose = null) {
    body.addEventListener('keydown', (event) => {
        const row = event.target.closest('tr');
        if (!row || row.parentElement !== body) {
            return;
        }
        const next = event.key === 'ArrowDown' ? row.nextElementSibling
                   : event.key === 'ArrowUp' ? row.previousElementSibling
                   : event.key === 'Home' ? body.rows[0]
                   : event.key === 'End' ? body.rows[body.rows.length - 1] : null;
        if (next) {
            event.preventDefault();
            rovingFocus(body, next);
            next.focus();
            choose?.(next);
        } else if (event.key === ' ' && choose) {
            event.preventDefault();
            choose(row);
        } else if (event.key === 'Enter') {
            event.preventDefault();
            enter(row);
        }
    });
}

function focusableRow(row) {
    // The first row of a table is its Tab stop until another is chosen.
    row.tabIndex = row.parentElement.rows.length === 1 ? 0 : -1;
    row.setAttribute('aria-selected', 'false');
}

// Why a file's answer holds no record, in words for its row or the line
// under the comparison; nothing when it holds one.
async function failureOf(answer) {
    const texts = await pageTexts;
    if (answer.unreadable) {
        return texts.noFile;
    }
    if (answer.crashed) {
        return texts.outOfMemory;
    }
    return null;
}

// Said once to a screen reader, politely: a file's result or failure, and a
// save's result.
const announcer = document.getElementById('announce');
function announce(text) {
    announcer.textContent = text;
}

function failRow(row, status, text) {
    status.textContent = text;
    row.classList.add('failed', 'done');
    announce(`${row.dataset.name}: ${text}`);
}

const resultLabels = [...document.querySelectorAll('#results thead th')].map((th) => th.textContent);

async function checkFile(file, list) {
    const row = results.insertRow();
    row.dataset.name = file.name;
    focusableRow(row);
    cell(row, file.name, 'name', resultLabels[0]);
    const division = cell(row, '', 'number division', resultLabels[1]);
    const divisor = cell(row, '', 'number divisor', resultLabels[2]);
    // Its text names itself (最適分解能－…): no label before it on a card.
    const optimal = cell(row, '', 'optimal', null);
    const status = cell(row, '読み込み中', 'status', resultLabels[4]);
    // Refused before it is read: a file the check itself calls abnormal, and
    // one the page cannot hold.
    if (file.size > kLargestCheckedFile) {
        failRow(row, status, (await pageTexts).abnormalFile);
        return;
    }
    if (file.size > kLargestFile) {
        failRow(row, status, (await pageTexts).tooLarge);
        return;
    }
    const answer = await ask({ op: 'check', name: file.name, file },
                             (text) => { status.textContent = text; });
    if (list !== listNumber) {
        return; // the list was cleared meanwhile
    }
    const failure = await failureOf(answer);
    if (failure !== null) {
        failRow(row, status, failure);
        return;
    }
    const record = answer.record;
    const entry = { name: file.name, file, record, table: answer.table, targets: [],
                    comparison: { id: answer.comparison, from: answer.from } };
    division.textContent = record.division ?? '';
    divisor.textContent = record.divisor ?? '';
    if (record.status === 'ok') {
        optimal.textContent = answer.optimalLine;
        if (answer.holdingTracks) {
            const holding = document.createElement('div');
            holding.className = 'holding';
            holding.textContent = answer.holdingTracks;
            optimal.append(holding);
        }
        status.textContent = 'OK';
        announce(`${file.name}: ${answer.optimalLine}`);
        row.addEventListener('click', () => openComparison(entry, row));
        row.open = () => openComparison(entry, row);
        row.entry = entry;
    } else {
        status.textContent = record.message;
        row.classList.add('failed');
    }
    row.classList.add('done');
}

function openComparison(entry, row) {
    selectOnly(results, row);
    shown = entry;
    drawTable(entry.table, null);
    typed.min = entry.table.typedMin;
    typed.max = entry.table.typedMax;
    typed.value = entry.table.typedDefault;
    tolerance.value = entry.table.tolerance;
    comparison.hidden = false;
    // Below a long list the comparison is out of sight: it comes into view,
    // and its chosen row takes the focus.
    comparison.scrollIntoView({ block: 'start' });
    (gridBody.querySelector('tr.selected') ?? comparison).focus();
}

// The comparison's rows; keep names a resolution to stay chosen, where the
// table is drawn again for a new tolerance.
function drawTable(table, keep) {
    document.getElementById('comparison-title').textContent = table.title;
    const head = document.querySelector('#grid thead tr');
    head.textContent = '';
    for (const header of table.headers) {
        const th = document.createElement('th');
        th.textContent = header;
        head.append(th);
    }
    gridBody.textContent = '';
    saveResult.textContent = '';
    chosen = null;
    table.rows.forEach((line, index) => {
        const gridRow = gridBody.insertRow();
        gridRow.dataset.resolution = line.resolution;
        focusableRow(gridRow);
        // Figures to the right, words (a row's state, a place) to the left.
        line.cells.forEach((text, column) => cell(gridRow, text,
            /^[\d.,―-]+$/.test(text) ? 'number' : 'text', table.headers[column]));
        gridRow.addEventListener('click', () => choose(gridRow));
        gridRow.addEventListener('dblclick', () => saveAt(line.resolution, true));
        if (keep === null ? index === table.chosenRow : line.resolution === keep) {
            choose(gridRow);
        }
    });
}

// The table laid out again by the C++, which checks the bytes again with
// the tolerance and the typed resolutions, keeping keep chosen; false when
// the tolerance is no number, which the line under the table then says.
async function redraw(entry, keep) {
    const answer = await ask({ op: 'check', name: entry.name, file: entry.file,
                               tolerance: tolerance.value, targets: entry.targets });
    if (shown !== entry) {
        return true;
    }
    const failure = await failureOf(answer);
    if (failure !== null) {
        report(failure, true);
        return false;
    }
    if (answer.toleranceMessage !== undefined) {
        report(answer.toleranceMessage, true);
        return false;
    }
    entry.table = answer.table;
    entry.comparison = { id: answer.comparison, from: answer.from };
    drawTable(answer.table, keep);
    return true;
}

// The tolerance marks the recommended row anew, among the rows the check
// already made: the Worker that made them keeps them, and the file is checked
// again only when it is gone (replaced after a large file, or one that
// crashed).
tolerance.addEventListener('input', async () => {
    if (!shown) {
        return;
    }
    const entry = shown;
    if (entry.comparison?.from === worker && entry.comparison.id !== undefined) {
        const answer = await ask({ op: 'remark', comparison: entry.comparison.id,
                                   tolerance: tolerance.value });
        if (shown !== entry) {
            return;
        }
        if (answer.toleranceMessage !== undefined) {
            report(answer.toleranceMessage, true);
            return;
        }
        if (answer.table !== undefined) {
            entry.table = answer.table;
            drawTable(answer.table, chosen);
            report('', false);
            return;
        }
    }
    if (await redraw(entry, chosen)) {
        report('', false);
    }
});

function choose(gridRow) {
    selectOnly(gridBody, gridRow);
    chosen = Number(gridRow.dataset.resolution);
    listMoves(shown, chosen);
}

// The events the chosen row moves, under the table: the line that counts
// them per track, the strip across the song and the list, laid out by the
// C++ as the windows show them. The list asks the Worker for the rows it
// draws, a block at a time, so that a million moves cost what a screen of
// them costs.
const movesPart = document.getElementById('moves');
const movesSummary = document.getElementById('moves-summary');
const movesStrip = document.getElementById('moves-strip');
const movesHead = document.querySelector('#moves-list .moves-head');
const movesScroll = document.getElementById('moves-scroll');
const movesRows = document.getElementById('moves-rows');
const kBlock = 100;
let moves = null; // {entry, resolution, list, blocks, focusedCell, selected}

async function listMoves(entry, resolution) {
    if (!entry || entry.comparison?.from !== worker || entry.comparison.id === undefined) {
        movesPart.hidden = true;
        moves = null;
        return;
    }
    if (moves && moves.entry === entry && moves.resolution === resolution) {
        return;
    }
    const asked = { entry, resolution };
    moves = asked;
    const answer = await ask({ op: 'moves', comparison: entry.comparison.id, file: entry.file,
                               resolution });
    if (moves !== asked || shown !== entry) {
        return; // another row was chosen meanwhile
    }
    if (!answer.moves || answer.moves.missing) {
        movesPart.hidden = true;
        return;
    }
    Object.assign(asked, { list: answer.moves, blocks: new Map(), focusedCell: 0,
                           selected: null, comparison: entry.comparison.id });
    const list = answer.moves;
    movesPart.hidden = false;
    movesSummary.textContent = list.summary;
    movesSummary.classList.toggle('failed', list.failed);
    movesHead.textContent = '';
    for (const header of list.headers) {
        const span = document.createElement('span');
        span.setAttribute('role', 'columnheader');
        span.textContent = header;
        movesHead.append(span);
    }
    document.getElementById('moves-list').setAttribute('aria-rowcount', String(list.count + 1));
    movesStrip.hidden = list.strip.length === 0;
    movesStrip.setAttribute('aria-label', list.stripText);
    movesStrip.title = list.stripText;
    drawStrip();
    movesScroll.hidden = list.count === 0;
    movesScroll.scrollTop = 0;
    movesRows.style.height = `${list.count * rowHeight()}px`;
    drawMoveRows();
}

function rowHeight() {
    return movesHead.getBoundingClientRect().height || 24;
}

function drawStrip() {
    const list = moves?.list;
    if (!list || list.strip.length === 0) {
        return;
    }
    const width = movesStrip.clientWidth || 600;
    movesStrip.width = width;
    const context = movesStrip.getContext('2d');
    context.clearRect(0, 0, width, movesStrip.height);
    const bars = list.songBars;
    list.strip.forEach((cell, index) => {
        const left = Math.floor((cell.bar - 1) * width / bars);
        const right = Math.max(Math.floor(cell.bar * width / bars), left + 1);
        context.fillStyle = `rgba(51, 102, 204, ${cell.darkness})`;
        context.fillRect(left, 0, right - left, movesStrip.height);
        if (index === moves.focusedCell && document.activeElement === movesStrip) {
            context.strokeStyle = '#000';
            context.strokeRect(left + 0.5, 0.5, right - left - 1, movesStrip.height - 1);
        }
    });
}

// The list's rows in sight, from the blocks the Worker gave; a block not yet
// here is asked for, and the rows drawn again when it comes.
function drawMoveRows() {
    if (!moves?.list) {
        return;
    }
    const height = rowHeight();
    const first = Math.floor(movesScroll.scrollTop / height);
    const last = Math.min(moves.list.count,
                          first + Math.ceil((movesScroll.clientHeight || 400) / height) + 1);
    const wanted = [];
    for (let block = Math.floor(first / kBlock); block * kBlock < last; ++block) {
        if (!moves.blocks.has(block)) {
            wanted.push(block);
        }
    }
    for (const block of wanted) {
        const current = moves;
        current.blocks.set(block, null);
        ask({ op: 'moveRows', comparison: current.comparison, first: block * kBlock,
              count: kBlock }).then((answer) => {
            if (moves === current) {
                current.blocks.set(block, answer.rows ?? []);
                drawMoveRows();
            }
        });
    }
    movesRows.textContent = '';
    for (let index = first; index < last; ++index) {
        const cells = moves.blocks.get(Math.floor(index / kBlock))?.[index % kBlock];
        const row = document.createElement('div');
        row.className = 'moves-row';
        row.setAttribute('role', 'row');
        row.setAttribute('aria-rowindex', String(index + 2));
        row.style.top = `${index * height}px`;
        row.classList.toggle('selected', index === moves.selected);
        (cells ?? []).forEach((text, column) => {
            const span = document.createElement('span');
            span.setAttribute('role', 'cell');
            span.textContent = text;
            span.className = moves.list.wordColumns[column] ? 'text' : 'number';
            row.append(span);
        });
        movesRows.append(row);
    }
}
movesScroll.addEventListener('scroll', drawMoveRows);

// A bar of the strip: the list scrolls to its first move, which is chosen.
function showBar(index) {
    const list = moves?.list;
    if (!list || index < 0 || index >= list.strip.length) {
        return;
    }
    moves.focusedCell = index;
    moves.selected = list.firstMoves[index];
    movesScroll.scrollTop = moves.selected * rowHeight();
    drawStrip();
    drawMoveRows();
}

movesStrip.addEventListener('click', (event) => {
    const list = moves?.list;
    if (!list || list.strip.length === 0) {
        return;
    }
    const bar = Math.floor(event.offsetX * list.songBars / movesStrip.clientWidth) + 1;
    showBar(list.strip.findIndex((cell) => cell.bar === bar));
});
movesStrip.addEventListener('keydown', (event) => {
    const list = moves?.list;
    if (!list || list.strip.length === 0) {
        return;
    }
    // Where each key leads was decided with the strip, as for the windows.
    const after = list.strip[moves.focusedCell].after;
    const key = { ArrowLeft: 'previous', ArrowRight: 'next', Home: 'first', End: 'last',
                  Enter: 'choose', ' ': 'choose' }[event.key];
    if (key === undefined) {
        return;
    }
    event.preventDefault();
    if (key === 'choose') {
        event.stopPropagation();
        showBar(after.choose);
        return;
    }
    moves.focusedCell = after[key];
    movesStrip.setAttribute('aria-label', list.strip[moves.focusedCell].tip);
    drawStrip();
});
movesStrip.addEventListener('focus', drawStrip);
movesStrip.addEventListener('blur', drawStrip);

function report(text, failed) {
    saveResult.textContent = text;
    saveResult.classList.toggle('failed', failed);
}

// The file at resolution, as the windows save it: what it costs is
// estimated first, a save that moves events is asked about with that cost,
// and only then is the file rescaled and downloaded.
// Whether a save is under way: its buttons wait for it, and a second press
// makes no second file.
let saving = false;
const saveButtons = [document.getElementById('save-row'), document.getElementById('save-typed')];
async function saveAt(resolution, fromRow) {
    if (!shown || saving) {
        return;
    }
    saving = true;
    comparison.setAttribute('aria-busy', 'true');
    document.body.classList.add('busy');
    for (const button of saveButtons) {
        button.disabled = true;
    }
    try {
        await saveAtOnce(resolution, fromRow);
    } finally {
        saving = false;
        comparison.removeAttribute('aria-busy');
        document.body.classList.remove('busy');
        for (const button of saveButtons) {
            button.disabled = false;
        }
    }
}

async function saveAtOnce(resolution, fromRow) {
    const entry = shown;
    const estimate = await ask({ op: 'estimate', file: entry.file, resolution, fromRow });
    const unread = await failureOf(estimate);
    if (unread !== null) {
        report(unread, true);
        return;
    }
    if (estimate.refused) {
        report(estimate.message, true);
        return;
    }
    // A typed resolution joins the rows, chosen, as in the windows.
    if (!entry.table.rows.some((row) => row.resolution === resolution)) {
        entry.targets.push(resolution);
        await redraw(entry, resolution);
    }
    if (!estimate.exact && !window.confirm(estimate.question)) {
        return;
    }
    const answer = await ask({ op: 'rescale', name: entry.name, file: entry.file, resolution,
                               round: true, fromRow });
    const failure = await failureOf(answer);
    if (failure !== null) {
        report(failure, true);
        return;
    }
    if (answer.refused) {
        report(answer.message, true);
        return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(answer.blob);
    link.download = answer.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    report(answer.message, false);
    // The line that says what was saved is brought into view.
    saveResult.scrollIntoView({ block: 'nearest' });
}

// The comparison's own words, as the windows show them.
pageTexts.then((texts) => {
    for (const element of document.querySelectorAll('[data-text]')) {
        // A label keeps a space before its field.
        element.firstChild.textContent = texts[element.dataset.text] +
                                         (element.tagName === 'LABEL' ? ' ' : '');
    }
});

document.getElementById('save-row').addEventListener('click', () => {
    if (chosen !== null) {
        saveAt(chosen, true);
    }
});
document.getElementById('save-typed').addEventListener('click',
                                                     () => saveAt(Number(typed.value), false));
typed.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
        saveAt(Number(typed.value), false);
    }
});

// Each clearing of the list starts a new list: files still waiting from an
// earlier one are not checked, and an answer that comes for one is dropped.
let listNumber = 0;
async function checkAll(files) {
    const list = listNumber;
    for (const file of files) {
        if (list !== listNumber) {
            return;
        }
        await checkFile(file, list);
    }
}

// The list cleared: the files' rows and the comparison go, and with them
// every reference the page kept to the files.
document.getElementById('clear').addEventListener('click', () => {
    ++listNumber;
    results.textContent = '';
    gridBody.textContent = '';
    comparison.hidden = true;
    movesPart.hidden = true;
    moves = null;
    shown = null;
    chosen = null;
});

const input = document.getElementById('files');
input.addEventListener('change', () => {
    const files = [...input.files];
    // Emptied, so that the same files picked again (edited in the sequencer
    // meanwhile) are a change, and checked again.
    input.value = '';
    checkAll(files);
});
// The picker is a button in the page's words over the hidden file input,
// whose own button the browser labels in its own language.
document.getElementById('pick').addEventListener('click', () => input.click());
keyboardRows(results, (row) => row.open?.());
keyboardRows(gridBody, (row) => {
    choose(row);
    saveAt(Number(row.dataset.resolution), true);
}, choose);
// Escape closes the comparison, and the file's row has the focus again.
comparison.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && !comparison.hidden) {
        event.preventDefault();
        closeComparison();
    }
});

function closeComparison() {
    movesPart.hidden = true;
    moves = null;
    const entry = shown;
    comparison.hidden = true;
    shown = null;
    chosen = null;
    const row = [...results.rows].find((candidate) => candidate.entry === entry);
    (row ?? results.rows[0])?.focus();
}
const drop = document.getElementById('drop');
document.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
});
document.addEventListener('dragleave', () => drop.classList.remove('over'));
document.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    filesDropped(event.dataTransfer).then(checkAll);
});

// The files of a drop: a dropped folder gives its "*.mid" files, and those of
// its subfolders, in name order, as quorvel-check -r lists them. The entries
// are taken while the drop lasts; their files are read after.
function filesDropped(transfer) {
    const entries = [...(transfer.items ?? [])].map((item) => item.webkitGetAsEntry?.());
    if (entries.length === 0 || entries.some((entry) => !entry)) {
        return Promise.resolve([...transfer.files]);
    }
    return Promise.all(entries.map(filesOfEntry)).then((lists) => lists.flat());
}

async function filesOfEntry(entry) {
    if (entry.isFile) {
        return [await new Promise((resolve, reject) => entry.file(resolve, reject))];
    }
    const children = [];
    const reader = entry.createReader();
    for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) {
            break;
        }
        children.push(...batch);
    }
    children.sort((a, b) => a.name.localeCompare(b.name, 'ja', { sensitivity: 'base' }));
    const files = [];
    for (const child of children) {
        if (child.isDirectory || (/\.mid$/i.test(child.name) && !child.name.startsWith('.'))) {
            files.push(...await filesOfEntry(child));
        }
    }
    return files;
}

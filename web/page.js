// The page: it hands files to the Worker and draws what comes back. Every
// figure and every text of the check and the comparison comes from the C++
// (the records quorvel-check prints, and the comparison as the windows'
// presenter lays it out, with its texts); nothing of the check, and no
// decision of the comparison, is made here.
'use strict';

// The Worker's source, which the page carries gzipped (a phone's first
// paint waits for every byte of the page), unpacked once by the browser.
async function unpacked(base64) {
    const packed = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    return new Response(new Blob([packed]).stream()
        .pipeThrough(new DecompressionStream('gzip'))).blob();
}
const workerUrl = unpacked(document.getElementById('worker-source').textContent.trim())
    .then((source) => URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
const waiting = new Map(); // question id -> { resolve, progress }
let nextId = 1;

// A Worker as the page uses one, started at once: what is posted to it
// before its source is unpacked waits, in order, and goes to it then.
function pendingWorker() {
    const started = {
        running: null,
        waitingMessages: [],
        ended: false,
        postMessage(message) {
            if (this.running) {
                this.running.postMessage(message);
            } else {
                this.waitingMessages.push(message);
            }
        },
        terminate() {
            this.ended = true;
            this.running?.terminate();
        },
    };
    workerUrl.then((url) => {
        if (started.ended) {
            return;
        }
        const running = new Worker(url);
        running.onmessage = (message) => started.onmessage(message);
        running.onerror = (event) => started.onerror(event);
        started.running = running;
        for (const message of started.waitingMessages) {
            running.postMessage(message);
        }
        started.waitingMessages = [];
    });
    return started;
}

// A Worker whose C++ aborted (out of memory) is of no more use: the questions
// it left are answered as failed, and another Worker takes its place.
function startWorker() {
    const started = pendingWorker();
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
        if (answer.view !== undefined) {
            asked.view(answer.view);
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
// shrinks: after a large file, once it has nothing more to answer and no
// comparison of its is open, another Worker takes its place and the memory is
// given back. What a large file is comes with the texts (knownTexts).

function retireIfIdle() {
    if (worker.heldLarge && waiting.size === 0 && shown?.comparison.from !== worker) {
        worker.terminate();
        worker = startWorker();
    }
}

// question for the Worker; progress hears a check's progress, view each
// thing the comparison's presenter has the page draw.
function ask(question, { progress = () => {}, view = () => {} } = {}) {
    return new Promise((resolve) => {
        const id = nextId++;
        const asked = worker;
        if ((question.file?.size ?? 0) > (knownTexts?.largeFile ?? 0)) {
            asked.heldLarge = true;
        }
        waiting.set(id, {
            resolve: (answer) => {
                answer.from = asked;
                resolve(answer);
                // After the answer is taken in, so that a comparison it opens
                // keeps its Worker.
                queueMicrotask(retireIfIdle);
            },
            progress,
            view,
        });
        worker.postMessage({ ...question, id });
    });
}

// The comparison's and the check's words, as the windows show them.
// The texts, and what the keys do and which file is large, from the C++;
// knownTexts has them at hand for a key's handler, which cannot wait: no
// file is checked and no row is there before they come.
let knownTexts = null;
const pageTexts = ask({ op: 'texts' }).then(({ texts }) => {
    knownTexts = texts;
    return texts;
});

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
const moveChoice = document.getElementById('move-choice');
const keepDivision = document.getElementById('keep-division');
let shown = null; // the file whose comparison is open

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

// The file list's rows take the focus: the keys the C++ gives for it move
// between them, or open the file's comparison, as a click does.
function keyboardRows(body, enter) {
    body.addEventListener('keydown', (event) => {
        const row = event.target.closest('tr');
        const what = knownTexts?.fileListKeys[event.key];
        if (!row || row.parentElement !== body || what === undefined) {
            return;
        }
        event.preventDefault();
        if (what === 'open') {
            enter(row);
            return;
        }
        const next = { previous: row.previousElementSibling, next: row.nextElementSibling,
                       first: body.rows[0], last: body.rows[body.rows.length - 1] }[what] ?? row;
        rovingFocus(body, next);
        next.focus();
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

// Said once to a screen reader, politely: a file's result or failure. A
// save's result is said by its own line, which is a live region itself:
// said here too, it was heard twice.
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
    const texts = await pageTexts;
    const row = results.insertRow();
    row.dataset.name = file.name;
    focusableRow(row);
    cell(row, file.name, 'name', resultLabels[0]);
    const division = cell(row, '', 'number division', resultLabels[1]);
    const divisor = cell(row, '', 'number divisor', resultLabels[2]);
    // Its text names itself (最適分解能－…): no label before it on a card.
    const optimal = cell(row, '', 'optimal', null);
    const status = cell(row, texts.reading, 'status', resultLabels[4]);
    // Refused before it is read: a file the check itself calls abnormal, and
    // one the page cannot hold.
    if (file.size > texts.largestCheckedFile) {
        failRow(row, status, texts.abnormalFile);
        return;
    }
    if (file.size > texts.largestFile) {
        failRow(row, status, texts.tooLarge);
        return;
    }
    const answer = await ask({ op: 'check', name: file.name, file },
                             { progress: (text) => { status.textContent = text; } });
    if (list !== listNumber) {
        return; // the list was cleared meanwhile
    }
    // A file that failed its check counts in the picture of the set too.
    row.summaryPart = answer.summaryPart;
    drawSummary(list);
    const failure = await failureOf(answer);
    if (failure !== null) {
        failRow(row, status, failure);
        return;
    }
    const record = answer.record;
    const entry = { name: file.name, file, comparison: { id: answer.comparison, from: answer.from } };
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
        status.textContent = texts.checked;
        announce(`${file.name}: ${answer.optimalLine}`);
        row.addEventListener('click', () => openComparison(entry, row));
        row.open = () => openComparison(entry, row);
        row.entry = entry;
    } else {
        status.textContent = record.message;
        row.classList.add('failed');
        announce(`${file.name}: ${record.message}`);
    }
    row.classList.add('done');
}

// The comparison of a checked file opens on the windows' presenter, in the
// Worker that checked it: the page draws what it is told and passes on what
// the user does.
function openComparison(entry, row) {
    if (shown === entry) {
        comparison.scrollIntoView({ block: 'start' });
        return;
    }
    selectOnly(results, row);
    shown = entry;
    fieldsFilled = false;
    document.getElementById('comparison-title').textContent = '';
    gridBody.textContent = '';
    movesPart.hidden = true;
    moves = null;
    report('', false);
    comparison.hidden = false;
    // Below a long list the comparison is out of sight: it comes into view.
    comparison.scrollIntoView({ block: 'start' });
    act('open');
}

// The comparison's chosen row takes the focus once it is drawn.
function focusChosenRow() {
    (gridBody.querySelector('tr.selected') ?? comparison).focus();
}

// What the user does in the comparison goes to its presenter in order, one
// thing at a time, as a window's toolkit hands it on; a tolerance typed
// meanwhile goes once, as the field then stands. A question the presenter
// asked is put to the user once its work is done, and the answer goes back.
let queue = [];
let acting = false;
function act(action, argument = null, taken = () => {}) {
    if (!shown) {
        return Promise.resolve();
    }
    if (action === 'tolerance') {
        for (const waiting of queue.filter((w) => w.action === 'tolerance')) {
            waiting.done();
        }
        queue = queue.filter((waiting) => waiting.action !== 'tolerance');
    }
    return new Promise((done) => {
        queue.push({ entry: shown, action, argument, taken, done });
        if (!acting) {
            actInTurn();
        }
    });
}

async function actInTurn() {
    acting = true;
    try {
        while (queue.length > 0) {
            const next = queue.shift();
            if (next.entry === shown) {
                next.taken();
                await actNow(next.entry, next.action, next.argument);
            }
            next.done();
        }
    } finally {
        acting = false;
    }
}

async function actNow(entry, action, argument) {
    // A comparison is known by its number in the Worker that made it; another
    // Worker numbers its own from 1 again.
    let answer = entry.comparison.from === worker ? await actOn(entry, action, argument)
                                                  : { missing: true };
    if (answer.missing && shown === entry) {
        // The Worker that kept it is gone (replaced after a crash, or after
        // a large file): the file is checked again, and its comparison opens
        // anew, with the tolerance the user had typed and the row they had
        // chosen, which a new comparison would otherwise reset.
        const keptTolerance = tolerance.value;
        const keptChoice = moveChoice.selectedIndex;
        const keptKeep = keepDivision.checked;
        const keptResolution = gridBody.querySelector('tr.selected')?.dataset.resolution;
        const again = await ask({ op: 'check', name: entry.name, file: entry.file });
        if (again.comparison === undefined || shown !== entry) {
            report((await failureOf(again)) ?? (await pageTexts).noFile, true);
            return;
        }
        entry.comparison = { id: again.comparison, from: again.from };
        fieldsFilled = false;
        answer = await actOn(entry, 'open', null);
        if (!answer.missing && action !== 'open') {
            if (keptTolerance !== tolerance.value) {
                tolerance.value = keptTolerance;
                await actOn(entry, 'tolerance', keptTolerance);
            }
            if (keptChoice >= 0 && keptChoice !== moveChoice.selectedIndex) {
                await actOn(entry, 'moveChoice', keptChoice);
            }
            const kept = [...gridBody.rows].findIndex((row) =>
                row.dataset.resolution === keptResolution);
            if (kept >= 0 && !gridBody.rows[kept].classList.contains('selected')) {
                selectOnly(gridBody, gridBody.rows[kept]);
                await actOn(entry, 'choose', kept);
            }
            if (keptKeep && !keepDivision.checked) {
                await actOn(entry, 'keepDivision', true);
            }
        }
        if (action !== 'open' && !answer.missing) {
            answer = await actOn(entry, action, argument);
        }
    }
    const failure = await failureOf(answer);
    if (failure !== null && shown === entry) {
        setBusy(false);
        report(failure, true);
        if (answer.crashed) {
            // The list's rows were the failed Worker's: none is shown for a
            // row it may not describe. The table keeps the row chosen, and
            // the next key checks the file again and lists that row anew.
            movesPart.hidden = true;
            moves = null;
        }
    }
    while (entry.question !== undefined && shown === entry) {
        const question = entry.question;
        delete entry.question;
        await actOn(entry, 'rounding', window.confirm(question));
    }
}

// The file goes with each action; the Worker reads it where the action may
// read it.
function actOn(entry, action, argument) {
    return ask({ op: 'act', comparison: entry.comparison.id, action, argument, file: entry.file },
               { view: (message) => drawView(entry, message) });
}

// What the presenter has the page draw, in the order it says it.
let fieldsFilled = false;
function drawView(entry, message) {
    if (shown !== entry) {
        return;
    }
    switch (message.view) {
    case 'table':
        drawTable(message.table);
        // The fields start from the table's values once, as the chosen row
        // takes the focus; a table drawn again keeps what the user typed.
        if (!fieldsFilled) {
            fieldsFilled = true;
            focusChosenRow();
            typed.min = message.table.typedMin;
            typed.max = message.table.typedMax;
            typed.value = message.table.typedDefault;
            tolerance.value = message.table.tolerance;
        }
        break;
    case 'select': {
        const row = gridBody.rows[message.row];
        if (row) {
            selectOnly(gridBody, row);
            row.focus();
            row.scrollIntoView({ block: 'nearest' });
        }
        break;
    }
    case 'moves':
        showMoves(entry, message.moves);
        break;
    case 'scrollMoves':
        scrollMovesTo(message.index);
        break;
    case 'keepDivision':
        keepDivision.disabled = !message.offered;
        keepDivision.checked = message.checked;
        break;
    case 'saveResult':
        report(message.text, message.failed);
        if (message.text) {
            // The line that says what was saved is brought into view.
            saveResult.scrollIntoView({ block: 'nearest' });
        }
        break;
    case 'beep':
        beep();
        break;
    case 'busy':
        setBusy(message.on);
        break;
    case 'askRounding':
        entry.question = message.question;
        break;
    case 'download':
        download(message.name, message.blob);
        break;
    case 'close':
        closeComparison();
        break;
    }
}

// The comparison's rows, its chosen one selected.
function drawTable(table) {
    document.getElementById('comparison-title').textContent = table.title;
    // The file's tracks, a line each, as the windows list them.
    const tracks = document.getElementById('tracks');
    tracks.textContent = '';
    for (const line of table.tracks ?? []) {
        const item = document.createElement('li');
        item.textContent = line;
        tracks.append(item);
    }
    document.getElementById('recommendation').textContent = table.recommendation ?? '';
    // What a save may move: nothing to choose where nothing in particular
    // holds the file back.
    const choices = table.moveChoices ?? [];
    document.getElementById('move-choice-label').hidden = choices.length === 0;
    moveChoice.replaceChildren(...choices.map((text) => new Option(text)));
    moveChoice.selectedIndex = choices.length > 0 ? table.moveChoice : -1;
    const head = document.querySelector('#grid thead tr');
    head.textContent = '';
    for (const header of table.headers) {
        const th = document.createElement('th');
        th.textContent = header;
        head.append(th);
    }
    const hadFocus = gridBody.contains(document.activeElement);
    gridBody.textContent = '';
    table.rows.forEach((line, index) => {
        const gridRow = gridBody.insertRow();
        gridRow.dataset.resolution = line.resolution;
        focusableRow(gridRow);
        // Figures to the right, words (a row's state, a place) to the left.
        line.cells.forEach((text, column) => cell(gridRow, text,
            /^[\d.,―-]+$/.test(text) ? 'number' : 'text', table.headers[column]));
        // Drawn chosen when the presenter takes it, so that the row drawn
        // chosen is the row Enter saves.
        gridRow.addEventListener('click',
                                 () => act('choose', index, () => selectOnly(gridBody, gridRow)));
        // The first click chose the row.
        gridRow.addEventListener('dblclick', () => act('saveRow'));
        if (index === table.chosenRow) {
            selectOnly(gridBody, gridRow);
        }
    });
    if (hadFocus) {
        (gridBody.querySelector('tr.selected') ?? gridBody.rows[0])?.focus();
    }
}

// The events the chosen row moves, under the table: the line that counts
// them per track, the strip across the song and the list, laid out by the
// presenter as the windows show them. The list asks the Worker for the rows
// it draws, a block at a time, so that a million moves cost what a screen of
// them costs.
const movesPart = document.getElementById('moves');
const movesSummary = document.getElementById('moves-summary');
const movesStrip = document.getElementById('moves-strip');
const movesHead = document.querySelector('#moves-list .moves-head');
const movesScroll = document.getElementById('moves-scroll');
const movesRows = document.getElementById('moves-rows');
const kBlock = 100;
let moves = null; // {comparison: {id, from}, list, blocks, focusedCell, selected}

function showMoves(entry, list) {
    moves = { comparison: entry.comparison, list, blocks: new Map(), focusedCell: 0,
              selected: null };
    movesPart.hidden = false;
    movesSummary.textContent = list.summary;
    movesSummary.classList.toggle('failed', list.failed);
    movesHead.textContent = '';
    list.headers.forEach((header, column) => {
        // A header is a button that sorts the list by its column; the
        // presenter says how, and which way it now goes.
        const span = document.createElement('span');
        span.setAttribute('role', 'columnheader');
        if (list.sortColumn === column) {
            span.setAttribute('aria-sort', list.descending ? 'descending' : 'ascending');
        }
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'sort';
        button.textContent = header;
        if (list.sortColumn === column) {
            const arrow = document.createElement('span');
            arrow.setAttribute('aria-hidden', 'true');
            arrow.textContent = list.descending ? ' ▼' : ' ▲';
            button.append(arrow);
        }
        button.addEventListener('click', () => act('sortMoves', column));
        span.append(button);
        movesHead.append(span);
    });
    document.getElementById('moves-list').setAttribute('aria-rowcount', String(list.count + 1));
    movesStrip.hidden = list.strip.length === 0;
    movesStrip.setAttribute('aria-label', list.stripText);
    movesStrip.title = list.stripText;
    drawStrip();
    // Nothing listed: no empty list under its headers.
    document.getElementById('moves-list').hidden = list.count === 0;
    movesScroll.hidden = list.count === 0;
    movesScroll.scrollTop = 0;
    movesRows.style.height = `${listGeometry().content}px`;
    drawMoveRows();
}

// One row's height as the style lays it out, which a phone makes three
// lines.
function rowHeight() {
    return document.getElementById('moves-row-probe').getBoundingClientRect().height || 24;
}

// Where the rows stand in the list. A browser draws no element taller than
// some millions of pixels (Chromium stopped at 1,342,180 rows), so a longer
// list is given that height, and its scroll bar's place stands for the same
// share of its rows: the rows in sight are drawn where it is scrolled to.
function listGeometry() {
    const height = rowHeight();
    const count = moves.list.count;
    const view = movesScroll.clientHeight || 400;
    const whole = count * height;
    const content = Math.min(whole, Number(movesScroll.dataset.tallest) || whole);
    const scaled = whole > content;
    // The first row in sight when the list is scrolled to its end.
    const lastFirst = Math.max(count - Math.floor(view / height), 0);
    const range = Math.max(content - view, 1);
    return {
        height, count, view, content,
        firstAt: (scrollTop) => scaled
            ? Math.min(Math.round(scrollTop / range * lastFirst), lastFirst)
            : Math.floor(scrollTop / height),
        scrollFor: (index) => scaled ? Math.min(index, lastFirst) / Math.max(lastFirst, 1) * range
                                     : index * height,
        topOf: (index, first) => scaled ? movesScroll.scrollTop + (index - first) * height
                                        : index * height,
    };
}

// The strip as the windows paint theirs, from the picture the Worker made
// of it at the strip's width; a picture of another width is asked for, and
// the strip drawn when it comes.
function drawStrip() {
    const list = moves?.list;
    if (!list || list.strip.length === 0) {
        return;
    }
    const width = movesStrip.clientWidth || 600;
    const picture = moves.picture;
    if (picture?.width !== width) {
        const current = moves;
        if (current.pictureAsked !== width && current.comparison.from === worker) {
            current.pictureAsked = width;
            ask({ op: 'stripPicture', comparison: current.comparison.id, width })
                .then((answer) => {
                    if (moves === current && answer.picture) {
                        current.picture = answer.picture;
                        drawStrip();
                    }
                });
        }
        return;
    }
    movesStrip.width = width;
    const context = movesStrip.getContext('2d');
    context.clearRect(0, 0, width, movesStrip.height);
    const runs = picture.runs;
    for (let i = 0; i < runs.length; i += 3) {
        context.fillStyle = `rgba(51, 102, 204, ${runs[i + 2]})`;
        context.fillRect(runs[i], 0, runs[i + 1] - runs[i], movesStrip.height);
    }
    if (document.activeElement === movesStrip) {
        const left = picture.spans[2 * moves.focusedCell];
        const right = picture.spans[2 * moves.focusedCell + 1];
        context.strokeStyle = '#000';
        context.strokeRect(left + 0.5, 0.5, right - left - 1, movesStrip.height - 1);
    }
}

// The list's rows in sight, from the blocks the Worker gave; a block not yet
// here is asked for, and the rows drawn again when it comes.
function drawMoveRows() {
    if (!moves?.list) {
        return;
    }
    const geometry = listGeometry();
    const first = geometry.firstAt(movesScroll.scrollTop);
    const last = Math.min(geometry.count, first + Math.ceil(geometry.view / geometry.height) + 1);
    const wanted = [];
    for (let block = Math.floor(first / kBlock); block * kBlock < last; ++block) {
        if (!moves.blocks.has(block)) {
            wanted.push(block);
        }
    }
    for (const block of wanted) {
        const current = moves;
        if (current.comparison.from !== worker) {
            break;
        }
        current.blocks.set(block, null);
        ask({ op: 'moveRows', comparison: current.comparison.id, first: block * kBlock,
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
        row.style.top = `${geometry.topOf(index, first)}px`;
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

// The list brought to its move index, which is selected.
function scrollMovesTo(index) {
    if (!moves?.list) {
        return;
    }
    moves.selected = index;
    movesScroll.scrollTop = listGeometry().scrollFor(index);
    drawStrip();
    drawMoveRows();
}

// A click on the strip chooses the cell the picture drew there; the presenter
// says where the list goes, or beeps where nothing moves.
movesStrip.addEventListener('click', (event) => {
    const picture = moves?.picture;
    if (!picture || picture.width !== movesStrip.clientWidth) {
        return;
    }
    const cell = picture.cellAt[Math.floor(event.offsetX)] ?? -1;
    if (cell >= 0) {
        moves.focusedCell = cell;
    }
    act('bar', cell >= 0 ? moves.list.strip[cell].bar : null);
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
    moves.focusedCell = after[key];
    if (key === 'choose') {
        event.stopPropagation();
        // Said, as the list goes to the bar's first move out of sight of a
        // screen reader's user.
        announce(list.strip[moves.focusedCell].tip);
        act('bar', list.strip[moves.focusedCell].bar);
        return;
    }
    movesStrip.setAttribute('aria-label', list.strip[moves.focusedCell].tip);
    drawStrip();
});
movesStrip.addEventListener('focus', drawStrip);
movesStrip.addEventListener('blur', drawStrip);

function report(text, failed) {
    saveResult.textContent = text;
    saveResult.classList.toggle('failed', failed);
}

// While the presenter works (a save, or a row's moves), the page shows it,
// and the buttons that would start it again wait.
const saveButtons = [document.getElementById('save-row'), document.getElementById('save-typed'),
                     document.getElementById('save-moves')];
function setBusy(on) {
    if (on) {
        comparison.setAttribute('aria-busy', 'true');
    } else {
        comparison.removeAttribute('aria-busy');
    }
    document.body.classList.toggle('busy', on);
    for (const button of saveButtons) {
        button.disabled = on;
    }
}

// The windows' beep, as a short tone.
let audio = null;
function beep() {
    try {
        audio ??= new AudioContext();
        const tone = audio.createOscillator();
        const gain = audio.createGain();
        gain.gain.value = 0.1;
        tone.frequency.value = 880;
        tone.connect(gain).connect(audio.destination);
        tone.start();
        tone.stop(audio.currentTime + 0.08);
    } catch (error) {
        // No sound to be had: the line under the table says what failed.
    }
}

function download(name, blob) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// The comparison's own words, as the windows show them.
pageTexts.then((texts) => {
    for (const element of document.querySelectorAll('[data-text]')) {
        // A label keeps a space before its field.
        element.firstChild.textContent = texts[element.dataset.text] +
                                         (element.tagName === 'LABEL' ? ' ' : '');
    }
});

// A pressed save button waits until the presenter has answered the press:
// one press gives one file.
function pressed(button, action, argument = () => null) {
    button.addEventListener('click', () => {
        button.disabled = true;
        act(action, argument()).then(() => {
            button.disabled = comparison.hasAttribute('aria-busy');
        });
    });
}
pressed(document.getElementById('save-row'), 'saveRow');
pressed(document.getElementById('save-moves'), 'saveMoves');
pressed(document.getElementById('save-typed'), 'saveTyped', () => typed.value);
typed.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
        event.preventDefault();
        act('enterTyped', typed.value);
    }
});
tolerance.addEventListener('input', () => act('tolerance', tolerance.value));
moveChoice.addEventListener('change', () => act('moveChoice', moveChoice.selectedIndex));
keepDivision.addEventListener('change', () => act('keepDivision', keepDivision.checked));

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

// More than one file checked: the picture of the set, as quorvel-check
// --summary gives it, from the parts each file's row keeps (a Worker may
// have been replaced since), with a chart of the files' optimal resolutions
// and the same figures as a table for a screen reader.
const summary = document.getElementById('summary');
async function drawSummary(list) {
    const parts = [...results.rows].map((row) => row.summaryPart).filter((part) => part);
    const answer = await ask({ op: 'summary', parts });
    if (list !== listNumber) {
        return;
    }
    if (!answer.shown) {
        summary.hidden = true;
        return;
    }
    const lines = document.getElementById('summary-lines');
    lines.replaceChildren(...answer.lines.map((text) => {
        const item = document.createElement('li');
        item.textContent = text;
        return item;
    }));
    const bars = answer.record.optimal;
    const table = document.querySelector('#summary-table tbody');
    table.replaceChildren(...bars.map(({ value, files }) => {
        const tableRow = document.createElement('tr');
        for (const figure of [value, files]) {
            const cell = document.createElement('td');
            cell.textContent = String(figure);
            tableRow.append(cell);
        }
        return tableRow;
    }));
    const chart = document.getElementById('summary-chart');
    const svg = 'http://www.w3.org/2000/svg';
    const most = Math.max(1, ...bars.map((bar) => bar.files));
    const width = 100 / Math.max(bars.length, 1);
    chart.replaceChildren(...bars.flatMap(({ value, files }, i) => {
        const bar = document.createElementNS(svg, 'rect');
        const height = 120 * files / most;
        bar.setAttribute('x', `${i * width + width * 0.1}%`);
        bar.setAttribute('width', `${width * 0.8}%`);
        bar.setAttribute('y', String(130 - height));
        bar.setAttribute('height', String(height));
        bar.setAttribute('class', 'summary-bar');
        const tip = document.createElementNS(svg, 'title');
        tip.textContent = `${value}: ${files}`;
        bar.append(tip);
        const label = document.createElementNS(svg, 'text');
        label.setAttribute('x', `${i * width + width / 2}%`);
        label.setAttribute('y', '150');
        label.setAttribute('text-anchor', 'middle');
        label.textContent = String(value);
        return [bar, label];
    }));
    summary.hidden = false;
}

// The list cleared: the files' rows and the comparison go, and with them
// every reference the page kept to the files.
document.getElementById('clear').addEventListener('click', () => {
    ++listNumber;
    results.textContent = '';
    summary.hidden = true;
    hideComparison();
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
// The comparison's table: its keys go to the presenter.
gridBody.addEventListener('keydown', (event) => {
    if (knownTexts?.tableKeys.includes(event.key)) {
        event.preventDefault();
        act('key', event.key);
    }
});
comparison.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
        event.preventDefault();
        act('key', 'Escape');
    }
});

function hideComparison() {
    gridBody.textContent = '';
    comparison.hidden = true;
    movesPart.hidden = true;
    moves = null;
    shown = null;
    setBusy(false);
    retireIfIdle();
}

// The comparison closed: the file's row has the focus again.
function closeComparison() {
    const entry = shown;
    hideComparison();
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

// The files of a drop: a dropped folder gives its .mid, .midi and .kar files,
// and those of its subfolders, in name order, as quorvel-check -r lists them.
// The entries are taken while the drop lasts; their files are read after.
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
        if (child.isDirectory ||
            (/\.(mid|midi|kar)$/i.test(child.name) && !child.name.startsWith('.'))) {
            files.push(...await filesOfEntry(child));
        }
    }
    return files;
}

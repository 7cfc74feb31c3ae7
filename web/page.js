// The page: it moves bytes to the Worker and draws what comes back. Every
// figure and every text comes from the C++ (the records quorvel-check prints
// and the window's own texts); nothing of the check is done here.
'use strict';

const worker = new Worker(URL.createObjectURL(new Blob(
    [document.getElementById('worker-source').textContent], { type: 'text/javascript' })));
const waiting = new Map(); // question id -> { resolve, progress }
let nextId = 1;

worker.onmessage = (message) => {
    const answer = message.data;
    const asked = waiting.get(answer.id);
    if (!asked) {
        return;
    }
    if (answer.progress !== undefined) {
        asked.progress(answer.progress);
        return;
    }
    waiting.delete(answer.id);
    asked.resolve(answer);
};

function ask(question, progress = () => {}) {
    return new Promise((resolve) => {
        const id = nextId++;
        waiting.set(id, { resolve, progress });
        worker.postMessage({ ...question, id });
    });
}

const results = document.querySelector('#results tbody');
const comparison = document.getElementById('comparison');
const gridBody = document.querySelector('#grid tbody');
const saveResult = document.getElementById('save-result');
const typed = document.getElementById('typed');
let shown = null; // the file whose comparison is open
let chosen = null; // the resolution of the selected row

function cell(row, text, className) {
    const td = row.insertCell();
    td.textContent = text;
    if (className) {
        td.className = className;
    }
    return td;
}

function selectOnly(body, row) {
    for (const other of body.rows) {
        other.classList.toggle('selected', other === row);
    }
}

async function checkFile(file) {
    const row = results.insertRow();
    row.dataset.name = file.name;
    cell(row, file.name, 'name');
    const division = cell(row, '', 'number division');
    const divisor = cell(row, '', 'number divisor');
    const optimal = cell(row, '', 'optimal');
    const status = cell(row, '読み込み中', 'status');
    const bytes = new Uint8Array(await file.arrayBuffer());
    const answer = await ask({ op: 'check', name: file.name, bytes },
                             (text) => { status.textContent = text; });
    const record = answer.record;
    const entry = { name: file.name, bytes, record };
    division.textContent = record.division ?? '';
    divisor.textContent = record.divisor ?? '';
    if (record.status === 'ok') {
        optimal.textContent = answer.optimalLine;
        status.textContent = 'OK';
        row.addEventListener('click', () => openComparison(entry, row));
    } else {
        status.textContent = record.message;
        row.classList.add('failed');
    }
    row.classList.add('done');
}

function openComparison(entry, row) {
    selectOnly(results, row);
    shown = entry;
    document.getElementById('comparison-title').textContent = '分解能の比較 ― ' + entry.name;
    gridBody.textContent = '';
    saveResult.textContent = '';
    for (const line of entry.record.grid) {
        const gridRow = gridBody.insertRow();
        gridRow.dataset.resolution = line.resolution;
        cell(gridRow, line.resolution, 'number');
        cell(gridRow, line.offGrid, 'number');
        cell(gridRow, line.offGridNotes, 'number');
        cell(gridRow, line.maxError, 'number');
        cell(gridRow, line.maxErrorMs.toFixed(2), 'number');
        cell(gridRow, line.first ? line.first.track + ' / ' + line.first.tick : '―', 'number');
        gridRow.addEventListener('click', () => choose(gridRow));
        gridRow.addEventListener('dblclick', () => saveAt(line.resolution));
        if (line.resolution === entry.record.optimal) {
            choose(gridRow);
        }
    }
    typed.value = entry.record.optimal;
    comparison.hidden = false;
}

function choose(gridRow) {
    selectOnly(gridBody, gridRow);
    chosen = Number(gridRow.dataset.resolution);
}

function report(text, failed) {
    saveResult.textContent = text;
    saveResult.classList.toggle('failed', failed);
}

// The file at resolution: exact at once; one that moves events only after
// the user has read what it costs and agreed.
async function saveAt(resolution) {
    if (!shown || !Number.isInteger(resolution) || resolution < 1 || resolution > 32767) {
        report('分解能は 1～32767 で指定してください', true);
        return;
    }
    const answer = await ask({ op: 'rescale', name: shown.name, bytes: shown.bytes, resolution,
                               round: true });
    if (answer.refused) {
        report(answer.message, true);
        return;
    }
    if (!answer.exact && !window.confirm(answer.question)) {
        return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([answer.bytes], { type: 'audio/midi' }));
    link.download = answer.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    report(answer.message, false);
}

document.getElementById('save-row').addEventListener('click', () => saveAt(chosen));
document.getElementById('save-typed').addEventListener('click', () => saveAt(Number(typed.value)));
typed.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
        saveAt(Number(typed.value));
    }
});

async function checkAll(files) {
    for (const file of files) {
        await checkFile(file);
    }
}

const input = document.getElementById('files');
input.addEventListener('change', () => checkAll([...input.files]));
const drop = document.getElementById('drop');
document.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
});
document.addEventListener('dragleave', () => drop.classList.remove('over'));
document.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    checkAll([...event.dataTransfer.files]);
});

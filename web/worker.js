// The Worker that runs the check and the comparison, so that a large file
// never freezes the page. QuorvelModule comes from the compiled C++ placed
// before this text. Files come in as File objects and are read here, so the
// page never copies their bytes; rescaled bytes go out as a Blob. A file that
// cannot be read is answered as such; should the C++ abort (out of memory),
// the error reaches the page, which starts another Worker.
'use strict';
// The compiled C++'s WebAssembly, which the page carries gzipped (kEngine,
// before this text), unpacked by the browser and handed to the module.
async function engineBytes() {
    const packed = Uint8Array.from(atob(kEngine), (c) => c.charCodeAt(0));
    const unpacked = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(unpacked).arrayBuffer();
}
const ready = engineBytes().then((wasm) => QuorvelModule({
    instantiateWasm(imports, done) {
        WebAssembly.instantiate(wasm, imports).then(({ instance, module }) => done(instance, module));
        return {};
    },
}));
// The comparisons this Worker made, and the one open on its presenter.
let store = null;
onmessage = async (message) => {
    try {
        await answer(message.data);
    } catch (error) {
        // The C++ aborted (out of memory) or threw: this Worker is of no more
        // use. The page hears it, answers the question as failed and starts
        // another; an async handler's failure would otherwise reach no one.
        postMessage({ id: message.data.id, crashed: true });
        close();
    }
};

// What the comparison's presenter has the page draw, as it happens: a
// download's bytes go as a Blob, made here (one of 100 MB made on the page
// held it 0.5 s).
function viewMessage(id, message) {
    if (message.view === 'download') {
        const type = message.name.endsWith('.csv') ? 'text/csv' : 'audio/midi';
        const blob = new Blob([message.bytes], { type });
        postMessage({ id, view: { view: 'download', name: message.name, blob } });
        return;
    }
    postMessage({ id, view: message });
}

async function answer(ask) {
    const module = await ready;
    store ??= new module.ComparisonStore();
    if (ask.op === 'texts') {
        postMessage({ id: ask.id, texts: module.comparisonTexts() });
        return;
    }
    if (ask.op === 'stripPicture') {
        postMessage({ id: ask.id, picture: store.stripPicture(ask.comparison, ask.width) });
        return;
    }
    if (ask.op === 'moveRows') {
        postMessage({ id: ask.id, rows: store.moveRows(ask.comparison, ask.first, ask.count) });
        return;
    }
    // The file is read for a check, and for what the comparison may read
    // it for.
    let bytes = null;
    if (ask.file && (ask.op !== 'act' || module.ComparisonStore.reads(ask.action,
                                                                       ask.argument ?? null))) {
        try {
            bytes = new Uint8Array(await ask.file.arrayBuffer());
        } catch (error) {
            postMessage({ id: ask.id, unreadable: true });
            return;
        }
    }
    if (ask.op === 'check') {
        const answer = store.check(ask.name, bytes, '', [], (text) => {
            postMessage({ id: ask.id, progress: text });
        });
        postMessage({
            id: ask.id,
            record: JSON.parse(answer.record),
            resolutionLine: answer.resolutionLine,
            optimalLine: answer.optimalLine,
            holdingTracks: answer.holdingTracks,
            comparison: answer.comparison,
            summaryPart: answer.summaryPart,
        });
    } else if (ask.op === 'summary') {
        const answer = module.summaryOf(ask.parts);
        postMessage({ id: ask.id, shown: answer.shown, record: JSON.parse(answer.record),
                      lines: answer.lines });
    } else if (ask.op === 'act') {
        const answer = store.act(ask.comparison, ask.action, ask.argument ?? null, bytes,
                                 (message) => viewMessage(ask.id, message));
        postMessage({ id: ask.id, missing: answer.missing === true });
    }
}

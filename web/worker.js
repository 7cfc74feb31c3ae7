// The Worker that runs the check and the rescale, so that a large file never
// freezes the page. QuorvelModule comes from the compiled C++ placed before
// this text. Files come in as File objects and are read here, so the page
// never copies their bytes; rescaled bytes go out as a Blob. A file that
// cannot be read is answered as such; should the C++ abort (out of memory),
// the error reaches the page, which starts another Worker.
'use strict';
const ready = QuorvelModule();
// The comparisons this Worker made, for a new tolerance to mark again.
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

async function answer(ask) {
    const module = await ready;
    store ??= new module.ComparisonStore();
    if (ask.op === 'texts') {
        postMessage({ id: ask.id, texts: module.comparisonTexts() });
        return;
    }
    if (ask.op === 'remark') {
        const answer = store.remark(ask.comparison, ask.tolerance);
        postMessage({ id: ask.id, missing: answer.missing, table: answer.table,
                      toleranceMessage: answer.toleranceMessage });
        return;
    }
    if (ask.op === 'moveRows') {
        postMessage({ id: ask.id, rows: store.moveRows(ask.comparison, ask.first, ask.count) });
        return;
    }
    try {
        ask.bytes = new Uint8Array(await ask.file.arrayBuffer());
    } catch (error) {
        postMessage({ id: ask.id, unreadable: true });
        return;
    }
    if (ask.op === 'check') {
        const answer = store.check(ask.name, ask.bytes, ask.tolerance ?? '',
                                   ask.targets ?? [], (text) => {
                                       postMessage({ id: ask.id, progress: text });
                                   });
        if (answer.toleranceMessage !== undefined) {
            postMessage({ id: ask.id, toleranceMessage: answer.toleranceMessage });
            return;
        }
        postMessage({
            id: ask.id,
            record: JSON.parse(answer.record),
            resolutionLine: answer.resolutionLine,
            optimalLine: answer.optimalLine,
            holdingTracks: answer.holdingTracks,
            table: answer.table,
            comparison: answer.comparison,
        });
    } else if (ask.op === 'moves') {
        postMessage({ id: ask.id, moves: store.moves(ask.comparison, ask.bytes, ask.resolution) });
    } else if (ask.op === 'estimate') {
        const answer = module.estimateBytes(ask.bytes, ask.resolution, ask.fromRow);
        postMessage({ id: ask.id, refused: answer.refused, message: answer.message,
                      exact: answer.exact, question: answer.question });
    } else if (ask.op === 'rescale') {
        const answer = module.rescaleBytes(ask.name, ask.bytes, ask.resolution, ask.round,
                                           ask.fromRow);
        const reply = {
            id: ask.id, refused: answer.refused, message: answer.message, line: answer.line,
            exact: answer.exact, name: answer.name,
        };
        if (!answer.refused) {
            // Made here: a Blob of 100 MB made on the page held it 0.5 s.
            reply.blob = new Blob([answer.bytes], { type: 'audio/midi' });
        }
        postMessage(reply);
    }
}

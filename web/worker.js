// The Worker that runs the check and the rescale, so that a large file never
// freezes the page. QuorvelModule comes from the compiled C++ placed before
// this text. Bytes come in as copies; rescaled bytes go out transferred.
'use strict';
const ready = QuorvelModule();
onmessage = async (message) => {
    const module = await ready;
    const ask = message.data;
    if (ask.op === 'check') {
        const answer = module.checkBytes(ask.name, ask.bytes, (text) => {
            postMessage({ id: ask.id, progress: text });
        });
        postMessage({
            id: ask.id,
            record: JSON.parse(answer.record),
            resolutionLine: answer.resolutionLine,
            optimalLine: answer.optimalLine,
        });
    } else if (ask.op === 'rescale') {
        const answer = module.rescaleBytes(ask.name, ask.bytes, ask.resolution, ask.round);
        const reply = {
            id: ask.id, refused: answer.refused, message: answer.message, line: answer.line,
            exact: answer.exact, question: answer.question, name: answer.name,
        };
        if (answer.refused) {
            postMessage(reply);
        } else {
            reply.bytes = answer.bytes;
            postMessage(reply, [answer.bytes.buffer]);
        }
    }
};

// The page's check of one file (the WebAssembly module the page runs, with
// the grid and the record) under node: the median of several runs, in ms.
//   node bench/web-check-time.mjs MODULE.js FILE [RUNS]
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [modulePath, file, runsText] = process.argv.slice(2);
const QuorvelModule = createRequire(import.meta.url)(path.resolve(modulePath));
// Its WebAssembly handed to it, as the page's Worker hands it (node's fetch
// takes no file path).
const module = await QuorvelModule({
    wasmBinary: fs.readFileSync(path.resolve(modulePath).replace(/\.js$/, '.wasm')),
});
const bytes = new Uint8Array(fs.readFileSync(file));
const times = [];
for (let run = 0; run < Number(runsText ?? 15); run++) {
    const start = performance.now();
    const answer = module.checkBytes(path.basename(file), bytes, '', [], null);
    times.push(performance.now() - start);
    if (JSON.parse(answer.record).status !== 'ok') {
        throw new Error('the file did not check');
    }
}
times.sort((a, b) => a - b);
console.log(times[Math.floor(times.length / 2)].toFixed(2));

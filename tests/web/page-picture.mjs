// The page's picture for the README: the page as it is, opened from the disk
// in Debian's chromium, given a sample file, with its comparison open.
//   node tests/web/page-picture.mjs PAGE.html SAMPLE.mid OUT.png
import fs from 'node:fs';
import path from 'node:path';

import { chromium } from 'playwright-core';

const [pageFile, sample, out] = process.argv.slice(2);
const browser = await chromium.launch({
    executablePath: process.env.QUORVEL_CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
});
try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 }, locale: 'ja-JP' });
    await page.goto('file://' + path.resolve(pageFile));
    await page.setInputFiles('#files', [{ name: path.basename(sample), mimeType: 'audio/midi',
                                          buffer: fs.readFileSync(sample) }]);
    const row = page.locator(`#results tbody tr[data-name="${path.basename(sample)}"].done`);
    await row.waitFor();
    await row.click();
    // Drawn as the comparison's presenter, in the Worker, says: its table,
    // then the chosen row's moves.
    await page.locator('#grid tbody tr.selected').waitFor();
    await page.locator('#moves-summary', { hasText: '分解能' }).waitFor();
    await page.screenshot({ path: out, fullPage: true });
} finally {
    await browser.close();
}

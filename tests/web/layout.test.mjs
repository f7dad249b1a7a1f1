// The page on a phone and on a desktop: nothing wider than the screen, the terminal's 80 columns
// whole (its own box scrolls on a narrow screen), a table's results shown; screenshots of both,
// beside EFFRAD_WEB_SCREENSHOT (the README shows docs/'s).
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { openBrowser, typeLine, waitForText, withPage } from './support.mjs';

let session;
let directory;
before(async () => {
    session = await openBrowser();
    directory = mkdtempSync(join(tmpdir(), 'effrad-web-'));
});
after(async () => {
    await session.close();
});

const kStation = [
    'station,date,T,Td,n,lat,T0,eps',
    ...Array.from({ length: 60 }, (_, i) => {
        const day = new Date(Date.UTC(2024, 0, 1 + i)).toISOString().slice(0, 10);
        const t = (-15 + 10 * Math.sin(i / 6)).toFixed(1);
        const n = i % 17 === 5 ? '1.3' : ((i % 10) / 10).toFixed(1);
        return `"Москва, ВДНХ",${day},${t},${(t - 4).toFixed(1)},${n},55.75,${(t - 2).toFixed(1)},0.95`;
    }),
].join('\n') + '\n';

for (const [width, height] of [[412, 915], [1280, 915]]) {
    test(`at ${width}×${height}: no horizontal scrolling, the terminal's 80 columns, the results`,
         async () => {
        await withPage(session, { viewport: { width, height }, dialogue: true }, async ({ page }) => {
            for (const value of ['20', '10', '0.5', '45', '25', '0.95']) await typeLine(page, value);
            await waitForText(page, 'Y/N');
            const file = join(directory, 'station.csv');
            writeFileSync(file, kStation);
            await page.setInputFiles('#table-file', file);
            await page.waitForFunction(() => window.effradTableStatus !== undefined);
            await page.waitForSelector('#table-chart canvas');

            const sizes = await page.evaluate(() => {
                const box = document.getElementById('terminal-box');
                const screen = document.querySelector('#terminal .xterm-screen');
                return {
                    page: document.documentElement.scrollWidth,
                    body: document.body.scrollWidth,
                    columns: window.effradTerminal.cols,
                    box: box.clientWidth, terminal: screen.getBoundingClientRect().width,
                    boxScrolls: box.scrollWidth > box.clientWidth,
                    chart: document.querySelector('#table-chart canvas').getBoundingClientRect().right,
                };
            });
            assert.ok(sizes.page <= width && sizes.body <= width, JSON.stringify(sizes));
            assert.equal(sizes.columns, 80);
            assert.ok(sizes.chart <= width, JSON.stringify(sizes));
            // The whole terminal fits, or its own box scrolls to show the rest.
            assert.ok(sizes.terminal <= sizes.box || sizes.boxScrolls, JSON.stringify(sizes));
            if (width === 412) assert.ok(sizes.boxScrolls, JSON.stringify(sizes));
            const box = page.locator('#terminal-box');
            await box.evaluate((element) => { element.scrollLeft = element.scrollWidth; });
            assert.ok(await box.evaluate((element) => element.scrollLeft > 0 ||
                                                      element.scrollWidth <= element.clientWidth));
            await box.evaluate((element) => { element.scrollLeft = 0; });

            if (process.env.EFFRAD_WEB_SCREENSHOT) {
                const path = join(dirname(process.env.EFFRAD_WEB_SCREENSHOT), `web-page-${width}.png`);
                mkdirSync(dirname(path), { recursive: true });
                await page.screenshot({ path, fullPage: true });
            }
        });
    });
}

// The web page's timings in headless Chromium, for scripts/bench. Prints "name value" lines:
//   first_prompt_ms  from the start of the page's load to its first question drawn, waiting for
//                    the answer (a fresh browser context each run: nothing cached)
//   table_ms         the table mode in the page's worker on TABLE, from the file chosen to the
//                    download offered
// Usage: node bench/web_bench.mjs SITE TABLE RUNS
import { openBrowser } from '../tests/web/support.mjs';

const [site, table, runs] = process.argv.slice(2);
process.env.EFFRAD_WEB_SITE = site;
const session = await openBrowser();
try {
    for (let i = 0; i < Number(runs); ++i) {
        const context = await session.browser.newContext();
        const page = await context.newPage();
        await page.goto(session.url);
        await page.waitForFunction(
            () => performance.getEntriesByName('effrad-first-prompt').length > 0);
        const firstPrompt = await page.evaluate(
            () => performance.getEntriesByName('effrad-first-prompt')[0].startTime);
        console.log(`first_prompt_ms ${firstPrompt.toFixed(1)}`);

        await page.setInputFiles('#table-file', table);
        await page.waitForFunction(() => performance.getEntriesByName('effrad-table').length > 0,
                                   null, { timeout: 600000 });
        const tableTime = await page.evaluate(
            () => performance.getEntriesByName('effrad-table')[0].duration);
        console.log(`table_ms ${tableTime.toFixed(1)}`);
        await context.close();
    }
} finally {
    await session.close();
}

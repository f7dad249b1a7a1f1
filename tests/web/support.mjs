// What the page's tests share: the site served on a free port, Debian's Chromium driven by
// playwright-core, and the terminal widget's screen read back as rows of cells.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { serve } from '../../web/serve.mjs';

// playwright-core is installed with the page's packages, in web/node_modules.
const { chromium } = createRequire(new URL('../../web/package.json', import.meta.url))(
    'playwright-core');

export const kRoot = new URL('../../', import.meta.url).pathname;
// The site: EFFRAD_WEB_SITE, or scripts/build-web's.
export const kSite = () => process.env.EFFRAD_WEB_SITE ?? `${kRoot}build-web/site`;

// The server and the browser for one test file.
export async function openBrowser() {
    const server = await serve(kSite(), 0);
    const browser = await chromium.launch({
        executablePath: process.env.EFFRAD_CHROMIUM ?? '/usr/bin/chromium',
        // Root in a container has no user namespaces for Chromium's sandbox.
        args: ['--no-sandbox'],
    });
    const url = `http://127.0.0.1:${server.address().port}/`;
    return {
        url,
        browser,
        async close() {
            await browser.close();
            await new Promise((done) => server.close(done));
        },
    };
}

// A fresh browser context (downloads accepted; `options` as newContext takes them) with one page
// on the site. `prepare(context)` runs before the page loads (routes, init scripts); `load: false`
// leaves the page blank; `dialogue` waits for the first question and puts the keyboard on the
// widget. The page's uncaught errors are gathered in `errors`.
export async function openPage(session, { prepare, load = true, dialogue = false, ...options } = {}) {
    const context = await session.browser.newContext({ acceptDownloads: true, ...options });
    try {
        if (prepare) await prepare(context);
        const page = await context.newPage();
        const errors = [];
        page.on('pageerror', (error) => errors.push(error));
        // Everything the page loads comes from its own site: it works offline once loaded.
        page.on('request', (request) => {
            const url = request.url();
            if (!url.startsWith(session.url) && !/^(data|blob):/.test(url)) {
                errors.push(new Error(`fetched from elsewhere: ${url}`));
            }
        });
        if (load) await page.goto(session.url);
        if (dialogue) {
            await waitForText(page, 'Температура воздуха');
            await page.click('#terminal');
        }
        return { page, context, errors };
    } catch (error) {
        await context.close();
        throw error;
    }
}

// openPage's page handed to `use({page, context, errors})`, its context closed after it whether
// it passed or failed; nothing may have been thrown in the page by then.
export async function withPage(session, options, use) {
    const opened = await openPage(session, options);
    try {
        await use(opened);
        assert.deepEqual(opened.errors, [], 'errors thrown in the page');
    } finally {
        await opened.context.close();
    }
}

// The visible screen of the widget: each row's text, each cell's colours as palette indexes
// (-1: the widget's default), and the cursor.
export async function readScreen(page) {
    return page.evaluate(() => {
        const buffer = window.effradTerminal.buffer.active;
        const rows = [];
        const cells = [];
        for (let y = 0; y < window.effradTerminal.rows; ++y) {
            const line = buffer.getLine(buffer.viewportY + y);
            rows.push(line.translateToString(true));
            const row = [];
            for (let x = 0; x < window.effradTerminal.cols; ++x) {
                const cell = line.getCell(x);
                row.push({
                    char: cell.getChars() || ' ',
                    fg: cell.isFgDefault() ? -1 : cell.getFgColor(),
                    bg: cell.isBgDefault() ? -1 : cell.getBgColor(),
                });
            }
            cells.push(row);
        }
        return { rows, cells, cursor: { x: buffer.cursorX, y: buffer.cursorY } };
    });
}

// Waits until the widget has drawn `text` somewhere on its screen.
export async function waitForText(page, text, timeout = 10000) {
    await page.waitForFunction((wanted) => {
        const terminal = window.effradTerminal;
        if (!terminal) return false;
        const buffer = terminal.buffer.active;
        for (let y = 0; y < terminal.rows; ++y) {
            const line = buffer.getLine(buffer.viewportY + y);
            if (line && line.translateToString(true).includes(wanted)) return true;
        }
        return false;
    }, text, { timeout });
    // The widget draws what it was given at once; let it take all that came with it.
    await page.evaluate(() => new Promise((done) => window.effradTerminal.write('', done)));
}

// Types a line key by key and ends it with Enter.
export async function typeLine(page, text) {
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
}

// The native program, whose output the page's must equal: EFFRAD_BINARY, or scripts/test-web's
// build of it.
export const kNative = process.env.EFFRAD_BINARY ?? `${kRoot}build-web/native/effrad`;

// Waits until `predicate` holds for the rows of text on the widget's screen (it runs in the page:
// it may use nothing but its argument).
export async function waitForRows(page, predicate, timeout = 10000) {
    // The rows are read in the page and judged here: the page's policy forbids making code of
    // text, so the predicate never goes into the page.
    const deadline = Date.now() + timeout;
    for (;;) {
        const rows = await page.evaluate(() => {
            const terminal = window.effradTerminal;
            const buffer = terminal.buffer.active;
            const rows = [];
            for (let y = 0; y < terminal.rows; ++y) {
                rows.push(buffer.getLine(buffer.viewportY + y).translateToString(true));
            }
            return rows;
        });
        if (predicate(rows)) return;
        if (Date.now() > deadline) {
            throw new Error(`the screen did not come to hold what was awaited:\n${rows.join('\n')}`);
        }
        await new Promise((done) => setTimeout(done, 20));
    }
}

// Watches the page's long tasks (50 ms or more) from now on; longestTask() then gives the longest
// one's duration in milliseconds, 0 when there was none.
export async function watchLongTasks(page) {
    await page.evaluate(() => {
        window.effradLongest = 0;
        new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) {
                window.effradLongest = Math.max(window.effradLongest, entry.duration);
            }
        }).observe({ type: 'longtask' });
    });
}

// The longest long task since watchLongTasks(), once the tasks so far have been observed (by the
// next frame).
export async function longestTask(page) {
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
    return page.evaluate(() => window.effradLongest);
}

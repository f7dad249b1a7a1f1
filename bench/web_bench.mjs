// The web page's timings in headless Chromium, for scripts/bench. Prints "name value" lines:
//   first_prompt_ms  from the start of the page's load to its first question drawn, waiting for
//                    the answer (a fresh browser context each run: nothing cached)
//   table_ms         the table mode in the page's worker on TABLE, from the file chosen to the
//                    download offered
//   table_cpu_ms     the processor time all of the browser's processes took meanwhile (user and
//                    system, every thread): on a shared machine the wall time counts the waits
//                    for a processor too, this does not
//   bad_ms           with a fourth argument BAD, a file of refused rows: the page's run of it, from
//                    the file chosen to the download offered
//   bad_longest_ms   the longest task of the page's main thread meanwhile, of those a long-task
//                    observer reports (50 ms or more; 0 when there was none)
// Usage: node bench/web_bench.mjs SITE TABLE RUNS [BAD]
import { readdirSync, readFileSync } from 'node:fs';
import { longestTask, openBrowser, watchLongTasks } from '../tests/web/support.mjs';

const [site, table, runs, bad] = process.argv.slice(2);
process.env.EFFRAD_WEB_SITE = site;

// The processor time of every process under process `root` (not its own), in milliseconds (Linux).
function cpuMs(root) {
    const stats = [];
    for (const name of readdirSync('/proc')) {
        if (!/^\d+$/.test(name)) continue;
        try {
            const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
            // The fields after the command's name, which is in parentheses.
            const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
            stats.push({ pid: Number(name), ppid: Number(fields[1]),
                         ticks: Number(fields[11]) + Number(fields[12]) });
        } catch {
            // gone meanwhile
        }
    }
    const under = new Set([root]);
    let grown = true;
    while (grown) {
        grown = false;
        for (const { pid, ppid } of stats) {
            if (under.has(ppid) && !under.has(pid)) {
                under.add(pid);
                grown = true;
            }
        }
    }
    under.delete(root);
    const ticks = stats.filter(({ pid }) => under.has(pid)).reduce((sum, s) => sum + s.ticks, 0);
    return ticks * 10;  // 100 ticks a second
}

const session = await openBrowser();
// The browser runs under this process (playwright starts it), and nothing else does.
const browserPid = process.platform === 'linux' ? process.pid : null;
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

        const cpuBefore = browserPid ? cpuMs(browserPid) : NaN;
        await page.setInputFiles('#table-file', table);
        await page.waitForFunction(() => performance.getEntriesByName('effrad-table').length > 0,
                                   null, { timeout: 600000 });
        const cpu = browserPid ? cpuMs(browserPid) - cpuBefore : NaN;
        const tableTime = await page.evaluate(
            () => performance.getEntriesByName('effrad-table')[0].duration);
        console.log(`table_ms ${tableTime.toFixed(1)}`);
        if (browserPid) console.log(`table_cpu_ms ${cpu.toFixed(0)}`);
        if (bad) {
            // The tasks from the choice of the file on.
            await watchLongTasks(page);
            await page.evaluate(() => { window.effradTableStatus = undefined; });
            await page.setInputFiles('#table-file', bad);
            await page.waitForFunction(() => window.effradTableStatus !== undefined, null,
                                       { timeout: 600000 });
            const longest = await longestTask(page);
            const duration = await page.evaluate(
                () => performance.getEntriesByName('effrad-table')[0].duration);
            console.log(`bad_ms ${duration.toFixed(1)}`);
            console.log(`bad_longest_ms ${longest.toFixed(1)}`);
        }
        await context.close();
    }
} finally {
    await session.close();
}

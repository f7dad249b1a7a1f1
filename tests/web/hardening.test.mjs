// The page against what goes wrong: requests the server cannot read, the Content-Security-Policy
// enforced, a worker that fails partway, and no network after the first visit.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { kPolicy, kWasmPolicy } from '../../web/policy.mjs';
import { kNative, kRoot, kSite, openBrowser, typeLine, waitForText, withPage } from './support.mjs';

let session;
let directory;
before(async () => {
    session = await openBrowser();
    directory = mkdtempSync(join(tmpdir(), 'effrad-web-'));
});
after(async () => {
    await session.close();
});

// A request of `path` exactly as given (no escaping by the client).
function get(path) {
    return new Promise((done, failed) => {
        const url = new URL(session.url);
        request({ host: url.hostname, port: url.port, path }, (response) => {
            response.resume();
            response.on('end', () => done(response));
        }).on('error', failed).end();
    });
}

test('the server answers a path it cannot read with 400 and goes on serving', async () => {
    const cases = [
        ['/%ff', 400], ['/%', 400], ['/%00', 400], ['/', 200], ['/index.html', 200],
        ['/inputs.html', 200], ['/../../etc/passwd', 404], ['/%2e%2e/%2e%2e/etc/passwd', 404],
        ['/..%2f..%2fetc%2fpasswd', 404], ['/no-such-file', 404],
    ];
    for (const [path, status] of cases) {
        assert.equal((await get(path)).statusCode, status, path);
    }
    // Still serving, with the policy of each document.
    assert.equal((await get('/')).headers['content-security-policy'], kWasmPolicy);
    assert.equal((await get('/table-worker.js')).headers['content-security-policy'], kWasmPolicy);
    assert.equal((await get('/inputs.html')).headers['content-security-policy'], kPolicy);
});

test('the page states its policy, has no inline script, and works with the policy enforced',
     async () => {
    const html = readFileSync(`${kSite()}/index.html`, 'utf8');
    const meta = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(html);
    assert.equal(meta?.[1], kWasmPolicy);
    for (const script of html.match(/<script[^>]*>[^<]*<\/script>/g)) {
        assert.match(script, /^<script( type="module")? src="[^"]+"><\/script>$/);
    }
    assert.doesNotMatch(html, /\son[a-z]+=/);
    assert.doesNotMatch(kPolicy, /wasm-unsafe-eval|unsafe-eval|https?:|\*/);
    assert.doesNotMatch(kWasmPolicy, /'unsafe-eval'|https?:|\*/);

    // Every violation of the policy, from the page's start on.
    const watch = (context) => context.addInitScript(() => {
        window.effradViolations = [];
        document.addEventListener('securitypolicyviolation', (event) => {
            window.effradViolations.push(`${event.violatedDirective} ${event.blockedURI}`);
        });
    });
    await withPage(session, { prepare: watch, dialogue: true }, async ({ page }) => {
        for (const value of ['20', '10', '0.5', '45', '25', '0.95']) await typeLine(page, value);
        await waitForText(page, '95.78');
        const file = join(directory, 'policy.txt');
        writeFileSync(file, '20 10 0.5 45 25 0.95\n');
        await page.setInputFiles('#table-file', file);
        await page.waitForFunction(() => window.effradTableStatus === 0);
        assert.deepEqual(await page.evaluate(() => window.effradViolations), []);

        // Enforced, not only stated: an inline script and an inline handler do not run.
        const ran = await page.evaluate(() => {
            window.effradInline = [];
            const script = document.createElement('script');
            script.textContent = 'window.effradInline.push("script");';
            document.body.append(script);
            const button = document.createElement('button');
            button.setAttribute('onclick', 'window.effradInline.push("handler")');
            document.body.append(button);
            button.click();
            button.remove();
            return window.effradInline;
        });
        assert.deepEqual(ran, []);
        assert.ok((await page.evaluate(() => window.effradViolations))
            .some((violation) => violation.startsWith('script-src')));
    });
});

// The native program's results for `file`.
function native(file) {
    const run = spawnSync(kNative, ['--table', file], { maxBuffer: 1 << 30 });
    assert.ok(run.status === 0 || run.status === 1, run.stderr.toString());
    return run.stdout;
}

// The program's script with its writes wrapped: `after(stream, writes)` runs in the worker after
// each write.
function wrappedScript(after) {
    return `${readFileSync(`${kSite()}/effrad-table.js`, 'utf8')}
        const effradOriginal = createEffradTable;
        createEffradTable = (module) => {
            const write = module.effradWrite;
            let writes = 0;
            module.effradWrite = (stream, bytes) => {
                write(stream, bytes);
                if (stream === 1) (${after})(++writes);
            };
            return effradOriginal(module);
        };`;
}

test('a worker that fails or dies shows why and offers what it had computed', async () => {
    const file = join(directory, 'long.txt');
    const rows = [];
    for (let i = 0; i < 100000; ++i) rows.push(`${-30 + (i % 80)} -30 0.5 45 25 0.95`);
    writeFileSync(file, rows.join('\n') + '\n');
    const expected = native(file);
    const script = (after) => (route) => route.fulfill({
        contentType: 'text/javascript', body: wrappedScript(after) });
    const cases = [
        // The program's script is missing: the worker cannot start.
        { name: 'no script', route: (route) => route.fulfill({ status: 404, body: '' }),
          partial: false, reason: /: .+/ },
        // The run breaks off after its third write of results, with an error.
        { name: 'broken off', partial: true, reason: /out of memory/,
          route: script((writes) => {
              if (writes === 3) throw new Error('out of memory');
          }) },
        // The worker hangs after a megabyte of results (some of them handed over) and the browser
        // stops it outright, as it does a worker out of memory: no error, no message, it is gone.
        { name: 'died', partial: true, reason: /браузер остановил вычисления/, stop: true,
          route: script((writes) => {
              if (writes !== 16) return;
              for (const until = Date.now() + 60000; Date.now() < until;);
          }) },
    ];
    for (const { name, route, partial, reason, stop } of cases) {
        const prepare = (context) => context.route('**/effrad-table.js', route);
        await withPage(session, { serviceWorkers: 'block', prepare }, async ({ page }) => {
            await page.setInputFiles('#table-file', file);
            if (stop) {
                // Once the page has the first results.
                await page.waitForFunction(() => /^Строк: [1-9]/.test(
                    document.getElementById('table-counts').textContent), null, { timeout: 20000 });
                await page.evaluate(() => window.effradTableWorker.terminate());
            }
            await page.waitForSelector('#table-failure:not([hidden])', { timeout: 20000 });
            const failure = await page.textContent('#table-failure');
            assert.match(failure, /^Расчёт прерван: .+/, name);
            assert.match(failure, reason, name);
            assert.equal(await page.evaluate(() => window.effradTableStatus), null, name);
            if (partial) {
                const [saved] = await Promise.all([page.waitForEvent('download'),
                                                   page.click('#table-download')]);
                const bytes = readFileSync(await saved.path());
                assert.equal(saved.suggestedFilename(), 'long.effrad.partial.tsv', name);
                assert.ok(bytes.length > 0 && bytes.length < expected.length, `${name}: ${bytes.length}`);
                // Whole rows, as the program wrote them.
                assert.ok(bytes.equals(expected.subarray(0, bytes.length)), name);
                assert.equal(bytes[bytes.length - 1], 10, name);
                const rows = bytes.toString().split('\n').length - 2;  // less the header
                assert.equal(await page.textContent('#table-counts'),
                             `Строк: ${rows}; рассчитано: ${rows}; без результата: 0.`, name);
            } else {
                // Nothing computed, nothing offered.
                assert.equal(await page.isVisible('#table-download'), false, name);
            }
        });
    }
});

test('after the first visit the page works offline: the dialogue and the table', async () => {
    await withPage(session, {}, async ({ page, context }) => {
        await waitForText(page, 'Температура воздуха');
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null);

        await context.setOffline(true);
        await page.reload();
        await waitForText(page, 'Температура воздуха');
        await page.click('#terminal');
        for (const value of ['20', '10', '0.5', '45', '25', '0.95']) await typeLine(page, value);
        await waitForText(page, '95.78');
        const file = join(directory, 'offline.txt');
        writeFileSync(file, '20 10 0.5 45 25 0.95\n-5 -10 0.3 60 -8 0.95\n');
        await page.setInputFiles('#table-file', file);
        await page.waitForFunction(() => window.effradTableStatus !== undefined);
        assert.equal(await page.evaluate(() => window.effradTableStatus), 0);
        assert.equal(await page.textContent('#table-counts'), 'Строк: 2; рассчитано: 2; без результата: 0.');
        await page.click('#about a');
        await page.waitForURL(/inputs\.html$/);
        assert.match(await page.textContent('h1'), /Какие значения принимаются/);
    });
});

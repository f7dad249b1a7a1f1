// The table in the page: a file chosen or dropped, `effrad --table` run on it in the page's worker,
// and the downloaded result byte for byte the native program's for the same file.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { kNative, kRoot, openBrowser } from './support.mjs';

// A header, a comment, a bad value, a row of five values, a CRLF line, blank lines, a row with
// commas, a last line without its line end.
const kTable = [
    'T\tTd\tn\tlat\tT0\teps',
    '# station 1',
    '20 10 0.5 45 25 0.95',
    '-5\t-10\t0.3\t60\t-8\t0.95',
    '20 10 abc 45 25 0.95',
    '20 10 0.5 45 25',
    '',
    '30 15 0.2 $2D 40 0.9\r',
    '25; 12; 1; 0; 25; 1',
    '10 5 0.7 91 12 0.96',
    '-30 -30 0 90 -50 0',
].join('\n');

let session;
let directory;
before(async () => {
    session = await openBrowser();
    directory = mkdtempSync(join(tmpdir(), 'effrad-web-'));
});
after(async () => {
    await session.close();
});

// The native program on the file: its results as `effrad --table FILE` writes them, and its
// messages as when it reads the file as standard input, which is how the page hands it over.
function native(file, full) {
    const options = full ? ['--full'] : [];
    const named = spawnSync(kNative, ['--table', file, ...options]);
    const piped = spawnSync(kNative, ['--table', '-', ...options], { input: readFileSync(file) });
    assert.ok(named.status === 0 || named.status === 1, named.stderr.toString());
    assert.ok(named.stdout.equals(piped.stdout));
    assert.equal(named.status, piped.status);
    return { stdout: named.stdout, stderr: piped.stderr.toString('utf8'), status: named.status };
}

// Waits for the link and saves what it downloads.
async function download(page) {
    await page.waitForSelector('#table-download:not([hidden])');
    const [saved] = await Promise.all([page.waitForEvent('download'),
                                       page.click('#table-download')]);
    return readFileSync(await saved.path());
}

async function messages(page) {
    return (await page.textContent('#table-messages')).split('\n').filter((line) => line !== '');
}

test('a chosen file: the download equals effrad --table, the refused rows are listed', async () => {
    const file = join(directory, 'observations.txt');
    writeFileSync(file, kTable);
    const expected = native(file, false);
    assert.equal(expected.status, 1);  // the fixture has refused rows

    const context = await session.browser.newContext({ acceptDownloads: true });
    const page = await context.newPage();
    await page.goto(session.url);
    await page.setInputFiles('#table-file', file);
    const bytes = await download(page);
    assert.ok(bytes.equals(expected.stdout),
              `page:\n${bytes.toString()}\nnative:\n${expected.stdout.toString()}`);
    assert.deepEqual(await messages(page), expected.stderr.split('\n').filter((l) => l !== ''));
    assert.equal(await page.evaluate(() => window.effradTableStatus), 1);
    assert.equal(await page.getAttribute('#table-download', 'download'),
                 'observations.effrad.tsv');
    assert.equal(await page.evaluate(() => document.getElementById('table-progress').value), 1);
    await context.close();
});

test('a dropped file with --full: every quantity as the native program writes it', async () => {
    const file = join(directory, 'dropped.csv');
    const rows = ['T,Td,n,lat,T0,eps'];
    // Values across the whole accepted ranges, so that the quantities' last digits are exercised.
    for (let i = 0; i < 400; ++i) {
        const t = -30 + (i * 7.3) % 80;
        rows.push([t.toFixed(2), (t - (i % 13)).toFixed(1), ((i % 11) / 10).toFixed(1),
                   String(i % 91), (-50 + (i * 3.7) % 250).toFixed(3),
                   ((i % 100) / 99).toFixed(4)].join(','));
    }
    writeFileSync(file, rows.join('\r\n') + '\r\n');
    const expected = native(file, true);

    const context = await session.browser.newContext({ acceptDownloads: true });
    const page = await context.newPage();
    await page.goto(session.url);
    await page.check('#table-full');
    const content = readFileSync(file).toString('base64');
    await page.evaluate(([name, base64]) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes], name));
        const drop = document.getElementById('table-drop');
        drop.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true }));
        drop.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
    }, ['dropped.csv', content]);
    const bytes = await download(page);
    assert.ok(bytes.equals(expected.stdout), 'the download differs from effrad --table --full');
    assert.deepEqual(await messages(page), expected.stderr.split('\n').filter((l) => l !== ''));
    assert.equal(await page.textContent('#table-rows'), 'строк прочитано: 401');
    // A CSV with a header comes back as CSV, and the link says so.
    assert.equal(await page.getAttribute('#table-download', 'download'), 'dropped.effrad.csv');
    await context.close();
});

test('the entries that only the x87 arithmetic gets right: the bits of the x86 program', async () => {
    // The page computes in software; its --full output must be the recorded x86 one.
    const context = await session.browser.newContext({ acceptDownloads: true });
    const page = await context.newPage();
    await page.goto(session.url);
    await page.check('#table-full');
    await page.setInputFiles('#table-file', `${kRoot}tests/data/sensitive_entries.csv`);
    const bytes = await download(page);
    const expected = readFileSync(`${kRoot}tests/data/sensitive_entries.full.tsv`);
    assert.ok(bytes.equals(expected), `page:\n${bytes.toString()}`);
    assert.equal(await page.evaluate(() => window.effradTableStatus), 0);
    await context.close();
});

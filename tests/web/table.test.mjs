// The table in the page: a file chosen or dropped, `effrad --table` run on it in the page's worker,
// and the downloaded result byte for byte the native program's for the same file.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { kNative, kRoot, longestTask, openBrowser, watchLongTasks, withPage } from './support.mjs';

// The options of the table mode this build of the program has: the page offers the ones the
// program is getting too, and their checks run once it has them.
function nativeHas(option) {
    const run = spawnSync(kNative, ['--table', '-', ...option], { input: '' });
    return !run.stderr.toString().includes('неизвестный параметр') &&
        !run.stderr.toString().includes('нужно tsv или csv');
}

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
    const options = Array.isArray(full) ? full : full ? ['--full'] : [];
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

    await withPage(session, {}, async ({ page }) => {
        await page.setInputFiles('#table-file', file);
        const bytes = await download(page);
        assert.ok(bytes.equals(expected.stdout),
                  `page:\n${bytes.toString()}\nnative:\n${expected.stdout.toString()}`);
        assert.deepEqual(await messages(page), expected.stderr.split('\n').filter((l) => l !== ''));
        assert.equal(await page.evaluate(() => window.effradTableStatus), 1);
        assert.equal(await page.getAttribute('#table-download', 'download'),
                     'observations.effrad.tsv');
        assert.equal(await page.evaluate(() => document.getElementById('table-progress').value), 1);
    });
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

    await withPage(session, {}, async ({ page }) => {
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
    });
});

test('the entries that only the x87 arithmetic gets right: the bits of the x86 program', async () => {
    // The page computes in software; its --full output must be the recorded x86 one.
    await withPage(session, {}, async ({ page }) => {
        await page.check('#table-full');
        await page.setInputFiles('#table-file', `${kRoot}tests/data/sensitive_entries.csv`);
        const bytes = await download(page);
        const expected = readFileSync(`${kRoot}tests/data/sensitive_entries.full.tsv`);
        assert.ok(bytes.equals(expected), `page:\n${bytes.toString()}`);
        assert.equal(await page.evaluate(() => window.effradTableStatus), 0);
    });
});

// Python's csv module on the program's output: the header, the rows, and how many have an empty F.
function pythonRead(bytes, delimiter) {
    const script = [
        'import csv, io, json, sys',
        'text = sys.stdin.buffer.read().decode("utf-8-sig")',
        `rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=${JSON.stringify(delimiter)}))`,
        'f = rows[0].index("F")',
        'print(json.dumps({"header": rows[0], "rows": rows[1:],',
        '                  "empty": sum(1 for row in rows[1:] if row[f] == "")}))',
    ].join('\n');
    const run = spawnSync('/usr/bin/python3', ['-c', script], { input: bytes });
    assert.equal(run.status, 0, run.stderr.toString());
    return JSON.parse(run.stdout.toString());
}

// `text` in Windows-1251, as Python encodes it.
function cp1251(text) {
    const run = spawnSync('/usr/bin/python3', ['-c',
        'import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode().encode("cp1251"))'],
    { input: text });
    assert.equal(run.status, 0, run.stderr.toString());
    return run.stdout;
}

// Waits for the run to end; its status.
async function finished(page, timeout = 30000) {
    await page.waitForFunction(() => window.effradTableStatus !== undefined, null, { timeout });
    return page.evaluate(() => window.effradTableStatus);
}

const counts = (read) => `Строк: ${read.rows.length}; рассчитано: ${read.rows.length - read.empty}; ` +
    `без результата: ${read.empty}.`;

// A station file as a spreadsheet exports it: quoted names with commas and quotes, a date column,
// gaps, a value out of range, a row of the wrong length.
const kStation = [
    'station,date,T,Td,n,lat,T0,eps',
    '27612,2024-01-05,-5.2,-9.8,0.3,55.0,-7.5,0.95',
    '27612,2024-01-06,-3.1,-6.0,1.2,55.0,-4.0,0.95',
    '"Москва, ВДНХ",2024-01-07,-4.8,-9.1,0.6,55,-6.9,0.95',
    '27612,2024-01-08,-2.2,-5.8,0.3,55.0,-4.5,0.95',
    '27612,2024-01-09,,-5.8,NA,55.0,-4.5,0.95',
    '27612,2024-01-10,1.2,-1.8,0.8,55.0,0.5,0.95',
    '27612,2024-01-11,1.2,-1.8,0.8,55.0,0.5',
    '"Кунгур ""Северный""",2024-01-12,3.5,1.0,0.1,57,4.0,0.96',
].join('\r\n') + '\r\n';

test('each option chosen in the page is the program\'s: the download equals effrad --table with ' +
     'the same options, and the page shows that command', async () => {
    const file = join(directory, 'station.csv');
    writeFileSync(file, kStation);
    await withPage(session, {}, async ({ page }) => {
        await page.setInputFiles('#table-file', file);
        await finished(page);
        const cases = [
            { set: { output: 'tsv' }, args: ['--output', 'tsv'] },
            { set: { full: true }, args: ['--output', 'tsv', '--full'] },
            { set: { output: 'csv' }, args: ['--output', 'csv', '--full'] },
            { set: { output: '', full: false }, args: [] },
        ];
        for (const { set, args } of cases) {
            await page.evaluate(() => { window.effradTableStatus = undefined; });
            // A changed option runs the program again on the same file.
            if ('output' in set) await page.selectOption('#table-output', set.output);
            if ('full' in set) await page.setChecked('#table-full', set.full);
            assert.equal(await finished(page), 1, args.join(' '));
            const expected = native(file, args);
            const bytes = await download(page);
            assert.ok(bytes.equals(expected.stdout), `${args.join(' ')}:\n${bytes.toString()}`);
            assert.equal(await page.textContent('#table-command'),
                         ['effrad', '--table', 'station.csv', ...args].join(' '));
        }
    });
});

test('a header that does not name the six columns: chosen in select boxes, passed as --columns',
     async () => {
    const file = join(directory, 'renamed.csv');
    writeFileSync(file, [
        'Станция;Дата;Темп;Роса;Облачность;Широта;Тпов;Излуч',
        '27612;05.01.2024;-5,2;-9,8;0,3;55;-7,5;0,95',
        '27612;06.01.2024;-3,1;-6;0,9;55;-4;0,95',
        '27612;07.01.2024;-3,1;-6;1,9;55;-4;0,95',
    ].join('\n') + '\n');
    await withPage(session, {}, async ({ page }) => {
        await page.setInputFiles('#table-file', file);
        await finished(page);
        assert.ok(await page.isVisible('#table-columns'));
        const names = ['Темп', 'Роса', 'Облачность', 'Широта', 'Тпов', 'Излуч'];
        assert.deepEqual(await page.$$eval('#table-column-T option', (options) =>
            options.map((option) => option.value)), ['', 'Станция', 'Дата', ...names]);
        const entries = ['T', 'Td', 'n', 'lat', 'T0', 'eps'];
        for (const [i, entry] of entries.entries()) {
            await page.evaluate(() => { window.effradTableStatus = undefined; });
            await page.selectOption(`#table-column-${entry}`, names[i]);
        }
        // The last choice completes the mapping and runs the program with it.
        assert.equal(await finished(page), 1);
        const columns = entries.map((entry, i) => `${entry}=${names[i]}`).join(',');
        const expected = native(file, ['--columns', columns]);
        const bytes = await download(page);
        assert.ok(bytes.equals(expected.stdout), bytes.toString());
        assert.equal(await page.textContent('#table-command'),
                     `effrad --table renamed.csv --columns ${columns}`);
        assert.equal(await page.textContent('#table-counts'), counts(pythonRead(expected.stdout, ';')));
        // Drawn against the dates, written the Russian way.
        assert.match(await page.textContent('#table-chart-caption'), /по Дата/);
    });
});

test('the summary, the preview and the chart say what the program wrote', async () => {
    const file = join(directory, 'station.csv');
    writeFileSync(file, kStation);
    const expected = native(file, []);
    const read = pythonRead(expected.stdout, ',');
    await withPage(session, {}, async ({ page }) => {
        await page.setInputFiles('#table-file', file);
        assert.equal(await finished(page), 1);

        assert.equal(await page.textContent('#table-counts'), counts(read));
        // The reasons: one line for each kind of message, with how many rows had it.
        // The summary line at the end is no row's reason.
        const messageLines = expected.stderr.split('\n').filter((line) => line.startsWith('effrad: строка'));
        const reasons = new Map();
        for (const line of messageLines) {
            const reason = line.replace(/^effrad: строка \d+(?:, столбец \d+ \(([^)]*)\))?: /,
                                        (_, name) => (name ? `${name}: ` : ''));
            reasons.set(reason, (reasons.get(reason) ?? 0) + 1);
        }
        const shown = await page.$$eval('#table-reasons tr', (trs) => trs.slice(1).map((tr) =>
            Array.from(tr.cells, (cell) => cell.textContent)));
        assert.deepEqual(new Map(shown.filter(([reason]) => !reason.startsWith('effrad: '))
            .map(([reason, count]) => [reason, Number(count)])), reasons);

        // The preview: the rows as Python reads them, the refused ones marked with their messages.
        const preview = await page.$$eval('#table-preview tr', (trs) => trs.map((tr) => ({
            cells: Array.from(tr.cells, (cell) => cell.textContent),
            refused: tr.className === 'refused', title: tr.title })));
        assert.deepEqual(preview[0].cells, read.header);
        assert.deepEqual(preview.slice(1).map((row) => row.cells), read.rows);
        const f = read.header.indexOf('F');
        for (const [i, row] of preview.slice(1).entries()) {
            assert.equal(row.refused, read.rows[i][f] === '', `row ${i + 1}`);
            // Its messages: those naming its line of the file (the header is line 1).
            const own = messageLines.filter((line) => line.startsWith(`effrad: строка ${i + 2},`) ||
                                                      line.startsWith(`effrad: строка ${i + 2}:`));
            assert.equal(row.title, own.join('\n'), `row ${i + 1}`);
        }

        // The chart: by date, a point for each computed row, a mark for each refused one; hovering a
        // mark shows its row.
        assert.match(await page.textContent('#table-chart-caption'), /по date/);
        const data = await page.evaluate(() => window.effradChart.data.map((series) => Array.from(series)));
        assert.deepEqual(data[0], read.rows.map((row) => Date.parse(`${row[1]}T00:00:00Z`) / 1000));
        assert.deepEqual(data[1], read.rows.map((row) => (row[f] === '' ? null : Number(row[f]))));
        assert.deepEqual(data[2].map((mark) => mark !== null), read.rows.map((row) => row[f] === ''));
        const refused = read.rows.findIndex((row) => row[f] === '');
        // The cursor takes the point nearest along the x axis.
        const where = await page.evaluate((i) => {
            const chart = window.effradChart;
            return { x: chart.valToPos(chart.data[0][i], 'x'), y: chart.over.clientHeight / 2 };
        }, refused);
        await page.hover('#table-chart .u-over', { position: where });
        await page.waitForFunction((row) => document.getElementById('table-point').dataset.row === row,
                                   String(refused + 1));
        const point = await page.textContent('#table-point');
        assert.ok(point.startsWith(`строка ${refused + 1}: station=27612; date=${read.rows[refused][1]}`),
                  point);
        assert.match(point, /— n: Степень облачности/);
    });
});

test('lines are counted as the program ends them: LF, CR LF, CR alone', async () => {
    const row = '20 10 0.5 45 25 0.95';
    const cases = [
        [`${row}\r${row}\r${row}\r`, 3],
        [`${row}\r\n${row}\r\n${row}`, 3],
        [`${row}\n\r${row}\r\r\n${row}\n`, 5],
        [row, 1],
        // Blank lines the program skips, past the worker's first block of 4 MiB, whose end
        // falls between a CR and its LF: still one line end.
        [`${row}\n${'\r\n'.repeat(2100000)}${row}`, 2100002],
    ];
    await withPage(session, {}, async ({ page }) => {
        for (const [i, [content, lines]] of cases.entries()) {
            const file = join(directory, `lines${i}.txt`);
            writeFileSync(file, content);
            const expected = native(file, []);
            await page.evaluate(() => { window.effradTableStatus = undefined; });
            await page.setInputFiles('#table-file', file);
            await finished(page);
            assert.equal(await page.textContent('#table-rows'), `строк прочитано: ${lines}`,
                         JSON.stringify(content));
            assert.ok((await download(page)).equals(expected.stdout));
        }
    });
});

test('a file of refused rows only: messages arrive in bounded pieces, the page stays responsive',
     async () => {
    // Each row refused for a value out of range and a missing one: two messages a row.
    const rows = Number(process.env.EFFRAD_WEB_BAD_ROWS ?? 200000);
    const file = join(directory, 'bad.txt');
    writeFileSync(file, '99 10 0.5 45 25 NA\n'.repeat(rows));
    await withPage(session, {}, async ({ page }) => {
        // The tasks from the choice of the file on (not those of the page's loading).
        await watchLongTasks(page);
        await page.setInputFiles('#table-file', file);
        assert.equal(await finished(page, 600000), 1);
        const longest = await longestTask(page);
        const duration = await page.evaluate(
            () => performance.getEntriesByName('effrad-table')[0].duration);
        console.log(`# ${rows} refused rows: ${duration.toFixed(0)} ms, longest task ${longest} ms`);
        assert.ok(longest <= 200, `the page stalled for ${longest} ms`);
        assert.equal(await page.textContent('#table-counts'),
                     `Строк: ${rows}; рассчитано: 0; без результата: ${rows}.`);
        // The program tells 100 rows of each reason and counts the rest in its summary: the page
        // shows what it wrote.
        const shown = (await page.textContent('#table-messages')).split('\n');
        const expected = spawnSync(kNative, ['--table', '-'], { input: readFileSync(file),
                                                                maxBuffer: 1 << 30 });
        const written = expected.stderr.toString().split('\n').filter((line) => line !== '');
        assert.deepEqual(shown.slice(0, written.length), written);
        // Every message is in their download, as the program wrote them.
        const [saved] = await Promise.all([page.waitForEvent('download'),
                                           page.click('#table-messages-download')]);
        assert.ok(readFileSync(await saved.path()).equals(expected.stderr));
    });
});

// The options the program is being given for the files Russian users have: the page passes them
// as they are, and these checks run once the program has them.
test('a Russian Excel export in Windows-1251: --encoding cp1251, --output excel',
     { skip: !nativeHas(['--encoding', 'cp1251']) && 'the program has no --encoding yet' },
     async () => {
    const file = join(directory, 'excel.csv');
    writeFileSync(file, cp1251('Станция;Дата;T;Td;n;lat;T0;eps\r\n' +
                               '"Москва; ВДНХ";05.01.2024;-5,2;-9,8;0,3;55;-7,5;0,95\r\n' +
                               'Кунгур;06.01.2024;-3,1;-6;1,3;57;-4;0,95\r\n'));
    const cases = [
        { encoding: 'cp1251', output: '', args: ['--encoding', 'cp1251'] },
        { encoding: 'cp1251', output: 'excel', args: ['--encoding', 'cp1251', '--output', 'excel'],
          skip: !nativeHas(['--output', 'excel']) },
    ];
    await withPage(session, {}, async ({ page }) => {
        for (const { encoding, output, args, skip } of cases) {
            if (skip) continue;
            await page.selectOption('#table-encoding', encoding);
            await page.selectOption('#table-output', output);
            await page.evaluate(() => { window.effradTableStatus = undefined; });
            await page.setInputFiles('#table-file', file);
            assert.equal(await finished(page), 1);
            const expected = native(file, args);
            assert.ok((await download(page)).equals(expected.stdout), args.join(' '));
            assert.equal(await page.textContent('#table-command'),
                         ['effrad', '--table', 'excel.csv', ...args].join(' '));
            assert.equal(await page.$eval('#table-preview tr:nth-child(2) td', (td) => td.textContent),
                         'Москва; ВДНХ');
            assert.equal(await page.textContent('#table-counts'),
                         'Строк: 2; рассчитано: 1; без результата: 1.');
        }
    });
});

test('--missing empty: rows with a gap get an empty result and no message',
     { skip: !nativeHas(['--missing', 'empty']) && 'the program has no --missing yet' },
     async () => {
    const file = join(directory, 'station.csv');
    writeFileSync(file, kStation);
    await withPage(session, {}, async ({ page }) => {
        await page.check('#table-missing');
        await page.setInputFiles('#table-file', file);
        await finished(page);
        const expected = native(file, ['--missing', 'empty']);
        assert.ok((await download(page)).equals(expected.stdout));
        assert.equal(await page.textContent('#table-command'),
                     'effrad --table station.csv --missing empty');
        assert.equal(await page.textContent('#table-counts'), counts(pythonRead(expected.stdout, ',')));
    });
});

test('a station name holding a line end is one row in the preview, the counts and the chart, in ' +
     'CSV and in the `;` output', async () => {
    const file = join(directory, 'names.csv');
    writeFileSync(file, 'station,date,T,Td,n,lat,T0,eps\r\n' +
                        '"Москва\nВДНХ",2024-01-05,-5.2,-9.8,0.3,55.0,-7.5,0.95\r\n' +
                        '27612,2024-01-06,-3.1,-6.0,1.2,55.0,-4.0,0.95\r\n' +
                        '"Кунгур\r\n""Северный""",2024-01-07,3.5,1.0,0.1,57,4.0,0.96\r\n');
    const cases = [
        { output: '', args: [], delimiter: ',' },
        { output: 'excel', args: ['--output', 'excel'], delimiter: ';',
          skip: !nativeHas(['--output', 'excel']) },
    ];
    await withPage(session, {}, async ({ page }) => {
        for (const { output, args, delimiter, skip } of cases) {
            if (skip) continue;
            await page.selectOption('#table-output', output);
            await page.evaluate(() => { window.effradTableStatus = undefined; });
            await page.setInputFiles('#table-file', file);
            await finished(page);
            const expected = native(file, args);
            assert.ok((await download(page)).equals(expected.stdout), args.join(' '));
            const read = pythonRead(expected.stdout, delimiter);
            assert.equal(read.rows.length, 3);
            const preview = await page.$$eval('#table-preview tr', (trs) => trs.map((tr) =>
                Array.from(tr.cells, (cell) => cell.textContent)));
            assert.deepEqual(preview, [read.header, ...read.rows], args.join(' '));
            assert.equal(await page.textContent('#table-counts'), counts(read));
            const xs = await page.evaluate(() => Array.from(window.effradChart.data[0]));
            assert.deepEqual(xs, read.rows.map((row) => Date.parse(`${row[1]}T00:00:00Z`) / 1000));
        }
    });
});

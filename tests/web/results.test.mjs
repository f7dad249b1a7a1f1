// What the page reads from a table run's output and messages (web/results.mjs), without a browser:
// the pieces cut anywhere, the messages tied to their rows, the time column, the decimation.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
    decimate, kPreviewRows, kShownMessages, readMessage, readTime, RunResults, splitFields, timeColumn,
} from '../../web/results.mjs';

const utf8 = (text) => new TextEncoder().encode(text);

// The worker's pieces for `events` ([stream, text] in the order written), cut after every
// `size` bytes of output or messages: links as the worker makes them.
function pieces(events, size) {
    const made = [];
    let output = [];
    let messages = [];
    let links = [];
    let outputTotal = 0;
    let messagesTotal = 0;
    const handOver = () => {
        const join = (parts) => Uint8Array.from(parts.flatMap((part) => Array.from(part)));
        made.push({ output: join(output), messages: join(messages), links: Float64Array.from(links) });
        output = [];
        messages = [];
        links = [];
    };
    for (const [stream, text] of events) {
        // Written byte by byte, so that the cuts fall anywhere, inside a character too.
        const bytes = utf8(text);
        if (stream === 2) links.push(messagesTotal, outputTotal);
        for (const byte of bytes) {
            (stream === 1 ? output : messages).push(Uint8Array.of(byte));
            if (stream === 1) ++outputTotal; else ++messagesTotal;
            if (output.length + messages.length >= size) handOver();
        }
    }
    handOver();
    return made;
}

function read(events, size) {
    const results = new RunResults();
    for (const piece of pieces(events, size)) results.add(piece);
    results.finish();
    return results;
}

// A run as the program writes it: a header, rows, messages before the rows they are about, a
// notice about no row, and a summary at the end.
const kRun = [
    [1, 'station,date,T,Td,n,lat,T0,eps,F\n'],
    [1, '"Москва, ВДНХ",2024-01-05,-5.2,-9.8,0.3,55,-7.5,0.95,73.49\n'],
    [2, 'effrad: строка 3, столбец 5 (n): Степень облачности n должна находиться в диапазоне [0;1]\n'],
    [1, '27612,2024-01-06,-3.1,-6.0,1.2,55,-4.0,0.95,\n'],
    [2, 'effrad: строка 4, столбец 3 (T): нет значения\n'],
    [2, 'effrad: строка 4, столбец 5 (n): Степень облачности n должна находиться в диапазоне [0;1]\n'],
    [1, '27612,2024-01-07,,-6.0,7,55,-4.0,0.95,\n'],
    [1, '"a ""quoted"" name",2024-01-08,-2.2,-5.8,0.3,55,-4.5,0.95,70.76\n'],
    [2, 'effrad: строк: 4, рассчитано 2\n'],
];

test('rows, counts, reasons and notices are the same wherever the pieces are cut', () => {
    for (const size of [1, 2, 3, 7, 64, 1 << 20]) {
        const results = read(kRun, size);
        assert.deepEqual(results.header, ['station', 'date', 'T', 'Td', 'n', 'lat', 'T0', 'eps', 'F'],
                         `size ${size}`);
        assert.deepEqual([results.rows, results.computed, results.empty], [4, 2, 2], `size ${size}`);
        assert.deepEqual(Array.from(results.f.view), [73.49, NaN, NaN, 70.76]);
        assert.deepEqual(results.reasons, [
            ['n: Степень облачности n должна находиться в диапазоне [0;1]', 2],
            ['T: нет значения', 1],
        ], `size ${size}`);
        assert.deepEqual(Array.from(results.reasonOfRow.view), [-1, 0, 1, -1]);
        assert.deepEqual(results.preview.map((row) => row.messages.length), [0, 1, 2, 0]);
        assert.deepEqual(results.preview[0].fields[0], 'Москва, ВДНХ');
        assert.deepEqual(results.preview[3].fields[0], 'a "quoted" name');
        assert.deepEqual(results.notices, ['effrad: строк: 4, рассчитано 2'], `size ${size}`);
        assert.equal(results.messageLines, 4);
        assert.equal(results.timeColumn, 1);
        assert.ok(results.byTime);
        // Each row's first byte: the bytes of the output up to it are the rows before it.
        const output = utf8(kRun.filter(([stream]) => stream === 1).map(([, t]) => t).join(''));
        const second = results.rowStarts.values[1];
        assert.equal(new TextDecoder().decode(output.subarray(second)).slice(0, 6), '27612,');
    }
});

test('output variants: TSV, semicolons with decimal commas and CRLF, --full, no last line end',
     () => {
    const cases = [
        { output: 'T\tTd\tn\tlat\tT0\teps\tF\n20\t10\t0.5\t45\t25\t0.95\t95.78\n', f: [95.78] },
        { output: '\ufeffdate;T;Td;n;lat;T0;eps;F\r\n05.01.2024;-5,2;-9,8;0,3;55;-7,5;0,95;73,49\r\n',
          f: [73.49], time: 0 },
        { output: 'T,Td,n,lat,T0,eps,F,F1,KT,KV,COB,KOB,F0\n1,2,3,4,5,6,,,,,,,\n' +
                  '20,10,0.5,45,25,0.95,95.78,1,2,3,4,5,6', f: [NaN, 95.78] },
    ];
    for (const { output, f, time = -1 } of cases) {
        const results = read([[1, output]], 5);
        assert.deepEqual(Array.from(results.f.view), f, output);
        assert.equal(results.timeColumn, time, output);
    }
});

test('a line end inside a quoted field is part of its record in CSV and `;`, not in TSV', () => {
    const cases = [
        { name: 'CSV', output: 'station,T,Td,n,lat,T0,eps,F\n' +
                               '"Москва\nВДНХ",20,10,0.5,45,25,0.95,95.78\n' +
                               '"a ""b""\r\nc",20,10,0.5,45,25,0.95,\n' +
                               '27612,20,10,0.5,45,25,0.95,95.78\n',
          names: ['Москва\nВДНХ', 'a "b"\r\nc', '27612'], f: [95.78, NaN, 95.78] },
        { name: 'excel', output: '\ufeffstation;T;Td;n;lat;T0;eps;F\r\n' +
                                 '"Москва\r\nВДНХ";20;10;0,5;45;25;0,95;95,78\r\n' +
                                 '"x;\n""";20;10;0,5;45;25;0,95;95,78\r\n',
          names: ['Москва\r\nВДНХ', 'x;\n"'], f: [95.78, 95.78] },
        // In TSV a quote is a character like any other, and a line end is never in a field.
        { name: 'TSV', output: 'station\tT\tTd\tn\tlat\tT0\teps\tF\n' +
                               '5" snow\t20\t10\t0.5\t45\t25\t0.95\t95.78\n' +
                               'a\\nb\t20\t10\t0.5\t45\t25\t0.95\t95.78\n',
          names: ['5" snow', 'a\\nb'], f: [95.78, 95.78] },
    ];
    for (const { name, output, names, f } of cases) {
        for (const size of [1, 3, 16, 1 << 20]) {
            const results = read([[1, output]], size);
            const what = `${name}, pieces of ${size}`;
            assert.deepEqual(results.preview.map((row) => row.fields[0]), names, what);
            assert.deepEqual(Array.from(results.f.view), f, what);
            // Each row starts where the bytes before it end, the line ends inside it included.
            const bytes = utf8(output);
            const starts = Array.from(results.rowStarts.view);
            const rows = starts.map((start, i) => new TextDecoder()
                .decode(bytes.subarray(start, starts[i + 1] ?? bytes.length)));
            assert.equal(rows.join(''), output.slice(output.indexOf('\n') + 1), what);
        }
    }
});

test('rows past the preview, read in place, give what the first rows give', () => {
    // Each output's rows ([text, F as written]) repeated well past the rows the preview splits,
    // and read in pieces cut anywhere.
    const cases = [
        { name: 'TSV', header: 'station\tT\tTd\tn\tlat\tT0\teps\tF\n',
          rows: [['5" snow\t20\t10\t0.5\t45\t25\t0.95\t95.78\n', '95.78'],
                 ['a\\tb\t-30\t-30\t1\t90\t-50\t1\t-0.05\n', '-0.05'],
                 ['x\t\t10\t0.5\t45\t25\t0.95\t\n', ''],
                 ['y\t20\t10\t0.5\t45\t200\t0.95\t-1234567.80\n', '-1234567.80']] },
        { name: 'excel', header: '\ufeffdate;T;Td;n;lat;T0;eps;F\r\n', time: 0,
          rows: [['05.01.2024 06:00;-5,2;-9,8;0,3;55;-7,5;0,95;73,49\r\n', '73,49'],
                 ['05.01.2024 07:00;20;10;2;55;-7,5;0,95;\r\n', ''],
                 ['06.01.2024;-5,2;-9,8;0,3;55;-7,5;0,95;-0,00\r\n', '-0,00']] },
        { name: 'CSV with quotes', header: 'station,T,Td,n,lat,T0,eps,F\n',
          rows: [['"Москва\nВДНХ",20,10,0.5,45,25,0.95,95.78\n', '95.78'],
                 ['27612,20,10,0.5,45,25,0.95,0.10\n', '0.10'],
                 ['"a, ""b""\r\nc",20,10,0.5,45,25,0.95,\n', ''],
                 ['Тикси,20,10,0.5,45,25,0.95,12345678901234.56\n', '12345678901234.56']] },
        { name: '--full', header: 'T,Td,n,lat,T0,eps,F,F1,KT,KV,COB,KOB,F0\n',
          rows: [['20,10,0.5,45,25,0.95,95.78,318.55,1.5,0.36,0.63,0.84,95.781234567890123\n',
                  '95.78'],
                 ['20,10,7,45,25,0.95,,,,,,,\n', '']] },
    ];
    for (const { name, header, rows, time = -1 } of cases) {
        const repeats = Math.ceil((3 * kPreviewRows) / rows.length);
        const all = Array.from({ length: repeats }, () => rows).flat();
        // The last line without its line end.
        const output = header + all.map(([text]) => text).join('').replace(/\r?\n$/, '');
        const expected = all.map(([, f]) => (f === '' ? NaN : Number(f.replace(',', '.'))));
        for (const size of [5, 4096, 1 << 20]) {
            const results = read([[1, output]], size);
            const what = `${name}, pieces of ${size}`;
            assert.equal(results.rows, all.length, what);
            assert.deepEqual(Array.from(results.f.view), expected, what);
            assert.equal(results.timeColumn, time, what);
            if (time >= 0) {
                assert.equal(results.times.length, all.length, what);
                assert.ok(results.times.view.every((t) => !Number.isNaN(t)), what);
            }
            const bytes = utf8(output);
            const starts = Array.from(results.rowStarts.view);
            const texts = starts.map((start, i) => new TextDecoder()
                .decode(bytes.subarray(start, starts[i + 1] ?? bytes.length)));
            assert.equal(texts.join(''), output.slice(header.length), what);
        }
    }
});

test('message lines shown are bounded, the rest only counted', () => {
    const events = [[1, 'T\tTd\tn\tlat\tT0\teps\tF\n']];
    for (let i = 0; i < kShownMessages + 5; ++i) {
        events.push([2, `effrad: строка ${i + 2}, столбец 1 (T): нет значения\n`]);
        events.push([1, '\t10\t0.5\t45\t25\t0.95\t\n']);
    }
    const results = read(events, 4096);
    assert.equal(results.shown.length, kShownMessages);
    assert.equal(results.messageLines, kShownMessages + 5);
    assert.deepEqual(results.reasons, [['T: нет значения', kShownMessages + 5]]);
    assert.equal(results.notices.length, 0);
});

test('fields, times and messages as read', () => {
    const fields = [
        ['a,b,,c', ',', ['a', 'b', '', 'c']],
        ['"a,b";"c""d";', ';', ['a,b', 'c"d', '']],
        ['"x"\t"y"', '\t', ['"x"', '"y"']],
    ];
    for (const [line, separator, expected] of fields) {
        assert.deepEqual(splitFields(line, separator), expected, line);
    }
    const times = [
        ['2024-01-05', Date.UTC(2024, 0, 5)],
        ['2024-01-05 13:30', Date.UTC(2024, 0, 5, 13, 30)],
        ['2024-01-05T13:30:15Z', Date.UTC(2024, 0, 5, 13, 30, 15)],
        ['05.01.2024 06:00', Date.UTC(2024, 0, 5, 6)],
        ['31.02.2024', NaN],
        ['2024-13-01', NaN],
        ['27612', NaN],
        ['55.0', NaN],
        ['', NaN],
    ];
    for (const [text, expected] of times) assert.deepEqual(readTime(text), expected, text);
    // Named as a time, or the first that holds one; never one of the inputs nor F.
    assert.equal(timeColumn(['id', 'when', 'Дата', 'F'], ['1', '2024-01-01', '2024-01-02', '5'], 3),
                 2);
    assert.equal(timeColumn(['id', 'when', 'F'], ['1', '2024-01-01', '5'], 2), 1);
    assert.equal(timeColumn(['T', 'F'], ['2024-01-01', '5'], 1), -1);
    const messages = [
        ['effrad: строка 12, столбец 3 (n): нет значения', { line: 12, reason: 'n: нет значения' }],
        ['effrad: строка 7: нужно 6 значений, найдено 5', { line: 7, reason: 'нужно 6 значений, найдено 5' }],
        ['effrad: -: Input/output error', { line: 0, reason: '' }],
    ];
    for (const [text, expected] of messages) assert.deepEqual(readMessage(text), expected, text);
});

test('decimation chooses the rows that a choice row by row chooses, whatever the columns', () => {
    // Few distinct values (ties: the first of them counts), runs of rows without F, a row count
    // that is no multiple of anything.
    const values = [];
    for (let i = 0; i < 12345; ++i) {
        const refused = (i % 1000 >= 300 && i % 1000 < 340) || i % 37 === 3;
        values.push(refused ? '' : String((((i * 7919) % 13) - 6) / 4));
    }
    const results = new RunResults();
    const output = ['T\tTd\tn\tlat\tT0\teps\tF', ...values.map((v) => `1\t2\t0\t4\t5\t1\t${v}`)];
    results.add({ output: utf8(output.join('\n') + '\n'), messages: new Uint8Array(), links: [] });
    results.finish();
    const f = values.map((v) => (v === '' ? NaN : Number(v)));
    for (const width of [1, 2, 3, 7, 16, 17, 100, 771, 12344, 12345, 100000]) {
        const per = Math.max(1, Math.ceil(f.length / width));
        const rows = [];
        for (let first = 0; first < f.length; first += per) {
            let low = -1;
            let high = -1;
            let refused = -1;
            for (let row = first; row < Math.min(f.length, first + per); ++row) {
                if (Number.isNaN(f[row])) {
                    if (refused < 0) refused = row;
                    continue;
                }
                if (low < 0 || f[row] < f[low]) low = row;
                if (high < 0 || f[row] > f[high]) high = row;
            }
            rows.push(...[...new Set([low, high, refused])].filter((row) => row >= 0)
                .sort((a, b) => a - b));
        }
        const points = decimate(results, width);
        assert.deepEqual(points.rows, rows, `width ${width}`);
        assert.deepEqual(points.marks, rows.map((row) => (Number.isNaN(f[row]) ? 0 : null)),
                         `width ${width}`);
    }
});

test('decimation: a few points a pixel column, the extremes and the first refused row kept', () => {
    const results = new RunResults();
    const rows = ['T\tTd\tn\tlat\tT0\teps\tF'];
    const f = [];
    for (let i = 0; i < 100000; ++i) {
        const value = i % 997 === 5 ? NaN : Math.sin(i / 1000) * 50 + 60 + (i === 54321 ? 100 : 0);
        f.push(value);
        rows.push(`1\t2\t0\t4\t5\t1\t${Number.isNaN(value) ? '' : value}`);
    }
    results.add({ output: utf8(rows.join('\n') + '\n'), messages: new Uint8Array(), links: [] });
    results.finish();
    const points = decimate(results, 500);
    assert.ok(points.x.length <= 3 * 500 + 3, `${points.x.length} points`);
    // Every point is its row's, in order; the largest F and every run's refused row are there.
    for (let i = 0; i < points.x.length; ++i) {
        const row = points.rows[i];
        assert.equal(points.x[i], row + 1);
        if (points.f[i] === null) assert.ok(Number.isNaN(f[row]));
        else assert.equal(points.f[i], f[row]);
        if (i > 0) assert.ok(row > points.rows[i - 1]);
    }
    assert.ok(points.rows.includes(54321));
    assert.equal(points.marks.filter((mark) => mark !== null).length,
                 new Set(f.flatMap((value, row) => (Number.isNaN(value) ? [Math.floor(row / 200)] : []))).size);
});

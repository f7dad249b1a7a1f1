// The page's table: a chosen or dropped file run through `effrad --table -` with the options chosen
// in the page (each is the program's own option, shown as the command line it makes) in a worker;
// its results and messages arrive in pieces, are counted and drawn as they come, and stay
// downloadable byte for byte as the program wrote them.
import { decimate, kShownReasons, RunResults, splitFields } from './results.mjs';

const $ = (id) => document.getElementById(id);
const text = (key, ...values) => window.effradText(key, ...values);

const chooser = $('table-file');
const drop = $('table-drop');
const options = {
    encoding: $('table-encoding'), output: $('table-output'), full: $('table-full'),
    missing: $('table-missing'),
};
const columnsBox = $('table-columns');
const progress = $('table-progress');
const linesRead = $('table-rows');
const failure = $('table-failure');
const download = $('table-download');
const messagesDownload = $('table-messages-download');

const kEntries = ['T', 'Td', 'n', 'lat', 'T0', 'eps'];
// The browser's names of the encodings the program reads, to read the header with.
const kDecoders = { '': 'utf-8', cp1251: 'windows-1251', cp866: 'ibm866' };

let file = null;
let headerNames = null;  // the names of the chosen file's header, when it does not name the six
let run = null;          // the run going on or last made

// ---- The options, as the program's command line ----------------------------------------------

function columnsChosen() {
    if (!headerNames) return null;
    const pairs = [];
    for (const entry of kEntries) {
        const value = $(`table-column-${entry}`).value;
        if (value === '') return null;
        pairs.push(`${entry}=${value}`);
    }
    return pairs.join(',');
}

export function commandArguments() {
    const args = [];
    if (options.encoding.value) args.push('--encoding', options.encoding.value);
    if (options.output.value) args.push('--output', options.output.value);
    if (options.full.checked) args.push('--full');
    if (options.missing.checked) args.push('--missing', 'empty');
    const columns = columnsChosen();
    if (columns) args.push('--columns', columns);
    return args;
}

function showCommand() {
    const quote = (word) => (/^[\p{L}\p{N}_.,=:/+-]+$/u.test(word) ? word : `'${word.replace(/'/g, `'\\''`)}'`);
    const name = file ? file.name : 'FILE';
    $('table-command').firstElementChild.textContent =
        ['effrad', '--table', name, ...commandArguments()].map(quote).join(' ');
}

// The header of the file's first line that is not blank nor a comment, split as the program
// splits a header; null when it names the six inputs or holds a number (then it is data).
async function unnamedHeader(chosen, encoding) {
    const start = new Uint8Array(await chosen.slice(0, 1 << 16).arrayBuffer());
    const lines = new TextDecoder(kDecoders[encoding] ?? 'utf-8').decode(start)
        .replace(/^\ufeff/, '').split(/\r\n|\r|\n/);
    const line = lines.find((candidate) => candidate.trim() !== '' && !candidate.startsWith('#'));
    if (line === undefined) return null;
    const separator = line.includes(';') ? ';' : line.includes(',') ? ',' :
        line.includes('\t') ? '\t' : null;
    const names = (separator ? splitFields(line, separator) : line.trim().split(/\s+/))
        .map((name) => name.trim());
    const lower = names.map((name) => name.toLowerCase());
    if (kEntries.every((entry) => lower.includes(entry.toLowerCase()))) return null;
    if (names.some((name) => name !== '' && !Number.isNaN(Number(name.replace(',', '.'))))) {
        return null;
    }
    return names.filter((name) => name !== '');
}

function showColumns(names) {
    headerNames = names;
    columnsBox.hidden = !names;
    const choices = $('table-columns-choices');
    choices.textContent = '';
    if (!names) return;
    for (const entry of kEntries) {
        const label = document.createElement('label');
        label.append(`${entry} `);
        const select = document.createElement('select');
        select.id = `table-column-${entry}`;
        select.append(new Option(text('no-column'), ''));
        for (const name of names) select.append(new Option(name, name));
        // A name that differs from the entry's in case only is taken as it.
        const same = names.find((name) => name.toLowerCase() === entry.toLowerCase());
        if (same) select.value = same;
        select.addEventListener('change', () => {
            showCommand();
            if (columnsChosen()) start();
        });
        label.append(select);
        choices.append(label);
    }
}

// ---- The run -----------------------------------------------------------------------------------

// The worker of the next run, started ahead (it loads and compiles the program meanwhile): a
// chosen file starts at once. Each run takes it, and the next is started when the page is idle.
let spare = null;

function prepareWorker() {
    if (spare !== null) return;
    spare = new Worker('table-worker.js');
    // A spare that failed before a run took it (its script did not load) is not taken: the run
    // starts a worker of its own, whose failure it sees.
    const worker = spare;
    worker.onerror = (event) => {
        event.preventDefault();
        worker.failed = true;
    };
}

function whenIdle(task) {
    if (window.requestIdleCallback) window.requestIdleCallback(task, { timeout: 1000 });
    else setTimeout(task, 200);
}

function takeWorker() {
    if (spare !== null && spare.failed) spare.terminate();
    const worker = spare !== null && !spare.failed ? spare : new Worker('table-worker.js');
    spare = null;
    whenIdle(prepareWorker);
    return worker;
}

class Run {
    constructor(chosen, args) {
        this.file = chosen;
        this.args = args;
        this.results = new RunResults();
        this.output = new Gathered();
        this.messages = new Gathered();
        this.done = false;
        this.worker = takeWorker();
        this.worker.onmessage = ({ data }) => this.receive(data);
        this.worker.onerror = (event) => {
            event.preventDefault();
            this.fail(event.message || 'table-worker.js');
        };
        this.worker.onmessageerror = () => this.fail('messageerror');
        // The worker of the last run, for the page's tests (which stop it as the browser would).
        window.effradTableWorker = this.worker;
        performance.clearMarks('effrad-table-start');
        performance.clearMeasures('effrad-table');
        performance.mark('effrad-table-start');
        // A worker that dies outright (the browser stops it: out of memory, a crash) says nothing;
        // the lock it holds while it lives comes free.
        this.lock = `effrad-table-${Date.now()}-${Math.random().toString(36).slice(2)}`;
        this.worker.postMessage({ file: chosen, args, lock: this.lock });
    }

    // The worker holds its lock: ask for it, to learn when the worker is gone.
    watch() {
        if (!navigator.locks) return;
        navigator.locks.request(this.lock, () => {
            // What it posted before it went is handled first.
            setTimeout(() => this.fail(text('worker-died')));
        });
    }

    stop() {
        this.worker.terminate();
        this.done = true;
    }

    receive(data) {
        if (this.done) return;
        if (data.type === 'alive') {
            this.watch();
        } else if (data.type === 'piece') {
            this.results.add(data);
            if (this.kind === undefined && data.output.length > 0) {
                this.kind = outputKind(data.output);
            }
            this.output.add(data.output);
            this.messages.add(data.messages);
            this.read = data;
            // Shown once a frame, however many pieces came meanwhile.
            if (!this.showing) {
                this.showing = true;
                requestAnimationFrame(() => {
                    this.showing = false;
                    if (this.done) return;
                    progress.value = this.file.size > 0 ? this.read.bytes / this.file.size : 1;
                    linesRead.textContent = text('lines-read', this.read.lines);
                    showCounts(this.results);
                });
            }
        } else if (data.type === 'done') {
            progress.value = 1;
            linesRead.textContent = text('lines-read', data.lines);
            this.finish(() => {
                performance.measure('effrad-table', 'effrad-table-start');
                window.effradTableStatus = data.status;
            });
        } else if (data.type === 'failed') {
            this.fail(data.message);
        }
    }

    fail(message) {
        if (this.done) return;
        this.failed = message;
        this.finish(() => {
            window.effradTableStatus = null;
        });
        failure.textContent = text('failed', message);
        failure.hidden = false;
    }

    // Shows what the run gave, then calls `then`. The chart is drawn in a task of its own, so that
    // neither holds the page up for long.
    finish(then) {
        this.done = true;
        this.worker.terminate();
        this.output.close();
        this.messages.close();
        this.results.finish();
        offer(this);
        showResults(this, false);
        const drawn = this.results.header && this.results.rows > 0;
        // The points in one task, the chart in the next.
        setTimeout(() => {
            const points = drawn ? decimate(this.results, chartWidth()) : null;
            setTimeout(() => {
                if (run === this && points) showChart(this, points);
                then();
            });
        });
    }

    // The row `row` of the output as its fields (a promise).
    async row(row) {
        const starts = this.results.rowStarts.values;
        const start = starts[row];
        const end = row + 1 < this.results.rows ? starts[row + 1] : this.output.bytes;
        const line = await this.output.slice(start, end).text();
        return splitFields(line.replace(/\r?\n$/, ''), this.results.separator);
    }
}

// The bytes of a stream as they came, made into blobs of about a megabyte as they come (a blob
// made of a run's whole output at once would hold the page up for as long as that takes).
const kBlob = 1 << 20;

class Gathered {
    constructor() {
        this.blobs = [];
        this.starts = [];  // of each blob in the stream
        this.bytes = 0;    // of the blobs
        this.pending = [];  // the pieces' bytes since the last blob
        this.pendingBytes = 0;
    }

    add(bytes) {
        if (bytes.length === 0) return;
        this.pending.push(bytes);
        this.pendingBytes += bytes.length;
        if (this.pendingBytes >= kBlob) this.close();
    }

    // The pieces not in a blob yet make one (no more pieces come, or enough have).
    close() {
        if (this.pending.length === 0) return;
        const blob = new Blob(this.pending);
        this.pending = [];
        this.pendingBytes = 0;
        this.starts.push(this.bytes);
        this.blobs.push(blob);
        this.bytes += blob.size;
    }

    // The bytes from `start` to `end`.
    slice(start, end) {
        let first = 0;
        while (first + 1 < this.blobs.length && this.starts[first + 1] <= start) ++first;
        const parts = [];
        for (let i = first; i < this.blobs.length && this.starts[i] < end; ++i) {
            parts.push(this.blobs[i]);
        }
        const from = start - (this.starts[first] ?? 0);
        return new Blob(parts).slice(from, from + end - start);
    }

    blob(type) {
        return new Blob(this.blobs, { type });
    }
}

// What the table mode wrote: TSV when its header line (at the start of `first`, its first bytes)
// has a tab, CSV otherwise.
function outputKind(first) {
    const end = first.indexOf(10);
    return first.subarray(0, end < 0 ? first.length : end).includes(9) ? 'tsv' : 'csv';
}

function offer(finished) {
    const base = finished.file.name.replace(/\.[^.]*$/, '');
    const kind = finished.kind ?? 'csv';
    const type = kind === 'tsv' ? 'text/tab-separated-values' : 'text/csv';
    download.href = URL.createObjectURL(finished.output.blob(type));
    download.download = `${base}.effrad${finished.failed ? '.partial' : ''}.${kind}`;
    download.textContent = text(finished.failed ? 'download-partial' : 'download');
    // A run that broke off before its first result has nothing to offer.
    download.hidden = finished.failed !== undefined && finished.output.bytes === 0;
    if (finished.messages.bytes > 0) {
        messagesDownload.href = URL.createObjectURL(
            finished.messages.blob('text/plain; charset=utf-8'));
        messagesDownload.download = `${base}.effrad.messages.txt`;
        messagesDownload.hidden = false;
    }
}

function clear() {
    for (const link of [download, messagesDownload]) {
        if (link.href) URL.revokeObjectURL(link.href);
        link.hidden = true;
        link.removeAttribute('href');
    }
    failure.hidden = true;
    progress.value = 0;
    linesRead.textContent = '';
    for (const id of ['table-summary', 'table-chart-box', 'table-preview-box',
                      'table-messages-box']) {
        $(id).hidden = true;
    }
    $('table-messages').textContent = '';
    if (chart) {
        chart.destroy();
        chart = null;
        window.effradChart = null;
    }
}

function start() {
    if (!file) return;
    if (run) run.stop();
    clear();
    showCommand();
    window.effradTableStatus = undefined;
    run = new Run(file, commandArguments());
}

async function choose(chosen) {
    if (run) run.stop();
    file = chosen;
    $('table-file-name').textContent = chosen.name;
    showColumns(await unnamedHeader(chosen, options.encoding.value));
    start();
}

// ---- What the page shows of it -----------------------------------------------------------------

function showCounts(results) {
    $('table-counts').textContent = text('counts', results.rows, results.computed, results.empty);
    $('table-summary').hidden = false;
}

function cell(tag, content) {
    const element = document.createElement(tag);
    element.textContent = content;
    return element;
}

function showResults(finished, withChart = true) {
    const results = finished.results;
    showCounts(results);
    const reasons = $('table-reasons');
    reasons.textContent = '';
    const sorted = results.reasons.slice().sort((a, b) => b[1] - a[1]);
    if (sorted.length > 0) {
        const head = reasons.insertRow();
        head.append(cell('th', text('reason')), cell('th', text('count')));
        for (const [reason, count] of sorted.slice(0, kShownReasons)) {
            const row = reasons.insertRow();
            row.append(cell('td', reason), cell('td', String(count)));
        }
    }
    for (const notice of results.notices) {
        const row = reasons.insertRow();
        const td = cell('td', notice);
        td.colSpan = 2;
        td.className = 'notice';
        row.append(td);
    }

    if (results.header && results.rows > 0) {
        const preview = $('table-preview');
        preview.textContent = '';
        const head = preview.insertRow();
        for (const name of results.header) head.append(cell('th', name));
        for (const { fields, messages } of results.preview) {
            const row = preview.insertRow();
            for (const field of fields) row.append(cell('td', field));
            if (messages.length > 0) {
                row.className = 'refused';
                row.title = messages.join('\n');
            }
        }
        $('table-preview-box').hidden = false;
        if (withChart) showChart(finished);
    }

    const shown = results.shown.slice();
    if (results.messageLines > shown.length) {
        shown.push(text('more-messages', results.messageLines - shown.length));
    }
    $('table-messages').textContent = shown.join('\n');
    $('table-messages-box').hidden = shown.length === 0;
}

let chart = null;

function chartWidth() {
    return Math.max(200, $('table-chart-box').clientWidth || $('table').clientWidth);
}

// `points`: of decimate(), made now when not given.
function showChart(finished, points = null) {
    const results = finished.results;
    if (chart) chart.destroy();
    const box = $('table-chart-box');
    box.hidden = false;
    points ??= decimate(results, chartWidth());
    $('table-chart-caption').textContent = results.byTime
        ? text('chart-by-time', results.header[results.timeColumn]) : text('chart-by-row');
    const point = $('table-point');
    point.textContent = '';
    const marksAt = Math.min(0, ...points.f.filter((value) => value !== null));
    chart = new uPlot({
        width: chartWidth(),
        height: 260,
        scales: { x: { time: results.byTime } },
        // The times are the file's own clock, shown as they are written.
        tzDate: (seconds) => uPlot.tzDate(new Date(seconds * 1000), 'Etc/UTC'),
        legend: { show: false },
        series: [
            {},
            { label: 'F', stroke: '#7fb4ff', width: 1, spanGaps: false },
            { label: '', stroke: '#ff5555', width: 0, paths: () => null,
              points: { show: true, size: 6, fill: '#ff5555', stroke: '#ff5555' } },
        ],
        axes: [{ stroke: '#dddddd', grid: { stroke: '#333333' } },
               { stroke: '#dddddd', grid: { stroke: '#333333' } }],
        hooks: {
            setCursor: [async (u) => {
                const index = u.cursor.idx;
                if (index === null || index === undefined) return;
                const row = points.rows[index];
                const fields = await finished.row(row);
                if (u.cursor.idx !== index) return;  // the cursor has moved on meanwhile
                const described = results.header.map((name, i) => `${name}=${fields[i] ?? ''}`);
                const reason = results.reasonOfRow.values[row];
                point.textContent = `${text('row', row + 1)}: ${described.join('; ')}` +
                    (reason >= 0 ? ` — ${results.reasons[reason][0]}` : '');
                point.dataset.row = String(row + 1);
            }],
        },
    }, [points.x, points.f, points.marks.map((mark) => (mark === null ? null : marksAt))],
    $('table-chart'));
    window.effradChart = chart;
    window.effradChartRows = points.rows;
}

window.addEventListener('resize', () => {
    if (chart) chart.setSize({ width: chartWidth(), height: 260 });
});

document.addEventListener('effrad-language', () => {
    if (run && run.done) showResults(run);
    for (const entry of kEntries) {
        const select = $(`table-column-${entry}`);
        if (select) select.options[0].textContent = text('no-column');
    }
});

// ---- The controls ------------------------------------------------------------------------------

whenIdle(prepareWorker);
chooser.addEventListener('change', () => {
    if (chooser.files.length > 0) choose(chooser.files[0]);
});
drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    if (event.dataTransfer.files.length > 0) choose(event.dataTransfer.files[0]);
});
options.encoding.addEventListener('change', async () => {
    if (file) showColumns(await unnamedHeader(file, options.encoding.value));
    start();
});
for (const control of [options.output, options.full, options.missing]) {
    control.addEventListener('change', start);
}
showCommand();

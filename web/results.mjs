// What the page shows of a table run, read from the program's output and messages as they arrive
// in pieces: the counts, the reasons rows were refused, the first rows, and for the chart each
// row's F and its place (time or row number). Nothing here holds a run's text all at once: rows
// are read piece by piece and only numbers are kept for each; the bytes themselves stay as the
// pieces came (for the downloads and to show a row on demand).

const kDecoder = new TextDecoder();
// The messages of a row that has none.
const kNoMessages = Object.freeze([]);

// A growing array of numbers (of one type of array, so that a million pushes stay fast).
class Numbers {
    constructor() {
        this.values = new Float64Array(1024);
        this.length = 0;
    }

    push(value) {
        if (this.length === this.values.length) {
            const grown = new Float64Array(this.values.length * 2);
            grown.set(this.values);
            this.values = grown;
        }
        this.values[this.length++] = value;
    }

    get view() {
        return this.values.subarray(0, this.length);
    }
}

// The fields of one line of the program's output: TSV (a tab never occurs in a field) or CSV with
// `separator` and RFC 4180 quotes.
export function splitFields(line, separator) {
    if (separator === '\t' || !line.includes('"')) return line.split(separator);
    const fields = [];
    let field = '';
    let quoted = false;
    for (let i = 0; i < line.length; ++i) {
        const c = line[i];
        if (quoted) {
            if (c === '"' && line[i + 1] === '"') {
                field += '"';
                ++i;
            } else if (c === '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c === '"') {
            quoted = true;
        } else if (c === separator) {
            fields.push(field);
            field = '';
        } else {
            field += c;
        }
    }
    fields.push(field);
    return fields;
}

// The field `index` of a line without quotes, given as bytes; `separator`: its byte.
function fieldAt(bytes, separator, index) {
    let start = 0;
    for (let i = 0; i < index; ++i) {
        start = bytes.indexOf(separator, start) + 1;
        if (start === 0) return '';
    }
    const end = bytes.indexOf(separator, start);
    return kDecoder.decode(bytes.subarray(start, end < 0 ? bytes.length : end));
}

// A date or a date and time as station files write them, as milliseconds since 1970 in UTC (the
// file's own clock, whatever it is); NaN for anything else. ISO (2024-01-05, 2024-01-05 13:00,
// 2024-01-05T13:00:00) and Russian (05.01.2024, 05.01.2024 13:00).
export function readTime(text) {
    const match = /^\s*(?:(\d{4})-(\d{1,2})-(\d{1,2})|(\d{1,2})\.(\d{1,2})\.(\d{4}))(?:[T ]+(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?)?\s*(?:Z|UTC)?\s*$/.exec(text);
    if (!match) return NaN;
    const year = Number(match[1] ?? match[6]);
    const month = Number(match[2] ?? match[5]);
    const day = Number(match[3] ?? match[4]);
    const hour = Number(match[7] ?? 0);
    const minute = Number(match[8] ?? 0);
    const second = Number(match[9] ?? 0);
    if (month < 1 || month > 12 || day < 1 || hour > 24 || minute > 59 || second > 60) {
        return NaN;
    }
    const time = Date.UTC(year, month - 1, day, hour, minute, second);
    // 31.02 is no date
    return new Date(time).getUTCDate() === day || hour === 24 ? time : NaN;
}

const kInputs = ['t', 'td', 'n', 'lat', 't0', 'eps'];
const kTimeNames = /^(date|time|datetime|timestamp|дата|время|срок|дата_время)$/i;

// The column the rows are to be drawn against: the first that is not one of the six inputs nor a
// result, named as a date or time or holding one in the first row; -1 when there is none.
export function timeColumn(header, firstRow, results) {
    let found = -1;
    for (let i = 0; i < header.length && i < results; ++i) {
        if (kInputs.includes(header[i].toLowerCase())) continue;
        const readable = firstRow && !Number.isNaN(readTime(firstRow[i] ?? ''));
        if (readable && kTimeNames.test(header[i].trim())) return i;
        if (readable && found < 0) found = i;
    }
    return found;
}

// A message of the program, split into the output row it is about and its reason:
// "effrad: строка 5, столбец 3 (n): Степень облачности ..." gives line 5, reason "n: Степень ...".
export function readMessage(text) {
    const match = /^effrad: строка (\d+)(?:, столбец \d+ \(([^)]*)\))?: (.*)$/.exec(text);
    if (!match) return { line: 0, reason: '' };
    return { line: Number(match[1]), reason: match[2] ? `${match[2]}: ${match[3]}` : match[3] };
}

// How the program ends its header: F, or F and the other quantities (--full), each after the
// separator of its output.
const kHeaderEnd = /([\t;,])F(?:\1F1\1KT\1KV\1COB\1KOB\1F0)?$/;

// The separator of the program's output, read from its header line.
export function outputSeparator(header) {
    const end = kHeaderEnd.exec(header);
    if (end) return end[1];
    const before = /([;,])F(?:[;,]|$)/.exec(header);
    return header.includes('\t') || !before ? '\t' : before[1];
}

// The records of the program's output, which comes in pieces, each with the offset of its first
// byte in the whole stream; the unfinished last record is kept for the next piece. Records are
// given as bytes (nothing is decoded here: most rows only have their F read, in place). In CSV
// (`,` or `;`) a line end inside quotes belongs to its field; in TSV quotes are plain characters
// (a line end in a field is written escaped). Which of the two it is, the header line says.
class Records {
    constructor() {
        this.rest = null;       // the unfinished last record's bytes
        this.restStart = 0;
        this.offset = 0;        // of the bytes seen so far
        this.quotes = null;     // whether quotes hold line ends; null until the header is seen
        this.quoted = false;    // whether the rest so far ends inside quotes
        this.scanned = 0;       // how much of the rest has been looked at for quotes
        this.restQuoted = false;  // whether the rest holds a quote
    }

    // Calls take(record, start, quotes) for each finished record of `bytes` (and of what came
    // before); `quotes`: whether it holds a quote that counts (CSV only).
    add(bytes, take) {
        let data = bytes;
        let base = this.offset;
        let lineFrom = 0;  // the rest's line ends have been seen
        if (this.rest) {
            data = new Uint8Array(this.rest.length + bytes.length);
            data.set(this.rest);
            data.set(bytes, this.rest.length);
            base = this.restStart;
            lineFrom = this.rest.length;
        }
        let from = 0;  // where the record being read starts in `data`
        let scan = this.scanned;
        let quoted = this.quoted;
        let hasQuote = this.restQuoted;
        let nextQuote = this.quotes ? data.indexOf(34, scan) : -1;
        for (let end = data.indexOf(10, lineFrom); end >= 0; end = data.indexOf(10, end + 1)) {
            const cut = end > from && data[end - 1] === 13 ? end - 1 : end;
            if (this.quotes === null) {
                const first = kDecoder.decode(data.subarray(from, cut)).replace(/^\ufeff/, '');
                this.quotes = outputSeparator(first) !== '\t';
                nextQuote = this.quotes ? data.indexOf(34, scan) : -1;
            }
            while (nextQuote >= 0 && nextQuote < end) {
                quoted = !quoted;
                hasQuote = true;
                nextQuote = data.indexOf(34, nextQuote + 1);
            }
            scan = end + 1;
            if (quoted) continue;  // a line end inside a field
            take(data.subarray(from, cut), base + from, hasQuote);
            from = end + 1;
            hasQuote = false;
        }
        this.rest = from < data.length ? data.slice(from) : null;
        this.restStart = base + from;
        this.scanned = Math.max(0, scan - from);
        this.quoted = quoted;
        this.restQuoted = hasQuote;
        this.offset += bytes.length;
    }

    // The last record, if it has no line end.
    finish(take) {
        const rest = this.rest;
        if (rest && rest.length > 0) {
            take(rest.subarray(0, rest[rest.length - 1] === 13 ? rest.length - 1 : rest.length),
                 this.restStart, this.quotes === true && rest.includes(34));
        }
        this.rest = null;
    }
}

// F written with two decimals (as the program writes it: digits, a sign, `.` or `,`), read from
// bytes `from` to `to` of `bytes` as Number() reads its text; undefined for any other text. A
// number of at most 15 digits is an exact integer, and its one division by a power of ten is
// rounded once, as the reading of the decimal is.
function readDecimal(bytes, from, to) {
    let i = from;
    const negative = i < to && bytes[i] === 45;
    if (negative) ++i;
    let value = 0;
    let digits = 0;
    let decimals = -1;
    for (; i < to; ++i) {
        const c = bytes[i];
        if (c >= 48 && c <= 57) {
            value = value * 10 + (c - 48);
            ++digits;
            if (decimals >= 0) ++decimals;
        } else if ((c === 46 || c === 44) && decimals < 0) {
            decimals = 0;
        } else {
            return undefined;
        }
    }
    if (digits === 0 || digits > 15 || decimals === 0 || decimals > 15) return undefined;
    if (decimals > 0) value /= kPowersOfTen[decimals];
    return negative ? -value : value;
}

const kPowersOfTen = Array.from({ length: 16 }, (_, i) => 10 ** i);

// The lines of a byte stream that comes in pieces, as bytes (nothing decoded), each with the
// offset of its first byte in the whole stream.
class ByteLines {
    constructor() {
        this.rest = null;  // the unfinished last line
        this.restStart = 0;
        this.offset = 0;
    }

    add(bytes, take) {
        let data = bytes;
        let base = this.offset;
        if (this.rest) {
            data = new Uint8Array(this.rest.length + bytes.length);
            data.set(this.rest);
            data.set(bytes, this.rest.length);
            base = this.restStart;
        }
        let from = 0;
        for (let i = data.indexOf(10); i >= 0; i = data.indexOf(10, from)) {
            take(data.subarray(from, i > from && data[i - 1] === 13 ? i - 1 : i), base + from);
            from = i + 1;
        }
        this.rest = from < data.length ? data.slice(from) : null;
        this.restStart = base + from;
        this.offset += bytes.length;
    }

    finish(take) {
        if (this.rest) {
            const end = this.rest[this.rest.length - 1] === 13 ? this.rest.length - 1 : this.rest.length;
            take(this.rest.subarray(0, end), this.restStart);
        }
        this.rest = null;
    }
}

// What every message about a line of the file starts with; what follows its number is its reason.
const kLinePrefix = new TextEncoder().encode('effrad: строка ');

// The bytes of a message after its line number ("", when it is not about a line).
function reasonBytes(bytes) {
    if (bytes.length <= kLinePrefix.length) return null;
    for (let i = 0; i < kLinePrefix.length; ++i) if (bytes[i] !== kLinePrefix[i]) return null;
    let i = kLinePrefix.length;
    while (i < bytes.length && bytes[i] >= 48 && bytes[i] <= 57) ++i;
    return bytes.subarray(i);
}

function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
}

// The rows of a run whose extremes are kept for the chart as they come.
const kRunRows = 16;

// How many rows the preview shows, how many message lines the page shows, how many reasons.
export const kPreviewRows = 50;
export const kShownMessages = 1000;
export const kShownReasons = 20;

// A run's results and messages, read as the pieces come.
export class RunResults {
    constructor() {
        this.output = new Records();
        this.messages = new ByteLines();
        this.reasonKeys = [];  // the bytes after the line number of a message of each reason: [bytes, index]
        this.links = [];  // pairs: where a message write starts, the output written before it
        this.linkAt = 0;
        this.header = null;
        this.separator = '\t';
        this.fColumn = -1;
        this.timeColumn = -1;
        this.rows = 0;
        this.computed = 0;
        this.rowStarts = new Numbers();  // each row's first byte in the output
        this.f = new Numbers();          // each row's F, NaN when empty
        // For the chart, of each run of kRunRows rows as they come: the first row of its lowest F,
        // of its highest, and its first row without one (-1: none).
        this.runLow = new Numbers();
        this.runHigh = new Numbers();
        this.runRefused = new Numbers();
        this.times = new Numbers();      // each row's time (timeColumn >= 0)
        this.inOrder = true;                         // the times never go back
        this.reasonOfRow = new Numbers();  // index in reasons, -1: no message
        this.reasons = [];                           // [reason, rows]
        this.reasonIndex = new Map();
        this.preview = [];                           // {fields, messages}
        this.shown = [];                             // the first message lines
        this.messageLines = 0;
        this.notices = [];                           // messages about no row (the first few)
        this.waiting = [];     // messages before the rows they are about: bytes, output before
        this.waitingAt = 0;    // the first of them still waiting
    }

    // A piece from the worker.
    add(piece) {
        for (let i = 0; i < piece.links.length; i += 2) {
            this.links.push(piece.links[i], piece.links[i + 1]);
        }
        // The messages first: each is written before the row it is about.
        this.messages.add(piece.messages, (line, start) => this.addMessage(line, start));
        this.output.add(piece.output, (line, start, quotes) => this.addLine(line, start, quotes));
    }

    finish() {
        this.messages.finish((line, start) => this.addMessage(line, start));
        this.output.finish((line, start, quotes) => this.addLine(line, start, quotes));
        for (let i = this.waitingAt; i < this.waiting.length; i += 2) this.addNotice(this.waiting[i]);
        this.waiting = [];
        this.waitingAt = 0;
    }

    get empty() {
        return this.rows - this.computed;
    }

    // A message's line, as bytes: decoded only when shown, or when its reason is a new one.
    addMessage(bytes, start) {
        // The write holding this line: how much output came before it.
        while (this.linkAt + 2 < this.links.length && this.links[this.linkAt + 2] <= start) {
            this.linkAt += 2;
        }
        const before = this.linkAt < this.links.length ? this.links[this.linkAt + 1] : Infinity;
        this.messageLines += 1;
        if (this.shown.length < kShownMessages) this.shown.push(kDecoder.decode(bytes));
        if (this.linkAt > 1e5) {  // the links used are dropped now and then
            this.links.splice(0, this.linkAt);
            this.linkAt = 0;
        }
        this.waiting.push(bytes, before);
    }

    addNotice(bytes) {
        if (this.notices.length < kShownReasons) this.notices.push(kDecoder.decode(bytes));
    }

    // The index in `reasons` of the message `bytes`, -1 for a message not about a line.
    reasonOf(bytes) {
        const key = reasonBytes(bytes);
        if (key === null) return -1;
        for (let i = this.reasonKeys.length - 1; i >= 0; --i) {
            const [known, index] = this.reasonKeys[i];
            if (sameBytes(known, key)) {
                if (i !== this.reasonKeys.length - 1) {  // the last one found is tried first
                    this.reasonKeys.push(this.reasonKeys.splice(i, 1)[0]);
                }
                return index;
            }
        }
        const { reason } = readMessage(kDecoder.decode(bytes));
        if (!this.reasonIndex.has(reason)) {
            this.reasonIndex.set(reason, this.reasons.length);
            this.reasons.push([reason, 0]);
        }
        const index = this.reasonIndex.get(reason);
        this.reasonKeys.push([key.slice(), index]);
        if (this.reasonKeys.length > 64) this.reasonKeys.shift();
        return index;
    }

    // A record of the output, as bytes; `quotes`: whether it holds a quote that counts.
    addLine(bytes, start, quotes) {
        // The messages written before this line: about it, if it is a refused row.
        let messages = kNoMessages;
        const waiting = this.waiting;
        while (this.waitingAt < waiting.length && waiting[this.waitingAt + 1] <= start) {
            const message = waiting[this.waitingAt];
            if (waiting[this.waitingAt + 1] === start) {
                if (messages === kNoMessages) messages = [];
                messages.push(message);
            } else {
                this.addNotice(message);
            }
            this.waitingAt += 2;
        }
        if (this.waitingAt === waiting.length && waiting.length > 0) {
            this.waiting = [];
            this.waitingAt = 0;
        }
        if (this.header === null) {
            const header = kDecoder.decode(bytes).replace(/^\ufeff/, '');
            this.separator = outputSeparator(header);
            this.separatorByte = this.separator.charCodeAt(0);
            this.header = splitFields(header, this.separator);
            this.fColumn = this.header.lastIndexOf('F');
            this.afterF = this.header.length - 1 - this.fColumn;
            for (const message of messages) this.addNotice(message);
            return;
        }
        // Decoded and split only when needed: the first rows, and a line with quotes; else the
        // fields wanted are found in the bytes (a run's million rows make no strings).
        const fields = this.rows < kPreviewRows || quotes
            ? splitFields(kDecoder.decode(bytes), this.separator) : null;
        let f;
        if (fields) {
            const text = this.fColumn >= 0 ? fields[this.fColumn] ?? '' : '';
            f = text === '' ? NaN : Number(text.replace(',', '.'));
        } else {
            f = this.fInPlace(bytes);
        }
        if (this.rows === 0) {
            this.timeColumn = timeColumn(this.header, fields, this.fColumn);
        }
        if (this.timeColumn >= 0) {
            const time = readTime(fields ? fields[this.timeColumn] ?? ''
                : fieldAt(bytes, this.separatorByte, this.timeColumn));
            const last = this.times.length > 0 ? this.times.values[this.times.length - 1] : -Infinity;
            if (!(time >= last)) this.inOrder = false;
            this.times.push(time);
        }
        this.rows += 1;
        if (!Number.isNaN(f)) this.computed += 1;
        this.rowStarts.push(start);
        this.f.push(f);
        this.addToRun(this.rows - 1, f);
        let reason = -1;
        if (Number.isNaN(f)) {
            for (const message of messages) {
                const index = this.reasonOf(message);
                if (index < 0) continue;
                this.reasons[index][1] += 1;
                if (reason < 0) reason = index;
            }
        } else {
            for (const message of messages) this.addNotice(message);
        }
        this.reasonOfRow.push(reason);
        if (this.preview.length < kPreviewRows) {
            this.preview.push({
                fields,
                messages: Number.isNaN(f) ? messages.map((message) => kDecoder.decode(message)) : [],
            });
        }
    }

    addToRun(row, f) {
        if (row % kRunRows === 0) {
            this.runLow.push(-1);
            this.runHigh.push(-1);
            this.runRefused.push(-1);
        }
        const run = this.runLow.length - 1;
        if (Number.isNaN(f)) {
            if (this.runRefused.values[run] < 0) this.runRefused.values[run] = row;
            return;
        }
        const values = this.f.values;
        const low = this.runLow.values[run];
        if (low < 0 || f < values[low]) this.runLow.values[run] = row;
        const high = this.runHigh.values[run];
        if (high < 0 || f > values[high]) this.runHigh.values[run] = row;
    }

    // The F of a row without quotes, found from its end: every row has the header's fields.
    fInPlace(bytes) {
        if (this.fColumn < 0) return NaN;
        const separator = this.separatorByte;
        let end = bytes.length;
        let start = end;
        for (let k = 0; ; ++k) {
            while (start > 0 && bytes[start - 1] !== separator) --start;
            if (k === this.afterF) break;
            if (start === 0) return NaN;
            end = start - 1;
            start = end;
        }
        if (start === end) return NaN;
        const f = readDecimal(bytes, start, end);
        return f !== undefined ? f
            : Number(kDecoder.decode(bytes.subarray(start, end)).replace(',', '.'));
    }

    // Whether the rows are drawn against time: a time column whose every row reads as a time,
    // never going back.
    get byTime() {
        return this.timeColumn >= 0 && this.inOrder && this.rows > 0;
    }
}

// The points drawn for `results`, at most about 4 per column of a chart `width` pixels wide: in each
// run of rows the rows of the smallest and the largest F, and the first row without a result.
// Returns the x values, F (null where none), the marks of rows without a result (0 there, null
// elsewhere) and each point's row. The rows of a column are taken kRunRows at a time where they
// can be, from what addLine kept of each run (a million rows' points are chosen at the end of a
// run, when the page is waited for): the same rows as one by one.
export function decimate(results, width) {
    const rows = results.rows;
    const f = results.f.values;
    const xs = results.byTime ? results.times.values : null;
    const x = (row) => (xs ? xs[row] / 1000 : row + 1);
    const per = Math.max(1, Math.ceil(rows / Math.max(1, width)));
    const runLow = results.runLow.values;
    const runHigh = results.runHigh.values;
    const runRefused = results.runRefused.values;
    const px = [];
    const py = [];
    const pm = [];
    const pr = [];
    const point = (row, value, mark) => {
        px.push(x(row));
        py.push(value);
        pm.push(mark);
        pr.push(row);
    };
    for (let first = 0; first < rows; first += per) {
        const end = Math.min(rows, first + per);
        let low = -1;
        let high = -1;
        let refused = -1;
        for (let row = first; row < end;) {
            if (row % kRunRows === 0 && row + kRunRows <= end) {  // a whole run at once
                const run = row / kRunRows;
                if (refused < 0) refused = runRefused[run];
                const l = runLow[run];
                if (l >= 0 && (low < 0 || f[l] < f[low])) low = l;
                const h = runHigh[run];
                if (h >= 0 && (high < 0 || f[h] > f[high])) high = h;
                row += kRunRows;
                continue;
            }
            const value = f[row];
            if (Number.isNaN(value)) {
                if (refused < 0) refused = row;
            } else {
                if (low < 0 || value < f[low]) low = row;
                if (high < 0 || value > f[high]) high = row;
            }
            ++row;
        }
        const chosen = [low, high, refused].filter((row, i, all) => row >= 0 && all.indexOf(row) === i)
            .sort((a, b) => a - b);
        for (const row of chosen) {
            if (row === refused) point(row, null, 0);
            else point(row, f[row], null);
        }
    }
    return { x: px, f: py, marks: pm, rows: pr };
}

// `effrad --table - OPTIONS` on one file, in a worker so that the page goes on meanwhile: the
// program's standard input is the file, read in blocks as the program asks for it; its standard
// output (the results) and standard error (the messages) go to the page as they come, in pieces of
// bounded size, so that neither side ever holds or handles a run's output all at once, and a run
// that fails partway has handed over everything computed before.
//
// To the page:
//   {type: 'alive'}     the worker holds the lock named in the run's message, as long as it lives:
//                       the page learns of a worker that died outright (stopped by the browser,
//                       out of memory) when the lock comes free before the run's end
//   {type: 'piece', bytes, lines, output, messages, links}
//       bytes          of the file the program has read so far
//       lines          of the file the program has read so far, as it counts them (lines end
//                      with LF, CR LF or CR alone)
//       output         the next bytes of standard output (Uint8Array, possibly empty)
//       messages       the next bytes of standard error
//       links          for each write to standard error in `messages`, two numbers: where in all
//                      of standard error it starts, and how much of standard output was written
//                      before it (the program writes each message before the row it is about)
//   {type: 'done', status, bytes, lines}    after the last piece
//   {type: 'failed', message}               the run broke off (after the pieces it made)
'use strict';

importScripts('effrad-table.js');

// Read from the file at a time. Each read waits on the browser, so a read of a few megabytes
// costs little more than one of 64 KiB, and fewer reads cost a little less (the progress shown is
// of what the program has read, so a large block does not make it jump).
const kBlock = 1 << 24;
// Output and messages are handed over once they reach this size, and at each block read (larger
// pieces cost fewer messages, but the page reads each in one task: at 512 KiB of messages that
// took up to 280 ms).
const kPiece = 1 << 17;

// Bytes of many small writes, copied once into a piece whose buffer then moves to the page
// (nothing is copied again on the way).
class Gathered {
    constructor() {
        this.piece = new Uint8Array(2 * kPiece);
        this.length = 0;  // of the bytes not handed over yet
        this.total = 0;   // of all bytes ever added
        this.large = null;  // a write too large for a piece, as a piece of its own
    }

    fits(size) {
        return this.large === null && this.length + size <= this.piece.length;
    }

    // `bytes` may be a view of the program's memory: it is copied now. Only when fits() said so,
    // or with nothing gathered.
    add(bytes) {
        if (bytes.length > this.piece.length) {
            this.large = bytes.slice();
        } else {
            this.piece.set(bytes, this.length);
        }
        this.length += bytes.length;
        this.total += bytes.length;
    }

    // All not handed over yet: a view of a buffer the page may take.
    take() {
        let all;
        if (this.large) {
            all = this.large;
            this.large = null;
        } else if (this.length === 0) {
            all = new Uint8Array(0);
        } else {
            all = this.piece.subarray(0, this.length);
            this.piece = new Uint8Array(2 * kPiece);
        }
        this.length = 0;
        return all;
    }
}

// A worker runs the program once (it ends the module's runtime). The page starts it before a file
// is chosen, so that the module is loaded and compiled by then; the run's state is the worker's.
let file = null;
const reader = new FileReaderSync();
let lines = 0;
const output = new Gathered();
const messages = new Gathered();
let links = [];
let offset = 0;
let block = new Uint8Array(0);
let used = 0;
let status = null;

function handOver() {
    const piece = {
        type: 'piece', bytes: offset - (block.length - used), lines,
        output: output.take(), messages: messages.take(), links: Float64Array.from(links),
    };
    links = [];
    postMessage(piece, [piece.output.buffer, piece.messages.buffer, piece.links.buffer]);
}

const made = createEffradTable({
    effradRead(size) {
        if (used === block.length) {
            if (offset >= file.size) return new Uint8Array(0);
            block = new Uint8Array(reader.readAsArrayBuffer(file.slice(offset, offset + kBlock)));
            offset += block.length;
            used = 0;
            handOver();
        }
        const piece = block.subarray(used, Math.min(block.length, used + size));
        used += piece.length;
        return piece;
    },
    // `bytes`: a view of the program's memory, valid during the call.
    effradWrite(stream, bytes) {
        const gathered = stream === 1 ? output : messages;
        if (!gathered.fits(bytes.length)) handOver();
        if (stream !== 1) links.push(messages.total, output.total);
        gathered.add(bytes);
        if (output.length + messages.length >= kPiece) handOver();
    },
    effradLines(read) {
        lines = read;
    },
    onExit(code) {
        status = code;
    },
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
});
// A failure to load is the run's, reported when it starts.
made.catch(() => {});

onmessage = async ({ data }) => {
    const { args, lock } = data;
    file = data.file;
    // Held until the worker ends: never released by the run itself.
    if (lock && self.navigator.locks) {
        await new Promise((held) => {
            self.navigator.locks.request(lock, () => {
                held();
                return new Promise(() => {});
            });
        });
        postMessage({ type: 'alive' });
    }
    try {
        const module = await made;
        module.callMain(['--table', '-', ...args]);
        handOver();
        if (status === null) throw new Error('the program did not end');
        postMessage({ type: 'done', status, bytes: offset, lines });
    } catch (error) {
        // What was computed so far is the page's already, but for the last piece.
        let message = 'error';
        try {
            message = String(error && error.message || error);
            handOver();
        } finally {
            postMessage({ type: 'failed', message });
        }
    }
};

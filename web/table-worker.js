// `effrad --table - OPTIONS` on one file, in a worker so that the page goes on meanwhile: the
// program's standard input is the file, read in blocks as the program asks for it; its standard
// output (the results) and standard error (the messages) go to the page as they come, in pieces of
// bounded size, so that neither side ever holds or handles a run's output all at once, and a run
// that fails partway has handed over everything computed before.
//
// To the page:
//   {type: 'piece', bytes, lines, output, messages, links, outputBlob, messagesBlob}
//       bytes, lines   of the file read so far (lines end with LF, CR LF or CR alone)
//       output         the next bytes of standard output (Uint8Array, possibly empty)
//       messages       the next bytes of standard error
//       outputBlob, messagesBlob   null, or the bytes of the pieces since the last blob, as a
//                      blob (made here: made on the page, they would hold it up)
//       links          for each write to standard error in `messages`, two numbers: where in all
//                      of standard error it starts, and how much of standard output was written
//                      before it (the program writes each message before the row it is about)
//   {type: 'done', status, bytes, lines}    after the last piece
//   {type: 'failed', message}               the run broke off (after the pieces it made)
'use strict';

importScripts('effrad-table.js');

// Read from the file at a time.
const kBlock = 1 << 20;
// Output and messages are handed over once they reach this size, and at each block read.
const kPiece = 1 << 17;
// The bytes of the pieces are made into a blob once they reach this size, and at the end.
const kBlob = 1 << 20;

// Pieces on their way to a blob.
class Blobbed {
    constructor() {
        this.parts = [];
        this.length = 0;
    }

    // The blob of the parts so far and `bytes`, when they make enough (or `now`); else null.
    add(bytes, now) {
        if (bytes.length > 0) {
            this.parts.push(bytes.slice());
            this.length += bytes.length;
        }
        if (this.length === 0 || (this.length < kBlob && !now)) return null;
        const blob = new Blob(this.parts);
        this.parts = [];
        this.length = 0;
        return blob;
    }
}

// Bytes gathered from many small writes, taken as one array.
class Gathered {
    constructor() {
        this.parts = [];
        this.length = 0;
        this.total = 0;  // of all bytes ever added
    }

    add(bytes) {
        this.parts.push(bytes);
        this.length += bytes.length;
        this.total += bytes.length;
    }

    take() {
        if (this.parts.length === 1) {  // a copy of the program's memory already
            const [only] = this.parts;
            this.parts = [];
            this.length = 0;
            return only;
        }
        const all = new Uint8Array(this.length);
        let at = 0;
        for (const part of this.parts) {
            all.set(part, at);
            at += part.length;
        }
        this.parts = [];
        this.length = 0;
        return all;
    }
}

// Counts the lines of a file given block by block, as the program ends them.
class LineCounter {
    constructor() {
        this.lines = 0;
        this.afterCr = false;
        this.last = -1;  // the last byte seen
    }

    add(bytes) {
        let lines = this.lines;
        let afterCr = this.afterCr;
        for (let i = 0; i < bytes.length; ++i) {
            const byte = bytes[i];
            if (byte === 10) {
                if (!afterCr) ++lines;
                afterCr = false;
            } else {
                if (byte === 13) ++lines;
                afterCr = byte === 13;
            }
        }
        this.lines = lines;
        this.afterCr = afterCr;
        if (bytes.length > 0) this.last = bytes[bytes.length - 1];
    }

    // With a last line that has no line end.
    get total() {
        return this.lines + (this.last >= 0 && this.last !== 10 && this.last !== 13 ? 1 : 0);
    }
}

onmessage = async ({ data: { file, args } }) => {
    const reader = new FileReaderSync();
    const lines = new LineCounter();
    const output = new Gathered();
    const messages = new Gathered();
    let links = [];
    const outputBlobs = new Blobbed();
    const messageBlobs = new Blobbed();
    let offset = 0;
    let block = new Uint8Array(0);
    let used = 0;
    let status = null;

    // `last`: nothing more comes.
    function handOver(last = false) {
        const piece = {
            type: 'piece', bytes: offset, lines: lines.total,
            output: output.take(), messages: messages.take(), links: Float64Array.from(links),
        };
        piece.outputBlob = outputBlobs.add(piece.output, last);
        piece.messagesBlob = messageBlobs.add(piece.messages, last);
        links = [];
        postMessage(piece, [piece.output.buffer, piece.messages.buffer, piece.links.buffer]);
    }

    try {
        const module = await createEffradTable({
            effradRead(size) {
                if (used === block.length) {
                    if (offset >= file.size) return new Uint8Array(0);
                    block = new Uint8Array(
                        reader.readAsArrayBuffer(file.slice(offset, offset + kBlock)));
                    offset += block.length;
                    used = 0;
                    lines.add(block);
                    handOver();
                }
                const piece = block.subarray(used, Math.min(block.length, used + size));
                used += piece.length;
                return piece;
            },
            effradWrite(stream, bytes) {
                if (stream === 1) {
                    output.add(bytes);
                } else {
                    links.push(messages.total, output.total);
                    messages.add(bytes);
                }
                if (output.length + messages.length >= kPiece) handOver();
            },
            onExit(code) {
                status = code;
            },
            print: (text) => console.log(text),
            printErr: (text) => console.error(text),
        });
        module.callMain(['--table', '-', ...args]);
        handOver(true);
        if (status === null) throw new Error('the program did not end');
        postMessage({ type: 'done', status, bytes: offset, lines: lines.total });
    } catch (error) {
        // What was computed so far is the page's already, but for the last piece.
        let message = 'error';
        try {
            message = String(error && error.message || error);
            handOver(true);
        } finally {
            postMessage({ type: 'failed', message });
        }
    }
};

// `effrad --table -` on one file, in a worker so that the page goes on meanwhile: the program's
// standard input is the file, read in blocks as the program asks for it; its standard output (the
// results) and standard error (the messages about refused rows) come back whole at the end.
'use strict';

importScripts('effrad-table.js');

// Read from the file at a time; progress is reported once per block.
const kBlock = 1 << 20;

onmessage = async ({ data: { file, full } }) => {
    const reader = new FileReaderSync();
    let offset = 0;
    let block = new Uint8Array(0);
    let used = 0;
    let rows = 0;
    let status = null;
    const output = [];
    const messages = [];

    const module = await createEffradTable({
        effradRead(size) {
            if (used === block.length) {
                if (offset >= file.size) return new Uint8Array(0);
                const slice = file.slice(offset, offset + kBlock);
                block = new Uint8Array(reader.readAsArrayBuffer(slice));
                offset += block.length;
                used = 0;
                for (let i = 0; i < block.length; ++i) if (block[i] === 10) ++rows;
                postMessage({ type: 'progress', bytes: offset, rows });
            }
            const piece = block.subarray(used, Math.min(block.length, used + size));
            used += piece.length;
            return piece;
        },
        effradWrite(stream, bytes) {
            (stream === 1 ? output : messages).push(bytes);
        },
        onExit(code) {
            status = code;
        },
        print: (text) => console.log(text),
        printErr: (text) => console.error(text),
    });
    module.callMain(full ? ['--table', '-', '--full'] : ['--table', '-']);
    // A last line without a line end is a row too.
    if (block.length > 0 && block[block.length - 1] !== 10) ++rows;
    const text = new TextDecoder().decode(await new Blob(messages).arrayBuffer());
    postMessage({ type: 'done', status, rows, output, messages: text },
                output.map((chunk) => chunk.buffer));
};

// The table mode on one file, in a worker so that the page goes on meanwhile: the file is read in
// blocks as the program asks for it, the results and the messages come back whole at the end.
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
    const output = [];
    const messages = [];

    const module = await createEffradTable({
        effradRead(size) {
            if (used === block.length) {
                if (offset >= file.size) return new Uint8Array(0);
                block = new Uint8Array(reader.readAsArrayBuffer(file.slice(offset, offset + kBlock)));
                offset += block.length;
                used = 0;
                for (const byte of block) if (byte === 10) ++rows;
                postMessage({ type: 'progress', bytes: offset, rows });
            }
            const piece = block.subarray(used, Math.min(block.length, used + size));
            used += piece.length;
            return piece;
        },
        effradWrite(stream, bytes) {
            (stream === 1 ? output : messages).push(bytes);
        },
        print: (text) => console.log(text),
        printErr: (text) => console.error(text),
    });
    const status = module._effrad_table(full ? 1 : 0);
    // A last line without a line end is a row too.
    if (file.size > 0 && block.length > 0 && block[block.length - 1] !== 10) ++rows;
    const text = new TextDecoder().decode(new Blob(messages).size === 0 ? new Uint8Array(0)
        : new Uint8Array(await new Blob(messages).arrayBuffer()));
    postMessage({ type: 'done', status, rows, output, messages: text },
                output.map((chunk) => chunk.buffer));
};

// The page: the dialogue in the terminal widget, and the table mode on a chosen file in a worker.
'use strict';

// ---- The dialogue ------------------------------------------------------------------------------

// The console's sixteen colours, as the program's palette colours are meant to look: the widget's
// theme maps the escape sequences' colour numbers onto them.
const kTheme = {
    background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
    brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
};

const terminal = new Terminal({
    cols: 80, rows: 25, theme: kTheme, scrollback: 1000, fontSize: 16,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Consolas, monospace',
    drawBoldTextInBrightColors: false,
});
terminal.open(document.getElementById('terminal'));
window.effradTerminal = terminal;  // the tests read the screen through it

// The typed bytes, as a terminal sends them (UTF-8, VT sequences for the keys), until the program
// takes them; its wait for them is a promise.
class KeySource {
    constructor() {
        this.bytes = [];
        this.wake = null;
    }

    push(data) {
        for (const byte of new TextEncoder().encode(data)) this.bytes.push(byte);
        if (this.wake) this.wake(true);
    }

    take(max) {
        const taken = this.bytes.splice(0, max);
        return Uint8Array.from(taken);
    }

    // true once bytes are waiting, false when `ms` passed first (-1: no limit).
    wait(ms) {
        if (this.bytes.length > 0) return Promise.resolve(true);
        markFirstPrompt();
        return new Promise((resolve) => {
            let timer = null;
            this.wake = (ready) => {
                if (timer !== null) clearTimeout(timer);
                this.wake = null;
                resolve(ready);
            };
            if (ms >= 0) timer = setTimeout(() => this.wake(false), ms);
        });
    }
}

// The moment the page first shows a question and waits for its answer (scripts/bench measures
// from the start of the page's load to it): once the widget has drawn what it was given.
let firstPromptMarked = false;
function markFirstPrompt() {
    if (firstPromptMarked) return;
    firstPromptMarked = true;
    terminal.write('', () => requestAnimationFrame(() => performance.mark('effrad-first-prompt')));
}

// The program, compiled once (index.html starts that); each run is a new instance of it.
const program = window.effradProgram;
let keys = null;  // of the run going on; null between runs
const ended = document.getElementById('ended');

function start() {
    keys = new KeySource();
    ended.hidden = true;
    window.effradExitStatus = undefined;
    terminal.focus();
    createEffrad({
        effradPresent: (bytes) => terminal.write(bytes),
        effradKeys: keys,
        instantiateWasm(imports, done) {
            program.then((module) => WebAssembly.instantiate(module, imports))
                .then((instance) => done(instance));
            return {};
        },
        onExit: finish,
        print: (text) => console.log(text),
        printErr: (text) => console.error(text),
    }).then((module) => module.effradRun());
}

// The run has ended: by the answer n, or by Ctrl+C.
function finish(status) {
    keys = null;
    window.effradExitStatus = status;
    ended.hidden = false;
}

terminal.onData((data) => {
    if (keys) {
        keys.push(data);
    } else if (data === '\r') {
        start();
    }
});
document.getElementById('restart').addEventListener('click', start);
start();

// ---- The table ---------------------------------------------------------------------------------

const chooser = document.getElementById('table-file');
const drop = document.getElementById('table-drop');
const full = document.getElementById('table-full');
const progress = document.getElementById('table-progress');
const rowsDone = document.getElementById('table-rows');
const download = document.getElementById('table-download');
const messages = document.getElementById('table-messages');
let worker = null;

// Messages beyond this many lines are counted, not shown.
const kShownMessages = 1000;

// What the table mode wrote: CSV when its header line has no tab (the input was CSV with a
// header), TSV otherwise.
function outputKind(chunks) {
    const first = chunks.length > 0 ? new Uint8Array(chunks[0]) : new Uint8Array();
    const end = first.indexOf(10);
    return first.subarray(0, end < 0 ? first.length : end).includes(9) ? 'tsv' : 'csv';
}

function runTable(file) {
    if (worker) worker.terminate();
    worker = new Worker('table-worker.js');
    if (download.href) URL.revokeObjectURL(download.href);
    download.hidden = true;
    download.removeAttribute('href');
    messages.textContent = '';
    progress.value = 0;
    rowsDone.textContent = '';
    worker.onmessage = ({ data }) => {
        if (data.type === 'progress') {
            progress.value = file.size > 0 ? data.bytes / file.size : 1;
            rowsDone.textContent = `строк прочитано: ${data.rows}`;
            return;
        }
        progress.value = 1;
        rowsDone.textContent = `строк прочитано: ${data.rows}`;
        const kind = outputKind(data.output);
        const type = kind === 'tsv' ? 'text/tab-separated-values' : 'text/csv';
        const blob = new Blob(data.output, { type });
        download.href = URL.createObjectURL(blob);
        download.download = `${file.name.replace(/\.[^.]*$/, '')}.effrad.${kind}`;
        download.hidden = false;
        const lines = data.messages.split('\n').filter((line) => line !== '');
        const shown = lines.slice(0, kShownMessages);
        if (lines.length > shown.length) {
            shown.push(`… и ещё ${lines.length - shown.length}`);
        }
        messages.textContent = shown.join('\n');
        performance.measure('effrad-table', 'effrad-table-start');
        window.effradTableStatus = data.status;
        worker.terminate();
        worker = null;
    };
    window.effradTableStatus = undefined;
    performance.mark('effrad-table-start');
    worker.postMessage({ file, full: full.checked });
}

chooser.addEventListener('change', () => {
    if (chooser.files.length > 0) runTable(chooser.files[0]);
});
drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    if (event.dataTransfer.files.length > 0) runTable(event.dataTransfer.files[0]);
});

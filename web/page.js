// The page's dialogue: the program in the terminal widget (the table is table.mjs's).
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

// The typed keys, as a terminal sends them (UTF-8, VT sequences for the keys), until the program
// takes them; its wait for them is a promise. Each of the widget's events (a key, a paste) stays
// apart: the program is told where one ends, so that an Esc and the key after it, however soon,
// are two keys.
class KeySource {
    constructor() {
        this.events = [];
        this.wake = null;
    }

    push(data) {
        if (data === '') return;
        this.events.push(new TextEncoder().encode(data));
        if (this.wake) this.wake(true);
    }

    // At most `max` bytes of the oldest event, and whether they end it.
    take(max) {
        const event = this.events[0];
        if (!event) return { bytes: new Uint8Array(0), whole: false };
        if (event.length <= max) {
            this.events.shift();
            return { bytes: event, whole: true };
        }
        this.events[0] = event.subarray(max);
        return { bytes: event.subarray(0, max), whole: false };
    }

    // true once keys are waiting, false when `ms` passed first (-1: no limit).
    wait(ms) {
        if (this.events.length > 0) return Promise.resolve(true);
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
    // The line keeps its place when hidden: the end of a run moves nothing on the page.
    ended.classList.add('off');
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
    ended.classList.remove('off');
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

// Once loaded, the page works offline (sw.js).
if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch((error) => console.warn(error));
}

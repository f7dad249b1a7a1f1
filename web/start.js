// The program is fetched and compiled first, while the rest of the page loads.
'use strict';
window.effradProgram = WebAssembly.compileStreaming(fetch('effrad.wasm'))
    .catch(() => fetch('effrad.wasm').then((response) => response.arrayBuffer())
        .then((bytes) => WebAssembly.compile(bytes)));

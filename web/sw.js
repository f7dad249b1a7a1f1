// The page's service worker: after the first visit the page works without the network. Every file
// of the site is kept on installing; each request then goes to the network first, so that a
// rebuilt site is seen at once, and to the kept copy only when the network fails.
'use strict';

const kCache = 'effrad';
const kFiles = [
    './', 'index.html', 'start.js', 'language.js', 'page.js', 'page.css', 'table.mjs',
    'results.mjs', 'table-worker.js', 'effrad.js', 'effrad.wasm', 'effrad-table.js',
    'effrad-table.wasm', 'xterm/xterm.js', 'xterm/xterm.css', 'uplot/uPlot.iife.min.js',
    'uplot/uPlot.min.css', 'inputs.html', 'inputs.en.html',
];

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith(fetch(request).then((response) => {
        if (response.ok) {
            const copy = response.clone();
            event.waitUntil(caches.open(kCache).then((cache) => cache.put(request, copy)));
        }
        return response;
    }, () => caches.match(request, { ignoreSearch: true }).then((kept) => kept ??
        Response.error())));
});

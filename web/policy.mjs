// The site's Content-Security-Policy: everything from the site itself, no inline scripts, nothing
// evaluated from text. Only the two documents that compile WebAssembly may ('wasm-unsafe-eval'):
// the page, which compiles the dialogue, and the table's worker. index.html states the page's
// policy in its <meta> element too (tests/web check that they agree), so that any server serving
// the site gives the page the policy; web/serve.mjs sends it with every answer, which is what a
// worker needs. Styles may be set by the scripts (the terminal widget writes its colours as a
// <style> element), never come from elsewhere.
const kBase = [
    "default-src 'self'",
    "img-src 'self' data: blob:",
    "style-src 'self' 'unsafe-inline'",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
];

// For the page and the worker.
export const kWasmPolicy = [...kBase, "script-src 'self' 'wasm-unsafe-eval'"].join('; ');
// For every other document (inputs.html, the service worker).
export const kPolicy = [...kBase, "script-src 'self'"].join('; ');

const kWasmDocuments = new Set(['/', '/index.html', '/table-worker.js']);

// The policy of the site's file at `path` (as a URL's path: /index.html).
export function policyFor(path) {
    return kWasmDocuments.has(path) ? kWasmPolicy : kPolicy;
}

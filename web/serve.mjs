// A static server for the site on 127.0.0.1, for trying the page out (scripts/serve-web) and for
// its tests. Usage: node web/serve.mjs SITE_DIR [PORT]  (PORT 0: any free port, printed)
//
// Every answer carries the site's Content-Security-Policy (web/policy.mjs): the pages state theirs
// in a <meta> element as well, but a worker takes its policy only from the answer that brought it.
// A request it cannot read (a malformed escape such as /%ff) is answered 400, and serving goes on.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { policyFor } from './policy.mjs';

const kTypes = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm', '.png': 'image/png', '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
};

// The file under `root` a request names; null when its path cannot be decoded (400), '' when it
// leads outside the site (403).
function fileOf(root, url) {
    let path;
    try {
        path = decodeURIComponent(new URL(url, 'http://localhost').pathname);
    } catch {
        return null;
    }
    if (path.includes('\0')) return null;
    const file = join(root, normalize(path.endsWith('/') ? `${path}index.html` : path));
    return file.startsWith(root + sep) ? file : '';
}

export function serve(site, port = 0) {
    const root = resolve(site);
    const server = createServer(async (request, response) => {
        const file = fileOf(root, request.url);
        if (file === null || file === '') {
            response.writeHead(file === null ? 400 : 403, { 'Content-Type': 'text/plain' })
                .end(file === null ? 'bad request\n' : 'forbidden\n');
            return;
        }
        try {
            const body = await readFile(file);
            response.writeHead(200, {
                'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream',
                'Cache-Control': 'no-cache',
                'Content-Security-Policy': policyFor(file.slice(root.length).replaceAll(sep, '/')),
                'X-Content-Type-Options': 'nosniff',
            });
            response.end(body);
        } catch {
            response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        }
    });
    // A connection that sends what is not HTTP at all is closed, the server goes on.
    server.on('clientError', (error, socket) => {
        if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
        else socket.destroy();
    });
    return new Promise((done) => server.listen(port, '127.0.0.1', () => done(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
    const [site, port] = process.argv.slice(2);
    const server = await serve(site, Number(port ?? 8080));
    console.log(`effrad: http://127.0.0.1:${server.address().port}/`);
}

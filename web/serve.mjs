// A static server for the site on 127.0.0.1, for trying the page out (scripts/serve-web) and for
// its tests. Usage: node web/serve.mjs SITE_DIR [PORT]  (PORT 0: any free port, printed)
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';

const kTypes = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png',
};

export function serve(site, port = 0) {
    const root = resolve(site);
    const server = createServer(async (request, response) => {
        const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        const file = join(root, normalize(path === '/' ? '/index.html' : path));
        if (!file.startsWith(root)) {
            response.writeHead(403).end();
            return;
        }
        try {
            const body = await readFile(file);
            response.writeHead(200, {
                'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream',
                'Cache-Control': 'no-cache',
            });
            response.end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    return new Promise((done) => server.listen(port, '127.0.0.1', () => done(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
    const [site, port] = process.argv.slice(2);
    const server = await serve(site, Number(port ?? 8080));
    console.log(`effrad: http://127.0.0.1:${server.address().port}/`);
}

// Writes the page of accepted inputs from the README's section "What it asks" (its table and the
// paragraphs up to the next heading), so that the page links to what the README says.
// Usage: node web/inputs.mjs README.md OUTPUT.html
import { readFileSync, writeFileSync } from 'node:fs';

const [readme, output] = process.argv.slice(2);
const lines = readFileSync(readme, 'utf8').split('\n');
const start = lines.indexOf('## What it asks');
if (start < 0) throw new Error(`${readme}: no section "What it asks"`);
let end = lines.findIndex((line, i) => i > start && line.startsWith('#'));
if (end < 0) end = lines.length;

const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const inline = (text) => escape(text).replace(/`([^`]+)`/g, '<code>$1</code>');
const cells = (line) => line.replace(/^\||\|$/g, '').split('|').map((cell) => cell.trim());

const html = [];
let paragraph = [];
const endParagraph = () => {
    if (paragraph.length > 0) html.push(`<p>${inline(paragraph.join(' '))}</p>`);
    paragraph = [];
};
const body = lines.slice(start + 1, end);
for (let i = 0; i < body.length; ++i) {
    const line = body[i];
    if (line.startsWith('|')) {
        endParagraph();
        const header = cells(line);
        const rows = [];
        for (i += 2; i < body.length && body[i].startsWith('|'); ++i) rows.push(cells(body[i]));
        --i;
        html.push('<table><tr>' + header.map((c) => `<th>${inline(c)}</th>`).join('') + '</tr>');
        for (const row of rows) html.push('<tr>' + row.map((c) => `<td>${inline(c)}</td>`).join('') + '</tr>');
        html.push('</table>');
    } else if (line.trim() === '') {
        endParagraph();
    } else {
        paragraph.push(line.trim());
    }
}
endParagraph();

writeFileSync(output, `<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>effrad: what it asks</title>
<link rel="stylesheet" href="page.css"></head>
<body><main>
<h1>What it asks</h1>
${html.join('\n')}
<p><a href="index.html">effrad</a></p>
</main></body>
</html>
`);

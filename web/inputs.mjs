// Writes the pages of accepted inputs: inputs.html in Russian from web/inputs.ru.md, and
// inputs.en.html in English from the README's section "What it asks" (its table and the text up to
// the next section), so that the page links to what the README says; each links the other.
// Usage: node web/inputs.mjs README.md inputs.ru.md SITE_DIR
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { kPolicy } from './policy.mjs';

const [readme, russian, site] = process.argv.slice(2);

// The lines of `file` from the heading `heading` to the next heading of its level or above (to the
// end without a heading).
function section(file, heading) {
    const lines = readFileSync(file, 'utf8').split('\n');
    if (heading === null) return lines;
    const start = lines.indexOf(heading);
    if (start < 0) throw new Error(`${file}: no section "${heading}"`);
    let end = lines.findIndex((line, i) => i > start && /^##? /.test(line));
    if (end < 0) end = lines.length;
    return lines.slice(start, end);
}

const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const inline = (text) => escape(text).replace(/`([^`]+)`/g, '<code>$1</code>');
const cells = (line) => line.replace(/^\||\|$/g, '').split('|').map((cell) => cell.trim());

// Headings, tables and paragraphs of Markdown, as HTML.
function html(lines) {
    const out = [];
    let paragraph = [];
    const endParagraph = () => {
        if (paragraph.length > 0) out.push(`<p>${inline(paragraph.join(' '))}</p>`);
        paragraph = [];
    };
    for (let i = 0; i < lines.length; ++i) {
        const line = lines[i];
        const heading = /^(#+) (.*)$/.exec(line);
        if (heading) {
            endParagraph();
            const level = Math.min(heading[1].length - 1, 3) || 1;
            out.push(`<h${level}>${inline(heading[2])}</h${level}>`);
        } else if (line.startsWith('|')) {
            endParagraph();
            const header = cells(line);
            const rows = [];
            for (i += 2; i < lines.length && lines[i].startsWith('|'); ++i) rows.push(cells(lines[i]));
            --i;
            out.push('<table><tr>' + header.map((c) => `<th>${inline(c)}</th>`).join('') + '</tr>');
            for (const row of rows) {
                out.push('<tr>' + row.map((c) => `<td>${inline(c)}</td>`).join('') + '</tr>');
            }
            out.push('</table>');
        } else if (line.trim() === '') {
            endParagraph();
        } else {
            paragraph.push(line.trim());
        }
    }
    endParagraph();
    return out.join('\n');
}

function page(lang, title, body, other, back) {
    return `<!DOCTYPE html>
<html lang="${lang}">
<head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="${kPolicy}">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escape(title)}</title>
<link rel="icon" href="data:,">
<link rel="stylesheet" href="page.css"></head>
<body><main>
<p>${other}</p>
${body}
<p>${back}</p>
</main></body>
</html>
`;
}

writeFileSync(join(site, 'inputs.html'), page(
    'ru', 'effrad: какие значения принимаются', html(section(russian, null)),
    '<a href="inputs.en.html" lang="en">English</a>', '<a href="index.html">effrad</a>'));
writeFileSync(join(site, 'inputs.en.html'), page(
    'en', 'effrad: what it asks', html(section(readme, '## What it asks')),
    '<a href="inputs.html" lang="ru">Русский</a>', '<a href="index.html">effrad</a>'));

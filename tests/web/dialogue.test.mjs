// The dialogue in the page, typed key by key into the terminal widget as a person types, and the
// widget's screen read back: texts, colours and cursor as the console shows them.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { dirname } from 'node:path';
import { after, before, test } from 'node:test';
import {
    kNative, openBrowser, openPage, readScreen, typeLine, waitForRows, waitForText,
} from './support.mjs';

// Palette colours as the widget numbers them (the renderer's SGR 37, 93 and 97).
const kLightGrey = 7;
const kYellow = 11;
const kWhite = 15;
const kQuestion = 'Выполнить еше один расчет (Y/N)? ';
const kExample = ['20', '10', '0.5', '45', '25', '0.95'];

let session;
before(async () => {
    session = await openBrowser();
});
after(async () => {
    await session.close();
});

// The lines of the native program's plain transcript for the same input.
function transcript(lines) {
    const run = spawnSync(kNative, [], { input: lines.map((line) => `${line}\n`).join('') });
    assert.equal(run.status, 0, run.stderr.toString());
    return run.stdout.toString('utf8').split('\n');
}

// The cells of `text` on `row` of the screen.
function cellsOf(screen, row, text) {
    const x = screen.rows[row].indexOf(text);
    assert.ok(x >= 0, `"${text}" on row ${row}: ${screen.rows[row]}`);
    return screen.cells[row].slice(x, x + text.length);
}

async function exitStatus(page) {
    try {
        await page.waitForFunction(() => window.effradExitStatus !== undefined, null,
                                   { timeout: 5000 });
    } catch (error) {
        error.message += `\n${(await readScreen(page)).rows.join('\n')}`;
        throw error;
    }
    return page.evaluate(() => window.effradExitStatus);
}

test('the worked example: the result in yellow, the rule in white, the cursor after the question',
     async () => {
    const { page, context, errors } = await openPage(session, { dialogue: true });
    for (const value of kExample) await typeLine(page, value);
    await waitForText(page, 'Y/N');
    const screen = await readScreen(page);

    const result = screen.rows.findIndex((row) => row.includes('F ='));
    assert.match(screen.rows[result], /^Поток эффективного излучетния F = {3}95\.78 Вт\/м2$/);
    for (const cell of screen.cells[result].slice(0, screen.rows[result].length)) {
        assert.deepEqual([cell.fg, cell.bg], [kYellow, 0], `result cell "${cell.char}"`);
    }
    assert.match(screen.rows[result + 1], /^-{51}$/);
    for (const cell of cellsOf(screen, result + 1, '-'.repeat(51))) assert.equal(cell.fg, kWhite);
    // The rule above the result and the questions keep the console's light grey.
    assert.match(screen.rows[result - 1], /^-{51}$/);
    assert.equal(screen.cells[result - 1][0].fg, kLightGrey);

    const question = screen.rows.findIndex((row) => row === kQuestion);
    assert.ok(question > result + 1, screen.rows.join('\n'));
    assert.deepEqual(screen.cursor, { x: kQuestion.length, y: question });

    // Row for row what the program writes for the same lines through a pipe, up to the question.
    const expected = transcript([...kExample, 'n']);
    const first = screen.rows.findIndex((row) => row !== '');
    const start = expected.indexOf(screen.rows[first]);
    assert.ok(start >= 0, `"${screen.rows[first]}" in the native transcript`);
    assert.deepEqual(screen.rows.slice(first, question),
                     expected.slice(start, start + question - first));

    if (process.env.EFFRAD_WEB_SCREENSHOT) {
        mkdirSync(dirname(process.env.EFFRAD_WEB_SCREENSHOT), { recursive: true });
        await page.screenshot({ path: process.env.EFFRAD_WEB_SCREENSHOT, fullPage: true });
    }

    await typeLine(page, 'n');
    assert.equal(await exitStatus(page), 0);
    assert.ok(await page.isVisible('#restart'));
    assert.deepEqual(errors, []);  // nothing thrown in the page, by the end of a run neither
    await context.close();
});

test('editing keys: Esc erases the line, arrows, Home and End move, a key replaces the one under ' +
     'the cursor, Backspace deletes the last character', async () => {
    const { page, context, errors } = await openPage(session, { dialogue: true });
    const keyboard = page.keyboard;
    await keyboard.type('99');
    await keyboard.press('Escape');
    await keyboard.type('25');  // "25|"
    await keyboard.press('ArrowLeft');
    await keyboard.press('ArrowLeft');
    await keyboard.type('1');  // "15", the cursor on the 5
    await keyboard.press('End');
    await keyboard.type('07');  // "1507"
    await keyboard.press('Backspace');
    await keyboard.press('Backspace');  // "15"
    await keyboard.press('Home');
    await keyboard.type('3');  // "35"
    await keyboard.press('ArrowRight');
    await keyboard.press('ArrowLeft');
    await keyboard.type('2');  // "32"
    await waitForText(page, ':            32');
    let screen = await readScreen(page);
    const row = screen.rows.findIndex((text) => text.startsWith('1. '));
    // Erased cells are blanks written in the line's colours.
    assert.equal(screen.rows[row].trimEnd(), '1. Температура воздуха T, °C:            32');
    assert.deepEqual(screen.cursor, { x: screen.rows[row].trimEnd().length, y: row });
    await keyboard.press('Enter');

    // The line was 32 when Enter came: the flux is the one of T = 32.
    for (const value of kExample.slice(1)) await typeLine(page, value);
    await waitForText(page, 'Y/N');
    screen = await readScreen(page);
    const native = spawnSync(kNative, ['32', ...kExample.slice(1)]).stdout.toString().trim();
    assert.ok(screen.rows.some((text) => text.endsWith(`F = ${native.padStart(7)} Вт/м2`)),
              `${native} in\n${screen.rows.join('\n')}`);
    assert.deepEqual(errors, []);  // nothing thrown in the page, by the end of a run neither
    await context.close();
});

test('refused values are answered as the console answers them; long lines wrap, the screen ' +
     'scrolls', async () => {
    const { page, context, errors } = await openPage(session, { dialogue: true });
    // Enough refusals to scroll the screen, and a line longer than a row.
    const answers = ['2,5', 'abc', '60', 'x'.repeat(100), '-31', '20', '10', '1.5', '-0.1', '0.5',
                     '91', '$2D', '201', '25', '1.01', '0.95'];
    for (const answer of answers) await typeLine(page, answer);
    await waitForText(page, 'Y/N');
    const screen = await readScreen(page);
    assert.ok(screen.rows.includes('Ошибка при вводе данных. Нужно ввести число.'),
              screen.rows.join('\n'));
    assert.deepEqual(screen.cursor, { x: kQuestion.length, y: 24 });

    // The screen shows the last 25 rows of what the program writes for the same lines through a
    // pipe, its lines cut into rows of 80 columns.
    const expected = transcript([...answers, 'n']);
    const rows = [];
    for (const line of expected.slice(0, expected.indexOf(`${kQuestion}n`))) {
        for (let x = 0; x === 0 || x < line.length; x += 80) rows.push(line.slice(x, x + 80));
    }
    rows.push(kQuestion);
    assert.deepEqual(screen.rows.map((row) => row.trimEnd()),
                     rows.slice(-25).map((row) => row.trimEnd()));
    assert.deepEqual(errors, []);
    await context.close();
});

test('a second calculation clears the screen, the first stays in the history; n ends', async () => {
    const { page, context, errors } = await openPage(session, { dialogue: true });
    for (const value of kExample) await typeLine(page, value);
    await waitForText(page, 'Y/N');
    await typeLine(page, 'x');  // not an answer: asked again
    await typeLine(page, 'y');
    await waitForRows(page, (rows) => !rows.some((row) => row.includes('95.78')));
    for (const value of ['-5', '-10', '0.3', '60', '-8', '0.95']) await typeLine(page, value);
    await waitForText(page, '71.03');
    const screen = await readScreen(page);
    assert.ok(screen.rows.some((row) => row.endsWith('F =   71.03 Вт/м2')), screen.rows.join('\n'));
    assert.ok(!screen.rows.some((row) => row.includes('95.78')));
    const history = await page.evaluate(() => {
        const buffer = window.effradTerminal.buffer.active;
        const rows = [];
        for (let y = 0; y < buffer.viewportY; ++y) rows.push(buffer.getLine(y).translateToString(true));
        return rows;
    });
    assert.ok(history.some((row) => row.includes('95.78')), history.join('\n'));

    await typeLine(page, 'n');
    assert.equal(await exitStatus(page), 0);
    const end = await readScreen(page);
    const last = end.rows.findLastIndex((row) => row !== '');
    assert.equal(end.rows[last], `${kQuestion}n`);
    assert.deepEqual(end.cursor, { x: 0, y: last + 1 });
    assert.deepEqual(errors, []);  // nothing thrown in the page, by the end of a run neither
    await context.close();
});

test('the page says what it computes and links the table of accepted values, in Russian and ' +
     'in English', async () => {
    const { page, context, errors } = await openPage(session, { dialogue: true });
    assert.match(await page.textContent('#about'), /^Поток эффективного излучения поверхности/);
    await page.click('#about a');
    await page.waitForURL(/inputs\.html$/);
    assert.equal(await page.getAttribute('html', 'lang'), 'ru');
    let rows = await page.$$eval('table tr', (trs) => trs.map((tr) => tr.textContent));
    assert.equal(rows.length, 7);
    assert.match(rows[6], /^6.*излучательная способность.*0 … 1$/);
    const russian = rows.slice(1).map((row) => row.match(/[−\d.]+ … [\d.]+$/)[0]);
    await page.click('a[lang="en"]');
    await page.waitForURL(/inputs\.en\.html$/);
    rows = await page.$$eval('table tr', (trs) => trs.map((tr) => tr.textContent));
    assert.match(rows[6], /^6.*emissivity.*0 … 1$/);
    // Both say the same ranges.
    assert.deepEqual(rows.slice(1).map((row) => row.match(/[−\d.]+ … [\d.]+$/)[0]), russian);

    // The page's own texts switch; the dialogue stays the program's.
    await page.goto(session.url);
    await waitForText(page, 'Температура воздуха');
    await page.click('#language');
    assert.match(await page.textContent('#about'), /^The flux of effective radiation/);
    assert.equal(await page.getAttribute('html', 'lang'), 'en');
    await page.reload();
    await waitForText(page, 'Температура воздуха');
    assert.match(await page.textContent('#table h2'), /^A table of observations$/);
    await page.click('#language');
    assert.match(await page.textContent('#table h2'), /^Таблица наблюдений$/);
    assert.deepEqual(errors, []);
    await context.close();
});

test('Esc is the Esc key however soon the next key follows it: 0, 5 and 15 ms', async () => {
    const { page, context, errors } = await openPage(session, { dialogue: true });
    // The widget's key events, as a fast typist or an accessibility tool makes them: "99", Esc,
    // then the answer's keys and Enter, the first of them `delay` ms after the Esc.
    const questions = ['1. Температура воздуха T, °C:', '2. Температура точки росы Td, °C:',
                       '3. Степень облачности 0<n<1:', '4. Географическая широта [0;90]:'];
    for (const [i, [delay, answer]] of [[0, '20'], [5, '10'], [15, '0']].entries()) {
        await page.evaluate(([ms, keys]) => new Promise((done) => {
            const terminal = window.effradTerminal;
            for (const key of ['9', '9', '\x1b']) terminal.input(key, true);
            const rest = () => {
                for (const key of [...keys, '\r']) terminal.input(key, true);
                done();
            };
            if (ms === 0) rest(); else setTimeout(rest, ms);
        }), [delay, answer]);
        await waitForText(page, questions[i + 1]);
        const screen = await readScreen(page);
        const row = screen.rows.find((text) => text.startsWith(questions[i]));
        assert.equal(row.slice(questions[i].length).trim(), answer,
                     `Esc, then ${answer} ${delay} ms after`);
    }
    assert.deepEqual(errors, []);
    await context.close();
});

test('the end of a run moves nothing on the page', async () => {
    const { page, context, errors } = await openPage(session, { dialogue: true });
    const top = () => page.evaluate(() => document.getElementById('table').getBoundingClientRect().top);
    const before = await top();
    assert.equal(await page.isVisible('#restart'), false);
    for (const value of [...kExample, 'n']) await typeLine(page, value);
    assert.equal(await exitStatus(page), 0);
    assert.ok(await page.isVisible('#restart'));
    assert.equal(await top(), before);
    assert.deepEqual(errors, []);
    await context.close();
});

test('Ctrl+C ends the run below what it showed; the page starts a new one', async () => {
    const { page, context, errors } = await openPage(session, { dialogue: true });
    await typeLine(page, '20');
    // As on a terminal, Ctrl+C ends the program at once, whatever keys it has not read yet: the
    // keys before it are typed once the program has shown them.
    await page.keyboard.type('1');
    await waitForText(page, '2. Температура точки росы Td, °C:        1');
    await page.keyboard.press('Control+C');
    assert.equal(await exitStatus(page), 130);
    let screen = await readScreen(page);
    const last = screen.rows.findLastIndex((row) => row !== '');
    assert.equal(screen.rows[last], '2. Температура точки росы Td, °C:        1');
    assert.deepEqual(screen.cursor, { x: 0, y: last + 1 });
    // Keys after the end go nowhere but Enter, which starts again; so does the button.
    await page.keyboard.type('5');
    screen = await readScreen(page);
    assert.equal(screen.rows[last + 1], '');

    await page.click('#restart');
    await page.waitForFunction(() => window.effradExitStatus === undefined);
    await page.click('#terminal');
    await typeLine(page, '20');
    await waitForText(page, '2. Температура точки росы');
    screen = await readScreen(page);
    assert.ok(screen.rows.includes('1. Температура воздуха T, °C:            20'));
    assert.deepEqual(errors, []);  // nothing thrown in the page, by the end of a run neither
    await context.close();
});

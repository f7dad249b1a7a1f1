// The page's own texts in Russian (as index.html has them) and in English, behind the switch in
// the header; the choice is remembered. The dialogue itself is the program's and stays Russian.
// Elements with data-text="key" show the text `key`; the table's script asks for its texts with
// effradText(key, ...values) and redraws on the 'effrad-language' event.
'use strict';

(function () {
    const kEnglish = {
        'about': 'The flux of effective radiation of a surface, W/m², from the air temperature, ' +
                 'dew point, cloudiness, latitude, surface temperature and its emissivity ' +
                 '(<a href="inputs.en.html">the values accepted</a>).',
        'ended': 'The program has ended.',
        'restart': 'Start again',
        'ended-enter': '(or Enter in the terminal)',
        'table-title': 'A table of observations',
        'table-about': 'One observation a line: six values in the order of the questions, ' +
                       'separated by blanks, tabs, commas or semicolons (then a comma is the ' +
                       'decimal one), or CSV with a header naming the columns ' +
                       '<code>T Td n lat T0 eps</code> in any order (other columns pass into ' +
                       'the result as they are); lines starting with <code>#</code> are passed ' +
                       'over. The result is the file <code>effrad --table</code> writes with the ' +
                       'options chosen.',
        'file': 'Choose a file',
        'drop': 'or drop it here',
        'options': 'The program\'s options',
        'encoding': 'Encoding',
        'output': 'Result',
        'output-as-input': 'as the input',
        'output-excel': 'Excel (;, decimal comma)',
        'full': 'every quantity',
        'missing': 'a missing value gives an empty result, no message',
        'columns-about': 'The header does not name the six columns: choose the columns that hold ' +
                         'them (<code>--columns</code>).',
        'download': 'Download the result',
        'download-messages': 'Download the messages',
        'preview': 'The first rows of the result',
        'messages': 'The program\'s messages',
        // Texts with values.
        'lines-read': (lines) => `lines read: ${lines}`,
        'counts': (rows, computed, empty) =>
            `Rows: ${rows}; computed: ${computed}; without a result: ${empty}.`,
        'reason': 'Reason',
        'count': 'Rows',
        'notice': 'The program also said',
        'no-column': '—',
        'failed': (message) => `The computation broke off: ${message}. What was computed before ` +
                               'can be downloaded.',
        'download-partial': 'Download what was computed',
        'worker-died': 'the browser stopped the computation (for instance, it ran out of memory)',
        'chart-by-time': (column) => `F, W/m², by ${column}; red marks: rows without a result.`,
        'chart-by-row': 'F, W/m², by row; red marks: rows without a result.',
        'row': (row) => `row ${row}`,
        'more-messages': (count) => `… and ${count} more (in the download of the messages)`,
        'command': 'Command:',
    };
    const kRussian = {
        'lines-read': (lines) => `строк прочитано: ${lines}`,
        'counts': (rows, computed, empty) =>
            `Строк: ${rows}; рассчитано: ${computed}; без результата: ${empty}.`,
        'reason': 'Причина',
        'count': 'Строк',
        'notice': 'Кроме того, программа сообщила',
        'no-column': '—',
        'failed': (message) => `Расчёт прерван: ${message}. Рассчитанное до этого можно скачать.`,
        'download-partial': 'Скачать рассчитанное',
        'worker-died': 'браузер остановил вычисления (например, не хватило памяти)',
        'chart-by-time': (column) => `F, Вт/м², по ${column}; красные метки — строки без ` +
                                     'результата.',
        'chart-by-row': 'F, Вт/м², по номеру строки; красные метки — строки без результата.',
        'row': (row) => `строка ${row}`,
        'more-messages': (count) => `… и ещё ${count} (все — в скачиваемых сообщениях)`,
        'command': 'Команда:',
    };

    const elements = Array.from(document.querySelectorAll('[data-text]'));
    for (const element of elements) kRussian[element.dataset.text] = element.innerHTML;

    let language = 'ru';

    window.effradText = (key, ...values) => {
        const text = (language === 'en' ? kEnglish : kRussian)[key];
        return typeof text === 'function' ? text(...values) : text;
    };

    function show(chosen) {
        language = chosen;
        document.documentElement.lang = chosen;
        for (const element of elements) element.innerHTML = window.effradText(element.dataset.text);
        const button = document.getElementById('language');
        button.textContent = chosen === 'en' ? 'Русский' : 'English';
        button.lang = chosen === 'en' ? 'ru' : 'en';
        document.dispatchEvent(new Event('effrad-language'));
    }

    let stored = null;
    try {
        stored = localStorage.getItem('effrad-language');
    } catch {
        // no storage (a private window may refuse it): Russian each time
    }
    if (stored === 'en') show('en');
    document.getElementById('language').addEventListener('click', () => {
        const chosen = language === 'en' ? 'ru' : 'en';
        try {
            localStorage.setItem('effrad-language', chosen);
        } catch {
            // the choice holds for this page only
        }
        show(chosen);
    });
})();

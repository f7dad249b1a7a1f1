/*
 * Holds the table of command-line options and turns its rows into lookups, messages and document
 * text. A parser resolves a typed name to a row and a value to its place among the row's choices,
 * while the generators walk the same rows in table order to build the Russian help, the roff
 * manual and the Markdown list. Nearly all generated prose passes through one greedy wrapper that
 * counts UTF-8 characters rather than bytes. The rows are constant, and their place must equal the
 * enumeration's value, which is checked at compile time.
 */
#include "cli/options.h"

#include <algorithm>
#include <vector>

namespace effrad {

using Argument = OptionRow::Argument;

// A row's place is both its index for option_row and its position in the generated lists. In a row
// with choices the metavariable is also data: it is split at "|" to check values, so editing it
// changes what is accepted. Help and manual texts need no line breaks of their own, since they are
// wrapped when printed.
constexpr std::array<OptionRow, kOptionCount> kOptionRows = {{
    {Option::Table, "--table", "", Argument::Optional, "ФАЙЛ", "FILE", false, false,
     "табличный режим: расчет для каждой строки ФАЙЛА (без ФАЙЛА или с \"-\": "
     "стандартный ввод)",
     "The table mode: one calculation for each line of FILE, or of standard input without FILE "
     "or with -."},
    {Option::Full, "--full", "", Argument::None, "", "", false, true,
     "также промежуточные величины, 17 значащих цифр",
     "Adds the intermediate quantities of the computation, with 17 significant digits."},
    {Option::Output, "--output", "", Argument::Required, "tsv|csv|excel", "tsv|csv|excel", true,
     true,
     "формат вывода вместо формата ввода; excel - для русского Excel: \";\", "
     "десятичные запятые, CR LF, UTF-8 с меткой порядка байтов",
     "The output format instead of the input's; excel is what a Russian Excel opens with numbers "
     "as numbers: semicolons, decimal commas, CR LF line ends, UTF-8 with a byte-order mark."},
    {Option::Columns, "--columns", "", Argument::Required, "ИМЯ=СТОЛБЕЦ,...", "ENTRY=NAME,...",
     false, true, "другие имена столбцов в заголовке: T=temp,Td=dew",
     "Other names of the inputs' columns in the header, for example T=temp,Td=dew. An input "
     "named twice, two inputs read from one column, and --columns with --no-header are refused."},
    {Option::Encoding, "--encoding", "", Argument::Required, "utf-8|cp1251|cp866",
     "utf-8|cp1251|cp866", true, true,
     "кодировка ввода: utf-8 (по умолчанию), cp1251 (так сохраняет русский Excel), "
     "cp866 (DOS); вывод - в UTF-8",
     "The encoding of the input: utf-8, the default, cp1251 (Windows-1251, as a Russian Excel "
     "saves text) or cp866 (the DOS code page of older station software). The output is UTF-8."},
    {Option::NoHeader, "--no-header", "", Argument::None, "", "", false, true,
     "первая строка - данные, даже без чисел",
     "The first line is data, whatever it holds: no header is looked for."},
    {Option::Skip, "--skip", "", Argument::Required, "N", "N", false, true,
     "пропустить N строк перед заголовком (строки названия)",
     "Passes over N lines before the header, such as the title lines of a station export."},
    {Option::Missing, "--missing", "", Argument::Required, "empty", "empty", true, true,
     "строка с пропуском (пустое поле, NA, N/A, NaN, null) получает пустой F, без "
     "сообщения и без кода 1",
     "A row with a missing value (an empty field, NA, N/A, NaN, null) gets an empty flux "
     "without a message; it is counted in the summary and leaves the exit status as it is."},
    {Option::Rejects, "--rejects", "", Argument::Required, "ФАЙЛ", "FILE", false, true,
     "исходные строки с ошибками, после заголовка, в ФАЙЛ: исправить и запустить снова",
     "Writes the original lines of the refused rows, byte for byte, after the header, to FILE "
     "(created, or emptied), so that they can be fixed and run again. A FILE that cannot be "
     "opened, or that is the table itself, ends the run with status 2 before the first row."},
    {Option::Threads, "--threads", "", Argument::Required, "N", "N", false, true,
     "считать в N потоках (от 1 до 64); по умолчанию - по числу ядер для обычного файла и 1 "
     "для стандартного ввода, канала и вывода на терминал; вывод тот же, что в одном потоке",
     "Computes the rows on N threads, 1 to 64: the file is read in chunks of whole records, and "
     "the output, the messages and the exit status are those of one thread, byte for byte. The "
     "default is the number of cores for a regular file, and 1 for standard input, a pipe or "
     "output to a terminal, where each row is written as soon as it is read; more threads read "
     "those in chunks too."},
    {Option::Help, "--help", "-h", Argument::None, "", "", false, false, "эта справка",
     "Shows the usage and ends."},
    {Option::Version, "--version", "-V", Argument::None, "", "", false, false, "версия",
     "Shows the name and the version and ends."},
    {Option::EndOfOptions, "--", "", Argument::None, "", "", false, false, "дальше только значения",
     "Ends the options: what follows are values."},
}};

// Each option's row at the option's place: none missing, none out of order.
static_assert(
    [] {
        // The array's size comes from the enumeration, so a forgotten row still compiles as an
        // array and leaves a zeroed row at the end. With the last row missing, place 12 would hold
        // option value 0, and 0 != 12 stops the build. The name test also refuses a row whose name
        // was left blank.
        for (std::size_t i = 0; i < kOptionRows.size(); ++i) {
            if (static_cast<std::size_t>(kOptionRows[i].option) != i ||
                kOptionRows[i].name.empty()) {
                return false;
            }
        }
        return true;
    }(),
    "kOptionRows: one row per Option, in the order of the enumeration");

// Compares the whole name exactly, so a caller must cut "=value" off first. The pointer leads into
// the constant table and stays valid for the whole run.
const OptionRow* find_option(std::string_view name) {
    const auto row = std::find_if(kOptionRows.begin(), kOptionRows.end(), [&](const OptionRow& r) {
        // Without the test for an empty short name, an empty `name` would match the first row that
        // has no short form.
        return r.name == name || (!r.short_name.empty() && r.short_name == name);
    });
    return row == kOptionRows.end() ? nullptr : &*row;
}

// Indexes directly without a search or a bounds check; the static_assert above is what makes the
// place and the option agree.
const OptionRow& option_row(Option option) {
    return kOptionRows[static_cast<std::size_t>(option)];
}

namespace {

// Calls `each` with every value of a metavariable of choices, in order.
template <typename Each>
void for_each_choice(std::string_view choices, Each each) {
    while (true) {
        // With no bar left, `bar` is npos and substr takes the whole rest, so the last choice is
        // delivered before the return. "tsv|csv|excel" gives three calls, "empty" gives one, and
        // an empty text gives one call with an empty choice.
        const auto bar = choices.find('|');
        each(choices.substr(0, bar));
        if (bar == std::string_view::npos) return;
        choices.remove_prefix(bar + 1);
    }
}

}  // namespace

// For "tsv|csv|excel", "csv" gives 1 and "xls" gives nullopt. The index follows the order in the
// metavariable, so reordering the choices changes what callers receive. `row.choices` is not
// consulted: for a row without choices the metavariable itself, such as "N", would count as the
// one value.
std::optional<std::size_t> choice_index(const OptionRow& row, std::string_view value) {
    std::optional<std::size_t> found;
    std::size_t index = 0;
    for_each_choice(row.metavariable, [&](std::string_view choice) {
        // The index advances on each choice, matched or not; the test of `found` keeps the first
        // match if a choice were listed twice.
        if (!found && choice == value) found = index;
        ++index;
    });
    return found;
}

std::string choices_text(const OptionRow& row) {
    // Collected first because the separator depends on knowing which choice is the last.
    std::vector<std::string_view> values;
    for_each_choice(row.metavariable, [&](std::string_view choice) { values.push_back(choice); });
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The last of several values is preceded by " или ", the earlier ones by a comma; a single
        // value gets no separator.
        if (i > 0) text += i + 1 == values.size() ? " или " : ", ";
        text += values[i];
    }
    return text;
}

std::size_t text_columns(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character
        // counts once, at its first byte: "ФАЙЛ" is 8 bytes but 4 columns.
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    }));
}

// Greedy filling: each word goes on the current line if it fits. Only the space character
// separates words; a line feed inside `text` would be counted as an ordinary character and would
// not reset the column. The result has no final line end, and the caller must already have written
// the `first` columns.
std::string wrapped(std::string_view text, std::size_t first, std::size_t indent,
                    std::size_t width) {
    std::string out;
    std::size_t column = first;
    bool line_empty = true;
    while (!text.empty()) {
        const auto space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        // Runs of spaces and spaces at either end produce empty words; skipping them collapses the
        // run to one space, so leading indentation in `text` is lost.
        if (word.empty()) continue;
        const std::size_t length = text_columns(word);
        // The 1 is the space before the word: with width 79 and column 70, a word of 8 ends
        // exactly at 79 and stays, one of 9 moves down. A line with no word yet is never broken,
        // so a word wider than the line stands whole and overruns instead of leaving a blank line.
        if (!line_empty && column + 1 + length > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            line_empty = true;
        }
        if (!line_empty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += length;
        line_empty = false;
    }
    return out;
}

namespace {

// The metavariable is a parameter so that the Russian help and the English README share one
// layout. An optional argument is shown attached, as in "--table[=FILE]", because it is never
// taken from the next argument.
std::string usage_of(const OptionRow& row, std::string_view metavariable) {
    std::string text;
    if (!row.short_name.empty()) {
        text += row.short_name;
        text += ", ";
    }
    text += row.name;
    switch (row.argument) {
        case Argument::None:
            break;
        case Argument::Required:
            text += ' ';
            text += metavariable;
            break;
        case Argument::Optional:
            text += "[=";
            text += metavariable;
            text += ']';
            break;
    }
    return text;
}

constexpr std::size_t kHelpWidth = 79;
constexpr std::size_t kHelpColumn = 22;     // where an option's help line starts
constexpr std::size_t kDocumentWidth = 99;  // README's and the manual's source lines

void append_help_rows(std::string& help, bool table) {
    for (const OptionRow& row : kOptionRows) {
        if (row.table != table) continue;
        const std::string usage = "  " + option_usage(row);
        help += usage;
        std::size_t column = text_columns(usage);
        // At least one space must separate the usage from its help. "  -h, --help" takes 12
        // columns and is padded with 10; "  --output tsv|csv|excel" takes 24, so the help starts
        // on a line of its own. The test also keeps the unsigned subtraction below from wrapping
        // around.
        if (column + 1 > kHelpColumn) {
            help += '\n';
            column = 0;
        }
        help.append(kHelpColumn - column, ' ');
        help += wrapped(row.help, kHelpColumn, kHelpColumn, kHelpWidth);
        help += '\n';
    }
}

// Text for roff: a backslash and a minus sign escaped. (The rows' texts start no line with a
// period or an apostrophe.)
std::string roff(std::string_view text) {
    // One pass over the raw text, so the backslashes added here are not escaped again. For the
    // same reason it must run before font changes such as \fB are added, never on finished roff.
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// The option and its argument in roff: the names in bold, a metavariable in italics, each of the
// choices in bold.
std::string manual_usage(const OptionRow& row) {
    std::string text;
    if (!row.short_name.empty()) text += "\\fB" + roff(row.short_name) + "\\fR, ";
    text += "\\fB" + roff(row.name) + "\\fR";
    std::string argument;
    // The bars between choices stay outside the bold, since they are not typed. For an option
    // without an argument the string built here is simply not used by the switch below.
    if (row.choices) {
        bool first = true;
        for_each_choice(row.metavariable_en, [&](std::string_view choice) {
            if (!first) argument += '|';
            argument += "\\fB" + roff(choice) + "\\fR";
            first = false;
        });
    } else {
        argument = "\\fI" + roff(row.metavariable_en) + "\\fR";
    }
    switch (row.argument) {
        case Argument::None:
            break;
        case Argument::Required:
            text += ' ' + argument;
            break;
        case Argument::Optional:
            text += "[=" + argument + "]";
            break;
    }
    return text;
}

}  // namespace

std::string option_usage(const OptionRow& row) {
    return usage_of(row, row.metavariable);
}

// Two passes over the same rows: first those that work without --table, then those that need it.
// The --table row itself is in the first group.
std::string options_help() {
    std::string help = "Параметры:\n";
    append_help_rows(help, false);
    help += "Параметры таблицы (только вместе с --table):\n";
    append_help_rows(help, true);
    return help;
}

std::string table_synopsis_help() {
    std::string synopsis = "effrad " + option_usage(option_row(Option::Table));
    for (const OptionRow& row : kOptionRows) {
        if (!row.table) continue;
        synopsis += " [";
        synopsis += option_usage(row);
        synopsis += ']';
    }
    // A bracket stays whole on its line: its spaces are held apart while the words wrap.
    bool in_bracket = false;
    // Spaces inside brackets become \x01, which `wrapped` does not break at, so "[--skip N]" moves
    // as one word. The space before "[" is met while the flag is still false and remains a place
    // to break. The flag does not count nesting: the first "]" ends the bracket.
    for (char& c : synopsis) {
        if (c == '[') in_bracket = true;
        if (c == ']') in_bracket = false;
        if (c == ' ' && in_bracket) c = '\x01';
    }
    // The first line already has its two spaces, and an indent of 9 puts later lines under the
    // text after "  effrad ". The placeholder counts as one column like the space it replaces, so
    // restoring spaces afterwards leaves the widths unchanged.
    std::string text = "  " + wrapped(synopsis, 2, 9, kHelpWidth);
    std::replace(text.begin(), text.end(), '\x01', ' ');
    return text + '\n';
}

// Each option stands on its own source line, beginning with "[" or a font change and so never with
// a roff control character; roff joins the lines when it formats the page.
std::string options_manual_synopsis() {
    std::string text = ".B effrad\n" + manual_usage(option_row(Option::Table)) + "\n";
    for (const OptionRow& row : kOptionRows) {
        if (!row.table) continue;
        // Appended piece by piece: GCC 12's -Wrestrict mistakes "[" + string&& in a loop at -O3.
        text += '[';
        text += manual_usage(row);
        text += "]\n";
    }
    return text;
}

std::string options_manual() {
    std::string text;
    for (const OptionRow& row : kOptionRows) {
        // .TP takes the next line as the tag and what follows as its indented paragraph, so the
        // usage must stay on one unwrapped line.
        text += ".TP\n";
        text += manual_usage(row);
        text += '\n';
        const std::string only = row.table ? " Only with --table." : "";
        // The added sentence is joined before escaping so that its minus signs are escaped too.
        // Wrapping can bring any word to the start of a line, where roff would read a leading
        // period or apostrophe as a request; a new text must have no word that begins with either.
        text += wrapped(roff(std::string(row.manual) + only), 0, 0, kDocumentWidth) + "\n";
    }
    return text;
}

std::string options_readme() {
    std::string text;
    for (const OptionRow& row : kOptionRows) {
        const std::size_t start = text.size();
        text += "- `" + usage_of(row, row.metavariable_en) + "`";
        if (row.table) text += " (with `--table`)";
        text += ": " + std::string(row.manual);
        // Only the item just added is wrapped; passing the earlier items again would treat their
        // line ends as parts of words. The indent of 2 keeps continuation lines inside the
        // Markdown list item.
        text = text.substr(0, start) + wrapped(text.substr(start), 0, 2, kDocumentWidth) + "\n";
    }
    return text;
}

}  // namespace effrad

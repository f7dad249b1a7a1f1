/*
 * Turns the program's arguments into a CommandLine with a mode and its settings, and builds the
 * version and help texts. parse_command_line works in two steps: a loop sorts the arguments into
 * positional ones and options, applying each option as it comes, and then the mode is chosen from
 * all that was given. A problem in either step ends in usage(), which carries the message back to
 * the caller. Names, choices and bounds come from the entry and option tables, so parsing and help
 * share one source.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>

#include "cli/options.h"
#include "entries/entry_table.h"
#include "text/escape.h"

namespace effrad {

namespace {

// "-" followed by what can start a number: a digit, ".", or a base prefix of the latitude.
bool looks_like_negative_number(std::string_view argument) {
    // "-5", "-.5" and "-$2D" pass as numbers; "-inf" does not and is dealt with in
    // parse_command_line.
    if (argument.size() < 2 || argument[0] != '-') return false;
    const char c = argument[1];
    return (c >= '0' && c <= '9') || c == '.' || c == '$' || c == '%' || c == '&' || c == 'x' ||
           c == 'X';
}

// Starts from a fresh CommandLine, so settings applied before the problem was found are dropped.
CommandLine usage(std::string problem) {
    CommandLine command;
    command.mode = CommandLine::Mode::Usage;
    command.problem = std::move(problem);
    return command;
}

std::string quoted(std::string_view text) {
    std::string out = "«";
    append_escaped(out, text);
    out += "»";
    return out;
}

// Lowers ASCII letters only; other bytes, UTF-8 ones included, stay as they are.
std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The --columns list: ENTRY=NAME pairs separated by commas, each entry at most once, and no two
// entries in one column (as the header's names are compared, whatever their case: an entry
// without a pair keeps its own name). False, with the problem, when it is not one.
bool parse_columns(std::string_view list, TableColumns& columns, std::string& problem) {
    // An empty view means that the entry has not been named yet. A stored pair cannot be empty,
    // since it has at least its "=".
    std::array<std::string_view, kEntryRows.size()> pairs{};  // as given, per entry
    std::array<std::string_view, kEntryRows.size()> names{};  // the column each entry reads
    for (std::size_t k = 0; k < kEntryRows.size(); ++k)
        names[k] = kEntryRows[k].name;
    while (true) {
        const auto comma = list.find(',');
        const std::string_view pair = list.substr(0, comma);
        const auto equals = pair.find('=');
        const std::string_view entry = pair.substr(0, equals);
        const auto row = std::find_if(kEntryRows.begin(), kEntryRows.end(),
                                      [&](const EntryRow& r) { return r.name == entry; });
        // "T=" is refused for its empty name, and an empty list or a trailing comma for a pair
        // without "=". Only the first "=" divides a pair, so "T=a=b" names the column "a=b".
        if (equals == std::string_view::npos || equals + 1 == pair.size() ||
            row == kEntryRows.end()) {
            problem = "effrad: --columns: " + quoted(pair) +
                      " — нужно ИМЯ=СТОЛБЕЦ, где ИМЯ одно из " + std::string(entry_names());
            return false;
        }
        const auto k = static_cast<std::size_t>(row - kEntryRows.begin());
        if (!pairs[k].empty()) {
            problem = "effrad: --columns: " + std::string(entry) +
                      " назван дважды: " + quoted(pairs[k]) + " и " + quoted(pair);
            return false;
        }
        pairs[k] = pair;
        names[k] = pair.substr(equals + 1);
        columns.aliases.emplace_back(entry, names[k]);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    // This waits until all pairs are read, because a later pair can free a name. "T=Td" alone
    // collides with the column Td still has by default, but "T=Td,Td=T" swaps the two and passes.
    for (std::size_t a = 0; a < names.size(); ++a) {
        for (std::size_t b = a + 1; b < names.size(); ++b) {
            if (folded(names[a]) != folded(names[b])) continue;
            problem = "effrad: --columns: " + std::string(kEntryRows[a].name) + " и " +
                      std::string(kEntryRows[b].name) + " читались бы из одного столбца " +
                      quoted(names[b]);
            return false;
        }
    }
    return true;
}

// "--full", "--full и --skip", "--full, --output и --skip".
std::string listed(const std::vector<std::string_view>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " и " : ", ";
        text += names[i];
    }
    return text;
}

// Puts the value of one option into `command`; false, with the problem, when it cannot be.
bool apply(const OptionRow& row, std::string_view value, CommandLine& command,
           std::string& problem) {
    TableOptions& options = command.table_options;
    // Returns false so that a case can report the problem and leave in one statement.
    const auto refuse_choice = [&] {
        problem = "effrad: " + std::string(row.name) + ": " + quoted(value) + " — нужно " +
                  choices_text(row);
        return false;
    };
    switch (row.option) {
        // These take no setting here: the caller handles the end of options and --table itself,
        // and finds the rest in `given`.
        case Option::Table:
        case Option::Help:
        case Option::Version:
        case Option::EndOfOptions:
            return true;  // the caller's
        case Option::Full:
            options.full = true;
            return true;
        case Option::Output: {
            // The order must be that of the choices in the option's row, since the index found
            // there picks the value here. The size test refuses a choice added to the row without
            // a value in this array.
            static constexpr std::array kOutputs = {
                TableOptions::Output::Tsv, TableOptions::Output::Csv, TableOptions::Output::Excel};
            const auto index = choice_index(row, value);
            if (!index || *index >= kOutputs.size()) return refuse_choice();
            options.output = kOutputs[*index];
            return true;
        }
        case Option::Columns:
            return parse_columns(value, options.columns, problem);
        case Option::Encoding: {
            // Tied to the order of the row's choices in the same way as kOutputs.
            static constexpr std::array kEncodings = {TextEncoding::Utf8, TextEncoding::Cp1251,
                                                      TextEncoding::Cp866};
            const auto index = choice_index(row, value);
            if (!index || *index >= kEncodings.size()) return refuse_choice();
            options.encoding = kEncodings[*index];
            return true;
        }
        case Option::NoHeader:
            options.header = false;
            return true;
        case Option::Skip: {
            std::size_t lines = 0;
            const char* const end = value.data() + value.size();
            const auto [last, error] = std::from_chars(value.data(), end, lines);
            // The whole text must be digits: "12x" leaves last at the "x", and a number too large
            // for size_t sets error. The test for empty comes first because value[0] is read after
            // it.
            if (value.empty() || value[0] < '0' || value[0] > '9' || last != end ||
                error != std::errc()) {
                problem = "effrad: --skip: " + quoted(value) +
                          " — нужно число строк, целое, от 0 до " +
                          std::to_string(std::numeric_limits<std::size_t>::max());
                return false;
            }
            options.skip = lines;
            return true;
        }
        case Option::Threads: {
            std::size_t threads = 0;
            const char* const end = value.data() + value.size();
            const auto [last, error] = std::from_chars(value.data(), end, threads);
            if (value.empty() || value[0] < '0' || value[0] > '9' || last != end ||
                error != std::errc() || threads < 1 || threads > kMaxTableThreads) {
                problem = "effrad: --threads: " + quoted(value) +
                          " — нужно число потоков, целое, от 1 до " +
                          std::to_string(kMaxTableThreads);
                return false;
            }
            options.threads = threads;
            return true;
        }
        case Option::Missing:
            // The index is not used: whichever choice the row lists, the setting becomes Empty.
            if (!choice_index(row, value)) return refuse_choice();
            options.missing = TableOptions::Missing::Empty;
            return true;
        case Option::Rejects:
            // An empty name is refused here, so an empty command.rejects later means that the
            // option was not given.
            if (value.empty() || value == "-") {
                problem = "effrad: --rejects: " + quoted(value) +
                          " — нужно имя файла (стандартный вывод занят таблицей)";
                return false;
            }
            command.rejects = value;
            return true;
    }
    return true;
}

}  // namespace

std::string entry_names() {
    std::string names;
    for (const EntryRow& row : kEntryRows) {
        if (!names.empty()) names += ' ';
        names += row.name;
    }
    return names;
}

// Reading starts at arguments[0], so the program's own name must already be left out. The views
// kept during parsing point into the arguments, which have to outlive the call.
CommandLine parse_command_line(std::span<const char* const> arguments) {
    CommandLine command;
    bool options_ended = false;
    std::vector<std::string_view> positional;
    std::string unknown;  // the first unknown option, unless it turns out to be a value
    // What each option was given: an option given again must say the same.
    std::array<std::optional<std::string_view>, kOptionCount> given{};
    const auto was_given = [&](Option option) {
        return given[static_cast<std::size_t>(option)].has_value();
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // A lone "-", a negative number and everything after the end of options are positional.
        const bool option = !options_ended && argument.size() > 1 && argument[0] == '-' &&
                            !looks_like_negative_number(argument);
        if (!option) {
            positional.push_back(argument);
            continue;
        }
        // The first "=" divides name and value, so "--columns=T=a" gives "--columns" the value
        // "T=a".
        const auto equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        bool has_value = equals != std::string_view::npos;
        std::string_view value = has_value ? argument.substr(equals + 1) : std::string_view();
        const OptionRow* const row = find_option(name);
        if (row == nullptr) {
            // With one dash the verdict has to wait for the count: "-inf" among six values goes on
            // to the entry check, which can name the entry it belongs to. With two dashes no value
            // can be meant, and the option is refused at once.
            if (argument[1] != '-') {
                // "-inf" and the like: a value if six values result, else an unknown option
                if (unknown.empty()) unknown = "effrad: неизвестный параметр " + quoted(argument);
                positional.push_back(argument);
                continue;
            }
            return usage("effrad: неизвестный параметр " + quoted(argument));
        }
        if (row->argument == OptionRow::Argument::Required && !has_value) {
            if (i + 1 == arguments.size()) {
                return usage("effrad: параметру " + quoted(name) + " нужно значение");
            }
            // The next argument is taken whatever it looks like: in "--skip --full" the text
            // "--full" becomes the value of --skip, and apply refuses it. Stepping i keeps it from
            // being read again.
            value = arguments[++i];
            has_value = true;
        }
        if (has_value && row->argument == OptionRow::Argument::None) {
            return usage("effrad: параметр " + quoted(name) + " не принимает значения");
        }
        if (row->option == Option::EndOfOptions) {
            options_ended = true;
            continue;
        }
        if (row->option == Option::Table) {
            // its file is counted with the other positional arguments
            if (has_value) positional.push_back(value);
            // Only the presence is recorded, not the file, so repeats are not compared here; a
            // second file is caught by the count of positional arguments.
            given[static_cast<std::size_t>(row->option)] = std::string_view();
            continue;
        }
        auto& before = given[static_cast<std::size_t>(row->option)];
        // The same value again is accepted but not applied twice, which matters for --columns,
        // since parse_columns appends to the aliases. An option without a value compares as empty
        // and may be repeated freely.
        if (before && *before != value) {
            return usage("effrad: параметр " + quoted(row->name) +
                         " дан дважды по-разному: " + quoted(*before) + " и " + quoted(value));
        }
        std::string problem;
        if (!before && !apply(*row, value, command, problem)) return usage(problem);
        before = value;
    }
    const bool table = was_given(Option::Table);
    std::vector<std::string_view> table_options;
    // Collects the options that make sense only with --table, in the order of the option table,
    // for the message below.
    for (std::size_t k = 0; k < kOptionRows.size(); ++k) {
        if (kOptionRows[k].table && given[k]) table_options.push_back(kOptionRows[k].name);
    }

    // Help and version come before the checks on counts and combinations, so they work beside a
    // wrong number of values. A problem found in the loop has already returned by now.
    if (was_given(Option::Help)) {
        command.mode = CommandLine::Mode::Help;
    } else if (was_given(Option::Version)) {
        command.mode = CommandLine::Mode::Version;
    } else if (!unknown.empty() && (table || positional.size() != kEntryRows.size())) {
        // Reached unless exactly six positional arguments came without --table; only then can the
        // unknown option have been a value.
        return usage(unknown);
    } else if (table) {
        if (positional.size() > 1) {
            return usage("effrad: для --table нужен один файл, получено " +
                         std::to_string(positional.size()));
        }
        command.mode = CommandLine::Mode::Table;
        // Without a file, command.table keeps the value CommandLine gives it.
        if (!positional.empty()) command.table = positional.front();
        if (was_given(Option::Columns) && was_given(Option::NoHeader)) {
            return usage(
                "effrad: --columns называет столбцы заголовка, а с --no-header заголовка нет");
        }
        // The two names are compared as spelled. The table name "-" is let through because it
        // stands for no named file.
        if (!command.rejects.empty() && command.table != "-" && command.rejects == command.table) {
            return usage("effrad: --rejects: " + quoted(command.rejects) +
                         " — это файл таблицы; строкам с ошибками нужен другой файл");
        }
    } else if (!table_options.empty()) {
        return usage("effrad: " + listed(table_options) +
                     (table_options.size() == 1 ? " действует" : " действуют") +
                     " только вместе с --table");
    } else if (positional.size() == kEntryRows.size()) {
        // The count tested here is what run_calculation relies on when it indexes the values.
        command.mode = CommandLine::Mode::Calculate;
        command.values = std::move(positional);
    } else if (!positional.empty()) {
        return usage("effrad: нужно " + std::to_string(kEntryRows.size()) + " значений (" +
                     entry_names() + "), получено " + std::to_string(positional.size()));
    }
    // With no arguments at all no branch applies, and the mode is the one CommandLine starts with.
    return command;
}

std::string version_text() {
    // EFFRAD_VERSION must expand to a string literal, as it is joined to its neighbours at compile
    // time.
    return "effrad " EFFRAD_VERSION "\n";
}

namespace {

// The number as the help shows a bound: "-30", "0.5".
std::string bound_text(double value) {
    // to_string writes six decimals: -30 becomes "-30.000000", then "-30." without its zeros, then
    // "-30". The point stops the erasing, so 100 ends as "100" and not as "1"; 0.5 keeps its point
    // and gives "0.5".
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

// `text` padded with spaces to `width` characters (UTF-8: a character is a byte not 10xxxxxx).
std::string padded(std::string text, std::size_t width) {
    // Counting bytes would break the columns, as a Cyrillic letter takes two: "Вт" is four bytes
    // but two characters. Text already as wide as width comes back unchanged, with no space after
    // it.
    std::size_t characters = 0;
    for (const char c : text)
        characters += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
    if (characters < width) text.append(width - characters, ' ');
    return text;
}

}  // namespace

std::string help_text() {
    // Kept within 79 columns; the entries and the quantities come from the entry table, the
    // options from the table of options.
    std::string help =
        "Использование:\n"
        "  effrad                     диалог: шесть значений, проверка, результат\n"
        "  effrad ";
    // Padding instead of fixed spaces keeps the description in its column when the entry names
    // change, as long as they fit in 20 characters.
    help += padded(entry_names(), 20);
    help += "один расчет: поток F, Вт/м2, два знака\n";
    help += table_synopsis_help();
    help +=
        "                             расчет для каждой строки таблицы\n"
        "\n"
        "Поток эффективного излучения F (длинноволновое излучение, которое теряет\n"
        "поверхность, Вт/м2) по шести значениям (границы включаются):\n";
    for (const EntryRow& row : kEntryRows) {
        help += "  ";
        help += padded(std::string(row.name), 6);
        help += padded(std::string(row.description), 42);
        // the latitude as data has it, not as the dialogue asks for it
        const bool latitude = row.integer != nullptr;
        // The latitude is recognised by its row having `integer` set, so another entry with it set
        // would also be shown with the latitude's limits. Those are symmetric here, unlike the
        // row's own bounds, which belong to the dialogue.
        help += bound_text(latitude ? -kDataLatitudeLimit : row.lower);
        help += " … ";
        help += bound_text(latitude ? kDataLatitudeLimit : row.upper);
        help += '\n';
    }
    help +=
        "Отрицательные значения пишутся как есть: effrad -5 -10 0.3 60 -8 0.95.\n"
        "Широта здесь и в таблице - любое число от -90 до 90 (55.75, -33.9, также\n"
        "$2D); облачность берется по поясу целых градусов ниже ее модуля (55.75 -\n"
        "как 55, -33.9 - как 33). В диалоге широта - целое число от 0 до 90.\n"
        "\n"
        "Таблица: одно наблюдение в строке. Первая строка, где названы все шесть\n"
        "столбцов (";
    help += entry_names();
    help +=
        ", регистр не важен; другие имена: --columns), -\n"
        "заголовок: значения берутся из этих столбцов в любом порядке, остальные\n"
        "проходят в вывод байт в байт. Первая строка без чисел, где названы не все\n"
        "шесть, - ошибка (код 2) с именами недостающих; --no-header читает ее как\n"
        "данные, --skip N пропускает N строк перед заголовком. Без заголовка - шесть\n"
        "значений по порядку. Поля разделяются запятыми (CSV, кавычки по RFC 4180),\n"
        "точками с запятой (тогда запятая в числе - десятичная), табуляциями или\n"
        "пробелами. Пустые строки пропускаются, строки с \"#\" в начале - до заголовка\n"
        "(без заголовка - везде). Ввод - UTF-8 или кодировка --encoding; байт не этой\n"
        "кодировки - ошибка (код 2) с номером строки и байта. Пустое поле, NA, N/A,\n"
        "NaN, null - \"нет значения\" (с --missing empty - пустой F без ошибки).\n"
        "Вывод: столбцы ввода и F, при --full также";
    // Taken from the table of quantities, so a quantity added there appears in the help by itself.
    for (const QuantityRow& quantity : kQuantityRows) {
        help += ' ';
        help += quantity.name;
    }
    help +=
        "\n"
        "(17 значащих цифр); CSV для ввода с запятыми или точками с запятой, иначе TSV\n"
        "(--output выбирает явно). Числа пишутся с десятичным знаком чисел ввода.\n"
        "Строки выводятся целиком, из канала и на терминал - каждая сразу. Строка с\n"
        "ошибкой получает пустой F и сообщение в стандартный поток ошибок (не больше\n"
        "100 на одну причину, о прочих - в итоге); если поля не разобрать, пусты\n"
        "только те, что не найти. В конце, если были ошибки, - строка итога: сколько\n"
        "строк прочитано, рассчитано, отклонено и почему. Управляющие символы в\n"
        "сообщениях и в выводе на терминал показываются как \\xNN.\n"
        "\n";
    help += options_help();
    // The codes are written out by hand, not taken from ExitStatus, so a change to its values has
    // to be repeated here.
    help +=
        "\n"
        "Коды завершения:\n"
        "  0  расчет выполнен (в диалоге: ответ n или N, или ввод кончился на вопросе\n"
        "     о повторе)\n"
        "  1  значение неверно или вне диапазона (в командной строке или в строке\n"
        "     таблицы), или ввод кончился раньше, чем расчет\n"
        "  2  неверная командная строка, или ввод не читается (нет файла, каталог,\n"
        "     ошибка чтения, текст не в своей кодировке, в заголовке нет нужных\n"
        "     столбцов), или файл --rejects не открывается\n"
        "  3  вывод не записывается (диск полон, вывод закрыт); сообщение в поток ошибок\n"
        "Ctrl+C, SIGTERM, SIGHUP, SIGQUIT завершают программу этим сигналом (SIGPIPE -\n"
        "когда читатель вывода ушел); в Windows Ctrl+C дает код 0xC000013A.\n";
    return help;
}

}  // namespace effrad

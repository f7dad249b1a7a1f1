#include "cli/command_line.h"

#include <algorithm>

#include "entries/entry_table.h"
#include "text/escape.h"

namespace effrad {

namespace {

// "-" followed by what can start a number: a digit, ".", or a base prefix of the latitude.
bool looks_like_negative_number(std::string_view argument) {
    if (argument.size() < 2 || argument[0] != '-') return false;
    const char c = argument[1];
    return (c >= '0' && c <= '9') || c == '.' || c == '$' || c == '%' || c == '&' || c == 'x' ||
           c == 'X';
}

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

// The --columns list: ENTRY=NAME pairs separated by commas; false when it is not one.
bool parse_columns(std::string_view list, TableColumns& columns, std::string& problem) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view pair = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const auto equals = pair.find('=');
        const std::string_view entry = pair.substr(0, equals);
        const bool known = std::any_of(kEntryRows.begin(), kEntryRows.end(),
                                       [&](const EntryRow& row) { return row.name == entry; });
        if (equals == std::string_view::npos || equals + 1 == pair.size() || !known) {
            problem = "effrad: --columns: " + quoted(pair) +
                      " — нужно ИМЯ=СТОЛБЕЦ, где ИМЯ одно из " + std::string(entry_names());
            return false;
        }
        columns.aliases.emplace_back(entry, pair.substr(equals + 1));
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

CommandLine parse_command_line(std::span<const char* const> arguments) {
    CommandLine command;
    bool help = false;
    bool version = false;
    bool table = false;
    bool options_ended = false;
    std::vector<std::string_view> positional;
    std::string unknown;  // the first unknown option, unless it turns out to be a value
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const bool option = !options_ended && argument.size() > 1 && argument[0] == '-' &&
                            !looks_like_negative_number(argument);
        if (!option) {
            positional.push_back(argument);
            continue;
        }
        const auto equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        bool has_value = equals != std::string_view::npos;
        std::string_view value = has_value ? argument.substr(equals + 1) : std::string_view();
        const bool takes_value = name == "--output" || name == "--columns";
        if (takes_value && !has_value) {
            if (i + 1 == arguments.size()) {
                return usage("effrad: параметру " + quoted(name) + " нужно значение");
            }
            value = arguments[++i];
            has_value = true;
        }
        if (argument == "--") {
            options_ended = true;
        } else if (name == "-h" || name == "--help") {
            help = true;
        } else if (name == "-V" || name == "--version") {
            version = true;
        } else if (name == "--table") {
            table = true;
            if (has_value) positional.push_back(value);
        } else if (name == "--full") {
            command.table_options.full = true;
        } else if (name == "--output") {
            if (value == "tsv") {
                command.table_options.output = TableOptions::Output::Tsv;
            } else if (value == "csv") {
                command.table_options.output = TableOptions::Output::Csv;
            } else {
                return usage("effrad: --output: " + quoted(value) + " — нужно tsv или csv");
            }
        } else if (name == "--columns") {
            std::string problem;
            if (!parse_columns(value, command.table_options.columns, problem)) {
                return usage(problem);
            }
        } else if (argument[1] != '-') {
            // "-inf" and the like: a value if six values result, else an unknown option
            if (unknown.empty()) unknown = "effrad: неизвестный параметр " + quoted(argument);
            positional.push_back(argument);
            continue;
        } else {
            return usage("effrad: неизвестный параметр " + quoted(argument));
        }
        if (has_value && !takes_value && name != "--table") {
            return usage("effrad: параметр " + quoted(name) + " не принимает значения");
        }
    }
    const bool table_options = command.table_options.full ||
                               command.table_options.output != TableOptions::Output::AsInput ||
                               !command.table_options.columns.aliases.empty();

    if (help) {
        command.mode = CommandLine::Mode::Help;
    } else if (version) {
        command.mode = CommandLine::Mode::Version;
    } else if (!unknown.empty() && (table || positional.size() != kEntryRows.size())) {
        return usage(unknown);
    } else if (table) {
        if (positional.size() > 1) {
            return usage("effrad: для --table нужен один файл, получено " +
                         std::to_string(positional.size()));
        }
        command.mode = CommandLine::Mode::Table;
        if (!positional.empty()) command.table = positional.front();
    } else if (table_options) {
        return usage("effrad: --full, --output и --columns действуют только вместе с --table");
    } else if (positional.size() == kEntryRows.size()) {
        command.mode = CommandLine::Mode::Calculate;
        command.values = std::move(positional);
    } else if (!positional.empty()) {
        return usage("effrad: нужно " + std::to_string(kEntryRows.size()) + " значений (" +
                     entry_names() + "), получено " + std::to_string(positional.size()));
    }
    return command;
}

std::string version_text() {
    return "effrad " EFFRAD_VERSION "\n";
}

namespace {

// The number as the help shows a bound: "-30", "0.5".
std::string bound_text(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

// `text` padded with spaces to `width` characters (UTF-8: a character is a byte not 10xxxxxx).
std::string padded(std::string text, std::size_t width) {
    std::size_t characters = 0;
    for (const char c : text)
        characters += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
    if (characters < width) text.append(width - characters, ' ');
    return text;
}

}  // namespace

std::string help_text() {
    // Kept within 79 columns; the entries and the quantities come from the entry table.
    std::string help =
        "Использование:\n"
        "  effrad                     диалог: шесть значений, проверка, результат\n"
        "  effrad ";
    help += padded(entry_names(), 20);
    help +=
        "один расчет: поток F, Вт/м2, два знака\n"
        "  effrad --table[=ФАЙЛ] [--full] [--output tsv|csv] [--columns ИМЯ=СТОЛБЕЦ,...]\n"
        "                             расчет для каждой строки таблицы (без ФАЙЛА\n"
        "                             или с \"-\": стандартный ввод)\n"
        "\n"
        "Поток эффективного излучения F (длинноволновое излучение, которое теряет\n"
        "поверхность, Вт/м2) по шести значениям (границы включаются):\n";
    for (const EntryRow& row : kEntryRows) {
        help += "  ";
        help += padded(std::string(row.name), 6);
        help += padded(std::string(row.description), 42);
        help += bound_text(row.lower);
        help += " … ";
        help += bound_text(row.upper);
        if (row.integer != nullptr) help += " (также $2D, 45.0)";
        help += '\n';
    }
    help +=
        "Отрицательные значения пишутся как есть: effrad -5 -10 0.3 60 -8 0.95.\n"
        "\n"
        "Таблица: одно наблюдение в строке. Первая строка, где названы все шесть\n"
        "столбцов (";
    help += entry_names();
    help +=
        ", регистр не важен; другие имена: --columns\n"
        "T=temp,Td=dew), - заголовок: столбцы ищутся по именам в любом порядке,\n"
        "остальные проходят в вывод без изменений. Без заголовка - шесть значений по\n"
        "порядку. Поля разделяются запятыми (CSV, с кавычками по RFC 4180), точками с\n"
        "запятой (тогда запятая в числе - десятичная), табуляциями (с заголовком) или\n"
        "пробелами. Пустые строки и строки с \"#\" в начале пропускаются; метка\n"
        "порядка байтов UTF-8 тоже. Широта - целое число градусов (45, 45.0, 4.5e1);\n"
        "пустое поле, NA, NaN - \"нет значения\".\n"
        "Вывод: столбцы ввода и F, при --full также";
    for (const QuantityRow& quantity : kQuantityRows) {
        help += ' ';
        help += quantity.name;
    }
    help +=
        "\n"
        "(17 значащих цифр); CSV для ввода с запятыми или точками с запятой, иначе TSV\n"
        "(--output выбирает явно). Каждая строка выводится сразу. Строка с ошибкой\n"
        "получает пустой F и сообщение в стандартный поток ошибок; если поля не\n"
        "разобрать, пусты и значения, кроме столбцов перед первым из шести.\n"
        "Управляющие символы выводятся как \\xNN.\n"
        "\n"
        "Параметры:\n"
        "  --table[=ФАЙЛ]     табличный режим\n"
        "  --full             с --table: промежуточные величины\n"
        "  --output tsv|csv   с --table: формат вывода\n"
        "  --columns СПИСОК   с --table: другие имена столбцов, T=temp,Td=dew,...\n"
        "  -h, --help         эта справка\n"
        "  -V, --version      версия\n"
        "  --                 дальше только значения\n"
        "\n"
        "Коды завершения:\n"
        "  0  расчет выполнен (в диалоге: ответ n или N, или ввод кончился на вопросе\n"
        "     о повторе)\n"
        "  1  значение неверно или вне диапазона (в командной строке или в строке\n"
        "     таблицы), или ввод кончился раньше, чем расчет\n"
        "  2  неверная командная строка, или ввод не читается (нет файла, каталог,\n"
        "     ошибка чтения, кодировка не UTF-8)\n"
        "  3  вывод не записывается (диск полон, вывод закрыт); сообщение в поток ошибок\n"
        "Ctrl+C, SIGTERM, SIGHUP, SIGQUIT завершают программу этим сигналом (SIGPIPE -\n"
        "когда читатель вывода ушел); в Windows Ctrl+C дает код 0xC000013A.\n";
    return help;
}

}  // namespace effrad

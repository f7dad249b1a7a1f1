/*
 * Turns the program's arguments into one CommandLine, and holds the help and version texts. A
 * single loop sorts the arguments into flags and positional values, and the mode is chosen only
 * afterwards, so options and values may come in any order. The first unknown option, or a value
 * given to an option that takes none, ends the parse at once with a usage problem.
 */
#include "command_line.h"

#include "entry_table.h"

namespace effrad {

namespace {

// "-" followed by what can start a number: a digit, ".", or a base prefix of the latitude.
bool looks_like_negative_number(std::string_view argument) {
    // A lone "-" is too short to be a number and is refused here. Only the second character is
    // looked at: "-5abc" also passes and becomes a value, leaving its check to whoever reads the
    // number.
    if (argument.size() < 2 || argument[0] != '-') return false;
    const char c = argument[1];
    return (c >= '0' && c <= '9') || c == '.' || c == '$' || c == '%' || c == '&' || c == 'x' ||
           c == 'X';
}

// Starts from a fresh CommandLine, so nothing gathered before the problem was met, such as --full,
// reaches the caller.
CommandLine usage(std::string problem) {
    CommandLine command;
    command.mode = CommandLine::Mode::Usage;
    command.problem = std::move(problem);
    return command;
}

std::string quoted(std::string_view text) {
    std::string out = "«";
    out += text;
    out += "»";
    return out;
}

}  // namespace

// The collected values are views into the argument texts, so those texts must outlive the result.
CommandLine parse_command_line(std::span<const char* const> arguments) {
    CommandLine command;
    bool help = false;
    bool version = false;
    bool table = false;
    bool options_ended = false;
    std::vector<std::string_view> positional;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // A lone "-" is a value because of the size test, which lets it name the table's file.
        // After "--" everything is a value, even "--help".
        const bool option = !options_ended && argument.size() > 1 && argument[0] == '-' &&
                            !looks_like_negative_number(argument);
        if (!option) {
            positional.push_back(argument);
            continue;
        }
        // Splits at the first "=", so "--table=a=b" names the file "a=b". Without one, substr
        // takes the whole argument as the name.
        const auto equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool has_value = equals != std::string_view::npos;
        // Compares the whole argument, not the name, so "--=x" does not end the options but is
        // reported as unknown.
        if (argument == "--") {
            options_ended = true;
        } else if (name == "-h" || name == "--help") {
            help = true;
        } else if (name == "--version") {
            version = true;
        } else if (name == "--table") {
            table = true;
            // The attached file joins the positional values, which makes "--table=FILE" and
            // "--table FILE" equal below and lets "--table=a b" be refused as two files.
            if (has_value) positional.push_back(argument.substr(equals + 1));
        } else if (name == "--full") {
            command.full = true;
        } else {
            return usage("effrad: неизвестный параметр " + quoted(argument));
        }
        // Checked once here for each known flag; --table is the one that may carry a value.
        if (has_value && name != "--table") {
            return usage("effrad: параметр " + quoted(name) + " не принимает значения");
        }
    }

    // The order sets precedence: help wins over version, and version over the table and
    // calculation modes. "--help --full" shows the help, while "--help --foo" has already been
    // refused in the loop.
    if (help) {
        command.mode = CommandLine::Mode::Help;
    } else if (version) {
        command.mode = CommandLine::Mode::Version;
    } else if (table) {
        if (positional.size() > 1) {
            return usage("effrad: для --table нужен один файл, получено " +
                         std::to_string(positional.size()));
        }
        command.mode = CommandLine::Mode::Table;
        // Without a file the field keeps the value CommandLine gives it.
        if (!positional.empty()) command.table = positional.front();
    } else if (command.full) {
        // Comes before the count of values, so "--full" with a complete set of six is refused
        // rather than calculated with the flag ignored.
        return usage("effrad: --full действует только вместе с --table");
    } else if (positional.size() == kEntryRows.size()) {
        command.mode = CommandLine::Mode::Calculate;
        command.values = std::move(positional);
    } else if (!positional.empty()) {
        // The count comes from kEntryRows, but the names in brackets are written out and must be
        // changed by hand with the table. With no values at all neither branch is taken, and the
        // mode stays as CommandLine sets it.
        return usage("effrad: нужно " + std::to_string(kEntryRows.size()) +
                     " значений (T Td n lat T0 eps), получено " +
                     std::to_string(positional.size()));
    }
    return command;
}

std::string version_text() {
    // EFFRAD_VERSION must be a macro that expands to a string literal, since it is joined to its
    // neighbours at compile time.
    return "effrad " EFFRAD_VERSION "\n";
}

std::string help_text() {
    // The raw string starts right after the opening bracket, so no blank line comes first, and its
    // text must not contain a closing bracket directly followed by a double quote, which would end
    // it. Ranges, names and options are written out here, so a change to the parser or the entry
    // table needs a matching edit.
    return R"(Использование:
  effrad                          диалог: шесть значений, проверка, результат в цвете
  effrad T Td n lat T0 eps        один расчет; печатает поток F, Вт/м2, с двумя знаками
  effrad --table [ФАЙЛ] [--full]  расчет для каждой строки таблицы (без ФАЙЛА или с "-":
                                  стандартный ввод)

Поток эффективного излучения F (длинноволновое излучение, которое теряет поверхность, Вт/м2)
по шести значениям:
  T     температура воздуха, °C                    -30 … 50
  Td    температура точки росы, °C                 -30 … 50
  n     степень облачности, доля неба              0 … 1
  lat   географическая широта, целые градусы       0 … 90 (также $2D, 0x2D, %101, &17)
  T0    температура излучающей поверхности, °C     -50 … 200
  eps   относительная излучательная способность    0 … 1
Границы включаются. Отрицательные значения пишутся как есть: effrad -5 -10 0.3 60 -8 0.95.

Таблица: одно наблюдение в строке, шесть значений через пробелы, табуляции, запятые или точки
с запятой; пустые строки и строки с "#" в начале пропускаются, первая строка из одних
не-чисел считается заголовком. Вывод: TSV с заголовком T Td n lat T0 eps F; --full добавляет
промежуточные величины F1 KT KV COB KOB F0 с 17 значащими цифрами. Строка с ошибкой получает
пустой F и сообщение в стандартный поток ошибок.

Параметры:
  --table [ФАЙЛ]  табличный режим
  --full          с --table: промежуточные величины
  -h, --help      эта справка
  --version       версия
  --              дальше только значения

Коды завершения:
  0  расчет выполнен (в диалоге: ответ n или N, или ввод кончился на вопросе о повторе)
  1  значение неверно или вне диапазона, или ввод кончился раньше, чем расчет
  2  неверная командная строка или файл не открывается
)";
}

}  // namespace effrad

/*
 * Checks how the arguments of effrad become a CommandLine: the mode they choose, the values and
 * table options they carry, and the text shown when they are refused. The larger tests are tables
 * of cases run by a loop, which puts each command line into SCOPED_TRACE so that a failure tells
 * its case. Accepted options are compared with defaults changed by the case, refusals with their
 * whole message. The help tests walk the tables of entries, quantities and options, so a row added
 * there has to appear in the help as well.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "entries/entry_table.h"
#include "support/cat.h"

namespace effrad {
namespace {

using Mode = CommandLine::Mode;
using test_support::cat;

// Takes the arguments without the program's name, so an empty list stands for effrad started
// alone.
CommandLine parse(const std::vector<const char*>& arguments) {
    return parse_command_line(arguments);
}

TEST(CommandLine, PicksTheMode) {
    struct Case {
        std::vector<const char*> arguments;
        Mode mode;
        std::vector<std::string_view> values;
        std::string_view table = "-";
        bool full = false;
    };
    // The number of values decides: no arguments at all give the dialogue, six values a
    // calculation, two or seven a refusal. The expected values are the arguments as typed, so -$1F
    // has to arrive as text and not as a number.
    const std::vector<Case> cases = {
        {{}, Mode::Dialogue, {}},
        {{"-h"}, Mode::Help, {}},
        {{"--help"}, Mode::Help, {}},
        {{"--version"}, Mode::Version, {}},
        {{"20", "10", "0.5", "45", "25", "0.95"},
         Mode::Calculate,
         {"20", "10", "0.5", "45", "25", "0.95"}},
        // Negative values are values, with "--" or without, in every form the entries take.
        {{"-5", "-10", "-.5", "-$1F", "-0x2D", "-%1"},
         Mode::Calculate,
         {"-5", "-10", "-.5", "-$1F", "-0x2D", "-%1"}},
        {{"--", "-5", "-10", "0.3", "60", "-8", "0.95"},
         Mode::Calculate,
         {"-5", "-10", "0.3", "60", "-8", "0.95"}},
        // A value that is no number is still a value: the check refuses it, not the parser.
        {{"20", "abc", "0.5", "45", "25", "0.95"},
         Mode::Calculate,
         {"20", "abc", "0.5", "45", "25", "0.95"}},
        {{"--table"}, Mode::Table, {}},
        {{"--table", "-"}, Mode::Table, {}, "-"},
        {{"--table", "obs.txt"}, Mode::Table, {}, "obs.txt"},
        {{"--table=obs.txt", "--full"}, Mode::Table, {}, "obs.txt", true},
        {{"--full", "--table", "obs.txt"}, Mode::Table, {}, "obs.txt", true},
        {{"--", "--table"}, Mode::Usage, {}},  // one value, not the option
        {{"20", "10"}, Mode::Usage, {}},
        {{"20", "10", "0.5", "45", "25", "0.95", "7"}, Mode::Usage, {}},
        {{"foo"}, Mode::Usage, {}},
        {{"--foo"}, Mode::Usage, {}},
        {{"-x"},
         Mode::Usage,
         {}},  // "x" starts a hexadecimal latitude, but "-x" alone is no number
        {{"--help=yes"}, Mode::Usage, {}},
        {{"--full"}, Mode::Usage, {}},
        {{"--table", "a", "b"}, Mode::Usage, {}},
        // One "-" and no number syntax: a value when it makes six values, else an option.
        {{"-inf", "10", "0.5", "45", "25", "0.95"},
         Mode::Calculate,
         {"-inf", "10", "0.5", "45", "25", "0.95"}},
        {{"-inf", "10"}, Mode::Usage, {}},
        {{"--table", "-q"}, Mode::Usage, {}},
        {{"-V"}, Mode::Version, {}},
        {{"--table", "--output", "csv", "--columns", "T=temp"}, Mode::Table, {}},
        {{"--table", "--output=xml"}, Mode::Usage, {}},
        {{"--table", "--columns", "X=temp"}, Mode::Usage, {}},
        {{"--output", "csv"}, Mode::Usage, {}},  // only with --table
    };
    for (const Case& c : cases) {
        std::string line;
        for (const char* argument : c.arguments)
            line += std::string(" ") + argument;
        SCOPED_TRACE("effrad" + line);
        const CommandLine command = parse(c.arguments);
        EXPECT_EQ(command.mode, c.mode);
        // Compared in every mode: a refused line such as 20 10 has to leave no values behind.
        EXPECT_EQ(command.values, c.values);
        // The file and the options count only in table mode; for a refused line like --table a b
        // they are left open.
        if (c.mode == Mode::Table) {
            EXPECT_EQ(command.table, c.table);
            EXPECT_EQ(command.table_options.full, c.full);
        }
        // Holds in both directions: a refusal without a reason fails, and so does a reason given
        // along with a mode that runs.
        EXPECT_EQ(command.problem.empty(), c.mode != Mode::Usage);
    }
}

TEST(CommandLine, HelpWinsOverEverythingElse) {
    EXPECT_EQ(parse({"20", "--help"}).mode, Mode::Help);
    // The argument after --table may be its file, but -h there is still the option.
    EXPECT_EQ(parse({"--table", "-h"}).mode, Mode::Help);
}

// The help fits a 79-column terminal, and names every entry and quantity of the entry table.
TEST(CommandLine, HelpFits79ColumnsAndNamesEveryEntry) {
    const std::string help = help_text();
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        const std::string line = help.substr(start, end - start);
        std::size_t columns = 0;
        // Counts characters, not bytes: a UTF-8 continuation byte, 10xxxxxx, adds nothing. The
        // word «широта» has 12 bytes and counts as 6 columns. This is right as long as each
        // character of the help fills one column.
        for (const char c : line)
            columns += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
        EXPECT_LE(columns, 79u) << line;
        // Past the line feed; when that was the last byte of the help, start equals help.size()
        // and the loop ends.
        start = end + 1;
    }
    // The blanks on both sides make the name a word of its own: without the last one, T would also
    // be found in the line of Td or T0.
    for (const EntryRow& row : kEntryRows)
        EXPECT_NE(help.find(cat("  ", row.name, " ")), std::string::npos) << row.name;
    for (const QuantityRow& quantity : kQuantityRows)
        EXPECT_NE(help.find(cat(" ", quantity.name)), std::string::npos) << quantity.name;
}

std::string shown(const std::vector<const char*>& arguments) {
    std::string line = "effrad";
    for (const char* argument : arguments)
        line += std::string(" ") + argument;
    return line;
}

// Each table option in the forms it takes, alone and together, lands in its field; nothing else
// changes.
TEST(CommandLine, TableOptionsInEveryFormTheyTake) {
    using Output = TableOptions::Output;
    using Aliases = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        std::vector<const char*> arguments;
        // Turns the defaults into what the case should give, so that a case names only the fields
        // its options touch while the loop still compares the others.
        std::function<void(TableOptions&)> expected;  // from the defaults
        // This and the table's name belong to CommandLine itself and not to TableOptions, so the
        // function above cannot set them. Empty: no --rejects was given.
        std::string_view rejects{};
        std::string_view table = "-";
    };
    // A value may be the next argument or follow an equals sign, and one line may mix the two
    // forms. Counts are decimal with leading zeros allowed, so 007 is 7.
    const std::vector<Case> cases = {
        {{"--table"}, [](TableOptions&) {}},
        {{"--table", "--encoding", "cp1251"}, [](auto& o) { o.encoding = TextEncoding::Cp1251; }},
        {{"--table", "--encoding=cp866"}, [](auto& o) { o.encoding = TextEncoding::Cp866; }},
        {{"--table", "--encoding", "utf-8"}, [](auto& o) { o.encoding = TextEncoding::Utf8; }},
        {{"--table", "--output", "excel"}, [](auto& o) { o.output = Output::Excel; }},
        {{"--table", "--output=tsv"}, [](auto& o) { o.output = Output::Tsv; }},
        {{"--table", "--output", "csv"}, [](auto& o) { o.output = Output::Csv; }},
        {{"--table", "--no-header"}, [](auto& o) { o.header = false; }},
        {{"--table", "--skip", "3"}, [](auto& o) { o.skip = 3; }},
        {{"--table", "--skip=0"}, [](auto& o) { o.skip = 0; }},
        {{"--table", "--skip", "007"}, [](auto& o) { o.skip = 7; }},
        {{"--table", "--missing", "empty"},
         [](auto& o) { o.missing = TableOptions::Missing::Empty; }},
        {{"--table", "--rejects", "bad.csv"}, [](TableOptions&) {}, "bad.csv"},
        {{"--table", "--threads", "1"}, [](auto& o) { o.threads = 1; }},
        {{"--table", "--threads=64"}, [](auto& o) { o.threads = 64; }},
        {{"--table=obs.csv", "--rejects=bad.csv"}, [](TableOptions&) {}, "bad.csv", "obs.csv"},
        // An option given twice with the same value is said once.
        {{"--table", "--output", "csv", "--output=csv"}, [](auto& o) { o.output = Output::Csv; }},
        {{"--table", "--full", "--full"}, [](auto& o) { o.full = true; }},
        {{"--table", "--columns", "T=a", "--columns=T=a"},
         [](auto& o) {
             // One pair, not two: the repeated option adds nothing to the list.
             o.columns.aliases = Aliases{{"T", "a"}};
         }},
        {{"--table", "--columns", "T=temp,Td=dew"},
         [](auto& o) {
             o.columns.aliases = Aliases{{"T", "temp"}, {"Td", "dew"}};
         }},
        // Two columns swapped: still one column each.
        {{"--table", "--columns", "T=Td,Td=T"},
         [](auto& o) {
             // T takes the column Td and Td the column T, so no column is read twice. Without the
             // second pair Td would keep its own column and the line would be refused, as T=Td
             // alone is in the next test.
             o.columns.aliases = Aliases{{"T", "Td"}, {"Td", "T"}};
         }},
        // Options before --table, and all of them at once.
        {{"--skip", "2", "--missing", "empty", "--table", "obs.csv", "--encoding", "cp1251",
          "--output", "excel", "--full", "--columns", "lat=широта", "--rejects", "bad.csv"},
         [](auto& o) {
             // This option and the next stand before --table, so whether they are misplaced is
             // known only after more of the line is seen. --no-header is left out because it
             // contradicts --columns; header and threads must therefore keep their defaults.
             o.skip = 2;
             o.missing = TableOptions::Missing::Empty;
             o.encoding = TextEncoding::Cp1251;
             o.output = Output::Excel;
             o.full = true;
             o.columns.aliases = Aliases{{"lat", "широта"}};
         },
         "bad.csv",
         "obs.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.arguments));
        const CommandLine command = parse(c.arguments);
        // Leaves the test at once: outside table mode the fields below mean nothing, and the
        // problem printed tells why the line was refused.
        ASSERT_EQ(command.mode, Mode::Table) << command.problem;
        TableOptions expected;
        c.expected(expected);
        // Each field is compared by itself, so a field added to TableOptions needs its own line
        // here, or a change to it goes unnoticed.
        const TableOptions& got = command.table_options;
        EXPECT_EQ(got.full, expected.full);
        EXPECT_EQ(got.output, expected.output);
        EXPECT_EQ(got.columns.aliases, expected.columns.aliases);
        EXPECT_EQ(got.encoding, expected.encoding);
        EXPECT_EQ(got.header, expected.header);
        EXPECT_EQ(got.skip, expected.skip);
        EXPECT_EQ(got.missing, expected.missing);
        EXPECT_EQ(got.threads, expected.threads);  // 0 unless given: the program decides
        EXPECT_EQ(command.rejects, c.rejects);
        EXPECT_EQ(command.table, c.table);
    }
}

// Whatever a user said that cannot be done is refused, naming it; never ignored.
TEST(CommandLine, RefusalsSayWhatAndWhichOption) {
    // The common end of the messages about a pair that cannot be read. It spells out the names of
    // the six entries, so it has to follow any change of that list in the message.
    const std::string kEntryPair = " — нужно ИМЯ=СТОЛБЕЦ, где ИМЯ одно из T Td n lat T0 eps";
    // The clashes in --columns depend on the columns that all entries end up with, not only on the
    // pairs given: T0=LAT collides with lat, which has no pair and keeps its own name, and case
    // makes no difference.
    struct Case {
        std::vector<const char*> arguments;
        std::string problem;
    };
    // The largest count of lines is the platform's size_t (32 bits in WebAssembly).
    const std::string most = std::to_string(std::numeric_limits<std::size_t>::max());
    // A refused value is quoted with its control bytes escaped: the byte 0x1B comes out as the
    // four characters \x1b. The count 18446744073709551616 is 2 to the power 64, one more than a
    // 64-bit size_t holds, and has to be refused, not wrapped round to 0. The comma at the end of
    // "T=a," leaves an empty second pair, quoted as «». Misplaced options are not named in the
    // order typed: --no-header --full is answered with --full first.
    const std::vector<Case> cases = {
        // values none of the option's
        {{"--table", "--encoding", "koi8-r"},
         "effrad: --encoding: «koi8-r» — нужно utf-8, cp1251 или cp866"},
        {{"--table", "--encoding", "CP1251"},
         "effrad: --encoding: «CP1251» — нужно utf-8, cp1251 или cp866"},
        {{"--table", "--encoding", "\x1b[31m"},
         "effrad: --encoding: «\\x1b[31m» — нужно utf-8, cp1251 или cp866"},
        {{"--table", "--output=xml"}, "effrad: --output: «xml» — нужно tsv, csv или excel"},
        {{"--table", "--missing", "zero"}, "effrad: --missing: «zero» — нужно empty"},
        {{"--table", "--skip", "abc"},
         "effrad: --skip: «abc» — нужно число строк, целое, от 0 до " + most},
        {{"--table", "--skip", "-1"},
         "effrad: --skip: «-1» — нужно число строк, целое, от 0 до " + most},
        {{"--table", "--skip", "+1"},
         "effrad: --skip: «+1» — нужно число строк, целое, от 0 до " + most},
        {{"--table", "--skip", "2x"},
         "effrad: --skip: «2x» — нужно число строк, целое, от 0 до " + most},
        {{"--table", "--skip="}, "effrad: --skip: «» — нужно число строк, целое, от 0 до " + most},
        {{"--table", "--skip", "18446744073709551616"},
         "effrad: --skip: «18446744073709551616» — нужно число строк, целое, от 0 до " + most},
        {{"--table", "--threads", "0"},
         "effrad: --threads: «0» — нужно число потоков, целое, от 1 до 64"},
        {{"--table", "--threads", "65"},
         "effrad: --threads: «65» — нужно число потоков, целое, от 1 до 64"},
        {{"--table", "--threads=two"},
         "effrad: --threads: «two» — нужно число потоков, целое, от 1 до 64"},
        {{"--table", "--threads", "-2"},
         "effrad: --threads: «-2» — нужно число потоков, целое, от 1 до 64"},
        {{"--table", "--threads", "2", "--threads=3"},
         "effrad: параметр «--threads» дан дважды по-разному: «2» и «3»"},
        {{"--threads", "2", "20", "10", "0.5", "45", "25", "0.95"},
         "effrad: --threads действует только вместе с --table"},
        // --columns: a pair that is none, a key twice, two entries in one column
        {{"--table", "--columns", "X=temp"}, "effrad: --columns: «X=temp»" + kEntryPair},
        {{"--table", "--columns", "T=a,"}, "effrad: --columns: «»" + kEntryPair},
        {{"--table", "--columns="}, "effrad: --columns: «»" + kEntryPair},
        {{"--table", "--columns", "T="}, "effrad: --columns: «T=»" + kEntryPair},
        {{"--table", "--columns", "t=a"}, "effrad: --columns: «t=a»" + kEntryPair},
        {{"--table", "--columns", "T=x,T=y"}, "effrad: --columns: T назван дважды: «T=x» и «T=y»"},
        {{"--table", "--columns", "T=a,Td=a"},
         "effrad: --columns: T и Td читались бы из одного столбца «a»"},
        // as the header's names are compared: whatever their case
        {{"--table", "--columns", "n=Cloud,eps=cloud"},
         "effrad: --columns: n и eps читались бы из одного столбца «cloud»"},
        // an entry without a pair keeps its own column
        {{"--table", "--columns", "T=Td"},
         "effrad: --columns: T и Td читались бы из одного столбца «Td»"},
        {{"--table", "--columns", "T0=LAT"},
         "effrad: --columns: lat и T0 читались бы из одного столбца «LAT»"},
        // an option twice with different values
        {{"--table", "--output", "csv", "--output", "tsv"},
         "effrad: параметр «--output» дан дважды по-разному: «csv» и «tsv»"},
        {{"--table", "--skip", "1", "--skip=2"},
         "effrad: параметр «--skip» дан дважды по-разному: «1» и «2»"},
        {{"--table", "--columns", "T=a", "--columns", "Td=b"},
         "effrad: параметр «--columns» дан дважды по-разному: «T=a» и «Td=b»"},
        {{"--table", "--rejects", "a.csv", "--rejects", "b.csv"},
         "effrad: параметр «--rejects» дан дважды по-разному: «a.csv» и «b.csv»"},
        // table options without a table
        {{"--skip", "2", "20", "10", "0.5", "45", "25", "0.95"},
         "effrad: --skip действует только вместе с --table"},
        {{"--no-header", "--full"},
         "effrad: --full и --no-header действуют только вместе с --table"},
        {{"--full", "--output", "csv", "--columns", "T=a"},
         "effrad: --full, --output и --columns действуют только вместе с --table"},
        {{"--rejects", "bad.csv"}, "effrad: --rejects действует только вместе с --table"},
        // options that contradict each other or the table
        {{"--table", "--no-header", "--columns", "T=a"},
         "effrad: --columns называет столбцы заголовка, а с --no-header заголовка нет"},
        {{"--table", "--rejects", "-"},
         "effrad: --rejects: «-» — нужно имя файла (стандартный вывод занят таблицей)"},
        {{"--table", "--rejects="},
         "effrad: --rejects: «» — нужно имя файла (стандартный вывод занят таблицей)"},
        {{"--table", "obs.csv", "--rejects", "obs.csv"},
         "effrad: --rejects: «obs.csv» — это файл таблицы; строкам с ошибками нужен другой файл"},
        // arguments
        {{"--table", "--skip"}, "effrad: параметру «--skip» нужно значение"},
        {{"--table", "--rejects"}, "effrad: параметру «--rejects» нужно значение"},
        {{"--table", "--no-header=yes"}, "effrad: параметр «--no-header» не принимает значения"},
        {{"--table", "--missing"}, "effrad: параметру «--missing» нужно значение"},
        {{"--table", "a", "b"}, "effrad: для --table нужен один файл, получено 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.arguments));
        const CommandLine command = parse(c.arguments);
        EXPECT_EQ(command.mode, Mode::Usage);
        EXPECT_EQ(command.problem, c.problem);
    }
}

// The help lists every option of the table with its argument, in its group.
TEST(CommandLine, HelpListsEveryOption) {
    const std::string help = help_text();
    // This heading splits the help: options that need --table have to stand after it and the
    // others before it, so a general option must not be listed below this group.
    const std::size_t table_group = help.find("Параметры таблицы");
    // Without the heading, the positions below would be compared with npos, which none of them
    // exceeds.
    ASSERT_NE(table_group, std::string::npos);
    for (const OptionRow& row : kOptionRows) {
        // The line feed and two blanks tie the match to the start of an option's own line, so a
        // mention inside a sentence does not count. The row -- needs the blank after it as well:
        // without it, any line that starts with a long option would match.
        const std::size_t at =
            help.find("\n  " + option_usage(row) + (row.name == "--" ? " " : ""));
        EXPECT_NE(at, std::string::npos) << row.name;
        EXPECT_EQ(at > table_group, row.table) << row.name;
    }
}

TEST(CommandLine, ProblemsNameWhatIsWrong) {
    // Only the telling part is looked for, the unknown option quoted as typed, so the rest of the
    // sentence may change.
    EXPECT_NE(parse({"--frobnicate"}).problem.find("«--frobnicate»"), std::string::npos);
    EXPECT_NE(parse({"1", "2"}).problem.find("получено 2"), std::string::npos);
}

}  // namespace
}  // namespace effrad

#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entries/entry_table.h"
#include "support/cat.h"

namespace effrad {
namespace {

using Mode = CommandLine::Mode;
using test_support::cat;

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
        EXPECT_EQ(command.values, c.values);
        if (c.mode == Mode::Table) {
            EXPECT_EQ(command.table, c.table);
            EXPECT_EQ(command.table_options.full, c.full);
        }
        EXPECT_EQ(command.problem.empty(), c.mode != Mode::Usage);
    }
}

TEST(CommandLine, HelpWinsOverEverythingElse) {
    EXPECT_EQ(parse({"20", "--help"}).mode, Mode::Help);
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
        for (const char c : line)
            columns += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
        EXPECT_LE(columns, 79u) << line;
        start = end + 1;
    }
    for (const EntryRow& row : kEntryRows)
        EXPECT_NE(help.find(cat("  ", row.name, " ")), std::string::npos) << row.name;
    for (const QuantityRow& quantity : kQuantityRows)
        EXPECT_NE(help.find(cat(" ", quantity.name)), std::string::npos) << quantity.name;
}

TEST(CommandLine, ProblemsNameWhatIsWrong) {
    EXPECT_NE(parse({"--frobnicate"}).problem.find("«--frobnicate»"), std::string::npos);
    EXPECT_NE(parse({"1", "2"}).problem.find("получено 2"), std::string::npos);
}

}  // namespace
}  // namespace effrad

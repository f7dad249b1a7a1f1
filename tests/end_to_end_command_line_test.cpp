// The real program with arguments: the modes without the dialogue, their output, messages and exit
// statuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"

#ifndef EFFRAD_BINARY
#error "EFFRAD_BINARY must name the program under test"
#endif

namespace effrad {
namespace {

using test_support::ChildOptions;
using test_support::exited_with;
using test_support::run_child;

constexpr std::string_view kTryHelp = "Подробнее: effrad --help\n";

TEST(EndToEndCommandLine, EachModeWithItsOutputAndStatus) {
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        int status;
        std::string output;  // whole; or its start when `output_starts`
        std::string errors;
        bool output_starts = false;
    };
    const std::vector<Case> cases = {
        {{"20", "10", "0.5", "45", "25", "0.95"}, "", 0, "95.78\n", ""},
        {{"-5", "-10", "0.3", "60", "-8", "0.95"}, "", 0, "71.03\n", ""},
        {{"--", "-5", "-10", "0.3", "x3C", "-8", "0.95"}, "", 0, "71.03\n", ""},
        {{"20", "10", "0.5", "91", "25", "0.95"},
         "",
         1,
         "",
         "effrad: значение 4 (lat = 91): Географическая широта должна находиться в диапазоне "
         "[-90;90]\n"},
        // A header with semicolons: CSV as a spreadsheet in a Russian locale writes it, read with
        // decimal commas and written back the same way.
        {{"--table"},
         "T;Td;n;lat;T0;eps\n20;10;0,5;45;25;0,95\n",
         0,
         "T;Td;n;lat;T0;eps;F\n20;10;0,5;45;25;0,95;95,78\n",
         ""},
        {{"--table", "--output", "tsv"},
         "T;Td;n;lat;T0;eps\n20;10;0,5;45;25;0,95\n",
         0,
         "T\tTd\tn\tlat\tT0\teps\tF\n20\t10\t0,5\t45\t25\t0,95\t95,78\n",
         ""},
        // A directory opens, but cannot be read: not an empty table.
        {{"--table", "/"}, "", 2, "", "effrad: /: Is a directory\n"},
        {{"-inf", "10", "0.5", "45", "25", "0.95"},
         "",
         1,
         "",
         "effrad: значение 1 (T = -inf): Ошибка при вводе данных. Нужно ввести число.\n"},
        {{"-V"}, "", 0, "effrad ", "", true},
        {{"--table", "-"},
         "20 10 abc 45 25 0.95\n",
         1,
         "T\tTd\tn\tlat\tT0\teps\tF\n20\t10\tabc\t45\t25\t0.95\t\n",
         "effrad: строка 1, столбец 3 (n): Ошибка при вводе данных. Нужно ввести число.\n"
         "effrad: стандартный ввод: строк прочитано 1, вычислено 0, отклонено 1: не число 1\n"},
        {{"--table", "/nonexistent/observations.txt"},
         "",
         2,
         "",
         "effrad: /nonexistent/observations.txt: No such file or directory\n"},
        {{"--help"}, "", 0, "Использование:\n", "", true},
        {{"-h"}, "", 0, "Использование:\n", "", true},
        {{"--version"}, "", 0, "effrad ", "", true},
        {{"foo"},
         "",
         2,
         "",
         "effrad: нужно 6 значений (T Td n lat T0 eps), получено 1\n" + std::string(kTryHelp)},
        {{"--frobnicate"},
         "",
         2,
         "",
         "effrad: неизвестный параметр «--frobnicate»\n" + std::string(kTryHelp)},
    };
    for (const Case& c : cases) {
        std::string line = "effrad";
        for (const std::string& argument : c.arguments)
            line += " " + argument;
        SCOPED_TRACE(line);
        std::vector<std::string> command = {EFFRAD_BINARY};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        ChildOptions options;
        options.piped = c.input;
        const test_support::ChildRun run = run_child(command, options);
        ASSERT_TRUE(run.status.has_value());
        EXPECT_TRUE(exited_with(*run.status, c.status));
        if (c.output_starts) {
            EXPECT_EQ(run.output.substr(0, c.output.size()), c.output);
        } else {
            EXPECT_EQ(run.output, c.output);
        }
        EXPECT_EQ(run.errors, c.errors);
    }
}

// Output that cannot be written ends every mode with status 3 and the system's reason, never a
// silent success.
TEST(EndToEndCommandLine, OutputThatCannotBeWrittenEndsWithStatus3) {
    const std::vector<std::vector<std::string>> modes = {
        {"20", "10", "0.5", "45", "25", "0.95"}, {"--table"}, {"--help"}};
    for (const auto& arguments : modes) {
        for (const test_support::Stdio output :
             {test_support::Stdio::DevFull, test_support::Stdio::Closed}) {
            SCOPED_TRACE(arguments.front() +
                         (output == test_support::Stdio::DevFull ? " >/dev/full" : " >&-"));
            std::vector<std::string> command = {EFFRAD_BINARY};
            command.insert(command.end(), arguments.begin(), arguments.end());
            ChildOptions options;
            options.output = output;
            options.piped = "20 10 0.5 45 25 0.95\n";
            const test_support::ChildRun run = run_child(command, options);
            ASSERT_TRUE(run.status.has_value());
            EXPECT_TRUE(exited_with(*run.status, 3));
            const std::string reason = output == test_support::Stdio::DevFull
                                           ? "No space left on device"
                                           : "Bad file descriptor";
            EXPECT_EQ(run.errors, "effrad: write error: " + reason + "\n");
        }
    }
}

// A piped dialogue whose input cannot be read (here a directory) says so and ends with status 2,
// instead of taking the failure for the end of the input.
TEST(EndToEndCommandLine, APipedDialogueThatCannotReadEndsWithStatus2) {
    const test_support::ChildRun run =
        run_child({"/bin/sh", "-c", "exec \"$0\" < /", EFFRAD_BINARY}, ChildOptions{});
    ASSERT_TRUE(run.status.has_value());
    EXPECT_TRUE(exited_with(*run.status, 2));
    EXPECT_EQ(run.errors, "effrad: стандартный ввод: Is a directory\n");
    EXPECT_TRUE(run.output.starts_with("Рассчет эффективного излучения.")) << run.output;
}

// Each row of a table is written before the program waits for the next line: whoever feeds it
// line by line sees each answer at once.
TEST(EndToEndCommandLine, TableRowsAreWrittenBeforeTheNextLineIsAwaited) {
    ChildOptions options;
    options.piped = "T,Td,n,lat,T0,eps\n";
    options.exchanges = {{"T,Td,n,lat,T0,eps,F\n", "20,10,0.5,45,25,0.95\n"},
                         {"0.95,95.78\n", "20,10,1.5,45,25,0.95\n"}};
    const test_support::ChildRun run = run_child({EFFRAD_BINARY, "--table"}, options);
    ASSERT_TRUE(run.status.has_value());
    EXPECT_TRUE(exited_with(*run.status, 1));
    EXPECT_EQ(run.output,
              "T,Td,n,lat,T0,eps,F\n20,10,0.5,45,25,0.95,95.78\n20,10,1.5,45,25,0.95,\n");
}

}  // namespace
}  // namespace effrad

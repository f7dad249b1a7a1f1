// The real program with arguments: the modes without the dialogue, their output, messages and exit
// statuses.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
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
        // a table option in a calculation, an encoding the table cannot be read in: said, not
        // ignored
        {{"--skip", "2", "20", "10", "0.5", "45", "25", "0.95"},
         "",
         2,
         "",
         "effrad: --skip действует только вместе с --table\n" + std::string(kTryHelp)},
        {{"--table", "--encoding", "koi8-r"},
         "20 10 0.5 45 25 0.95\n",
         2,
         "",
         "effrad: --encoding: «koi8-r» — нужно utf-8, cp1251 или cp866\n" + std::string(kTryHelp)},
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

namespace effrad {
namespace {

std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The --rejects file is opened once the table is, before the first row: one that cannot be opened,
// or that is the table itself, ends the run with status 2, naming it, before any output; a table
// that cannot be opened leaves it untouched; one that opens is emptied of what it held.
TEST(EndToEndCommandLine, RejectsFileThatCannotBeOpened) {
    const std::string folder =
        ::testing::TempDir() + "effrad_rejects_" + std::to_string(::getpid()) + "/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string table = folder + "obs.csv";
    const std::string rejects = folder + "bad.csv";
    const std::string kTable = "T,Td,n,lat,T0,eps\n20,10,0.5,45,25,0.95\n";
    write_file(table, kTable);
    const std::string link = folder + "link.csv";
    ASSERT_EQ(::symlink(table.c_str(), link.c_str()), 0);

    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string errors;
    };
    const std::vector<Case> cases = {
        {{"--table", table, "--rejects", folder + "missing/bad.csv"},
         2,
         "effrad: --rejects " + folder + "missing/bad.csv: No such file or directory\n"},
        {{"--table", table, "--rejects", folder},
         2,
         "effrad: --rejects " + folder + ": Is a directory\n"},
        // the table's problem first, and the rejects file left as it was
        {{"--table", folder + "none.csv", "--rejects", rejects},
         2,
         "effrad: " + folder + "none.csv: No such file or directory\n"},
        // the table's own file in another spelling, or through a link: never emptied
        {{"--table", table, "--rejects", folder + "./obs.csv"},
         2,
         "effrad: --rejects " + folder +
             "./obs.csv: это файл таблицы; строкам с ошибками нужен другой файл\n"},
        {{"--table", table, "--rejects", link},
         2,
         "effrad: --rejects " + link +
             ": это файл таблицы; строкам с ошибками нужен другой файл\n"},
        // refused on the command line: the same file for both
        {{"--table", table, "--rejects", table},
         2,
         "effrad: --rejects: «" + table +
             "» — это файл таблицы; строкам с ошибками нужен другой файл\n"
             "Подробнее: effrad --help\n"},
    };
    write_file(rejects, "stale\n");
    for (const Case& c : cases) {
        std::string line = "effrad";
        for (const std::string& argument : c.arguments)
            line += " " + argument;
        SCOPED_TRACE(line);
        std::vector<std::string> command = {EFFRAD_BINARY};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const test_support::ChildRun run = run_child(command, ChildOptions{});
        ASSERT_TRUE(run.status.has_value());
        EXPECT_TRUE(exited_with(*run.status, c.status));
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(file_text(rejects), "stale\n");
        EXPECT_EQ(file_text(table), kTable);
    }

    // Opened: what it held is gone, and the table is computed as without it.
    const test_support::ChildRun run =
        run_child({EFFRAD_BINARY, "--table", table, "--rejects", rejects}, ChildOptions{});
    ASSERT_TRUE(run.status.has_value());
    EXPECT_TRUE(exited_with(*run.status, 0));
    EXPECT_EQ(run.output, "T,Td,n,lat,T0,eps,F\n20,10,0.5,45,25,0.95,95.78\n");
    EXPECT_EQ(file_text(rejects).find("stale"), std::string::npos);

    for (const std::string& file : {rejects, link, table})
        EXPECT_EQ(std::remove(file.c_str()), 0) << file;
    EXPECT_EQ(::rmdir(folder.c_str()), 0);
}

// A regular file is computed on every core unless told otherwise, in chunks of whole records:
// what comes out is what one thread writes, the output, the messages, the rejects and the status.
TEST(EndToEndCommandLine, ARegularFileOnSeveralThreadsGivesWhatOneThreadGives) {
    const std::string folder =
        ::testing::TempDir() + "effrad_threads_" + std::to_string(::getpid()) + "/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string table = folder + "stations.csv";
    std::string text = "station,date,T,Td,n,lat,T0,eps\r\n";
    for (int i = 0; text.size() < std::size_t{3} * 1024 * 1024; ++i) {
        const std::string day = std::to_string(i);
        switch (i % 7) {
            case 0:
                text += "\"Москва, ВДНХ\"," + day + ",-5,-10,0.3,55.75,-8,0.95\r\n";
                break;
            case 1:
                text += "\"Line\nbreak\"," + day + ",20,10,0.5,45,25,0.95\r\n";
                break;
            case 2:
                text += "27612," + day + ",,-10,0.3,55.75,-8,0.95\r\n";  // a gap
                break;
            case 3:
                text += "27612," + day + ",x,-10,0.3,55.75,-8,7\r\n";  // two reasons
                break;
            case 4:
                text += "27612," + day + ",-5\r\n";
                break;
            default:
                text += "27612," + day + ",20,10,0.5,45,25,0.95\r\n";
        }
    }
    write_file(table, text);
    const auto run_with = [&](std::vector<std::string> threads, const std::string& rejects) {
        std::vector<std::string> command = {EFFRAD_BINARY, "--table", table, "--rejects", rejects};
        command.insert(command.end(), threads.begin(), threads.end());
        return run_child(command, ChildOptions{});
    };
    const test_support::ChildRun one = run_with({"--threads", "1"}, folder + "one.csv");
    ASSERT_TRUE(one.status.has_value());
    EXPECT_TRUE(exited_with(*one.status, 1));
    EXPECT_NE(one.errors.find("и ещё "), std::string::npos) << "bounded messages needed";
    for (const std::vector<std::string>& threads :
         {std::vector<std::string>{}, {"--threads", "2"}, {"--threads=3"}}) {
        const test_support::ChildRun many = run_with(threads, folder + "many.csv");
        ASSERT_TRUE(many.status.has_value());
        EXPECT_TRUE(exited_with(*many.status, 1));
        EXPECT_TRUE(many.output == one.output) << "the output differs";
        EXPECT_EQ(many.errors, one.errors);
        EXPECT_TRUE(file_text(folder + "many.csv") == file_text(folder + "one.csv"));
    }
    for (const std::string file : {"one.csv", "many.csv", "stations.csv"})
        EXPECT_EQ(std::remove((folder + file).c_str()), 0) << file;
    EXPECT_EQ(::rmdir(folder.c_str()), 0);
}

}  // namespace
}  // namespace effrad

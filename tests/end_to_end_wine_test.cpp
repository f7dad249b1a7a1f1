// The Windows program under Wine: on an 80×25 pseudo-terminal, where Wine's console draws the
// console's screen buffer and decodes the terminal's keys into key events, and through pipes.
//
// Wine's console shows the attribute light grey on black in the terminal's own colours and sends
// the other colours explicitly, so a cell of the start attribute reads as the default colour
// here. Wine's terminal input decodes Home and End only in their CSI H / CSI F and SS3 forms, and
// Ctrl+Z stops Wine itself: those keys are tested through the key-event mapping instead. Wine's
// cmd switches the console's code page (chcp) as Windows' does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/dialogue_screen.h"
#include "support/pty_session.h"
#include "support/virtual_terminal.h"

#if !defined(EFFRAD_WINDOWS_PROGRAM) || !defined(EFFRAD_WINE_LAUNCHER)
#error "EFFRAD_WINDOWS_PROGRAM and EFFRAD_WINE_LAUNCHER must name the program and its launcher"
#endif

namespace effrad {
namespace {

using test_support::exited_with;
using test_support::PtyOptions;
using test_support::PtySession;
using test_support::VirtualTerminal;
using namespace test_support;  // the dialogue's texts and rows

const std::vector<std::string> kCommand = {EFFRAD_WINE_LAUNCHER, EFFRAD_WINDOWS_PROGRAM};
const std::string kWorkedExampleTranscript = worked_example_transcript();

// Colours as Wine's console shows them in the terminal: the console's light grey on black is the
// terminal's default; yellow and white are sent as the bright colours.
constexpr int kTerminalDefault = -1;

PtyOptions under_wine() {
    PtyOptions options;
    options.command = kCommand;
    return options;
}

// Wine's console switches the terminal to raw input only when the program first reads keys, a
// moment after the first prompt is drawn; keys typed before would be echoed by the terminal and
// held back until a line end. Waits for that moment, as a user does without noticing.
::testing::AssertionResult wait_for_key_input(PtySession& session) {
    return session.wait_until(
        [&](const VirtualTerminal&) {
            return (session.settings().c_lflag & static_cast<tcflag_t>(ICANON | ECHO)) == 0;
        },
        "Wine's console reading keys");
}

// The first prompt, with Wine's console reading keys.
::testing::AssertionResult wait_until_ready(PtySession& session) {
    if (auto shown = wait_for_prompt(session, 0, kFirstPromptRow); !shown) return shown;
    return wait_for_key_input(session);
}

// Sends the keys one write at a time, as typed.
void type(PtySession& session, std::string_view keys) {
    for (const char key : keys)
        session.send(std::string(1, key));
}

// The result block of a cycle on row `y`: the flux in yellow, the rules and the question in
// white, every background the start attribute's black.
void expect_result_block(const VirtualTerminal& vt, int y) {
    EXPECT_EQ(vt.row_text(y - 1), kRule);
    EXPECT_EQ(vt.row_text(y), kWorkedExampleResult);
    EXPECT_EQ(vt.row_text(y + 1), kRule);
    EXPECT_EQ(vt.row_text(y + 2), "");
    EXPECT_EQ(vt.row_text(y + 3), row(kQuestion));
    expect_colours(vt, y, 0, static_cast<int>(code_points(kWorkedExampleResult)), kYellow,
                   kTerminalDefault);
    expect_colours(vt, y + 1, 0, static_cast<int>(kRule.size()), kWhite, kTerminalDefault);
    expect_colours(vt, y + 3, 0, kQuestionLength, kWhite, kTerminalDefault);
}

// Types the worked example's six values key by key, each once its prompt is shown, and checks
// that each is echoed where it belongs.
void type_worked_example(PtySession& session) {
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i) {
        const int y = kFirstPromptRow + static_cast<int>(i);
        ASSERT_TRUE(wait_for_prompt(session, i, y));
        type(session, kWorkedExample[i]);
        ASSERT_TRUE(wait_for_typed(session, i, y, kWorkedExample[i],
                                   kValueColumn + static_cast<int>(kWorkedExample[i].size())));
        session.send("\r");
    }
}

// ---------------------------------------------------------------------------------------------

TEST(EndToEndWine, WorkedExampleTypedKeyByKey) {
    PtySession session(under_wine());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_until_ready(session));
    type_worked_example(session);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(wait_for_question(session, kQuestionRow));

    const VirtualTerminal& vt = session.terminal();
    EXPECT_EQ(vt.row_text(0), "");
    EXPECT_EQ(vt.row_text(1), kHeader);
    EXPECT_EQ(vt.row_text(2), kRule);
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i) {
        const int y = kFirstPromptRow + static_cast<int>(i);
        EXPECT_EQ(vt.row_text(y), entry_row(i, kWorkedExample[i]));
        expect_colours(vt, y, 0, kValueColumn + 1, kTerminalDefault, kTerminalDefault);
    }
    expect_result_block(vt, kResultRow);

    type(session, "n\r");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_TRUE(exited_with(*session.exit_status(), 0));
    // The last screen stays, the cursor below it.
    EXPECT_EQ(vt.row_text(kQuestionRow), row(kQuestion, "n"));
    EXPECT_EQ(vt.row_text(kResultRow), kWorkedExampleResult);
}

TEST(EndToEndWine, RejectedEntriesAreAnsweredAndAskedAgain) {
    PtySession session(under_wine());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_until_ready(session));
    type(session, "abc\r");
    ASSERT_TRUE(wait_for_prompt(session, 0, 5));
    type(session, "51\r");
    ASSERT_TRUE(wait_for_prompt(session, 0, 7));
    session.send("1\u202F5\r");  // a narrow no-break space, which CP866 lacks
    ASSERT_TRUE(wait_for_prompt(session, 0, 9));
    const VirtualTerminal& vt = session.terminal();
    EXPECT_EQ(vt.row_text(3), entry_row(0, "abc"));
    EXPECT_EQ(vt.row_text(4), kNotANumberMessage);
    EXPECT_EQ(vt.row_text(5), entry_row(0, "51"));
    EXPECT_EQ(vt.row_text(6), kAirMessage);
    EXPECT_EQ(vt.row_text(7), entry_row(0, "1?5"));
    EXPECT_EQ(vt.row_text(8), kNotANumberMessage);
}

// The editing keys Wine's terminal input decodes: Left, Right, Home and End in their CSI forms,
// Backspace (DEL), Esc alone; a key inside the line replaces the character under the cursor.
TEST(EndToEndWine, EditingKeysChangeTheLineThatIsUsed) {
    PtySession session(under_wine());
    ASSERT_TRUE(session.started());
    const int y = kFirstPromptRow;
    const int start = kValueColumn;
    ASSERT_TRUE(wait_until_ready(session));
    type(session, "715");
    ASSERT_TRUE(wait_for_typed(session, 0, y, "715", start + 3));
    session.send("\x7f");  // Backspace at the end
    ASSERT_TRUE(wait_for_typed(session, 0, y, "71", start + 2));
    session.send("\x1b[H");  // Home
    ASSERT_TRUE(wait_for_typed(session, 0, y, "71", start));
    session.send("2");  // replaces the 7
    ASSERT_TRUE(wait_for_typed(session, 0, y, "21", start + 1));
    session.send("\x7f");  // Backspace inside the line does nothing
    session.send("0");     // so this replaces the 1
    ASSERT_TRUE(wait_for_typed(session, 0, y, "20", start + 2));
    session.send("\x1b[D");  // Left
    ASSERT_TRUE(wait_for_typed(session, 0, y, "20", start + 1));
    session.send("\x1b[F");  // End
    ASSERT_TRUE(wait_for_typed(session, 0, y, "20", start + 2));
    session.send("\x1b[D\x1b[D\x1b[C");  // Left, Left, Right
    ASSERT_TRUE(wait_for_typed(session, 0, y, "20", start + 1));
    // Keys that type nothing: Delete, F1, Up. Any of them would replace the 0 otherwise.
    session.send("\x1b[3~");
    session.send("\x1bOP");
    session.send("\x1b[A");
    session.send("\x1b[F");
    ASSERT_TRUE(wait_for_typed(session, 0, y, "20", start + 2));
    session.send("\r");
    ASSERT_TRUE(wait_for_prompt(session, 1, y + 1));

    type(session, "99999");
    ASSERT_TRUE(wait_for_typed(session, 1, y + 1, "99999", start + 5));
    session.send("\x1b");  // Esc erases the line
    ASSERT_TRUE(wait_for_prompt(session, 1, y + 1));
    session.send(worked_example_lines("\r", 1));
    ASSERT_TRUE(wait_for_question(session, kQuestionRow));
    // The flux of the worked example: the air temperature used was 20.
    expect_result_block(session.terminal(), kResultRow);
}

// Fifteen rejections take thirty rows: the text area scrolls, and what stays is exactly the
// model's lower rows, in place.
TEST(EndToEndWine, RejectedEntriesScrollTheTextArea) {
    PtySession session(under_wine());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_until_ready(session));
    auto rejected = [](int i) { return cat("r", std::to_string(i)); };
    std::string rejections;
    for (int i = 1; i <= 15; ++i)
        rejections += rejected(i) + "\r";
    session.send(rejections);
    // Wine's console draws the lines as they come: the prompt stands on the bottom row from the
    // 11th rejection on, so the wait is for the last one.
    ASSERT_TRUE(session.wait_until(
        [&](const VirtualTerminal& shown) {
            return shown.row_text(22) == entry_row(0, rejected(15)) &&
                   shown.row_text(24) == entry_row(0) && shown.cursor_x() == kValueColumn &&
                   shown.cursor_y() == 24;
        },
        "the prompt after the 15th rejection"));
    const VirtualTerminal& vt = session.terminal();
    for (int y = 0; y < 24; ++y) {
        EXPECT_EQ(vt.row_text(y),
                  y % 2 == 0 ? entry_row(0, rejected(y / 2 + 4)) : std::string(kNotANumberMessage));
    }
    session.send(worked_example_lines("\r", 0));
    ASSERT_TRUE(wait_for_question(session, 24));
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i) {
        EXPECT_EQ(vt.row_text(14 + static_cast<int>(i)), entry_row(i, kWorkedExample[i]));
    }
    expect_result_block(vt, 21);
}

// A second cycle clears the screen in white on the start background; everything drawn after is
// white too.
TEST(EndToEndWine, ASecondCycleStartsOnACleanWhiteScreen) {
    PtySession session(under_wine());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_until_ready(session));
    session.send(worked_example_lines("\r", 0));
    ASSERT_TRUE(wait_for_question(session, kQuestionRow));
    type(session, "yes\r");
    ASSERT_TRUE(wait_for_question(session, kQuestionRow + 2));
    EXPECT_EQ(session.terminal().row_text(kQuestionRow + 1), kAnswerMessage);
    type(session, "y\r");
    ASSERT_TRUE(wait_until_ready(session));
    ASSERT_TRUE(session.wait_until(
        [](const VirtualTerminal& shown) { return shown.row_text(kQuestionRow).empty(); },
        "the screen cleared"));
    const VirtualTerminal& vt = session.terminal();
    EXPECT_EQ(vt.row_text(1), kHeader);
    for (int y = kFirstPromptRow + 1; y < vt.rows(); ++y)
        EXPECT_EQ(vt.row_text(y), "");
    for (int y = 0; y < vt.rows(); ++y)
        expect_colours(vt, y, 0, vt.columns(), kWhite, kTerminalDefault);
    session.send(worked_example_lines("\r", 0) + "N\r");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_TRUE(exited_with(*session.exit_status(), 0));
}

// Ctrl+C ends the program at once, by the console's default action, without a message: the
// screen stays as it was.
TEST(EndToEndWine, CtrlCEndsTheProgramAtOnce) {
    PtySession session(under_wine());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_until_ready(session));
    type(session, "12");
    ASSERT_TRUE(wait_for_typed(session, 0, kFirstPromptRow, "12", kValueColumn + 2));
    session.send("\x03");
    ASSERT_TRUE(session.wait_for_exit());
    // Windows ends the process with STATUS_CONTROL_C_EXIT; Wine's default action exits with 0.
    EXPECT_TRUE(session.exit_status()->exited());
    EXPECT_EQ(session.terminal().row_text(kFirstPromptRow), entry_row(0, "12"));
}

// The transcript's text with Windows' CR LF line ends.
std::string with_crlf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Standard output to a file, the keys typed on the console: the dialogue runs on the console as on
// a plain run, and the file gets the transcript, each answer once.
TEST(EndToEndWine, OutputToAFileWhileTheKeysAreTypedOnTheConsole) {
    const std::string file = ::testing::TempDir() + "effrad_wine_transcript.txt";
    std::remove(file.c_str());
    PtyOptions options;
    options.command = {"/bin/sh",
                       "-c",
                       "exec \"$0\" \"$1\" > \"$2\"",
                       EFFRAD_WINE_LAUNCHER,
                       EFFRAD_WINDOWS_PROGRAM,
                       file};
    PtySession session(options);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_until_ready(session));
    type_worked_example(session);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(wait_for_question(session, kQuestionRow));
    expect_result_block(session.terminal(), kResultRow);
    type(session, "n\r");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_TRUE(exited_with(*session.exit_status(), 0));
    EXPECT_EQ(session.terminal().row_text(kQuestionRow), row(kQuestion, "n"));
    std::ifstream transcript(file, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(transcript), {}};
    EXPECT_EQ(written, with_crlf(kWorkedExampleTranscript));
    std::remove(file.c_str());
}

// ---------------------------------------------------------------------------------------------
// The modes without a dialogue: text for people on a console of code page 866, file names in
// Cyrillic, and CR LF line ends in a pipe

// The program's lines as a pipe receives them, without their CR LF line ends; a line end
// without its CR fails the test.
std::vector<std::string> crlf_lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        EXPECT_NE(end, std::string_view::npos) << "a last line without a line end";
        std::string_view line = text.substr(0, end);
        EXPECT_TRUE(line.ends_with('\r')) << "a line end without CR after: " << line;
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string> with_program(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = kCommand;
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// Every mode's output and errors to pipes: CR LF line ends, nothing else changed.
TEST(EndToEndWinePipe, EveryModeEndsItsLinesWithCrLf) {
    struct Case {
        std::vector<std::string> arguments;
        std::string_view input;
        int status;
        std::string_view first_output;
        std::string_view first_error;
    };
    const Case cases[] = {
        {{"--help"}, "", 0, "Использование:", ""},
        {{"--version"}, "", 0, "effrad ", ""},
        {{"20", "10", "0.5", "45", "25", "0.95"}, "", 0, "95.78", ""},
        {{"200", "10", "0.5", "45", "25", "0.95"}, "", 1, "", "effrad: значение 1 (T = 200)"},
        {{"1", "2"}, "", 2, "", "effrad: нужно 6 значений"},
        {{"--table"},
         "T Td n lat T0 eps\n20 10 0.5 45 25 0.95\n20 10\n",
         1,
         "T\tTd\tn\tlat\tT0\teps\tF",
         "effrad: строка 3: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        ChildOptions options;
        options.piped = c.input;
        const ChildRun run = run_child(with_program(c.arguments), options);
        ASSERT_TRUE(run.status.has_value());
        EXPECT_TRUE(exited_with(*run.status, c.status));
        const std::vector<std::string> output = crlf_lines(run.output);
        const std::vector<std::string> errors = crlf_lines(run.errors);
        EXPECT_EQ(output.empty(), c.first_output.empty());
        EXPECT_EQ(errors.empty(), c.first_error.empty());
        if (!output.empty()) {
            EXPECT_TRUE(output.front().starts_with(c.first_output)) << output.front();
        }
        if (!errors.empty()) {
            EXPECT_TRUE(errors.front().starts_with(c.first_error)) << errors.front();
        }
    }
}

// Output that cannot be written ends every mode with the write-error status and one line on
// standard error, as on Unix: a full disk (/dev/full) under Wine's file handles.
TEST(EndToEndWinePipe, AWriteErrorEndsEveryModeWithStatus3) {
    const std::vector<std::string> modes[] = {
        {"--help"},
        {"20", "10", "0.5", "45", "25", "0.95"},
        {"--table"},
    };
    for (const std::vector<std::string>& arguments : modes) {
        SCOPED_TRACE(arguments.front());
        ChildOptions options;
        options.piped = "20 10 0.5 45 25 0.95\n";
        options.output = Stdio::DevFull;
        const ChildRun run = run_child(with_program(arguments), options);
        ASSERT_TRUE(run.status.has_value());
        EXPECT_TRUE(exited_with(*run.status, 3));
        EXPECT_TRUE(run.errors.starts_with("effrad: write error: ")) << run.errors;
        EXPECT_TRUE(run.errors.ends_with("\r\n")) << run.errors;
    }
}

// A file with a Cyrillic name (letters a Western ANSI code page lacks) is read, and one
// that is not there is reported by its name.
TEST(EndToEndWinePipe, TableFilesWithCyrillicNames) {
    const std::string folder = ::testing::TempDir();
    const std::string file = folder + "наблюдения.txt";
    {
        std::ofstream table(file, std::ios::binary);
        table << "20 10 0.5 45 25 0.95\n";
    }
    ChildRun run = run_child(with_program({"--table", "Z:" + file}));
    ASSERT_TRUE(run.status.has_value());
    EXPECT_TRUE(exited_with(*run.status, 0));
    EXPECT_EQ(run.output, "T\tTd\tn\tlat\tT0\teps\tF\r\n20\t10\t0.5\t45\t25\t0.95\t95.78\r\n");
    EXPECT_EQ(run.errors, "");
    std::remove(file.c_str());

    const std::string missing = "Z:" + folder + "нет_такого.txt";
    run = run_child(with_program({"--table", missing}));
    ASSERT_TRUE(run.status.has_value());
    EXPECT_TRUE(exited_with(*run.status, 2));
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(run.errors.starts_with("effrad: " + missing + ": ")) << run.errors;
    EXPECT_TRUE(run.errors.ends_with("\r\n")) << run.errors;
}

// The program started by cmd on a console switched to code page 866, the code page of Russian
// Windows, and the rows the console then shows.
std::vector<std::string> shown_in_code_page_866(const std::string& arguments, int rows) {
    PtyOptions options;
    options.rows = rows;
    options.command = {EFFRAD_WINE_LAUNCHER, "cmd", "/c",
                       cat("chcp 866 >nul & Z:", EFFRAD_WINDOWS_PROGRAM, " ", arguments)};
    PtySession session(options);
    EXPECT_TRUE(session.started());
    EXPECT_TRUE(session.wait_for_exit());
    std::vector<std::string> shown;
    for (int y = 0; y < session.terminal().rows(); ++y)
        shown.push_back(session.terminal().row_text(y));
    return shown;
}

// Each line (of fewer than 80 characters, which the console does not wrap) shown in a row of its
// own, in order.
void expect_shown(const std::vector<std::string>& shown, const std::vector<std::string>& lines) {
    auto next = shown.begin();
    for (const std::string& line : lines) {
        if (line.empty() || code_points(line) >= 80) continue;
        const auto found = std::find(next, shown.end(), line);
        ASSERT_NE(found, shown.end()) << "not shown: " << line << "\nshown:\n"
                                      << ::testing::PrintToString(shown);
        next = found + 1;
    }
}

// The console shows the program's messages and help as they read in a pipe, in Cyrillic, though
// its code page is not UTF-8's.
TEST(EndToEndWineCodePage866, MessagesAndHelpAreShownInCyrillic) {
    const std::vector<std::string> value_error = {"200", "10", "0.5", "45", "25", "0.95"};
    ChildRun piped = run_child(with_program(value_error));
    const std::vector<std::string> message = crlf_lines(piped.errors);
    ASSERT_FALSE(message.empty());
    expect_shown(shown_in_code_page_866("200 10 0.5 45 25 0.95", 25), message);

    piped = run_child(with_program({"--help"}));
    const std::vector<std::string> help = crlf_lines(piped.output);
    ASSERT_GT(help.size(), 20u);
    expect_shown(shown_in_code_page_866("--help", 100), help);
}

// ---------------------------------------------------------------------------------------------
// Through pipes: the transcript, with the CR LF line ends of Windows text, and the exit statuses

void expect_transcript(std::string_view input, std::string_view transcript, int exit_status) {
    ChildOptions options;
    options.piped = input;
    const ChildRun run = run_child(kCommand, options);
    ASSERT_TRUE(run.status.has_value());
    EXPECT_TRUE(exited_with(*run.status, exit_status));
    EXPECT_EQ(run.output, with_crlf(transcript));
}

TEST(EndToEndWinePipe, TranscriptsAndExitStatuses) {
    struct Case {
        const char* what;
        std::string_view input;
        std::string transcript;
        int status;
    };
    const std::string without_answer = kWorkedExampleTranscript.substr(
        0, kWorkedExampleTranscript.size() - std::string_view("n\n").size());
    const Case cases[] = {
        {"the worked example, answered with n", "20\n10\n0.5\n45\n25\n0.95\nn\n",
         kWorkedExampleTranscript, 0},
        {"lines ending in CR LF", "20\r\n10\r\n0.5\r\n45\r\n25\r\n0.95\r\nn\r\n",
         kWorkedExampleTranscript, 0},
        {"the input ends at the repeat question", "20\n10\n0.5\n45\n25\n0.95\n",
         cat(without_answer, "\n"), 0},
        {"the input ends while a value is asked", "20\n10\n",
         cat(kBanner, "\n\n\n", kHeader, "\n", kRule, "\n", kPrompts[0], "20\n", kPrompts[1],
             "10\n", kPrompts[2], "\n"),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_transcript(c.input, c.transcript, c.status);
    }
}

// ---------------------------------------------------------------------------------------------
// Ctrl+C during a table run whose output goes into a pipe that its reader has stopped reading.
// Wine turns SIGINT into the console's Ctrl+C event, delivered as Windows delivers it: to the
// console control handler, on a thread of its own, while the program's thread is blocked inside
// the write of a piece of output. The pipe holds one page, far less than a piece.

TEST(EndToEndWinePipe, CtrlCDuringATableRunLeavesWholeRows) {
    const std::string table = ::testing::TempDir() + "effrad_wine_ctrl_c.csv";
    {
        std::ofstream file(table, std::ios::binary);
        file << "station,T,Td,n,lat,T0,eps\n";
        for (int station = 1; station <= 100'000; ++station)
            file << station << ",20,10,0.5,45,25,0.95\n";
    }
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const int capacity = ::fcntl(fds[0], F_SETPIPE_SZ, 4096);
    const int input = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, input, STDERR_FILENO);
    std::vector<std::string> command = with_program({"--table", "Z:" + table});
    const std::vector<char*> argv = null_terminated(command);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ::close(input);
    ASSERT_EQ(error, 0);
    if (capacity <= 0 || capacity >= 16 * 1024) {
        ::kill(pid, SIGKILL);
        reap(pid, kChildTimeout);
        ::close(fds[0]);
        GTEST_SKIP() << "no pipe smaller than a piece of output";
    }
    // Full: the program is inside the write of its first piece. Wine may take a while to start.
    const Deadline full(std::chrono::milliseconds(120'000));
    int queued = 0;
    while (!full.passed() && (::ioctl(fds[0], FIONREAD, &queued) != 0 || queued < capacity))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(full.passed()) << "the output never filled the pipe";
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    // Wine hands the event to a thread it starts for it: given a moment, the handler takes it while
    // the piece is still being written, as it would on Windows (taken later, it ends the program
    // between later pieces, which leaves whole rows all the same).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string output;
    char buffer[65536];
    for (ssize_t n = 0; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    const auto status = reap(pid, kChildTimeout);
    std::remove(table.c_str());
    ASSERT_TRUE(status.has_value());
    // STATUS_CONTROL_C_EXIT (0xC000013A), of which Wine passes on the low byte.
    EXPECT_TRUE(exited_with(*status, 0x3A));
    // The piece was finished (more than the pipe held), and every row is whole. Wine's default
    // action, which ended the program at once with status 0, cut the piece at the pipe's page.
    EXPECT_GT(output.size(), static_cast<std::size_t>(capacity));
    const std::vector<std::string> lines = crlf_lines(output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "station,T,Td,n,lat,T0,eps,F");
    for (std::size_t row = 1; row < lines.size(); ++row)
        ASSERT_EQ(lines[row], std::to_string(row) + ",20,10,0.5,45,25,0.95,95.78");
}

}  // namespace
}  // namespace effrad

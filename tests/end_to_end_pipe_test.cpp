// The real program with pipes on both sides: its output is a plain UTF-8 transcript of the
// dialogue (every line it reads echoed after its prompt), compared whole with what it must be.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/posix/fd_io.h"
#include "support/pty_session.h"

#ifndef EFFRAD_BINARY
#error "EFFRAD_BINARY must name the program under test"
#endif

namespace effrad {
namespace {

using testing::exited_with;
using testing::ProcessStatus;

struct PipedRun {
    std::string output;
    std::string errors;
    std::optional<ProcessStatus> status;  // none when it had to be killed
};

// Where the program's standard output goes.
enum class Output {
    Pipe,     // a pipe the test reads
    DevFull,  // /dev/full: every write fails with ENOSPC
    Closed,   // no standard output at all (>&-)
};

struct PipeOptions {
    Output output = Output::Pipe;
    // Starts the program with SIGPIPE ignored (by default it has the default action).
    bool sigpipe_ignored = false;
    // The reader of the output goes away (closes its end) once it has this many bytes.
    std::optional<std::size_t> output_wanted;
};

// While it lives, the test process ignores SIGPIPE: it writes the program's input, and the
// program may end before reading all of it.
class SigpipeIgnored {
public:
    SigpipeIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~SigpipeIgnored() { ::sigaction(SIGPIPE, &previous_, nullptr); }
    SigpipeIgnored(const SigpipeIgnored&) = delete;
    SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

private:
    struct sigaction previous_ {};
};

// The program started with pipes for its standard input, output and errors (the test's ends
// non-blocking); -1 for what it does not have.
struct Spawned {
    pid_t pid = -1;
    int to_program = -1;
    int from_program = -1;
    int errors = -1;
};

Spawned spawn(const PipeOptions& options) {
    Spawned spawned;
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        return spawned;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    switch (options.output) {
        case Output::Pipe:
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
            break;
        case Output::DevFull:
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
            break;
        case Output::Closed:
            posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
            break;
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The test ignores SIGPIPE; the program gets the default back unless it is to ignore it too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    if (!options.sigpipe_ignored) sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::string binary = EFFRAD_BINARY;
    char* const argv[] = {binary.data(), nullptr};
    const int failed =
        posix_spawn(&spawned.pid, binary.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (failed != 0) {
        ADD_FAILURE() << "posix_spawn: " << std::strerror(failed);
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        spawned.pid = -1;
        return spawned;
    }
    for (const int fd : {in[1], out[0], err[0]})
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    spawned.to_program = in[1];
    spawned.from_program = out[0];
    spawned.errors = err[0];
    return spawned;
}

// Waits for the program's end; none when it did not end before `deadline` (it is killed then).
std::optional<ProcessStatus> reap(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "the program did not end within "
                          << testing::PtySession::kTimeout.count() << " ms";
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        ::poll(nullptr, 0, 5);  // paces the polling of an end that comes right after the output
    }
    return ProcessStatus(status);
}

// Starts the program, feeds it `input` and closes its input, and collects everything until the
// program ends.
PipedRun run_with_pipes(std::string_view input, const PipeOptions& options = {}) {
    PipedRun run;
    const SigpipeIgnored sigpipe_ignored;
    Spawned spawned = spawn(options);
    if (spawned.pid < 0) return run;
    int to_program = spawned.to_program;
    if (input.empty()) {
        ::close(to_program);
        to_program = -1;
    }
    int from_program[2] = {spawned.from_program, spawned.errors};
    std::string* collected[2] = {&run.output, &run.errors};
    const auto deadline = std::chrono::steady_clock::now() + testing::PtySession::kTimeout;
    while (from_program[0] >= 0 || from_program[1] >= 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd fds[3] = {
            {from_program[0], POLLIN, 0}, {from_program[1], POLLIN, 0}, {to_program, POLLOUT, 0}};
        if (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t n = ::read(from_program[i], buffer, sizeof buffer);
            if (n > 0) {
                collected[i]->append(buffer, static_cast<std::size_t>(n));
            }
            const bool enough =
                i == 0 && options.output_wanted && run.output.size() >= *options.output_wanted;
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN) || enough) {
                ::close(from_program[i]);
                from_program[i] = -1;
            }
        }
        if (fds[2].revents != 0) {
            const ssize_t n = ::write(to_program, input.data(), input.size());
            if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
            if (input.empty() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                ::close(to_program);
                to_program = -1;
            }
        }
    }
    for (const int fd : {to_program, from_program[0], from_program[1]}) {
        if (fd >= 0) ::close(fd);
    }
    run.status = reap(spawned.pid, deadline);
    return run;
}

// Runs the program and checks the whole transcript, the exit status and a quiet standard error.
void expect_transcript(std::string_view input, std::string_view transcript, int exit_status) {
    const PipedRun run = run_with_pipes(input);
    ASSERT_TRUE(run.status.has_value());
    EXPECT_TRUE(exited_with(*run.status, exit_status));
    EXPECT_EQ(run.output, transcript);
    EXPECT_EQ(run.errors, "");
}

constexpr std::string_view kStart =
    "Рассчет эффективного излучения.      v.01 (alpha)\n"
    "\n";
constexpr std::string_view kCycleStart =
    "\n"
    "Введите данные для расчета:\n"
    "---------------------------------------------------\n";
constexpr std::string_view kPromptT = "1. Температура воздуха T, °C:            ";
constexpr std::string_view kPromptTD = "2. Температура точки росы Td, °C:        ";
constexpr std::string_view kPromptN = "3. Степень облачности 0<n<1:             ";
constexpr std::string_view kPromptGS = "4. Географическая широта [0;90]:         ";
constexpr std::string_view kPromptT0 = "5. Температура изл. поверхности T0, °C:  ";
constexpr std::string_view kPromptD = "6. Отн. излучательная способность [0;1]: ";
constexpr std::string_view kQuestion = "Выполнить еше один расчет (Y/N)? ";

// The first worked example typed without a fault, answered with "n".
constexpr std::string_view kWorkedExampleTranscript =
    "Рассчет эффективного излучения.      v.01 (alpha)\n"
    "\n"
    "\n"
    "Введите данные для расчета:\n"
    "---------------------------------------------------\n"
    "1. Температура воздуха T, °C:            20\n"
    "2. Температура точки росы Td, °C:        10\n"
    "3. Степень облачности 0<n<1:             0.5\n"
    "4. Географическая широта [0;90]:         45\n"
    "5. Температура изл. поверхности T0, °C:  25\n"
    "6. Отн. излучательная способность [0;1]: 0.95\n"
    "---------------------------------------------------\n"
    "Поток эффективного излучетния F =   95.78 Вт/м2\n"
    "---------------------------------------------------\n"
    "\n"
    "Выполнить еше один расчет (Y/N)? n\n";

std::string concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts)
        text += part;
    return text;
}

// ---------------------------------------------------------------------------------------------

TEST(EndToEndPipe, ScriptedSessionOfTwoCyclesGivesTheWholeTranscript) {
    const std::string_view input =
        // First cycle: the first worked example, after rejections of every kind.
        "abc\n"  // not a number
        "51\n"   // beyond the air temperature's range
        "\n"     // an empty line, a line of blanks and a Tab alone are passed over
        "   \n"
        "\t\n"
        "20 13\n"  // the 13 is dropped with the rest of the line
        "-31\n"    // the dew point has the same range and message
        "10\n"
        "1.5\n"
        "0.5\n"
        "45abc\n"  // an integer glued to junk
        "91\n"
        "4.5e1\n"  // a real is no integer
        "$2D\n"    // 45
        "201\n"
        "25\n"
        "-0.1\n"
        "0.95\n"
        "\n"  // answers that are not accepted
        " y\n"
        "yes\n"
        "д\n"
        "y\n"
        // Second cycle: the third worked example. What follows an accepted number on its line
        // never reaches the next entry.
        "25 18\n"
        "18\n"
        "0.3\n"
        "10\n"
        "5\n"
        "0.97\n"
        "n \n"
        "N\n";
    const std::string_view transcript =
        "Рассчет эффективного излучения.      v.01 (alpha)\n"
        "\n"
        "\n"
        "Введите данные для расчета:\n"
        "---------------------------------------------------\n"
        "1. Температура воздуха T, °C:            abc\n"
        "Ошибка при вводе данных. Нужно ввести число.\n"
        "1. Температура воздуха T, °C:            51\n"
        "Должна находиться в диапазоне [-30;50].\n"
        "1. Температура воздуха T, °C:            \n"
        "   \n"
        "○\n"  // a Tab echoed shows as the glyph of its code, as on the screen
        "20 13\n"
        "2. Температура точки росы Td, °C:        -31\n"
        "Должна находиться в диапазоне [-30;50].\n"
        "2. Температура точки росы Td, °C:        10\n"
        "3. Степень облачности 0<n<1:             1.5\n"
        "Степень облачности n должна находиться в диапазоне [0;1]\n"
        "3. Степень облачности 0<n<1:             0.5\n"
        "4. Географическая широта [0;90]:         45abc\n"
        "Ошибка при вводе данных. Нужно ввести число.\n"
        "4. Географическая широта [0;90]:         91\n"
        "Географическая широта должна находиться в диапазоне [0;90]\n"
        "4. Географическая широта [0;90]:         4.5e1\n"
        "Ошибка при вводе данных. Нужно ввести число.\n"
        "4. Географическая широта [0;90]:         $2D\n"
        "5. Температура изл. поверхности T0, °C:  201\n"
        "Должна находиться в диапазоне [-50;200].\n"
        "5. Температура изл. поверхности T0, °C:  25\n"
        "6. Отн. излучательная способность [0;1]: -0.1\n"
        "d должна находиться в диапазоне [0;1]\n"
        "6. Отн. излучательная способность [0;1]: 0.95\n"
        "---------------------------------------------------\n"
        "Поток эффективного излучетния F =   95.78 Вт/м2\n"
        "---------------------------------------------------\n"
        "\n"
        "Выполнить еше один расчет (Y/N)? \n"
        "Нужно ввести один из прделоженных варианторв (Y/N).\n"
        "Выполнить еше один расчет (Y/N)?  y\n"
        "Нужно ввести один из прделоженных варианторв (Y/N).\n"
        "Выполнить еше один расчет (Y/N)? yes\n"
        "Нужно ввести один из прделоженных варианторв (Y/N).\n"
        "Выполнить еше один расчет (Y/N)? д\n"
        "Нужно ввести один из прделоженных варианторв (Y/N).\n"
        "Выполнить еше один расчет (Y/N)? y\n"
        "\n"
        "Введите данные для расчета:\n"
        "---------------------------------------------------\n"
        "1. Температура воздуха T, °C:            25 18\n"
        "2. Температура точки росы Td, °C:        18\n"
        "3. Степень облачности 0<n<1:             0.3\n"
        "4. Географическая широта [0;90]:         10\n"
        "5. Температура изл. поверхности T0, °C:  5\n"
        "6. Отн. излучательная способность [0;1]: 0.97\n"
        "---------------------------------------------------\n"
        "Поток эффективного излучетния F =  -38.72 Вт/м2\n"
        "---------------------------------------------------\n"
        "\n"
        "Выполнить еше один расчет (Y/N)? n \n"
        "Нужно ввести один из прделоженных варианторв (Y/N).\n"
        "Выполнить еше один расчет (Y/N)? N\n";
    expect_transcript(input, transcript, 0);
}

// Line ends, and a last line without one, all give the same dialogue.
TEST(EndToEndPipe, LinesAreReadWhateverTheirEnds) {
    struct Case {
        const char* what;
        std::string_view input;
    };
    const Case cases[] = {
        {"LF", "20\n10\n0.5\n45\n25\n0.95\nn\n"},
        {"CR LF", "20\r\n10\r\n0.5\r\n45\r\n25\r\n0.95\r\nn\r\n"},
        {"the last line without a line end", "20\n10\n0.5\n45\n25\n0.95\nn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_transcript(c.input, kWorkedExampleTranscript, 0);
    }
}

// Bytes that are no text, and characters CP866 lacks, stay in the line as '?': the entry is
// refused and its echo shows where they were, instead of the digits around them joining up.
TEST(EndToEndPipe, BytesThatAreNoTextMakeTheEntryInvalid) {
    struct Case {
        const char* what;
        std::string_view line;
        std::string_view echo;
    };
    const Case cases[] = {
        {"a byte that is never UTF-8",
         "2\xff"
         "0",
         "2?0"},
        {"a stray continuation byte",
         "1\x80"
         "0",
         "1?0"},
        {"a sequence broken off",
         "2\xd0"
         "0",
         "2?0"},
        {"an overlong form of 1",
         "\xc0\xb1"
         "5",
         "?5"},
        {"an encoded surrogate", "20\xed\xa0\x80", "20?"},
        {"a sequence cut short by the line end", "20\xe2\x82", "20?"},
        {"a narrow no-break space", "2\u202F0", "2?0"},
        {"a thin space", "2\u20090", "2?0"},
        {"a fullwidth comma", "2\uFF0C0", "2?0"},
        {"the euro sign", "2€0", "2?0"},
    };
    const std::string_view first_prompt = kPromptT;
    const std::size_t insert_at = kWorkedExampleTranscript.find(first_prompt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string refused =
            concat({first_prompt, c.echo, "\nОшибка при вводе данных. Нужно ввести число.\n"});
        std::string transcript(kWorkedExampleTranscript);
        transcript.insert(insert_at, refused);
        expect_transcript(concat({c.line, "\n20\n10\n0.5\n45\n25\n0.95\nn\n"}), transcript, 0);
    }
}

TEST(EndToEndPipe, ALineIsCutAt254Characters) {
    // 255 characters: without the cut the air temperature would be 207, beyond its range.
    const std::string kept = std::string(252, '0') + "20";
    const std::string input = kept + "7\n10\n0.5\n45\n25\n0.95\nn\n";
    std::string transcript(kWorkedExampleTranscript);
    const std::string typed = std::string(kPromptT) + "20\n";
    transcript.replace(transcript.find(typed), typed.size(), std::string(kPromptT) + kept + "\n");
    expect_transcript(input, transcript, 0);
}

TEST(EndToEndPipe, EndOfInputWhileAnEntryIsAskedEndsWithStatus1) {
    struct Case {
        const char* what;
        std::string_view input;
        std::string transcript;
    };
    const Case cases[] = {
        {"no input at all", "", concat({kStart, kCycleStart, kPromptT, "\n"})},
        {"after two entries", "20\n10\n",
         concat({kStart, kCycleStart, kPromptT, "20\n", kPromptTD, "10\n", kPromptN, "\n"})},
        {"while blank lines are passed over", "20\n10\n\n  \n",
         concat(
             {kStart, kCycleStart, kPromptT, "20\n", kPromptTD, "10\n", kPromptN, "\n", "  \n"})},
        {"after a rejected entry", "20\nx\n",
         concat({kStart, kCycleStart, kPromptT, "20\n", kPromptTD, "x\n",
                 "Ошибка при вводе данных. Нужно ввести число.\n", kPromptTD, "\n"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_transcript(c.input, c.transcript, 1);
    }
}

TEST(EndToEndPipe, EndOfInputAtTheRepeatQuestionEndsWithStatus0) {
    const std::string_view worked_example_without_answer = kWorkedExampleTranscript.substr(
        0, kWorkedExampleTranscript.size() - std::string_view("n\n").size());
    expect_transcript("20\n10\n0.5\n45\n25\n0.95\n", concat({worked_example_without_answer, "\n"}),
                      0);
    expect_transcript(
        "20\n10\n0.5\n45\n25\n0.95\nyes\n",
        concat({worked_example_without_answer, "yes\n",
                "Нужно ввести один из прделоженных варианторв (Y/N).\n", kQuestion, "\n"}),
        0);
}

// ---------------------------------------------------------------------------------------------
// Output collected, and written before every wait

// Someone answers each question only once it is shown, as a person typing into a pipe does: the
// program must have written each prompt before it waits for the answer, although it collects its
// output.
TEST(EndToEndPipe, EachQuestionIsWrittenBeforeTheProgramWaitsForItsAnswer) {
    const SigpipeIgnored sigpipe_ignored;
    Spawned spawned = spawn({});
    ASSERT_GE(spawned.pid, 0);
    // A failed step leaves the program waiting for input: it is ended with the test.
    struct KillAtTheEnd {
        pid_t& pid;
        ~KillAtTheEnd() {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } kill_at_the_end{spawned.pid};
    const auto deadline = std::chrono::steady_clock::now() + testing::PtySession::kTimeout;
    std::string output;
    // Reads the output until it ends with `text`; false when it did not come in time.
    auto wait_for_end = [&](std::string_view text) {
        while (!std::string_view(output).ends_with(text)) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{spawned.from_program, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(spawned.from_program, buffer, sizeof buffer);
            if (n == 0) return false;
            if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    };
    const std::string_view questions[] = {kPromptT,  kPromptTD, kPromptN, kPromptGS,
                                          kPromptT0, kPromptD,  kQuestion};
    const std::string_view answers[] = {"20\n", "10\n", "0.5\n", "45\n", "25\n", "0.95\n", "n\n"};
    for (std::size_t i = 0; i < std::size(answers); ++i) {
        ASSERT_TRUE(wait_for_end(questions[i]))
            << "question " << i + 1 << " was not written before the wait; output so far:\n"
            << output;
        ASSERT_TRUE(write_all(spawned.to_program, answers[i]));
    }
    ::close(spawned.to_program);
    ASSERT_TRUE(wait_for_end("\n"));
    char rest[64];
    while (::read(spawned.from_program, rest, sizeof rest) > 0) {
    }
    ::close(spawned.from_program);
    ::close(spawned.errors);
    const auto status = reap(std::exchange(spawned.pid, -1), deadline);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(exited_with(*status, 0));
    EXPECT_EQ(output, kWorkedExampleTranscript);
}

// A long piped run: what is collected goes out in large pieces, and nothing is lost or reordered
// at their seams or at the end.
TEST(EndToEndPipe, ALongRunGivesTheWholeTranscript) {
    const std::string_view cycle_input = "20\n10\n0.5\n45\n25\n0.95\ny\n";
    const std::string_view worked_example_without_answer = kWorkedExampleTranscript.substr(
        0, kWorkedExampleTranscript.size() - std::string_view("n\n").size());
    const std::string_view cycle_output = worked_example_without_answer.substr(kStart.size());
    std::string input, transcript(kStart);
    for (int i = 0; i < 300; ++i) {  // some 220 kB of output
        input += cycle_input;
        transcript += cycle_output;
        transcript += "y\n";
    }
    input += "20\n";
    transcript += concat({kCycleStart, kPromptT, "20\n", kPromptTD, "\n"});
    expect_transcript(input, transcript, 1);
}

// ---------------------------------------------------------------------------------------------
// Output that cannot be written

constexpr std::string_view kWorkedExampleInput = "20\n10\n0.5\n45\n25\n0.95\nn\n";

// A failed write ends the program with status 3 and the system's reason on standard error,
// instead of a run that reports success with its transcript lost.
TEST(EndToEndPipe, OutputThatCannotBeWrittenEndsTheProgramWithStatus3) {
    struct Case {
        const char* what;
        PipeOptions options;
        std::string input;
        int error;
    };
    std::string long_input;
    for (int i = 0; i < 2000; ++i)
        long_input += "20\n10\n0.5\n45\n25\n0.95\ny\n";
    const Case cases[] = {
        {"a full disk (/dev/full)",
         {Output::DevFull, false, {}},
         std::string(kWorkedExampleInput),
         ENOSPC},
        {"standard output closed",
         {Output::Closed, false, {}},
         std::string(kWorkedExampleInput),
         EBADF},
        {"the reader goes away, SIGPIPE ignored", {Output::Pipe, true, 10}, long_input, EPIPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PipedRun run = run_with_pipes(c.input, c.options);
        ASSERT_TRUE(run.status.has_value());
        EXPECT_TRUE(exited_with(*run.status, 3));
        EXPECT_EQ(run.errors, concat({"effrad: write error: ", std::strerror(c.error), "\n"}));
    }
}

// With SIGPIPE's default action, as a shell starts it, a reader that goes away ends the program
// by that signal at its next write (`effrad < long-input | head -c 10`).
TEST(EndToEndPipe, AReaderThatGoesAwayEndsTheProgramBySigpipe) {
    std::string long_input;
    for (int i = 0; i < 2000; ++i)
        long_input += "20\n10\n0.5\n45\n25\n0.95\ny\n";
    const PipedRun run = run_with_pipes(long_input, {Output::Pipe, false, 10});
    ASSERT_TRUE(run.status.has_value());
    EXPECT_TRUE(testing::killed_by(*run.status, SIGPIPE));
    EXPECT_EQ(run.errors, "");
}

}  // namespace
}  // namespace effrad

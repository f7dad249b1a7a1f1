// The table mode ended by a signal from outside (Ctrl+C, kill, a closed terminal) while its output
// goes into a pipe whose reader has stopped reading: the reader still gets whole rows only, and
// the parent sees the death by that signal.
//
// The pipe is made as small as the system allows (one page), far smaller than a piece of the
// program's output: once it is full, the program is blocked inside the write of a piece, with
// part of it written. The signal is sent then, and only then is the pipe read to its end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/child_process.h"

#ifndef EFFRAD_BINARY
#error "EFFRAD_BINARY must name the program under test"
#endif

namespace effrad {
namespace {

using test_support::Deadline;
using test_support::kChildTimeout;
using test_support::killed_by;
using test_support::null_terminated;
using test_support::reap;

// The program writes its output in pieces of less than this.
constexpr std::size_t kPiece = std::size_t{64} * 1024;

constexpr std::string_view kInputHeader = "station,T,Td,n,lat,T0,eps\n";
constexpr std::string_view kOutputHeader = "station,T,Td,n,lat,T0,eps,F\n";

std::string input_row(int station) {
    return std::to_string(station) + ",20,10,0.5,45,25,0.95\n";
}

std::string output_row(int station) {
    return std::to_string(station) + ",20,10,0.5,45,25,0.95,95.78\n";
}

// A station file of some 6 MB, far more than the program writes before it blocks; removed when
// the test ends.
class LargeTable {
public:
    LargeTable() {
        std::ofstream file(path_, std::ios::binary);
        file << kInputHeader;
        for (int station = 1; station <= 200'000; ++station)
            file << input_row(station);
    }
    ~LargeTable() { ::unlink(path_.c_str()); }
    LargeTable(const LargeTable&) = delete;
    LargeTable& operator=(const LargeTable&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_ =
        ::testing::TempDir() + "effrad_signal_" + std::to_string(::getpid()) + ".csv";
};

// The program's run: standard output into a one-page pipe the test reads, standard error into a
// file. Killed and reaped when the test did not.
class TableChild {
public:
    TableChild(std::vector<std::string> command, int input) {
        const std::string errors_path =
            ::testing::TempDir() + "effrad_signal_errors_" + std::to_string(::getpid());
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2: " << std::strerror(errno);
            return;
        }
        output_ = fds[0];
        capacity_ = ::fcntl(fds[0], F_SETPIPE_SZ, 4096);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Whatever the test's own parent ignores or blocks, the program starts as from a shell.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t signals;
        sigemptyset(&signals);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            sigaddset(&signals, signal);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        const std::vector<char*> argv = null_terminated(command);
        const int error =
            ::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (error != 0) {
            pid_ = -1;
            ADD_FAILURE() << "posix_spawn: " << std::strerror(error);
        }
        errors_path_ = errors_path;
    }
    ~TableChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap(pid_, kChildTimeout);
        }
        if (output_ >= 0) ::close(output_);
        ::unlink(errors_path_.c_str());
    }
    TableChild(const TableChild&) = delete;
    TableChild& operator=(const TableChild&) = delete;

    bool started() const { return pid_ > 0; }
    // False where a page is as large as a piece of output, so that a full pipe would not mean a
    // piece cut.
    bool pipe_is_small() const { return capacity_ > 0 && capacity() < kPiece / 4; }
    pid_t pid() const { return pid_; }
    std::size_t capacity() const { return static_cast<std::size_t>(capacity_); }

    // True once the pipe holds all it can: the program is blocked writing to it.
    bool wait_until_full() const {
        const Deadline deadline(kChildTimeout);
        while (!deadline.passed()) {
            int queued = 0;
            if (::ioctl(output_, FIONREAD, &queued) == 0 && queued >= capacity_) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Reads standard output until it ends, or (with `until`) until it ends with `until`; empty
    // when that did not come in time.
    std::optional<std::string> read(std::string_view until = {}) {
        const Deadline deadline(kChildTimeout);
        char buffer[65536];
        while (!deadline.passed()) {
            if (!until.empty() && text_.ends_with(until)) return text_;
            pollfd p{output_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(deadline.left().count())) <= 0) continue;
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n == 0) return until.empty() ? std::optional(text_) : std::nullopt;
            if (n > 0) text_.append(buffer, static_cast<std::size_t>(n));
        }
        return std::nullopt;
    }

    // Its end, reaped; empty when it did not end in time.
    std::optional<test_support::ProcessStatus> end() {
        const auto status = reap(pid_, kChildTimeout);
        pid_ = -1;
        return status;
    }

    std::string errors() const {
        std::ifstream file(errors_path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    int capacity_ = -1;
    std::string text_;
    std::string errors_path_;
};

// The signals the process has a handler for, from /proc; empty where there is no /proc.
std::optional<unsigned long long> caught_signals(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("SigCgt:")) return std::stoull(line.substr(7), nullptr, 16);
    }
    return std::nullopt;
}

bool catches(unsigned long long caught, int signal) {
    return ((caught >> (signal - 1)) & 1U) != 0;
}

// The output of the first rows of the large table, each whole: the header, then stations 1, 2,
// ... in order, the last with its line end.
::testing::AssertionResult whole_rows(std::string_view output) {
    std::string_view rest = output;
    for (int row = 0; !rest.empty(); ++row) {
        const std::string expected = row == 0 ? std::string(kOutputHeader) : output_row(row);
        if (!rest.starts_with(expected)) {
            return ::testing::AssertionFailure()
                   << "row " << row << " is \"" << rest.substr(0, expected.size())
                   << "\" instead of \"" << expected << "\" (" << output.size() << " bytes)";
        }
        rest.remove_prefix(expected.size());
    }
    return ::testing::AssertionSuccess();
}

struct DevNull {
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ~DevNull() { ::close(fd); }
};

class EndToEndTableSignal : public ::testing::TestWithParam<int> {};

// The piece that was being written goes out whole, nothing after it, and the program dies by the
// signal it was sent.
TEST_P(EndToEndTableSignal, LeavesWholeRowsInAPipeAndEndsByTheSignal) {
    const int signal = GetParam();
    const LargeTable table;
    const DevNull input;
    TableChild child({EFFRAD_BINARY, "--table", table.path()}, input.fd);
    ASSERT_TRUE(child.started());
    if (!child.pipe_is_small()) GTEST_SKIP() << "no pipe smaller than a piece of output";
    ASSERT_TRUE(child.wait_until_full());
    ASSERT_EQ(::kill(child.pid(), signal), 0);
    const std::optional<std::string> output = child.read();
    const auto status = child.end();
    ASSERT_TRUE(output.has_value());
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(killed_by(*status, signal));
    // More than the pipe held when the signal came: the piece was finished; less than a second
    // piece: nothing was written after it.
    EXPECT_GT(output->size(), child.capacity());
    EXPECT_LT(output->size(), kPiece);
    EXPECT_TRUE(whole_rows(*output));
    EXPECT_EQ(child.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(, EndToEndTableSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal) {
                             return signal.param == SIGTERM  ? "SIGTERM"
                                    : signal.param == SIGINT ? "SIGINT"
                                                             : "SIGHUP";
                         });

// A reader that never reads cannot keep the program: a second signal ends it at once, inside the
// piece.
TEST(EndToEndTableSignalTwice, TheSecondEndsTheProgramAtOnce) {
    const LargeTable table;
    const DevNull input;
    TableChild child({EFFRAD_BINARY, "--table", table.path()}, input.fd);
    ASSERT_TRUE(child.started());
    if (!child.pipe_is_small()) GTEST_SKIP() << "no pipe smaller than a piece of output";
    ASSERT_TRUE(child.wait_until_full());
    const auto before = caught_signals(child.pid());
    if (!before) GTEST_SKIP() << "no /proc to tell when the first signal has been handled";
    ASSERT_TRUE(catches(*before, SIGTERM));
    ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
    const Deadline deadline(kChildTimeout);
    while (catches(caught_signals(child.pid()).value_or(0), SIGTERM) && !deadline.passed())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(deadline.passed()) << "the first signal was never handled";
    ASSERT_EQ(::kill(child.pid(), SIGINT), 0);
    const auto status = child.end();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(killed_by(*status, SIGINT));
}

// Waiting for the next line of a piped table, the program ends by the signal at once, its rows so
// far written.
TEST(EndToEndTableSignalWaiting, EndsTheProgramWhileInputIsAwaited) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    TableChild child({EFFRAD_BINARY, "--table", "-"}, fds[0]);
    ::close(fds[0]);
    const std::string lines = std::string(kInputHeader) + input_row(7);
    const bool fed =
        ::write(fds[1], lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(fed);
    const std::string expected = std::string(kOutputHeader) + output_row(7);
    EXPECT_EQ(child.read(output_row(7)), expected);
    ASSERT_EQ(::kill(child.pid(), SIGINT), 0);
    const auto status = child.end();
    ::close(fds[1]);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(killed_by(*status, SIGINT));
}

}  // namespace
}  // namespace effrad

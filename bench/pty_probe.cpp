// Measures the program on a pseudo-terminal for scripts/bench, one measurement per run, printed
// as "name value" lines:
//
//   pty_probe wire
//       One cycle of the first worked example on 80x25: the bytes sent and the UTF-8 bytes of the
//       text shown (the banner included); then the clear that starts the next cycle: its bytes
//       (from the answer's echo to the new screen's first text), the rows it pushed into the
//       terminal's history, and whether the first result can be scrolled back to.
//   pty_probe keys STRACE
//       Editing keys typed one at a time under strace: how many write(2) calls each key caused.
//   pty_probe start HELLO PAIRS
//       The time from the start to the first prompt, beside the time a minimal program HELLO
//       takes to show its line ("hello") on the same kind of terminal; the least of PAIRS tries.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_session.h"
#include "support/virtual_terminal.h"

namespace {

using effrad::test_support::PtyOptions;
using effrad::test_support::PtySession;
using effrad::test_support::VirtualTerminal;

constexpr std::string_view kBanner = "Рассчет эффективного излучения.      v.01 (alpha)";
constexpr std::string_view kFirstPrompt = "1. Температура воздуха T, °C:";
constexpr std::string_view kQuestion = "Выполнить еше один расчет (Y/N)?";
constexpr std::array<std::string_view, 6> kWorkedExample = {"20", "10", "0.5", "45", "25", "0.95"};
constexpr int kFirstPromptRow = 3;
constexpr int kValueColumn = 41;
constexpr int kQuestionRow = 13;

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "pty_probe: " << what << "\n";
    std::exit(1);
}

void check(const ::testing::AssertionResult& result) {
    if (!result) fail(result.message());
}

bool prompt_shown(const VirtualTerminal& vt, int entry, int y) {
    return vt.row_text(y).starts_with(std::to_string(entry + 1) + ".") &&
           vt.cursor_x() == kValueColumn && vt.cursor_y() == y;
}

void wait_for_prompt(PtySession& session, int entry, int y) {
    check(session.wait_until([&](const VirtualTerminal& vt) { return prompt_shown(vt, entry, y); },
                             "prompt " + std::to_string(entry + 1)));
}

void wait_for_question(PtySession& session) {
    check(session.wait_until(
        [](const VirtualTerminal& vt) {
            return vt.row_text(kQuestionRow) == kQuestion && vt.cursor_y() == kQuestionRow;
        },
        "the repeat question"));
}

// The UTF-8 bytes of the text on the screen: every row up to its last character.
std::size_t text_bytes(const VirtualTerminal& vt) {
    std::size_t bytes = 0;
    for (int y = 0; y < vt.rows(); ++y)
        bytes += vt.row_text(y).size();
    return bytes;
}

int rows_holding_text(const VirtualTerminal& vt) {
    int last = -1;
    for (int y = 0; y < vt.rows(); ++y) {
        if (!vt.row_text(y).empty()) last = y;
    }
    return last + 1;
}

void type_worked_example(PtySession& session) {
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i) {
        const int y = kFirstPromptRow + static_cast<int>(i);
        wait_for_prompt(session, static_cast<int>(i), y);
        session.send(std::string(kWorkedExample[i]) + "\r");
    }
    wait_for_question(session);
}

int wire() {
    PtySession session;
    if (!session.started()) fail("the program did not start");
    wait_for_prompt(session, 0, kFirstPromptRow);
    const std::size_t before_first_key = session.output().size();
    type_worked_example(session);
    const VirtualTerminal& vt = session.terminal();
    const std::size_t cycle = session.output().size();
    const std::size_t shown = kBanner.size() + text_bytes(vt);
    std::cout << "cycle_bytes " << cycle << "\n"
              << "cycle_text_bytes " << shown << "\n"
              << "before_first_key_bytes " << before_first_key << "\n";

    // The next cycle: the answer's echo, the clear, and the new screen up to its first prompt.
    // The clear is what comes between the echo and the new screen's first text.
    const int rows_pushed = rows_holding_text(vt);
    session.send("y\r");
    wait_for_prompt(session, 0, kFirstPromptRow);
    const std::string_view next(std::string_view(session.output()).substr(cycle));
    const std::size_t new_text = text_bytes(vt) + 1;  // and the "y" echoed
    const std::size_t echo = std::string_view("y\r\n").size();
    const std::size_t header = next.find("Введите");
    if (!next.starts_with("y\r\n") || header == std::string_view::npos) {
        fail("the next cycle did not start as expected");
    }
    std::cout << "next_cycle_bytes " << next.size() << "\n"
              << "next_cycle_text_bytes " << new_text << "\n"
              << "clear_bytes " << header - echo << "\n"
              << "clear_rows_pushed " << rows_pushed << "\n";
    const auto& history = vt.history();
    const bool kept = std::find(history.begin(), history.end(),
                                "Поток эффективного излучетния F =   95.78 Вт/м2") != history.end();
    std::cout << "clear_keeps_history " << (kept ? 1 : 0) << "\n";
    type_worked_example(session);
    session.send("n\r");
    check(session.wait_for_exit());
    return 0;
}

// The write(2) calls to standard output that followed each read of standard input.
std::vector<int> writes_after_each_read(const std::string& log_path) {
    std::ifstream log(log_path);
    std::vector<int> writes;
    for (std::string line; std::getline(log, line);) {
        // strace -f prefixes each line with the process id.
        const auto call = line.find_first_not_of("0123456789 ");
        if (call == std::string::npos) continue;
        const std::string_view text = std::string_view(line).substr(call);
        if (text.starts_with("read(0,")) {
            writes.push_back(0);
        } else if (text.starts_with("write(1,") && !writes.empty()) {
            ++writes.back();
        }
    }
    return writes;
}

int keys(const std::string& strace) {
    char log_template[] = "/tmp/effrad-probe-XXXXXX";
    const int log_fd = ::mkstemp(log_template);
    if (log_fd < 0) fail("mkstemp");
    ::close(log_fd);
    const std::string log_path = log_template;
    PtyOptions options;
    options.command = {strace, "-f",     "-qq",        "-e", "trace=read,write",
                       "-o",   log_path, EFFRAD_BINARY};
    // Each key changes the screen, and the next is typed once the change is shown.
    struct Typed {
        std::string_view bytes;
        std::string_view line;
        int cursor;
    };
    const Typed typed[] = {
        {"2", "2", 1},       {"0", "20", 2},      {"\x7f", "2", 1},    {"5", "25", 2},
        {"\x1b[D", "25", 1}, {"0", "20", 2},      {"\x1b[H", "20", 0}, {"\x1b[F", "20", 2},
        {"\x1b[D", "20", 1}, {"\x1b[C", "20", 2}, {"1", "201", 3},     {"\x7f", "20", 2},
    };
    {
        PtySession session(options);
        if (!session.started()) fail("strace did not start");
        wait_for_prompt(session, 0, kFirstPromptRow);
        for (const Typed& key : typed) {
            session.send(key.bytes);
            const std::string row =
                std::string(kFirstPrompt) + "            " + std::string(key.line);
            check(session.wait_until(
                [&](const VirtualTerminal& vt) {
                    return vt.row_text(kFirstPromptRow) == row &&
                           vt.cursor_x() == kValueColumn + key.cursor;
                },
                "the key's effect"));
        }
        session.send("\x03");  // Ctrl+C
        check(session.wait_for_exit());
    }
    std::vector<int> writes = writes_after_each_read(log_path);
    ::unlink(log_path.c_str());
    // The reads begin with the first key (the program polls before it reads); the last read is
    // Ctrl+C, whose writes give the terminal back.
    if (writes.size() < 2) fail("strace logged too few reads");
    writes.pop_back();
    int total = 0, most = 0;
    for (const int n : writes) {
        total += n;
        most = std::max(most, n);
    }
    std::cout << "keys " << std::size(typed) << "\nkey_writes " << total << "\nkey_writes_most "
              << most << "\n";
    return 0;
}

double milliseconds_until(const PtyOptions& options,
                          const std::function<bool(const VirtualTerminal&)>& shown) {
    const auto start = std::chrono::steady_clock::now();
    PtySession session(options);
    if (!session.started()) fail("the program did not start");
    check(session.wait_until(shown, "the first output"));
    const auto took = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::milli>(took).count();
}

// Starts the two programs in turn `pairs` times; the least time of each stands for it (what is
// above it is the noise of other work on the machine).
int start(const std::string& hello, int pairs) {
    PtyOptions effrad;
    PtyOptions minimal;
    minimal.command = {hello};
    double program = 1e9;
    double reference = 1e9;
    for (int i = 0; i < pairs; ++i) {
        program = std::min(program, milliseconds_until(effrad, [](const VirtualTerminal& vt) {
                               return prompt_shown(vt, 0, kFirstPromptRow);
                           }));
        reference = std::min(reference, milliseconds_until(minimal, [](const VirtualTerminal& vt) {
                                 return vt.row_text(0) == "hello";
                             }));
    }
    std::printf("start_ms %.3f\nhello_ms %.3f\n", program, reference);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "wire") return wire();
    if (args.size() == 2 && args[0] == "keys") return keys(args[1]);
    if (args.size() == 3 && args[0] == "start") return start(args[1], std::stoi(args[2]));
    std::cerr << "usage: pty_probe wire | keys STRACE | start HELLO PAIRS\n";
    return 2;
}

#include "console/windows/ending_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/platform.h"

namespace effrad {
namespace {

// What happened, in order, across the threads: the process's ends and the test's own steps.
std::mutex g_log_lock;
std::vector<std::string> g_log;

void note(const std::string& what) {
    const std::lock_guard<std::mutex> locked(g_log_lock);
    g_log.push_back(what);
}

std::vector<std::string> log_so_far() {
    const std::lock_guard<std::mutex> locked(g_log_lock);
    return g_log;
}

// The log with its entries from `from` on sorted: the handler's thread and the program's both end
// the process once the piece is written, in either order.
std::vector<std::string> log_after_the_piece(std::size_t from) {
    std::vector<std::string> log = log_so_far();
    if (log.size() > from) std::sort(log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
    return log;
}

void record_end(UINT status) {
    note(status == STATUS_CONTROL_C_EXIT ? "end" : "end " + std::to_string(status));
}

// The handler's logic, run without ending this process: each end is noted instead.
class ConsoleEvents : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        replace_process_end_for_tests(record_end, 2000);
    }
    void TearDown() override { replace_process_end_for_tests(nullptr, 0); }

    // An event, as Windows delivers it: on a thread of its own.
    static std::thread event(DWORD kind) {
        return std::thread([kind] { note(on_console_event(kind) ? "handled" : "default"); });
    }
};

// Until the event has been taken, and a little longer: a handler that did not wait would have
// noted its end by then.
void let_the_handler_run() {
    ::Sleep(200);
}

TEST_F(ConsoleEvents, WithoutAGuardTheDefaultActionEndsTheProcess) {
    event(CTRL_C_EVENT).join();
    EXPECT_EQ(log_so_far(), std::vector<std::string>{"default"});
}

// Reading, or between pieces: nothing is cut, the process ends at once with Ctrl+C's status, for
// every event that ends a console program.
TEST_F(ConsoleEvents, BetweenPiecesTheProcessEndsAtOnce) {
    for (const DWORD kind : std::vector<DWORD>{CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT,
                                               CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
        SCOPED_TRACE(kind);
        g_log.clear();
        const OutputSignalGuard guard;
        event(kind).join();
        EXPECT_EQ(log_so_far(), (std::vector<std::string>{"end", "handled"}));
    }
}

// The piece being written is finished first; then the process ends, before anything new is
// written: a piece begun after the event ends it at once.
TEST_F(ConsoleEvents, APieceBeingWrittenIsFinishedFirst) {
    const OutputSignalGuard guard;
    std::thread handler;
    {
        const PieceOfOutput piece;
        {
            const PieceOfOutput nested;  // a text sink writing through a handle sink
        }
        handler = event(CTRL_C_EVENT);
        let_the_handler_run();
        note("piece written");
    }
    handler.join();
    EXPECT_EQ(log_after_the_piece(1),
              (std::vector<std::string>{"piece written", "end", "end", "handled"}));
    g_log.clear();
    { const PieceOfOutput next; }
    EXPECT_EQ(log_so_far(), std::vector<std::string>{"end"});
}

// A second event does not wait for the piece: a reader that never reads cannot hold the process.
TEST_F(ConsoleEvents, ASecondEventEndsTheProcessAtOnce) {
    const OutputSignalGuard guard;
    std::thread first;
    {
        const PieceOfOutput piece;
        first = event(CTRL_C_EVENT);
        let_the_handler_run();
        event(CTRL_BREAK_EVENT).join();
        note("piece written");
    }
    first.join();
    EXPECT_EQ(log_after_the_piece(3), (std::vector<std::string>{"end", "handled", "piece written",
                                                                "end", "end", "handled"}));
}

// A piece that never ends holds the process only for the wait's bound.
TEST_F(ConsoleEvents, TheWaitIsBounded) {
    const OutputSignalGuard guard;
    replace_process_end_for_tests(record_end, 100);
    {
        const PieceOfOutput piece;
        event(CTRL_CLOSE_EVENT).join();
        note("piece written");
    }
    EXPECT_EQ(log_so_far(), (std::vector<std::string>{"end", "handled", "piece written", "end"}));
}

}  // namespace
}  // namespace effrad

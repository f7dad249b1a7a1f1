// The console control events that end a table run from outside (Ctrl+C, Ctrl+Break, the console
// closed, logoff, shutdown), held back while a piece of output is being written: the state
// OutputSignalGuard (console/platform.h) keeps on Windows, and the marks the handles' writes make
// around each piece.
//
// Windows runs a console control handler on a thread of its own, while the program's thread may be
// in the middle of a write. The handler therefore waits, a bounded time, for the piece being
// written to be finished, and then ends the process with the status Ctrl+C gives
// (STATUS_CONTROL_C_EXIT); the program's thread ends it itself if it gets there first, before it
// writes or reads anything more. A second event ends the process at once.
#pragma once

#include "console/windows/windows_api.h"

namespace effrad {

// A piece of output being written on the program's thread. Nested marks count as one piece. Made
// after an ending event has come, it ends the process before anything is written; the last one
// gone ends it when an event came meanwhile. Costs a lock, and nothing when no guard lives.
class PieceOfOutput {
public:
    PieceOfOutput();
    ~PieceOfOutput();
    PieceOfOutput(const PieceOfOutput&) = delete;
    PieceOfOutput& operator=(const PieceOfOutput&) = delete;

private:
    bool counted_ = false;
};

// The console control handler that an OutputSignalGuard installs, called by Windows on a thread of
// its own. FALSE (the next handler: the default action) when no guard lives.
BOOL WINAPI on_console_event(DWORD event);

// How long the handler waits for a piece to be finished: less than the 5 seconds that Windows
// gives a handler when the console is closed, and long enough for a piece to reach a reader that
// reads.
inline constexpr DWORD kPieceWaitMilliseconds = 4000;

// For the tests, which run the handler's logic without ending their own process: `end` is called
// instead of ExitProcess (and returns), and the handler waits at most `wait` milliseconds. nullptr
// gives ExitProcess back.
void replace_process_end_for_tests(void (*end)(UINT status), DWORD wait);

}  // namespace effrad

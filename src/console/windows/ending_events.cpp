// The handler and the pieces share one lock: the handler marks the event and waits on a condition
// variable until no piece is being written (or the wait's bound has passed); the last piece to end
// wakes it. Only the program's thread writes pieces, makes and ends the guard.

#include "console/windows/ending_events.h"

#include "console/platform.h"

namespace effrad {

namespace {

SRWLOCK g_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_piece_done = CONDITION_VARIABLE_INIT;
bool g_guarding = false;  // an OutputSignalGuard lives
int g_pieces = 0;         // the depth of the piece being written
bool g_ending = false;    // an ending event has come
void (*g_end)(UINT) = nullptr;
DWORD g_wait = kPieceWaitMilliseconds;

class Locked {
public:
    Locked() { ::AcquireSRWLockExclusive(&g_lock); }
    ~Locked() { ::ReleaseSRWLockExclusive(&g_lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// As Ctrl+C's default action ends it. Called without the lock held.
void end_process() {
    if (g_end != nullptr) {
        g_end(STATUS_CONTROL_C_EXIT);
        return;
    }
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

PieceOfOutput::PieceOfOutput() {
    if (!g_guarding) return;  // set and cleared on this thread only
    bool ending = false;
    {
        const Locked locked;
        ending = g_ending;
        if (!ending) {
            ++g_pieces;
            counted_ = true;
        }
    }
    if (ending) end_process();
}

PieceOfOutput::~PieceOfOutput() {
    if (!counted_) return;
    bool ending = false;
    {
        const Locked locked;
        if (--g_pieces == 0) {
            ending = g_ending;
            ::WakeAllConditionVariable(&g_piece_done);
        }
    }
    if (ending) end_process();
}

BOOL WINAPI on_console_event(DWORD /*event*/) {
    {
        const Locked locked;
        if (!g_guarding) return FALSE;
        if (!g_ending) {
            g_ending = true;
            const ULONGLONG deadline = ::GetTickCount64() + g_wait;
            for (ULONGLONG now = ::GetTickCount64(); g_pieces > 0 && now < deadline;
                 now = ::GetTickCount64()) {
                ::SleepConditionVariableSRW(&g_piece_done, &g_lock,
                                            static_cast<DWORD>(deadline - now), 0);
            }
        }
        // A second event does not wait.
    }
    end_process();
    return TRUE;
}

void replace_process_end_for_tests(void (*end)(UINT status), DWORD wait) {
    g_end = end;
    g_wait = end != nullptr ? wait : kPieceWaitMilliseconds;
}

// Every ending event goes to the handler while the guard lives. An event the parent told the
// process to ignore (Ctrl+C in a process group started with it ignored) never reaches it, and stays
// ignored.
OutputSignalGuard::OutputSignalGuard() {
    {
        const Locked locked;
        g_guarding = true;
        g_pieces = 0;
        g_ending = false;
    }
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

// An event that came after the last piece has ended the process already: none is left to act on.
OutputSignalGuard::~OutputSignalGuard() {
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
    const Locked locked;
    g_guarding = false;
}

}  // namespace effrad

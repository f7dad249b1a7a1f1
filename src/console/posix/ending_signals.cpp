// Ending signals during a run whose output is written in whole rows. The handler only records the
// signal and gives every held-back signal its default action back, so that a second one ends the
// program at once (a reader that never reads would otherwise keep it waiting for ever). A write
// interrupted by the first one is carried on (write_all retries), and the program ends at the
// next end_if_signalled(): after the piece, before anything new is written or read. Only the
// thread that set the guard up, the one that writes the output, ends the program so: reads on
// other threads (a table computed on threads cuts its chunks there) go on meanwhile, and the
// writing thread ends it between its pieces.

#include "console/posix/ending_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/select.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include "console/platform.h"

namespace effrad {

namespace {

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, kEndingSignals.size()> g_previous{};
std::array<bool, kEndingSignals.size()> g_installed{};
volatile std::sig_atomic_t g_received = 0;
bool g_guarding = false;
pthread_t g_guarding_thread{};  // the thread that set up the guard, while g_guarding

bool on_guarding_thread() {
    return g_guarding && ::pthread_equal(::pthread_self(), g_guarding_thread) != 0;
}

void set_action(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read that waits for input returns EINTR, so that the program ends instead
    // of waiting on.
    action.sa_flags = 0;
    ::sigaction(signal, &action, nullptr);
}

// Async-signal-safe: a store and sigaction(2) only.
void on_ending_signal(int signal) {
    if (g_received == 0) g_received = signal;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (g_installed[i]) set_action(kEndingSignals[i], SIG_DFL);
    }
}

}  // namespace

void end_if_signalled() {
    const int signal = g_received;
    if (signal == 0 || !on_guarding_thread()) return;
    set_action(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    static_cast<void>(std::raise(signal));
    ::_exit(128 + signal);  // not reached: the default action of each of them ends the process
}

void wait_for_input_or_signal(int fd) {
    if (!on_guarding_thread() || fd < 0 || fd >= FD_SETSIZE) return;
    sigset_t ending;
    sigset_t previous;
    sigemptyset(&ending);
    for (const int signal : kEndingSignals)
        sigaddset(&ending, signal);
    ::sigprocmask(SIG_BLOCK, &ending, &previous);
    end_if_signalled();
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    // Unblocked only for the wait, all at once: a signal pending or coming ends it with EINTR.
    ::pselect(fd + 1, &readable, nullptr, nullptr, nullptr, &previous);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    end_if_signalled();
}

// A signal the parent told us to ignore (nohup, a background job) stays ignored.
OutputSignalGuard::OutputSignalGuard() {
    g_guarding = true;
    g_guarding_thread = ::pthread_self();
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        ::sigaction(kEndingSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler == SIG_IGN) continue;
        g_installed[i] = true;
        set_action(kEndingSignals[i], on_ending_signal);
    }
}

// A signal that came after the last piece still ends the program by that signal.
OutputSignalGuard::~OutputSignalGuard() {
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (!g_installed[i]) continue;
        ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
    end_if_signalled();
    g_guarding = false;
}

}  // namespace effrad

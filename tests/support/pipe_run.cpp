/*
 * Spawns a program on three pipes and serves them all from one poll loop, so that neither side can
 * block the other with a full pipe. The loop runs until both output pipes are closed or the common
 * deadline passes; after it the child is reaped and its status recorded. SIGPIPE handling is
 * changed for the whole process during the run and put back on each way out after that.
 */
#include "support/pipe_run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

namespace effrad::testing {

PipeRun run_with_pipes(const std::vector<std::string>& command, std::string_view input) {
    PipeRun run;
    int in[2], out[2], err[2];
    // Close-on-exec leaves the program only the copies made by dup2, which do not carry the flag.
    // If it inherited the write end of its own input, it would never see the end of that input.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The test ignores SIGPIPE while it feeds the input (the program may end before reading all
    // of it); the program gets the default back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);

    // argv needs writable strings, and its pointers lead into this copy, which must not change
    // until the spawn. The command must name the program by path in its first element, as
    // posix_spawn does not search PATH.
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // posix_spawn returns its error number instead of setting errno. The child's pipe ends are
    // closed here in either case: an output end left open in this process would keep the reads
    // from ever seeing the end.
    if (spawned != 0) {
        ADD_FAILURE() << "posix_spawn: " << std::strerror(spawned);
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        ::sigaction(SIGPIPE, &previous, nullptr);
        return run;
    }

    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    // The write end is non-blocking because a large input could otherwise stall the test in write
    // while the program waits for its output to be read.
    int to_program = in[1];
    if (input.empty()) {
        ::close(to_program);
        to_program = -1;
    }
    int from_program[2] = {out[0], err[0]};
    std::string* collected[2] = {&run.output, &run.errors};
    const auto deadline = std::chrono::steady_clock::now() + PtySession::kTimeout;
    while (from_program[0] >= 0 || from_program[1] >= 0) {
        // Rounding up keeps a remainder below one millisecond from counting as zero and ending the
        // run early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ADD_FAILURE() << "the program did not end within " << PtySession::kTimeout.count()
                          << " ms; output so far:\n"
                          << run.output;
            ::kill(pid, SIGKILL);
            break;
        }
        // poll skips negative descriptors and leaves their revents at 0, so closed pipes need no
        // special case. The same zeros make an interrupted poll fall through to the next round.
        pollfd fds[3] = {
            {from_program[0], POLLIN, 0}, {from_program[1], POLLIN, 0}, {to_program, POLLOUT, 0}};
        if (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t n = ::read(from_program[i], buffer, sizeof buffer);
            if (n > 0) {
                collected[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(from_program[i]);
                from_program[i] = -1;
            }
        }
        if (fds[2].revents != 0) {
            const ssize_t n = ::write(to_program, input.data(), input.size());
            if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
            // Other errors, such as EPIPE from a program that has closed its input, end the
            // feeding but not the run: its output is still collected.
            if (input.empty() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                ::close(to_program);
                to_program = -1;
            }
        }
    }
    for (const int fd : {to_program, from_program[0], from_program[1]}) {
        if (fd >= 0) ::close(fd);
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // After a timeout the deadline has passed, so the status of the killed program is left out.
    if (std::chrono::steady_clock::now() < deadline) run.status = ProcessStatus(status);
    return run;
}

}  // namespace effrad::testing

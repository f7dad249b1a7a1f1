// The signals that end a table run from outside (SIGINT, SIGTERM, SIGHUP), held back while a
// piece of output is being written: the state OutputSignalGuard (console/platform.h) keeps, and
// the check the descriptors' reads and writes make.
#pragma once

namespace effrad {

// When an ending signal has arrived while an OutputSignalGuard lives, ends the program by that
// signal, with its default action (the parent sees the death by that signal); otherwise returns.
// Called between pieces of output, never inside one, and where the program would wait for input.
void end_if_signalled();

// Waits until `fd` has input to read (or has ended or failed), ending the program when an ending
// signal has come before or comes meanwhile: a signal cannot slip in between a last check and a
// read that then waits for ever. Returns at once when no OutputSignalGuard lives.
void wait_for_input_or_signal(int fd);

}  // namespace effrad

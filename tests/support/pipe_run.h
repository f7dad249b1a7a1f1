// The real program with pipes for its standard input, output and errors, for end-to-end tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_session.h"

namespace effrad::testing {

struct PipeRun {
    std::string output;
    std::string errors;
    std::optional<ProcessStatus> status;  // none when it had to be killed
};

// Starts `command` (the program and its arguments) with `input` on a pipe as its standard input
// and pipes for its output and errors, feeds the input and closes it, and collects everything
// until the program ends; kills it after PtySession::kTimeout.
PipeRun run_with_pipes(const std::vector<std::string>& command, std::string_view input);

}  // namespace effrad::testing

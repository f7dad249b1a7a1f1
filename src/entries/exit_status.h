// How a run of the program ends: one status for each way, the same in every mode and on every
// platform. main returns them; --help, the manual and the README list them.
#pragma once

namespace effrad {

enum class ExitStatus : int {
    Done = 0,          // computed; in the dialogue, the answer was n or N, or the input ended at
                       // the repeat question
    ValueRefused = 1,  // a value refused on the command line or in a table row
    InputEnded = 1,    // the input ended while the dialogue asked for a value
    Usage = 2,         // a wrong command line
    CannotRead = 2,    // an input that cannot be opened or read
    CannotCreate = 2,  // a file to write (--rejects) that cannot be created or opened
    OutputFailed = 3,  // output that cannot be written
};

constexpr int exit_code(ExitStatus status) {
    return static_cast<int>(status);
}

}  // namespace effrad

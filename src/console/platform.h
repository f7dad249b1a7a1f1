// The seam between the program and the platform it runs on. The platform layer (posix/ or
// windows/) implements open_console(); the rest of the program sees only these interfaces.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/keyboard_lines.h"
#include "text/byte_stream.h"

namespace effrad {

// The console and the keyboard line input of one run. Destroying it writes out any output still
// collected and gives back whatever the platform changed for the run (a terminal's settings and
// colours, signal handlers).
class PlatformConsole {
public:
    virtual ~PlatformConsole() = default;
    virtual Console& console() = 0;
    virtual KeyboardLines& keyboard() = 0;
};

// Picks the console for standard input and output: a drawn screen with edited lines when they
// are a terminal, a plain transcript otherwise.
std::unique_ptr<PlatformConsole> open_console();

// The standard streams, for the modes without a dialogue and for messages.
ByteSink& standard_output();
ByteSink& standard_error();

// The standard streams throw WriteError when their output cannot be written (a full disk, a
// closed output, a terminal that went away): main ends the run with the write-error status.
//
// A file to read, or standard input for "-"; nullptr when it cannot be opened, with the system's
// reason in `reason`. Its reads throw ReadError when it fails (a directory, an I/O error).
std::unique_ptr<ByteSource> open_input(std::string_view path, std::string& reason);

}  // namespace effrad

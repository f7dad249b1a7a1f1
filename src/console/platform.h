// The seam between the program and the platform it runs on. The platform layer (posix/,
// windows/, ...) implements the functions below; the rest of the program sees only these
// interfaces.
//
// A platform that draws a screen supplies only what differs between platforms, and builds the
// rest from src/console:
//   a Presenter (presenter.h)    shows the screen model: VT bytes through vt's renderer on a
//                                terminal, console output calls through wincon's cell painter
//                                on a Windows console
//   a KeySource (key_source.h)   the keys typed: next key, a wait with a timeout (the lone-Esc
//                                timeout) that also reports a display to repaint, Ctrl+C
//   open_console()               which makes them into a PlatformConsole whose console() is a
//                                ScreenConsole over the presenter (screen_console.h) and whose
//                                keyboard() is an EditingKeyboard, the one line-editing loop,
//                                over the console and the key source (editing_keyboard.h)
// Output that is no screen (a pipe, a file) is a StreamConsole with a StreamKeyboard; a transcript
// beside a screen is a TeeConsole with a TranscribedKeyboard (transcript.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The arguments after the program's name, in UTF-8. (On Windows they come from the command line's
// UTF-16, not from argv, where the ANSI code page has lost what it cannot hold.)
std::vector<std::string> program_arguments(int argc, char** argv);

// The standard streams, for the modes without a dialogue and for messages: UTF-8 text with LF line
// ends, shown as the platform shows text (on Windows, through WriteConsoleW on a console and with
// CR LF line ends in a file or a pipe).
ByteSink& standard_output();
ByteSink& standard_error();

// True when standard output is a terminal or a console, where control characters in a table's
// fields would drive the screen.
bool standard_output_is_terminal();

// For a run whose standard output is written in pieces that end at row ends (the table mode):
// while it lives, a signal that ends the program from outside (on a POSIX system SIGINT, SIGTERM
// and SIGHUP) does not cut a piece that is being written. The piece goes out whole, and then the
// program ends by that signal, as it would have at once, without writing or reading anything
// more; a second signal ends it at once. Standard error may be cut. When it goes, the handling of
// those signals is given back as it was, and a signal that came meanwhile ends the program then.
// The dialogue does not use it: its terminal session handles the signals itself.
class OutputSignalGuard {
public:
    OutputSignalGuard();
    ~OutputSignalGuard();
    OutputSignalGuard(const OutputSignalGuard&) = delete;
    OutputSignalGuard& operator=(const OutputSignalGuard&) = delete;
};

// The standard streams throw WriteError when their output cannot be written (a full disk, a
// closed output, a terminal that went away): main ends the run with the write-error status.
//
// A file to read, or standard input for "-"; nullptr when it cannot be opened, with the system's
// reason in `reason`. Its reads throw ReadError when it fails (a directory, an I/O error).
std::unique_ptr<ByteSource> open_input(std::string_view path, std::string& reason);

// A file to write, created or emptied; nullptr when it cannot be opened, with the system's reason
// in `reason`. Each write goes to the file at once, byte for byte (no line ends changed); a write
// that fails throws WriteError. The file is closed when the sink goes.
std::unique_ptr<ByteSink> open_output(std::string_view path, std::string& reason);

// True when `path` names a regular file: not "-" (standard input), a pipe, a device or a
// directory. Such a file can be read in chunks at once, for the table mode's threads.
bool is_regular_file(std::string_view path);

// True when `output` names the file that `input` names ("-": standard input) in whatever spelling
// or through whatever link, so that a table's own file is never emptied to be written; false when
// either does not exist.
bool same_file(std::string_view input, std::string_view output);

}  // namespace effrad

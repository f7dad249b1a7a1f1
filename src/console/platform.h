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

#include "console/console.h"
#include "console/keyboard_lines.h"
#include "text/byte_stream.h"

namespace effrad {

// The status a run ends with, at once, when its output cannot be written (a full disk, a closed
// output, a terminal that went away): whatever the dialogue does next would be lost.
inline constexpr int kExitOutputFailed = 3;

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

// A file to read, or standard input for "-"; nullptr when it cannot be opened, with the system's
// reason in `reason`.
std::unique_ptr<ByteSource> open_input(std::string_view path, std::string& reason);

}  // namespace effrad

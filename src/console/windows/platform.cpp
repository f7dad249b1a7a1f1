// The console of a run on Windows, chosen by what standard input and output are. Nothing global
// changes: neither the console's input mode nor its cursor shape nor its colours, so nothing
// needs giving back, and Ctrl+C and Ctrl+Break end the process by their default action.

#include "console/platform.h"

#include <memory>

#include "console/editing_keyboard.h"
#include "console/screen_console.h"
#include "console/stream_console.h"
#include "console/stream_keyboard.h"
#include "console/wincon/console_presenter.h"
#include "console/windows/console_key_source.h"
#include "console/windows/console_output.h"
#include "console/windows/handle_io.h"
#include "console/windows/windows_api.h"

namespace effrad {

namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// A transcript ends its lines as text files do on Windows.
constexpr std::string_view kTranscriptLineEnd = "\r\n";

// Output to a pipe or a file: a plain transcript. Input typed on the console is then read with
// the console's own line editing, as any program with redirected output reads it.
class StreamPlatform final : public PlatformConsole {
public:
    StreamPlatform(HANDLE input, HANDLE output) : output_(output) {
        if (is_console(input)) {
            input_ = std::make_unique<ConsoleTextSource>(input);
        } else {
            input_ = std::make_unique<HandleSource>(input);
        }
        keyboard_ = std::make_unique<StreamKeyboard>(*input_, console_);
    }

    Console& console() override { return console_; }
    KeyboardLines& keyboard() override { return *keyboard_; }

private:
    HandleSink output_;
    StreamConsole console_{output_, kTranscriptLineEnd};
    std::unique_ptr<ByteSource> input_;
    std::unique_ptr<KeyboardLines> keyboard_;
};

// Output to a console: the drawn screen in the window visible at start-up, in the console's
// colours at start-up. Keys typed on the console are edited there; lines from a pipe or a file
// are read as they are.
class ConsolePlatform final : public PlatformConsole {
public:
    ConsolePlatform(HANDLE input, HANDLE output, const CONSOLE_SCREEN_BUFFER_INFO& info)
        : output_(output),
          presenter_(output_, console_geometry(info)),
          console_(presenter_, presenter_.width(), presenter_.height(),
                   static_cast<Attribute>(info.wAttributes & 0xFF)),
          keys_(input),
          piped_input_(input) {
        if (is_console(input)) {
            keyboard_ = std::make_unique<EditingKeyboard>(console_, keys_);
        } else {
            keyboard_ = std::make_unique<StreamKeyboard>(piped_input_, console_);
        }
    }

    Console& console() override { return console_; }
    KeyboardLines& keyboard() override { return *keyboard_; }

private:
    WindowsConsoleOutput output_;
    ConsolePresenter presenter_;
    ScreenConsole console_;
    ConsoleKeySource keys_;
    HandleSource piped_input_;
    std::unique_ptr<KeyboardLines> keyboard_;
};

}  // namespace

std::unique_ptr<PlatformConsole> open_console() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!is_console(output) || !::GetConsoleScreenBufferInfo(output, &info)) {
        return std::make_unique<StreamPlatform>(input, output);
    }
    return std::make_unique<ConsolePlatform>(input, output, info);
}

}  // namespace effrad

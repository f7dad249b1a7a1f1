// The console of a run on Windows, chosen by what standard input and output are. Nothing global
// changes: neither the console's input mode nor its cursor shape nor its colours, so nothing
// needs giving back, and Ctrl+C and Ctrl+Break end the process by their default action.

#include "console/platform.h"

#include <memory>

#include "console/editing_keyboard.h"
#include "console/screen_console.h"
#include "console/stream_console.h"
#include "console/stream_keyboard.h"
#include "console/transcript.h"
#include "console/wincon/console_presenter.h"
#include "console/windows/console_key_source.h"
#include "console/windows/console_output.h"
#include "console/windows/handle_io.h"
#include "console/windows/windows_api.h"

namespace effrad {

namespace {

// A transcript ends its lines as text files do on Windows.
constexpr std::string_view kTranscriptLineEnd = "\r\n";

// Output to a pipe or a file: a plain transcript. Input typed on a console that cannot be drawn
// on is read with the console's own line editing, as any program with redirected output reads it.
class StreamPlatform final : public PlatformConsole {
public:
    StreamPlatform(HANDLE input, HANDLE output) : output_(output) {
        if (is_console(input)) {
            input_ =
                std::make_unique<ConsoleTextSource>(input, ConsoleTextSource::CtrlZ::IsACharacter);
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

// A handle opened for the run, closed at its end.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() { ::CloseHandle(handle_); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Keys typed on the console, output to a pipe or a file: the dialogue runs on the console's active
// screen buffer (CONOUT$) as on a plain run, and standard output receives the plain transcript
// (no typing blind, no answer written twice).
class TranscribedConsolePlatform final : public PlatformConsole {
public:
    TranscribedConsolePlatform(HANDLE input, HANDLE screen, const CONSOLE_SCREEN_BUFFER_INFO& info,
                               HANDLE output)
        : screen_buffer_(screen),
          screen_output_(screen),
          presenter_(screen_output_, console_geometry(info)),
          screen_(presenter_, presenter_.width(), presenter_.height(),
                  static_cast<Attribute>(info.wAttributes & 0xFF)),
          keys_(input),
          output_(output) {}

    Console& console() override { return console_; }
    KeyboardLines& keyboard() override { return keyboard_; }

private:
    OwnedHandle screen_buffer_;
    WindowsConsoleOutput screen_output_;
    ConsolePresenter presenter_;
    ScreenConsole screen_;
    ConsoleKeySource keys_;
    EditingKeyboard edited_{screen_, keys_};
    HandleSink output_;
    StreamConsole transcript_{output_, kTranscriptLineEnd};
    TeeConsole console_{screen_, transcript_};
    TranscribedKeyboard keyboard_{edited_, transcript_};
};

// The console's active screen buffer, whatever standard output is; nullptr when the process has
// no console.
HANDLE open_console_screen() {
    const HANDLE screen =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    return screen == INVALID_HANDLE_VALUE ? nullptr : screen;
}

}  // namespace

std::unique_ptr<PlatformConsole> open_console() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (is_console(output) && ::GetConsoleScreenBufferInfo(output, &info)) {
        return std::make_unique<ConsolePlatform>(input, output, info);
    }
    if (is_console(input)) {
        if (const HANDLE screen = open_console_screen(); screen != nullptr) {
            if (::GetConsoleScreenBufferInfo(screen, &info)) {
                return std::make_unique<TranscribedConsolePlatform>(input, screen, info, output);
            }
            ::CloseHandle(screen);
        }
    }
    return std::make_unique<StreamPlatform>(input, output);
}

}  // namespace effrad

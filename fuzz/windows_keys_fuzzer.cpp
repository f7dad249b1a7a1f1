// Fuzz target: arbitrary key-event records of the Windows console through the pure mapping and
// the event queue into the line-editing loop that the program runs (EditingKeyboard), one line
// after another as the dialogue asks for them.
//
// The screen is presented by the console presenter on a simulated screen buffer.
//
// The input is read as libFuzzer's FuzzedDataProvider splits it: the text area's size from its
// back, then, whenever the loop waits, what happens: a record comes (key down or up, repeat
// count, virtual key, UTF-16 character, control-key flags), the console's virtual-terminal input
// is turned on or off, the lone-Esc timeout fires, or the screen buffer changes size or reflows
// (told by a buffer-size event, or, for a new size, not told at all).
//
// Oracle: a released key gives no key unless it is the release of Alt carrying a character; no
// key ever types Ctrl+Z into the line; without virtual-terminal input the queue hands out each
// key as many times as its record's repeat count says (once for 0), and nothing for records
// without a key; after every key the line holds at most 254 characters and the cursor stays in
// the text area; whenever the loop waits, the console window shows the model's cells and cursor
// as far as it reaches.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/editing_keyboard.h"
#include "console/key.h"
#include "console/key_source.h"
#include "console/keyboard_lines.h"
#include "console/presenter.h"
#include "console/screen.h"
#include "console/screen_console.h"
#include "console/wincon/console_presenter.h"
#include "console/wincon/key_event.h"
#include "oracle.h"
#include "support/simulated_console_buffer.h"

namespace {

using namespace effrad;
using effrad::fuzz::expect;

KeyEvent next_event(FuzzedDataProvider& data) {
    KeyEvent event;
    event.key_down = data.ConsumeBool();
    // Mostly small counts, as keyboards send them; now and then anything.
    event.repeat_count = data.ConsumeBool() ? data.ConsumeIntegral<std::uint16_t>()
                                            : data.ConsumeIntegralInRange<std::uint16_t>(0, 3);
    // Now and then no virtual key, as virtual-terminal input sends its characters.
    event.virtual_key = data.ConsumeBool() ? 0 : data.ConsumeIntegral<std::uint16_t>();
    event.character = static_cast<char16_t>(data.ConsumeIntegral<std::uint16_t>());
    event.control_keys = data.ConsumeIntegral<std::uint32_t>();
    return event;
}

struct Interrupted {};

// The console's side of the run, as the key source the loop reads.
class Run final : public KeySource {
public:
    Run(FuzzedDataProvider& data, int width, int height)
        : data_(data),
          buffer_(width, height, CellRect{0, 0, width - 1, height - 1}),
          presenter_(buffer_, *buffer_.geometry()),
          console_(presenter_, width, height) {}

    void lines() {
        try {
            while (const std::optional<std::string> line = keyboard_.read_line()) {
                expect(line->size() <= kMaxLineLength,
                       [&] { return "a line of " + std::to_string(line->size()); });
                check_after_key();
                check_window();
            }
        } catch (const Interrupted&) {
        }
    }

    std::optional<Key> next_key() override { return handed_out(queue_.next()); }

    std::optional<std::chrono::milliseconds> pending_timeout() const override {
        return queue_.pending_timeout();
    }

    Wait wait(std::optional<std::chrono::milliseconds> timeout) override {
        check_count();
        check_window();
        if (data_.remaining_bytes() == 0) return Wait::Ended;
        switch (data_.ConsumeIntegralInRange(0, 17)) {
            case 0:
                virtual_terminal_input_ = !virtual_terminal_input_;
                queue_.set_virtual_terminal_input(virtual_terminal_input_);
                return Wait::Input;
            case 1:
                return timeout ? Wait::TimedOut : Wait::Input;
            case 2:
                return change_buffer();
            default:
                break;
        }
        const KeyEvent event = next_event(data_);
        const std::optional<Key> key = editor_key(event);
        const bool alt_release = !event.key_down && event.character != 0;
        expect(event.key_down || alt_release || !key, [] { return "a released key gave a key"; });
        // Only events mapped as they are, after any unfinished sequence, are counted.
        counted_ = !virtual_terminal_input_ && !queue_.pending_timeout();
        expected_ = !key ? 0 : event.repeat_count == 0 ? 1 : event.repeat_count;
        count_ = 0;
        queue_.push(event);
        return Wait::Input;
    }

    std::optional<Key> expire() override { return handed_out(queue_.expire()); }

    [[noreturn]] void interrupt() override { throw Interrupted{}; }

private:
    std::optional<Key> handed_out(std::optional<Key> key) {
        // The key before this one has been applied by now.
        check_after_key();
        if (!key) return key;
        ++count_;
        expect(key->kind != Key::Kind::Character || key->code != 0x1A,
               [] { return "Ctrl+Z was typed into the line"; });
        return key;
    }

    // The buffer takes a new size and window, its cells scrambled as a reflow leaves them. A
    // buffer-size event tells of it now and then; a buffer of the same size always comes with
    // one, since nothing else would show the change.
    Wait change_buffer() {
        const auto before = buffer_.geometry();
        const int width = data_.ConsumeIntegralInRange(1, 120);
        const int height = data_.ConsumeIntegralInRange(1, 60);
        const int left = data_.ConsumeIntegralInRange(0, width - 1);
        const int top = data_.ConsumeIntegralInRange(0, height - 1);
        const int right = data_.ConsumeIntegralInRange(left, width - 1);
        const int bottom = data_.ConsumeIntegralInRange(top, height - 1);
        buffer_.resize(width, height, CellRect{left, top, right, bottom});
        const bool same_size = before->buffer_width == width && before->buffer_height == height;
        return same_size || data_.ConsumeBool() ? Wait::Repaint : Wait::Input;
    }

    void check_window() const {
        const std::string difference = buffer_.difference(console_.screen());
        expect(difference.empty(), [&] { return difference; });
    }

    void check_count() const {
        expect(!counted_ || count_ == expected_, [&] {
            return std::to_string(count_) + " keys where the repeat count says " +
                   std::to_string(expected_);
        });
    }

    void check_after_key() {
        const Screen& screen = console_.screen();
        const Position cursor = screen.cursor();
        expect(cursor.x >= 0 && cursor.x < screen.width() && cursor.y >= 0 &&
                   cursor.y < screen.height(),
               [&] {
                   return "cursor at " + std::to_string(cursor.x) + "," + std::to_string(cursor.y) +
                          " outside " + std::to_string(screen.width()) + "x" +
                          std::to_string(screen.height());
               });
    }

    FuzzedDataProvider& data_;
    test_support::SimulatedConsoleBuffer buffer_;
    ConsolePresenter presenter_;
    ScreenConsole console_;
    EditingKeyboard keyboard_{console_, *this};
    KeyEventQueue queue_;
    bool virtual_terminal_input_ = false;
    bool counted_ = false;
    std::size_t expected_ = 0;
    std::size_t count_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const int width = data.ConsumeIntegralInRange(1, 100);
    const int height = data.ConsumeIntegralInRange(1, 40);
    Run run(data, width, height);
    run.lines();
    return 0;
}

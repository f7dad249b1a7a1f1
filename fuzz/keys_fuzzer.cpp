// Fuzz target: arbitrary bytes from a terminal through the key decoder into the line-editing
// loop that the program runs (EditingKeyboard), one line after another as the dialogue asks for
// them, and the screen drawn by the renderer into a real terminal emulator (libvterm).
//
// The input is read as libFuzzer's FuzzedDataProvider splits it: the key bytes come in chunks
// from its front; from its back come the text area's size and, whenever the loop waits, what
// happens: a chunk arrives, the lone-Esc timeout fires, the terminal is resized, or its content
// is lost (a stop and a resume). Before each line a prompt of some length is written, sometimes
// after a clear screen or a change of colour.
//
// Oracle, after every key: the line never holds more than 254 characters and the cursor stays in
// the text area; the line, its cells and the cursor are what a small model of the documented
// editing keys makes of the keys. After every write request (before each wait, each Enter, each
// repaint): every visible cell of the terminal shows the character and the colours of the model's
// cell, never bold, and the terminal's cursor stands on the model's (held inside the visible
// part).

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/editing_keyboard.h"
#include "console/key.h"
#include "console/key_source.h"
#include "console/keyboard_lines.h"
#include "console/presenter.h"
#include "console/screen.h"
#include "console/screen_console.h"
#include "console/vt/key_byte_queue.h"
#include "console/vt/terminal_renderer.h"
#include "oracle.h"
#include "support/virtual_terminal.h"
#include "text/cp866.h"

namespace {

using namespace effrad;
using effrad::fuzz::escaped;
using effrad::fuzz::expect;
using effrad::fuzz::fail;

constexpr auto kPromptText =
    "1. Температура воздуха T, °C:            Степень облачности 0<n<1 ░▒▓│┤╡ 20"_cp866;

// The terminal the screen is presented on: the renderer's bytes go to the emulator, which must
// then show the model.
class Rig final : public Presenter {
public:
    Rig(int width, int height)
        : renderer_(width, height), vt_(width, height), columns_(width), rows_(height) {}

    void present(const Screen& screen,
                 const std::vector<std::vector<Cell>>& scrolled_out) override {
        vt_.feed(renderer_.render(screen, scrolled_out));
        check_terminal(screen);
    }

    // As the program does when the terminal was resized or resumed: asks its size.
    void invalidate() override { renderer_.resize(columns_, rows_); }

    void resize(int columns, int rows) {
        columns_ = columns;
        rows_ = rows;
        vt_.resize(columns, rows);
    }

    // The program was stopped and resumed: the terminal's own colours are back, and what it
    // showed meanwhile is anybody's guess.
    void lose_terminal_content() { vt_.feed("\x1b[0m\x1b[2J\x1b[H"); }

    static void check_model(const Screen& screen) {
        const Position cursor = screen.cursor();
        expect(cursor.x >= 0 && cursor.x < screen.width() && cursor.y >= 0 &&
                   cursor.y < screen.height(),
               [&] {
                   return "cursor at " + std::to_string(cursor.x) + "," + std::to_string(cursor.y) +
                          " outside the text area " + std::to_string(screen.width()) + "x" +
                          std::to_string(screen.height());
               });
    }

private:
    void check_terminal(const Screen& screen) const {
        const int width = std::min(screen.width(), columns_);
        const int height = std::min(screen.height(), rows_);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Cell want = screen.cell({x, y});
                const auto got = vt_.cell(x, y);
                const int background = ((want.attribute >> 4) & 7) | ((want.attribute & 0x80) >> 4);
                if (got.character != to_unicode(want.code) ||
                    got.foreground != (want.attribute & 15) || got.background != background ||
                    got.bold) {
                    fail("cell " + std::to_string(x) + "," + std::to_string(y) + " shows U+" +
                         std::to_string(static_cast<unsigned>(got.character)) + " fg " +
                         std::to_string(got.foreground) + " bg " + std::to_string(got.background) +
                         (got.bold ? " bold" : "") + ", the model code " +
                         std::to_string(want.code) + " attribute " +
                         std::to_string(want.attribute) + " (model " +
                         std::to_string(screen.width()) + "x" + std::to_string(screen.height()) +
                         ", terminal " + std::to_string(columns_) + "x" + std::to_string(rows_) +
                         ")");
                }
            }
        }
        if (width == 0 || height == 0) return;
        const int cursor_x = std::min(screen.cursor().x, width - 1);
        const int cursor_y = std::min(screen.cursor().y, height - 1);
        expect(vt_.cursor_x() == cursor_x && vt_.cursor_y() == cursor_y, [&] {
            return "terminal cursor at " + std::to_string(vt_.cursor_x()) + "," +
                   std::to_string(vt_.cursor_y()) + ", the model's at " + std::to_string(cursor_x) +
                   "," + std::to_string(cursor_y);
        });
    }

    TerminalRenderer renderer_;
    test_support::VirtualTerminal vt_;
    int columns_;
    int rows_;
};

// What the line editor must make of the keys, as the README describes them: a character is
// appended at the end (up to 254) or replaces the one under the cursor; Backspace deletes the
// last character, only at the end; Left, Right, Home and End move within the line; Esc erases
// it. The characters stand in the cells from where the line started, row after row, following
// the area as it scrolls.
class LineModel {
public:
    explicit LineModel(const Screen& screen)
        : screen_(screen), start_(screen.cursor()), start_scrolls_(screen.scroll_count()) {}

    void apply(const Key& key) {
        switch (key.kind) {
            case Key::Kind::Character:
                if (cursor_ < line_.size()) {
                    line_[cursor_++] = static_cast<char>(key.code);
                } else if (line_.size() < kMaxLineLength) {
                    line_ += static_cast<char>(key.code);
                    ++cursor_;
                }
                break;
            case Key::Kind::Backspace:
                if (cursor_ == line_.size() && !line_.empty()) {
                    line_.pop_back();
                    cursor_ = line_.size();
                }
                break;
            case Key::Kind::Left:
                if (cursor_ > 0) --cursor_;
                break;
            case Key::Kind::Right:
                if (cursor_ < line_.size()) ++cursor_;
                break;
            case Key::Kind::Home:
                cursor_ = 0;
                break;
            case Key::Kind::End:
                cursor_ = line_.size();
                break;
            case Key::Kind::Erase:
                line_.clear();
                cursor_ = 0;
                break;
            case Key::Kind::Enter:
            case Key::Kind::Interrupt:
                break;
        }
        longest_ = std::max(longest_, line_.size());
    }

    // The line read and the cells of the text area agree with the model.
    void check_line(const std::string& line) const {
        expect(line == line_, [&] {
            return "the line is \"" + escaped(line) + "\", the keys make \"" + escaped(line_) +
                   "\"";
        });
        check_line_cells();
    }

    // The cells of the text area show the line as the model makes it.
    void check_line_cells() const {
        for (std::size_t i = 0; i < longest_; ++i) {
            const auto cell = cell_of(i);
            if (!cell) continue;
            const std::uint8_t shown = screen_.cell(*cell).code;
            const std::uint8_t wanted =
                i < line_.size() ? static_cast<std::uint8_t>(line_[i]) : ' ';
            expect(shown == wanted, [&] {
                return "character " + std::to_string(i) + " of the line shows code " +
                       std::to_string(shown) + " instead of " + std::to_string(wanted);
            });
        }
    }

    // So does the cursor: on the cell of its character, or at the top left while that cell has
    // scrolled out.
    void check_cursor() const {
        const Position cursor = cell_of(cursor_).value_or(Position{0, 0});
        expect(screen_.cursor() == cursor, [&] {
            return "the cursor at " + std::to_string(screen_.cursor().x) + "," +
                   std::to_string(screen_.cursor().y) + " instead of " + std::to_string(cursor.x) +
                   "," + std::to_string(cursor.y) + " (character " + std::to_string(cursor_) + ")";
        });
    }

private:
    // The cell of the index-th character; nullopt once it has scrolled out above the area.
    std::optional<Position> cell_of(std::size_t index) const {
        const long width = screen_.width();
        const long top = start_.y - (screen_.scroll_count() - start_scrolls_);
        const long linear = top * width + start_.x + static_cast<long>(index);
        if (linear < 0) return std::nullopt;
        return Position{static_cast<int>(linear % width), static_cast<int>(linear / width)};
    }

    const Screen& screen_;
    Position start_;
    long start_scrolls_;
    std::string line_;
    std::size_t cursor_ = 0;
    std::size_t longest_ = 0;  // the cells beyond the line that it once covered are blank again
};

// Ctrl+C: the program ends.
struct Interrupted {};

// The terminal's side of the run, as the key source the loop reads: bytes arrive in chunks, and
// whenever the loop waits, the input says what happens. Each key the loop takes is checked
// against the line model when the loop comes back for more, by then the editor has applied it.
class Run final : public KeySource {
public:
    Run(FuzzedDataProvider& in, Rig& rig, int width, int height)
        : in_(in), rig_(rig), console_(rig, width, height) {}

    // Line after line until the input ends or Ctrl+C comes.
    void lines() {
        try {
            for (;;) {
                start_line();
                const std::optional<std::string> line = keyboard_.read_line();
                if (!line) return;
                Rig::check_model(console_.screen());
                expect(line->size() <= kMaxLineLength,
                       [&] { return "a line of " + std::to_string(line->size()) + " characters"; });
                model_->check_line(*line);  // the cursor has gone on to the next row
            }
        } catch (const Interrupted&) {
        }
    }

    std::optional<Key> next_key() override {
        settle();
        return taken(bytes_.next());
    }

    std::optional<std::chrono::milliseconds> pending_timeout() const override {
        return bytes_.pending_timeout();
    }

    Wait wait(std::optional<std::chrono::milliseconds> timeout) override {
        settle();
        if (in_.remaining_bytes() == 0) return Wait::Ended;
        const int event = in_.ConsumeIntegralInRange(0, 15);
        if (event < 12) {  // bytes that arrive together, drawn together
            const auto chunk =
                in_.ConsumeBytes<char>(in_.ConsumeIntegralInRange<std::size_t>(1, 64));
            bytes_.push(std::string_view(chunk.data(), chunk.size()));
            return Wait::Input;
        }
        if (event < 14) return timeout ? Wait::TimedOut : Wait::Input;
        if (event == 14) {
            rig_.resize(in_.ConsumeIntegralInRange(1, 100), in_.ConsumeIntegralInRange(1, 35));
        } else {
            rig_.lose_terminal_content();
        }
        return Wait::Repaint;
    }

    std::optional<Key> expire() override { return taken(bytes_.expire()); }

    [[noreturn]] void interrupt() override { throw Interrupted{}; }

private:
    // A key handed to the loop, which applies it before it comes back.
    std::optional<Key> taken(std::optional<Key> key) {
        if (key && key->kind != Key::Kind::Enter && key->kind != Key::Kind::Interrupt) {
            applied_ = key;
        }
        return key;
    }

    // The last key handed out has been applied: the line model follows it and must agree.
    void settle() {
        if (!applied_) return;
        Rig::check_model(console_.screen());
        model_->apply(*applied_);
        model_->check_line_cells();
        model_->check_cursor();
        applied_.reset();
    }

    // What the dialogue does before it reads a line: writes a prompt, now and then on a cleared
    // screen or in another colour.
    void start_line() {
        switch (in_.ConsumeIntegralInRange(0, 7)) {
            case 0:
                console_.clear_screen();
                break;
            case 1:
                console_.set_text_colour(in_.ConsumeIntegral<std::uint8_t>());
                break;
            default:
                break;
        }
        console_.write(kPromptText.view().substr(
            0, in_.ConsumeIntegralInRange<std::size_t>(0, kPromptText.size())));
        model_.emplace(console_.screen());
    }

    FuzzedDataProvider& in_;
    Rig& rig_;
    ScreenConsole console_;
    EditingKeyboard keyboard_{console_, *this};
    KeyByteQueue bytes_;
    std::optional<LineModel> model_;
    std::optional<Key> applied_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int width = in.ConsumeIntegralInRange(1, 90);
    const int height = in.ConsumeIntegralInRange(1, 30);
    Rig rig(width, height);
    Run run(in, rig, width, height);
    run.lines();
    return 0;
}

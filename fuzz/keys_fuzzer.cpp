// Fuzz target: arbitrary bytes from a terminal through the key decoder into the line editor, one
// line after another as the dialogue asks for them, and the screen drawn by the renderer into a
// real terminal emulator (libvterm).
//
// The input is read as libFuzzer's FuzzedDataProvider splits it: the key bytes come in chunks
// from its front; from its back come the text area's size and, between chunks, what else
// happens: the lone-Esc timeout firing, the terminal resized, or its content lost (a stop and a
// resume). Before each line a prompt of some length is written, sometimes after a clear screen
// or a change of colour.
//
// Oracle, after every key: the line never holds more than 254 characters and the cursor stays in
// the text area; the line, its cells and the cursor are what a small model of the documented
// editing keys makes of the keys. After every write request (each chunk, each Enter, each event):
// every visible cell of the terminal shows the character and the colours of the model's cell, never
// bold, and the terminal's cursor stands on the model's (held inside the visible part).

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/key.h"
#include "console/keyboard_lines.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "console/vt/key_decoder.h"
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

class Rig {
public:
    Rig(int width, int height)
        : screen_(width, height),
          renderer_(width, height),
          vt_(width, height),
          columns_(width),
          rows_(height) {}

    Screen& screen() { return screen_; }

    // One write request: the renderer's bytes go to the terminal, which must show the model.
    void flush() {
        vt_.feed(renderer_.render(screen_, screen_.take_scrolled_out()));
        check_terminal();
    }

    void resize(int columns, int rows) {
        columns_ = columns;
        rows_ = rows;
        renderer_.resize(columns, rows);
        vt_.resize(columns, rows);
    }

    // The program was stopped and resumed: the terminal's own colours are back, and what it
    // showed meanwhile is anybody's guess.
    void lose_terminal_content() {
        vt_.feed("\x1b[0m\x1b[2J\x1b[H");
        renderer_.invalidate();
    }

    void check_model() const {
        const Position cursor = screen_.cursor();
        expect(cursor.x >= 0 && cursor.x < screen_.width() && cursor.y >= 0 &&
                   cursor.y < screen_.height(),
               [&] {
                   return "cursor at " + std::to_string(cursor.x) + "," + std::to_string(cursor.y) +
                          " outside the text area " + std::to_string(screen_.width()) + "x" +
                          std::to_string(screen_.height());
               });
    }

private:
    void check_terminal() const {
        const int width = std::min(screen_.width(), columns_);
        const int height = std::min(screen_.height(), rows_);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Cell want = screen_.cell({x, y});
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
                         std::to_string(screen_.width()) + "x" + std::to_string(screen_.height()) +
                         ", terminal " + std::to_string(columns_) + "x" + std::to_string(rows_) +
                         ")");
                }
            }
        }
        if (width == 0 || height == 0) return;
        const int cursor_x = std::min(screen_.cursor().x, width - 1);
        const int cursor_y = std::min(screen_.cursor().y, height - 1);
        expect(vt_.cursor_x() == cursor_x && vt_.cursor_y() == cursor_y, [&] {
            return "terminal cursor at " + std::to_string(vt_.cursor_x()) + "," +
                   std::to_string(vt_.cursor_y()) + ", the model's at " + std::to_string(cursor_x) +
                   "," + std::to_string(cursor_y);
        });
    }

    Screen screen_;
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

    // The editor's line and the cells of the text area agree with the model.
    void check_line(const std::string& line) const {
        expect(line == line_, [&] {
            return "the line is \"" + escaped(line) + "\", the keys make \"" + escaped(line_) +
                   "\"";
        });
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

class Run {
public:
    Run(FuzzedDataProvider& in, Rig& rig) : in_(in), rig_(rig) { start_line(); }

    // Applies a key; false when it ends the program (Ctrl+C).
    bool apply(const Key& key) {
        if (key.kind == Key::Kind::Interrupt) return false;
        const bool done = editor_->apply(key);
        expect(editor_->line().size() <= kMaxLineLength, [&] {
            return "a line of " + std::to_string(editor_->line().size()) + " characters";
        });
        rig_.check_model();
        if (done) {
            model_->check_line(editor_->line());  // the cursor has gone on to the next row
            rig_.flush();
            start_line();
        } else {
            model_->apply(key);
            model_->check_line(editor_->line());
            model_->check_cursor();
        }
        return true;
    }

private:
    // What the dialogue does before it reads a line: writes a prompt, now and then on a cleared
    // screen or in another colour.
    void start_line() {
        switch (in_.ConsumeIntegralInRange(0, 7)) {
            case 0:
                rig_.screen().clear();
                break;
            case 1:
                rig_.screen().set_text_colour(in_.ConsumeIntegral<std::uint8_t>());
                break;
            default:
                break;
        }
        rig_.screen().put(kPromptText.view().substr(
            0, in_.ConsumeIntegralInRange<std::size_t>(0, kPromptText.size())));
        rig_.flush();
        editor_.emplace(rig_.screen());
        model_.emplace(rig_.screen());
    }

    FuzzedDataProvider& in_;
    Rig& rig_;
    std::optional<LineEditor> editor_;
    std::optional<LineModel> model_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int width = in.ConsumeIntegralInRange(1, 90);
    const int height = in.ConsumeIntegralInRange(1, 30);
    Rig rig(width, height);
    KeyDecoder decoder;
    Run run(in, rig);

    while (in.remaining_bytes() > 0) {
        const int event = in.ConsumeIntegralInRange(0, 15);
        if (event < 12) {  // bytes that arrive together, drawn together
            const auto chunk =
                in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(1, 64));
            for (const std::uint8_t byte : chunk) {
                for (const Key& key : decoder.feed(byte)) {
                    if (!run.apply(key)) return 0;
                }
            }
        } else if (event < 14) {  // nothing more came within the timeout
            if (decoder.waiting()) {
                if (const auto key = decoder.expire()) {
                    if (!run.apply(*key)) return 0;
                }
            }
        } else if (event == 14) {
            rig.resize(in.ConsumeIntegralInRange(1, 100), in.ConsumeIntegralInRange(1, 35));
        } else {
            rig.lose_terminal_content();
        }
        rig.flush();
    }
    return 0;
}

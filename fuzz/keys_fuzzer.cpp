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
// the text area. After every write request (each chunk, each Enter, each event): every visible
// cell of the terminal shows the character and the colours of the model's cell, never bold, and
// the terminal's cursor stands on the model's (held inside the visible part).

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/cp866.h"
#include "console/key.h"
#include "console/keyboard_lines.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "console/vt/key_decoder.h"
#include "console/vt/terminal_renderer.h"
#include "oracle.h"
#include "support/virtual_terminal.h"

namespace {

using namespace effrad;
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
    testing::VirtualTerminal vt_;
    int columns_;
    int rows_;
};

class Run {
public:
    Run(FuzzedDataProvider& in, Rig& rig) : in_(in), rig_(rig) { start_line(); }

    // Applies a key; false when it ends the program (Ctrl+C).
    bool apply(const Key& key) {
        if (key.kind == Key::Kind::Interrupt) return false;
        const bool done = editor_->apply(key);
        check_line(editor_->line());
        rig_.check_model();
        if (done) {
            rig_.flush();
            start_line();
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
    }

    static void check_line(const std::string& line) {
        expect(line.size() <= kMaxLineLength,
               [&] { return "a line of " + std::to_string(line.size()) + " characters"; });
    }

    FuzzedDataProvider& in_;
    Rig& rig_;
    std::optional<LineEditor> editor_;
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

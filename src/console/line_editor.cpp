#include "console/line_editor.h"

#include "console/keyboard_lines.h"

namespace effrad {

LineEditor::LineEditor(Screen& screen)
    : screen_(screen), start_(screen.cursor()), start_scrolls_(screen.scroll_count()) {}

bool LineEditor::apply(const Key& key) {
    switch (key.kind) {
        case Key::Kind::Character:
            type(key.code);
            break;
        case Key::Kind::Backspace:
            backspace();
            break;
        case Key::Kind::Left:
            if (cursor_ > 0) move_to(cursor_ - 1);
            break;
        case Key::Kind::Right:
            if (cursor_ < line_.size()) move_to(cursor_ + 1);
            break;
        case Key::Kind::Home:
            move_to(0);
            break;
        case Key::Kind::End:
            move_to(line_.size());
            break;
        case Key::Kind::Erase:
            erase_line();
            break;
        case Key::Kind::Enter:
            finish();
            return true;
        case Key::Kind::Interrupt:
            break;
    }
    return false;
}

// At the end of the line a character is appended, inside it replaces the one under the cursor;
// a full line takes no more characters at its end.
void LineEditor::type(std::uint8_t code) {
    if (cursor_ == line_.size()) {
        if (line_.size() >= kMaxLineLength) return;
        line_.push_back(static_cast<char>(code));
    } else {
        line_[cursor_] = static_cast<char>(code);
    }
    const Position cell = cell_of(cursor_);
    if (on_screen(cell)) {
        screen_.set_cursor(cell);
        screen_.put_glyph(code);  // wraps, and scrolls when the line runs past the bottom row
    }
    move_to(cursor_ + 1);
}

// Only at the end of the line: the last character leaves the line and the screen.
void LineEditor::backspace() {
    if (cursor_ != line_.size() || line_.empty()) return;
    line_.pop_back();
    const Position cell = cell_of(line_.size());
    if (on_screen(cell)) screen_.erase_cell(cell);
    move_to(line_.size());
}

void LineEditor::erase_line() {
    for (std::size_t i = 0; i < line_.size(); ++i) {
        const Position cell = cell_of(i);
        if (on_screen(cell)) screen_.erase_cell(cell);
    }
    line_.clear();
    move_to(0);
}

void LineEditor::move_to(std::size_t index) {
    cursor_ = index;
    const Position cell = cell_of(index);
    screen_.set_cursor(on_screen(cell) ? cell : Position{0, 0});
}

// Enter ends the line wherever the cursor stands: the line end follows the last character, so
// that nothing typed is overwritten by what comes next.
void LineEditor::finish() {
    move_to(line_.size());
    screen_.put_line_end();
}

Position LineEditor::cell_of(std::size_t index) const {
    const long width = screen_.width();
    const long top = start_.y - (screen_.scroll_count() - start_scrolls_);
    const long linear = top * width + start_.x + static_cast<long>(index);
    // Floor division: cells that scrolled out above the text area get negative rows.
    const long row = linear >= 0 ? linear / width : -((-linear + width - 1) / width);
    return {static_cast<int>(linear - row * width), static_cast<int>(row)};
}

}  // namespace effrad

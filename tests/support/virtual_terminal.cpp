/*
 * Runs a program's output through libvterm and answers questions about the resulting screen. Bytes
 * enter through feed and change libvterm's own grid; the cell, row and cursor queries read that
 * grid afresh on each call, so only the size and the history are kept here. Rows that scroll off
 * the top arrive through a callback and are stored as plain text, without their colours.
 */
#include "support/virtual_terminal.h"

#include <vterm.h>

#include "text/utf8.h"

namespace effrad::test_support {

namespace {

// libvterm numbers colours the ANSI way (bit 0 red); the console palette has bit 0 blue.
int console_colour(const VTermColor& colour, bool is_default) {
    // RGB colours, and palette entries above 15, also give -1, so a caller cannot tell them from
    // the default colour.
    if (is_default || !VTERM_COLOR_IS_INDEXED(&colour)) return -1;
    const int ansi = colour.indexed.idx;
    if (ansi > 15) return -1;
    // Bits 0 and 2 change places while green and the bright bit stay: ANSI 1 (red) becomes 4, and
    // 11 (bright yellow) becomes 14.
    const int low = ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2);
    return low | (ansi & 8);
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string text_of(const VTermScreenCell* cells, int count) {
    std::string text;
    for (int x = 0; x < count; ++x) {
        // Only the first code point of a cell is used, so combining marks are dropped; 0 means an
        // empty cell.
        const uint32_t c = cells[x].chars[0];
        effrad::append_utf8(text, c == 0 ? U' ' : static_cast<char32_t>(c));
    }
    return trimmed(text);
}

}  // namespace

VirtualTerminal::VirtualTerminal(int columns, int rows)
    : vt_(vterm_new(rows, columns)), columns_(columns), rows_(rows) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Static because libvterm keeps a pointer to this table, not a copy. It keeps `this` too, so
    // the object must not move.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.sb_pushline = [](int cols, const VTermScreenCell* cells, void* user) {
            return push_line(cols, cells, user);
        };
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
}

VirtualTerminal::~VirtualTerminal() {
    // Frees screen_ as well, which belongs to vt_.
    vterm_free(vt_);
}

int VirtualTerminal::push_line(int columns, const void* cells, void* user) {
    auto* self = static_cast<VirtualTerminal*>(user);
    self->history_.push_back(text_of(static_cast<const VTermScreenCell*>(cells), columns));
    return 1;
}

void VirtualTerminal::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
}

void VirtualTerminal::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    vterm_set_size(vt_, rows, columns);
}

ShownCell VirtualTerminal::cell(int x, int y) const {
    VTermScreenCell c{};
    // VTermPos takes the row first, hence y before x.
    vterm_screen_get_cell(screen_, VTermPos{y, x}, &c);
    ShownCell shown;
    shown.character = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    shown.foreground = console_colour(c.fg, VTERM_COLOR_IS_DEFAULT_FG(&c.fg));
    shown.background = console_colour(c.bg, VTERM_COLOR_IS_DEFAULT_BG(&c.bg));
    shown.bold = c.attrs.bold != 0;
    return shown;
}

std::string VirtualTerminal::row_text(int y) const {
    std::vector<VTermScreenCell> cells(static_cast<std::size_t>(columns_));
    for (int x = 0; x < columns_; ++x) {
        vterm_screen_get_cell(screen_, VTermPos{y, x}, &cells[static_cast<std::size_t>(x)]);
    }
    return text_of(cells.data(), columns_);
}

int VirtualTerminal::cursor_x() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

int VirtualTerminal::cursor_y() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

}  // namespace effrad::test_support

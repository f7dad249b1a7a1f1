// The line editor: keys in, the line and its echo on the screen model out. Typed characters go
// through the screen's character writer, so they wrap and scroll like written text; moving,
// erasing and Backspace find their cells across wrapped rows, also after the screen scrolled
// while the line was typed.
#pragma once

#include <string>

#include "console/key.h"
#include "console/screen.h"

namespace effrad {

class LineEditor {
public:
    // Starts an empty line at the screen's cursor.
    explicit LineEditor(Screen& screen);

    // Applies one key. True when the key was Enter: the line end is drawn and the line is done.
    // Interrupt is not the editor's and is ignored here.
    bool apply(const Key& key);

    // The characters typed so far, CP866.
    const std::string& line() const { return line_; }

private:
    void type(std::uint8_t code);
    void backspace();
    void erase_line();
    void move_to(std::size_t index);
    void finish();
    // The cell of the index-th character, which may have scrolled out above the text area.
    Position cell_of(std::size_t index) const;
    bool on_screen(Position p) const { return p.y >= 0; }

    Screen& screen_;
    std::string line_;
    std::size_t cursor_ = 0;  // index of the character under the cursor; line_.size() at the end
    Position start_;          // where the line started, in rows as they were then
    long start_scrolls_;      // the screen's scroll count then
};

}  // namespace effrad

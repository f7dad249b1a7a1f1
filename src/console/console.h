// The console services the dialogue draws with. Texts are CP866. Items are collected into a write
// request, and flush() ends the request: when it returns, the screen model (or the transcript)
// holds everything, with the cursor after the last item, and the platform has the bytes that show
// it. The platform may collect those bytes; they are written at the latest when the program waits
// for input or ends.
#pragma once

#include <cstdint>
#include <string_view>

namespace effrad {

class Console {
public:
    virtual ~Console() = default;

    // Every cell of the text area becomes a blank in the current attribute; the cursor goes to
    // the top left.
    virtual void clear_screen() = 0;
    // attribute := (colour AND 0x8F) OR (attribute AND 0x70).
    virtual void set_text_colour(std::uint8_t colour) = 0;
    // Draws a text with the character writer.
    virtual void put(std::string_view text) = 0;
    // Draws each code of a typed line as its glyph, control codes included, then a line end.
    virtual void put_echo(std::string_view line) = 0;
    // Ends the write request.
    virtual void flush() = 0;
    // True when the cursor stands at the start of a row.
    virtual bool at_line_start() const = 0;

    void put_line_end() { put("\r\n"); }
    // x right-aligned in `width` columns with `decimals` decimals.
    void put_real(double x, int width, int decimals);

    // Write requests of one item.
    void write(std::string_view text) {
        put(text);
        flush();
    }
    void write_line(std::string_view text = {}) {
        put(text);
        put_line_end();
        flush();
    }
    // Ends the row the cursor stands in, unless it is at the start of one.
    void finish_line() {
        if (!at_line_start()) write_line();
    }
};

}  // namespace effrad

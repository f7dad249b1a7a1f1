// A real terminal emulator (libvterm) for tests: it reads the bytes a program sends and tells what
// a user would see, cell by cell, with the cursor and the rows scrolled into the history.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace effrad::test_support {

struct ShownCell {
    char32_t character = U' ';
    int foreground = -1;  // console colour number 0–15; -1: the terminal's default colour
    int background = -1;  // 0–15 (8–15 bright); -1: the terminal's default colour
    bool bold = false;
};

class VirtualTerminal {
public:
    VirtualTerminal(int columns, int rows);
    ~VirtualTerminal();
    VirtualTerminal(const VirtualTerminal&) = delete;
    VirtualTerminal& operator=(const VirtualTerminal&) = delete;

    void feed(std::string_view bytes);
    void resize(int columns, int rows);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    ShownCell cell(int x, int y) const;
    // A row's characters as UTF-8, trailing blanks removed.
    std::string row_text(int y) const;
    int cursor_x() const;
    int cursor_y() const;
    // The rows that scrolled off the top, oldest first, as UTF-8 without trailing blanks.
    const std::vector<std::string>& history() const { return history_; }

private:
    static int push_line(int columns, const void* cells, void* user);

    VTerm* vt_;
    VTermScreen* screen_;
    int columns_;
    int rows_;
    std::vector<std::string> history_;
};

}  // namespace effrad::test_support

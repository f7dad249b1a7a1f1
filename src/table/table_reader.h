// The table mode's input: lines of a byte source read as rows of observations. The reader finds
// the columns (by the header's names, or the six entries in order), splits each line into fields
// and checks the six entries of each row; what it refuses it says as messages.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entries/entry_table.h"
#include "model/effective_radiation.h"
#include "text/byte_stream.h"
#include "text/line_source.h"

namespace effrad {

// Lines longer than this are refused whole, so that memory stays bounded whatever the input.
inline constexpr std::size_t kMaxTableLine = std::size_t{64} * 1024;

struct TableColumns {
    // Other header names for entries (--columns T=temp,...): entry name, header name.
    std::vector<std::pair<std::string, std::string>> aliases;
};

// What the first line told about the whole table.
struct TableLayout {
    std::vector<std::string> names;  // the input's columns, as the output heads them
    // Where each entry of kEntryRows is among them.
    std::array<std::size_t, kEntryCount> entry_column;
    bool header = false;   // the first line named the columns
    char separator = ' ';  // ',' ';' '\t', or ' ' for runs of blanks
};

struct TableRow {
    long line = 0;        // its line number in the input, from 1
    bool header = false;  // the header line: only the layout is new, no fields
    // One per column of the layout, empty where unknown; valid until the next row.
    std::vector<std::string_view> fields;
    std::optional<Entries> entries;  // when all six are accepted
    // Each refused thing, UTF-8, escaped, without the "effrad: " in front.
    std::vector<std::string> problems;
};

class FieldSplitter;

class TableReader {
public:
    TableReader(ByteSource& input, TableColumns columns);
    ~TableReader();
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    // The next row (valid until the next call), the header line first when there is one; nullptr
    // at the end of the input, or when the input was refused whole (see refusal()). ReadError
    // passes through.
    const TableRow* next();

    // Known once next() has given a row or ended.
    const TableLayout& layout() const { return layout_; }
    // Said about the input before any row (a first line that looks like a header but names no
    // columns): messages as problems are.
    std::vector<std::string> take_notes() { return std::exchange(notes_, {}); }
    // Why the input as a whole cannot be read (an encoding other than UTF-8); empty otherwise.
    const std::string& refusal() const { return refusal_; }
    // True when the next call reads the source first and may wait.
    bool will_read() const { return lines_.will_read(); }

private:
    // Takes the first line with content: header or data. False when it is not data.
    bool start(std::string_view line);
    void read_row(std::string_view line, bool too_long);

    LineSource lines_;
    TableColumns columns_;
    TableLayout layout_;
    std::array<std::size_t, kEntryCount> order_;  // the entries in the order of their columns
    TableRow row_;
    std::unique_ptr<FieldSplitter> splitter_;
    std::vector<std::string_view> split_;
    std::string decimal_;  // a value with its decimal comma made a point
    std::vector<std::string> notes_;
    std::string refusal_;
    long number_ = 0;
    bool started_ = false;
};

}  // namespace effrad

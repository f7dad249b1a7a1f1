// The table mode's output: rows of fields in one format. Every row is appended whole to a
// buffer the caller writes out; a field can never break the row or the line.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace effrad {

class TableWriter {
public:
    virtual ~TableWriter() = default;
    // Appends one row with its line end.
    virtual void append_row(std::string& out, std::span<const std::string_view> fields) const = 0;
    // The character between the integer and the fraction of the numbers the program writes.
    virtual char decimal_point() const { return '.'; }
};

// Tab-separated values: control characters of a field (a tab or a line end among them) are
// written escaped as \xNN, so that a field is always one field.
std::unique_ptr<TableWriter> make_tsv_writer();

// Comma-separated values (RFC 4180) with `separator` (',' or ';'): a field holding the separator
// or a quote is quoted, control characters are escaped as in TSV. With ';' the program's numbers
// have a decimal comma, as a spreadsheet in such a locale reads them.
std::unique_ptr<TableWriter> make_csv_writer(char separator);

}  // namespace effrad

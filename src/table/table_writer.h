// The table mode's output: rows of fields in the table's output format. Every row is appended
// whole to a buffer the caller writes out; a field can never break the row or the line, and
// comes back as it went in when the output is read as its format has it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "table/table_format.h"

namespace effrad {

class TableWriter {
public:
    virtual ~TableWriter() = default;
    // Appends one row with its line end, and `plain` before it as it is: the text of the row's
    // last fields, each after the format's separator, that the caller knows to need no quoting or
    // escaping (numbers it wrote). Empty when every field is in `fields`.
    virtual void append_row(std::string& out, std::span<const std::string_view> fields,
                            std::string_view plain) const = 0;
};

// The writer of `format`'s output:
// - CSV (RFC 4180) with its separator: a field holding the separator, a quote, CR or LF is quoted,
//   with "" for a quote inside; every other field is written as it is;
// - TSV: a tab, LF and CR are written \t \n \r, and a backslash that would otherwise read as the
//   start of one of these (or of \\) is written \\; every other byte is written as it is;
// - for a terminal, either with every control character of a field first escaped as \xNN.
std::unique_ptr<TableWriter> make_table_writer(const TableFormat& format);

}  // namespace effrad

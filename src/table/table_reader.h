// The table mode's input: lines of a byte source read as rows of observations. The reader decides
// the table's format once (from the options and the first lines), finds the columns (by the
// header's names, or the six entries in order), splits each line into fields and checks the six
// entries of each row; what it refuses it says as problems, each with its reason.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entries/entry_table.h"
#include "model/effective_radiation.h"
#include "table/table_format.h"
#include "text/byte_stream.h"
#include "text/line_source.h"

namespace effrad {

// Lines, and rows of several lines (a quoted field holding line ends), longer than this are refused
// whole, so that memory stays bounded whatever the input.
inline constexpr std::size_t kMaxTableLine = std::size_t{64} * 1024;

struct TableColumns {
    // Other header names for entries (--columns T=temp,...): entry name, header name.
    std::vector<std::pair<std::string, std::string>> aliases;
};

// What the reader is told before it reads.
struct TableInput {
    TableColumns columns;
    TextEncoding encoding = TextEncoding::Utf8;
    bool header = true;    // false: the first line is data whatever it holds
    std::size_t skip = 0;  // lines passed over before the header or the first row
    TableOutput output = TableOutput::AsInput;
    bool terminal = false;  // the output is a terminal
};

// What the first line told about the whole table.
struct TableLayout {
    std::vector<std::string> names;  // the input's columns, as the output heads them
    // Where each entry of kEntryRows is among them.
    std::array<std::size_t, kEntryCount> entry_column;
    TableFormat format;
};

// Why a row is refused; each reason is counted on its own.
enum class RowReason { Missing, NotANumber, OutOfRange, FieldCount, OpenQuote, TooLong };
inline constexpr std::size_t kRowReasons = 6;

struct RowProblem {
    RowReason reason;
    std::string text;  // UTF-8, escaped, without the "effrad: " in front
};

struct TableRow {
    long line = 0;        // the number of its first line in the input, from 1
    bool header = false;  // the header line: only the layout is new, no fields
    // One per column of the layout, empty where unknown; valid until the next row.
    std::vector<std::string_view> fields;
    std::optional<Entries> entries;  // when all six are accepted
    std::vector<RowProblem> problems;
    // The line as it came, with its line end, byte for byte (all the lines of a record whose
    // quoted field spans lines); empty for a row too long to keep.
    std::string_view original;
    // `original` lies in the reader's buffer, where it stays until the reader reads from its
    // source again (set_before_read() tells when): false for a record of several lines, which the
    // reader joins apart, and for a row too long to keep.
    bool buffered = false;
};

class FieldSplitter;

class TableReader {
public:
    TableReader(ByteSource& input, TableInput options);
    // A reader of the rest of the same input, handed over whole records at a time: `rest` holds
    // the bytes after the first `offset`, which are `line` lines; what the rows before decided
    // (the layout, the header) is `before`'s, which must be settled().
    TableReader(ByteSource& rest, const TableReader& before, long line, std::size_t offset);
    // The same for a rest that is all in memory, read where it is (it must outlive the reader).
    TableReader(std::string_view rest, const TableReader& before, long line, std::size_t offset);
    ~TableReader();
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    // The next row (valid until the next call), the header line first when there is one; nullptr
    // at the end of the input, or when the input was refused whole (see refusal()). ReadError
    // passes through.
    const TableRow* next();

    // Known once next() has given a row or ended. The decimal mark is the first data row's.
    const TableLayout& layout() const { return layout_; }
    // Why the input as a whole cannot be read (not in its encoding, a header that names no
    // columns, --columns that cannot apply); empty otherwise. Said once, escaped.
    const std::string& refusal() const { return refusal_; }
    // The original header line with its line end (empty without a header).
    const std::string& header_line() const { return header_line_; }
    // True when the next call reads the source first and may wait.
    bool will_read() const { return lines_.will_read(); }
    // Where a row too long to keep (TableRow::original empty) goes byte for byte, as it is read,
    // before next() gives it: a line, or the lines of a record, with their line ends. nullptr, as
    // at first: nowhere.
    void set_long_rows(ByteSink* sink);
    // Who is told before the reader reads from its source, which ends the rows' `buffered` views
    // (nullptr, as at first: no one).
    void set_before_read(BeforeRead* notice) { lines_.set_before_read(notice); }
    // True once no later row can change what the rows so far decided: the table has started and
    // the decimal mark is known where it could differ.
    bool settled() const {
        return started_ && refusal_.empty() && (decimal_known_ || layout_.format.separator != ';');
    }
    // The lines read so far, and where the line after them starts in bytes.
    long line() const { return number_; }
    std::size_t offset() const { return lines_.offset(); }

private:
    TableReader(LineSource lines, const TableReader& before, long line, std::size_t offset);
    // Takes the first line with content: header or data. False when it is not data (a header,
    // or a refusal).
    bool start(std::string_view line);
    bool check_aliases();
    void decide_decimal();
    // The text of a line as UTF-8, in `decoded_` when it was not; false (with the refusal) when it
    // is not in the input's encoding.
    bool decode(std::string_view& line, const LineSource::Line& read);
    // Reads on while a quoted field holds line ends; see the definition.
    enum class Record { Whole, TooLong, OpenAtEnd };
    // `too_long`: the current line was too long to keep, and long_row_ followed it.
    Record read_record(std::string_view& line, std::string_view end, char separator, bool too_long);
    // `quotes` false: the line is known to hold no quote.
    void read_row(std::string_view line, Record record, bool quotes);
    void place_unsplit(bool split_failed, bool too_long);
    // What the value of entry k in column `column` is told: where it is, and `cp866`.
    std::string entry_problem(std::size_t column, std::size_t k, std::string_view cp866);
    // An entry table's message (CP866) in UTF-8, made once for each message: valid until the
    // next call.
    std::string_view utf8_of(std::string_view cp866);

    LineSource lines_;
    TableInput options_;
    TableLayout layout_;
    std::array<std::size_t, kEntryCount> order_;  // the entries in the order of their columns
    TableRow row_;
    std::unique_ptr<FieldSplitter> splitter_;
    class LongRow;
    std::unique_ptr<LongRow> long_row_;
    std::vector<std::string_view> split_;
    // The entry table's messages met so far: each in CP866 and in UTF-8.
    std::vector<std::pair<std::string, std::string>> utf8_messages_;
    std::string decoded_;          // a line in a single-byte encoding, as UTF-8
    std::string decimal_;          // a value with its decimal comma made a point
    std::string record_;           // a record of several lines, as UTF-8
    std::string record_original_;  // and as it came
    std::string header_line_;
    std::string refusal_;
    long number_ = 0;  // the line read last
    long first_ = 0;   // the line the current record starts on
    bool started_ = false;
    bool decimal_known_ = false;
};

}  // namespace effrad

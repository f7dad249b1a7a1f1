/*
 * Computes the radiation flux from entries given as text, for one set of values or for a table
 * read as a byte stream. run_table cuts the stream at '\n' and passes each line to a TableRun,
 * which splits it into fields, checks them against kEntryRows and appends an output row to text_.
 * Both ways go through check_entry, store_entry and compute_effective_radiation in that order.
 * Rows wait in text_ until a flush, so finish() has to follow the last line() or the tail of the
 * output is lost.
 */
#include "batch.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "entry_table.h"
#include "model/effective_radiation.h"
#include "text/cp866.h"
#include "text/fixed_point.h"
#include "text/float_chars.h"

namespace effrad {

namespace {

// A program message (CP866) as UTF-8.
void append_message(std::string& out, std::string_view cp866) {
    for (const char c : cp866)
        append_cp866_as_utf8(out, static_cast<std::uint8_t>(c));
}

// The flux as the result line rounds it, without the padding.
std::string flux_text(double F0) {
    return format_fixed(F0, 0, 2);
}

// ---- One calculation --------------------------------------------------------------------------

}  // namespace

// values must hold at least kEntryRows.size() elements, as the loop indexes it unchecked. A
// refused value does not stop the loop, so one call reports all of them in a single write.
int run_calculation(std::span<const std::string_view> values, ByteSink& out, ByteSink& errors) {
    Entries entries;
    std::string problems;
    for (std::size_t i = 0; i < kEntryRows.size(); ++i) {
        const EntryRow& row = kEntryRows[i];
        const CheckedEntry checked = check_entry(row, values[i]);
        if (checked.value) {
            store_entry(row, *checked.value, entries);
            continue;
        }
        problems += "effrad: значение " + std::to_string(i + 1) + " (";
        problems += row.name;
        problems += " = ";
        problems += values[i];
        problems += "): ";
        append_message(problems, checked.message);
        problems += '\n';
    }
    // Each row either stores its entry or adds a problem, so an empty text here means that entries
    // is complete.
    if (!problems.empty()) {
        errors.write(problems);
        return kExitInvalidValue;
    }
    out.write(flux_text(compute_effective_radiation(entries).F0) + "\n");
    return kExitComputed;
}

// ---- A table -----------------------------------------------------------------------------------

namespace {

// Lines longer than this are refused whole, so that memory stays bounded whatever the input.
constexpr std::size_t kMaxTableLine = std::size_t{64} * 1024;
// Output is written in pieces of about this size.
constexpr std::size_t kOutputChunk = std::size_t{64} * 1024;

constexpr std::string_view kHeader = "T\tTd\tn\tlat\tT0\teps\tF";
// Starts with a tab because it is appended to kHeader. Its six names follow the order of the
// values in write_row, which writes six tabs instead when there is nothing to show.
constexpr std::string_view kFullHeader = "\tF1\tKT\tKV\tCOB\tKOB\tF0";

// '\r' counts as blank, so the end of a CRLF line goes away with trim().
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The fields of a line: separated by commas or semicolons (blanks around them ignored) when the
// line has any, otherwise by runs of blanks and tabs.
std::size_t find_comma(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ',' || line[i] == ';') return i;
    }
    return std::string_view::npos;
}

// "5, ,7" gives "5", "" and "7", while separation by blanks gives no empty fields. The fields are
// views into line and last only as long as its storage.
void split_fields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    if (find_comma(line) != std::string_view::npos) {
        for (;;) {
            const auto end = find_comma(line);
            fields.push_back(trim(line.substr(0, end)));
            if (end == std::string_view::npos) break;
            // After a trailing comma nothing is left of line, and the next pass adds one empty
            // field before it stops.
            line.remove_prefix(end + 1);
        }
        return;
    }
    for (line = trim(line); !line.empty(); line = trim(line)) {
        std::size_t end = 0;
        while (end < line.size() && !is_blank(line[end]))
            ++end;
        fields.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
}

void append_significant(std::string& out, double value) {
    char buffer[32];
    out.append(buffer, format_significant_17(buffer, buffer + sizeof buffer, value));
}

class TableRun {
public:
    TableRun(ByteSink& out, ByteSink& errors, bool full) : out_(out), errors_(errors), full_(full) {
        text_ += kHeader;
        if (full_) text_ += kFullHeader;
        text_ += '\n';
    }

    void line(std::string_view text, bool too_long) {
        // Blank lines and comments count too, so that messages give the position in the input.
        ++number_;
        if (too_long) {
            problem(std::to_string(number_) + ": строка длиннее " + std::to_string(kMaxTableLine) +
                    " байт");
            fields_.clear();
            write_row();
            return;
        }
        const std::string_view content = trim(text);
        if (content.empty() || content.front() == '#') return;
        split_fields(content, fields_);
        // Only the first line split into fields can be a header; a later one without numbers is
        // treated as data.
        if (!seen_data_) {
            seen_data_ = true;
            if (is_header()) return;
        }
        write_row();
    }

    // Writes what is left; the exit status.
    int finish() {
        flush();
        return failed_ ? kExitInvalidValue : kExitComputed;
    }

private:
    // A single field that converts as the first entry makes the line data: "5 x y" is data, "T Td
    // n" a header.
    bool is_header() const {
        for (const std::string_view field : fields_) {
            if (convert_entry(kEntryRows[0], field)) return false;
        }
        return true;
    }

    // The fields_ of one line, or none for a line refused whole.
    void write_row() {
        const std::vector<std::string_view>& fields = fields_;
        Entries entries;
        bool valid = !fields.empty();
        if (!fields.empty() && fields.size() != kEntryRows.size()) {
            problem(std::to_string(number_) + ": нужно " + std::to_string(kEntryRows.size()) +
                    " значений, найдено " + std::to_string(fields.size()));
            valid = false;
        }
        for (std::size_t i = 0; i < kEntryRows.size(); ++i) {
            // The tab comes before the test for a missing field, so a line of four fields still
            // fills six columns and F stays in the seventh.
            if (i > 0) text_ += '\t';
            if (i >= fields.size()) continue;
            text_ += fields[i];
            if (fields.size() != kEntryRows.size()) continue;
            const CheckedEntry checked = check_entry(kEntryRows[i], fields[i]);
            if (checked.value) {
                store_entry(kEntryRows[i], *checked.value, entries);
            } else {
                std::string message = std::to_string(number_) + ", столбец " +
                                      std::to_string(i + 1) + " (" +
                                      std::string(kEntryRows[i].name) + "): ";
                append_message(message, checked.message);
                problem(message);
                valid = false;
            }
        }
        text_ += '\t';
        if (valid) {
            const Quantities q = compute_effective_radiation(entries);
            text_ += flux_text(q.F0);
            if (full_) {
                for (const double value : {q.F1, q.KT, q.KV, q.COB, q.KOB, q.F0}) {
                    text_ += '\t';
                    append_significant(text_, value);
                }
            }
        } else if (full_) {
            text_.append(6, '\t');
        }
        text_ += '\n';
        if (text_.size() >= kOutputChunk) flush();
    }

    // `where` starts with the line number.
    void problem(const std::string& where) {
        failed_ = true;
        flush();  // the rows before it come first, for a reader who sees both streams
        errors_.write("effrad: строка " + where + "\n");
    }

    void flush() {
        if (text_.empty()) return;
        out_.write(text_);
        text_.clear();
    }

    ByteSink& out_;
    ByteSink& errors_;
    bool full_;
    std::string text_;
    // Views into the text given to line(), valid only during that call; a member so that its
    // capacity is reused.
    std::vector<std::string_view> fields_;
    long number_ = 0;
    bool seen_data_ = false;
    bool failed_ = false;
};

}  // namespace

int run_table(ByteSource& in, ByteSink& out, ByteSink& errors, bool full) {
    TableRun run(out, errors, full);
    std::string line;
    bool too_long = false;
    std::array<char, std::size_t{64} * 1024> buffer;
    for (std::size_t n; (n = in.read(buffer.data(), buffer.size())) > 0;) {
        std::string_view chunk(buffer.data(), n);
        for (;;) {
            const auto end = chunk.find('\n');
            const std::string_view piece = chunk.substr(0, end);
            if (line.empty() && !too_long && end != std::string_view::npos &&
                piece.size() <= kMaxTableLine) {
                run.line(piece, false);  // a whole line inside the chunk: no copy
                chunk.remove_prefix(end + 1);
                continue;
            }
            // With 60000 bytes held, a piece of 6000 passes 65536 and sets too_long. A later piece
            // of 100 would fit again, but the flag keeps it out, so line never outgrows the limit.
            if (line.size() + piece.size() > kMaxTableLine) {
                too_long = true;
            } else if (!too_long) {
                line += piece;
            }
            if (end == std::string_view::npos) break;
            run.line(line, too_long);
            line.clear();
            too_long = false;
            chunk.remove_prefix(end + 1);
        }
    }
    // The last line may lack its '\n'. Input that ends with one leaves line empty, so no extra
    // line is counted.
    if (!line.empty() || too_long) run.line(line, too_long);
    return run.finish();
}

}  // namespace effrad

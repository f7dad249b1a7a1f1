#include "table/table_writer.h"

#include <cstring>
#include <utility>
#include <vector>

#include "text/byte_scan.h"
#include "text/escape.h"

namespace effrad {

namespace {

// Copies n bytes: a row's fields are mostly short, and a call to memcpy for each would cost more
// than the copy. Two overlapping moves of 8 or 4 bytes cover 4 to 16 bytes.
void copy_field(char* to, const char* from, std::size_t n) {
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
}

// Appends the fields with `separator` between them, then `plain` and `line_end`: the whole row in
// one piece, its fields searched once. The indexes of the fields that hold `separator` or a byte
// of `others` (the separators put between the fields do not count) go to `flagged`; the caller
// writes those fields again as its format has them, from the offset returned, where the first of
// them starts.
std::size_t append_joined(std::string& out, std::span<const std::string_view> fields,
                          char separator, std::string_view plain, std::string_view line_end,
                          ByteSet others, std::vector<std::size_t>& flagged) {
    flagged.clear();
    const std::size_t start = out.size();
    std::size_t size = fields.empty() ? 0 : fields.size() - 1;
    for (const std::string_view field : fields)
        size += field.size();
    out.resize(start + size + plain.size() + line_end.size());
    char* at = out.data() + start;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) *at++ = separator;
        copy_field(at, fields[i].data(), fields[i].size());
        at += fields[i].size();
    }
    copy_field(at, plain.data(), plain.size());  // mostly F alone, after its separator
    at += plain.size();
    copy_field(at, line_end.data(), line_end.size());
    if (fields.empty()) return start;
    // Most rows hold no byte of `others`, and no separators but the ones put between the fields:
    // two searches without a stop at each separator tell.
    const std::string_view row(out.data() + start, size);
    const ByteSet separators{separator, separator, separator, separator};
    if (find_in_set(row, others) == std::string_view::npos &&
        count_in_set(row, separators) == fields.size() - 1) {
        return start;
    }
    std::size_t k = 0;                   // the field the search is in
    std::size_t end = fields[0].size();  // where it ends in the row: its separator's place
    const ByteSet specials{separator, others.a, others.b, others.c};
    for_each_in_set(row, specials, [&](std::size_t p) {
        while (p > end) {
            ++k;
            end += 1 + fields[k].size();
        }
        if (p == end) return;  // a separator between fields
        if (flagged.empty() || flagged.back() != k) flagged.push_back(k);
    });
    if (flagged.empty()) return start;
    std::size_t offset = start;
    for (std::size_t i = 0; i < flagged.front(); ++i)
        offset += fields[i].size() + 1;
    return offset;
}

class TsvWriter final : public TableWriter {
public:
    explicit TsvWriter(std::string_view line_end) : line_end_(line_end) {}

    void append_row(std::string& out, std::span<const std::string_view> fields,
                    std::string_view plain) const override {
        const std::size_t offset =
            append_joined(out, fields, '\t', plain, line_end_, kOthers, flagged_);
        if (flagged_.empty()) return;
        out.resize(offset);
        for (std::size_t i = flagged_.front(); i < fields.size(); ++i) {
            if (i > flagged_.front()) out += '\t';
            append_field(out, fields[i]);
        }
        out += plain;
        out += line_end_;
    }

private:
    static bool starts_escape(char c) {
        return c == 't' || c == 'n' || c == 'r' || c == '\\' || c == '\t' || c == '\n' || c == '\r';
    }

    static constexpr ByteSet kSpecials{'\t', '\n', '\r', '\\'};
    static constexpr ByteSet kOthers{'\n', '\r', '\\', '\\'};  // the specials but the tab

    // A field with no tab, LF, CR or backslash (most of them) is copied whole.
    static void append_field(std::string& out, std::string_view field) {
        std::size_t at = find_in_set(field, kSpecials);
        std::size_t from = 0;
        for (; at != std::string_view::npos; at = find_in_set(field, kSpecials, at + 1)) {
            const char c = field[at];
            const char* escape =
                c == '\t'                                                            ? "\\t"
                : c == '\n'                                                          ? "\\n"
                : c == '\r'                                                          ? "\\r"
                : c == '\\' && at + 1 < field.size() && starts_escape(field[at + 1]) ? "\\\\"
                                                                                     : nullptr;
            if (escape == nullptr) continue;
            out.append(field.substr(from, at - from));
            out += escape;
            from = at + 1;
        }
        out.append(field.substr(from));
    }

    std::string_view line_end_;
    mutable std::vector<std::size_t> flagged_;
};

class CsvWriter final : public TableWriter {
public:
    CsvWriter(char separator, std::string_view line_end)
        : separator_(separator), line_end_(line_end) {}

    void append_row(std::string& out, std::span<const std::string_view> fields,
                    std::string_view plain) const override {
        const std::size_t offset =
            append_joined(out, fields, separator_, plain, line_end_, kOthers, flagged_);
        if (flagged_.empty()) return;
        // From the first field to be quoted to the last one, written again; what follows in the
        // row (the separator after it, the fields after it, the line end) stays as it was joined.
        std::size_t tail = offset;
        for (std::size_t i = flagged_.front(); i <= flagged_.back(); ++i)
            tail += fields[i].size() + (i > flagged_.front() ? 1 : 0);
        tail_.assign(out, tail);
        out.resize(offset);
        auto next_flagged = flagged_.begin();
        for (std::size_t i = flagged_.front(); i <= flagged_.back(); ++i) {
            if (i > flagged_.front()) out += separator_;
            const std::string_view field = fields[i];
            if (*next_flagged != i) {
                out.append(field);
                continue;
            }
            ++next_flagged;
            out += '"';
            for (std::size_t at = 0; at < field.size();) {
                const auto quote = field.find('"', at);
                out.append(field.substr(at, quote - at));
                if (quote == std::string_view::npos) break;
                out += "\"\"";
                at = quote + 1;
            }
            out += '"';
        }
        out += tail_;
    }

private:
    char separator_;
    std::string_view line_end_;
    // What a field is quoted for, with the separator.
    static constexpr ByteSet kOthers{'"', '\r', '\n', '\n'};
    mutable std::vector<std::size_t> flagged_;
    mutable std::string tail_;  // the row after its last field to be quoted
};

// For a terminal: each field with its control characters escaped, then written as the format has
// it.
class TerminalWriter final : public TableWriter {
public:
    explicit TerminalWriter(std::unique_ptr<TableWriter> writer) : writer_(std::move(writer)) {}

    void append_row(std::string& out, std::span<const std::string_view> fields,
                    std::string_view plain) const override {
        escaped_.resize(fields.size());
        views_.resize(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            escaped_[i].clear();
            append_escaped(escaped_[i], fields[i]);
            views_[i] = escaped_[i];
        }
        writer_->append_row(out, views_, plain);  // numbers: nothing to escape
    }

private:
    std::unique_ptr<TableWriter> writer_;
    mutable std::vector<std::string> escaped_;
    mutable std::vector<std::string_view> views_;
};

}  // namespace

std::unique_ptr<TableWriter> make_table_writer(const TableFormat& format) {
    std::unique_ptr<TableWriter> writer;
    if (format.csv) {
        writer = std::make_unique<CsvWriter>(format.out_separator, format.line_end);
    } else {
        writer = std::make_unique<TsvWriter>(format.line_end);
    }
    if (format.terminal) return std::make_unique<TerminalWriter>(std::move(writer));
    return writer;
}

}  // namespace effrad

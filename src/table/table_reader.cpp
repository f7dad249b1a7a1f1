#include "table/table_reader.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <memory>
#include <utility>

#include "entries/number_syntax.h"
#include "text/byte_scan.h"
#include "text/escape.h"

namespace effrad {

namespace {

// What separates the fields of a table whose separator is blanks.
constexpr ByteSet kBlanks{' ', '\t', '\r', ' '};

std::string_view trim(std::string_view text, bool tabs) {
    const auto pad = [tabs](char c) { return c == ' ' || c == '\r' || (tabs && c == '\t'); };
    while (!text.empty() && pad(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && pad(text.back()))
        text.remove_suffix(1);
    return text;
}

// Appends `number` in decimal digits.
void append_decimal(std::string& out, std::size_t number) {
    char digits[24];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), number);
    out.append(std::begin(digits), end);
}

// Stores a value that parse_short_decimal read from a field when check_data_entry would accept
// it, as check_data_entry and store_entry would: a real within its row's bounds, the latitude
// within -90..90 as its whole degree. False, storing nothing, for a value it would refuse.
bool store_short_decimal(const EntryRow& row, double value, Entries& entries) {
    if (row.real != nullptr) {
        if (!within_range(row, value)) return false;
        entries.*row.real = value;
        return true;
    }
    const auto degree = convert_latitude_value(value);
    if (!degree) return false;
    entries.*row.integer = *degree;
    return true;
}

}  // namespace

// The fields of a line: views into the line, or into strings of its own for fields that were
// unquoted or unescaped.
class FieldSplitter {
public:
    // Splits `line` into `fields` as `format` has them. Quoted fields are read as Python's csv
    // module reads them: a quote opens a field only as its first character, "" inside is a
    // quote, and what follows the closing quote up to the separator is part of the field. False
    // when a quote is not closed; `fields` then holds the fields before it. The views last until
    // the next split and as long as the line. `quotes` false: the caller knows the line has none.
    bool split(std::string_view line, const TableFormat& format,
               std::vector<std::string_view>& fields, bool quotes = true) {
        fields.clear();
        owned_ = 0;
        marks_.clear();
        bool closed = true;
        if (format.separator == ' ') {
            // The runs of bytes between blanks, the blanks found sixteen at a time.
            std::size_t start = 0;
            for_each_in_set(line, kBlanks, [&](std::size_t at) {
                if (at > start) fields.push_back(line.substr(start, at - start));
                start = at + 1;
            });
            if (start < line.size()) fields.push_back(line.substr(start));
        } else {
            const char separator = format.separator;
            const ByteSet separators{separator, separator, separator, separator};
            constexpr ByteSet kQuote{'"', '"', '"', '"'};
            // Most lines have neither quotes nor escapes: every separator ends a field.
            const char special = format.quoting ? '"' : format.escapes ? '\\' : separator;
            if (special == separator || (special == '"' && !quotes) ||
                find_in_set(line, ByteSet{special, special, special, special}) ==
                    std::string_view::npos) {
                split_at(line, separators, fields);
                return true;
            }
            for (;;) {
                if (format.quoting && !line.empty() && line.front() == '"') {
                    std::string& field = next_owned();
                    std::size_t at = 1;
                    closed = false;
                    while (at < line.size()) {
                        const std::size_t quote =
                            std::min(find_in_set(line, kQuote, at), line.size());
                        field.append(line.substr(at, quote - at));
                        at = quote;
                        if (at == line.size()) break;
                        if (at + 1 < line.size() && line[at + 1] == '"') {
                            field += '"';
                            at += 2;
                        } else {
                            closed = true;
                            ++at;
                            break;
                        }
                    }
                    if (!closed) break;
                    const std::size_t rest =
                        std::min(find_in_set(line, separators, at), line.size());
                    field += line.substr(at, rest - at);
                    marks_.emplace_back(fields.size(), owned_ - 1);
                    fields.emplace_back();
                    if (rest == line.size()) break;
                    line.remove_prefix(rest + 1);
                    // A quoted station name, as a rule, and no quote after it.
                    if (!format.escapes && find_in_set(line, kQuote) == std::string_view::npos) {
                        split_at(line, separators, fields);
                        break;
                    }
                    continue;
                }
                const std::size_t end = std::min(find_in_set(line, separators), line.size());
                const std::string_view field = line.substr(0, end);
                if (format.escapes &&
                    find_in_set(field, ByteSet{'\\', '\\', '\\', '\\'}) != std::string_view::npos) {
                    std::string& text = next_owned();
                    unescape(field, text);
                    marks_.emplace_back(fields.size(), owned_ - 1);
                    fields.emplace_back();
                } else {
                    fields.push_back(field);
                }
                if (end == line.size()) break;
                line.remove_prefix(end + 1);
            }
        }
        for (const auto& [field, string] : marks_)
            fields[field] = owned_strings_[string];
        return closed;
    }

private:
    // Appends the fields of `line` that every separator ends.
    static void split_at(std::string_view line, ByteSet separators,
                         std::vector<std::string_view>& fields) {
        std::size_t start = 0;
        for_each_in_set(line, separators, [&](std::size_t at) {
            fields.emplace_back(line.data() + start, at - start);
            start = at + 1;
        });
        fields.emplace_back(line.data() + start, line.size() - start);
    }

    // \t \n \r \\ as TSV writes them; any other backslash is itself.
    static void unescape(std::string_view field, std::string& out) {
        for (std::size_t i = 0; i < field.size(); ++i) {
            if (field[i] == '\\' && i + 1 < field.size()) {
                const char next = field[i + 1];
                const char plain = next == 't'    ? '\t'
                                   : next == 'n'  ? '\n'
                                   : next == 'r'  ? '\r'
                                   : next == '\\' ? '\\'
                                                  : '\0';
                if (plain != '\0') {
                    out += plain;
                    ++i;
                    continue;
                }
            }
            out += field[i];
        }
    }

    std::string& next_owned() {
        if (owned_ == owned_strings_.size()) owned_strings_.emplace_back();
        std::string& field = owned_strings_[owned_++];
        field.clear();
        return field;
    }

    std::vector<std::string> owned_strings_;
    std::size_t owned_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> marks_;
};

namespace {

std::string folded(std::string_view text) {
    std::string out(trim(text, true));
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool looks_like_number(std::string_view field) {
    std::string text(trim(field, true));
    std::replace(text.begin(), text.end(), ',', '.');
    return parse_real(text).has_value() || parse_integer(text).has_value();
}

// The encoding a first line shows by its byte-order mark or its NULs, when it is not UTF-8.
std::string_view foreign_encoding(std::string_view line) {
    if (line.starts_with(std::string_view("\xFF\xFE\0\0", 4))) return "UTF-32LE";
    if (line.starts_with(std::string_view("\0\0\xFE\xFF", 4))) return "UTF-32BE";
    if (line.starts_with("\xFF\xFE")) return "UTF-16LE";
    if (line.starts_with("\xFE\xFF")) return "UTF-16BE";
    const auto nuls = static_cast<std::size_t>(std::count(line.begin(), line.end(), '\0'));
    if (nuls == 0 || nuls == line.size()) return {};
    // Text in UTF-16 has a NUL in every other byte, in UTF-32 three in every four.
    std::array<std::size_t, 4> at{};
    for (std::size_t i = 0; i < line.size(); ++i)
        at[i % 4] += line[i] == '\0' ? 1u : 0u;
    const std::size_t quarter = line.size() / 4;
    if (quarter > 0 && at[1] >= quarter && at[2] >= quarter && at[3] >= quarter) return "UTF-32LE";
    if (quarter > 0 && at[0] >= quarter && at[1] >= quarter && at[2] >= quarter) return "UTF-32BE";
    if (at[1] + at[3] >= line.size() / 2) return "UTF-16LE";
    if (at[0] + at[2] >= line.size() / 2) return "UTF-16BE";
    return {};
}

RowReason reason_of(std::string_view message) {
    if (message == kMissingMessage) return RowReason::Missing;
    if (message == kEntryMessage) return RowReason::NotANumber;
    return RowReason::OutOfRange;
}

std::string entry_names() {
    std::string names;
    for (const EntryRow& row : kEntryRows)
        names += (names.empty() ? "" : ", ") + std::string(row.name);
    return names;
}

}  // namespace

// A row too long to keep, as its bytes are read: handed on to the rejects when they are asked for
// (the part of its record kept so far first), and followed through its quotes, so that a record
// goes on to the line where its quote closes however long its lines.
class TableReader::LongRow final : public ByteSink {
public:
    void set_rejects(ByteSink* rejects) { rejects_ = rejects; }

    // Before a line is read: `separator` opens quoted fields (0: none), `state` is where the
    // record stands, `before` is the part of its record kept so far, which goes first when any
    // of the row is handed on, by the source or by hand() (valid until then), and `hand_on` says
    // whether the row goes to the rejects at all.
    void expect(char separator, QuoteState state, std::string_view before, bool hand_on,
                bool first_line) {
        separator_ = separator;
        state_ = state;
        before_ = before;
        hand_on_ = hand_on && rejects_ != nullptr;
        first_line_ = first_line;
    }

    // The bytes of the line, from the line source.
    void write(std::string_view bytes) override {
        // A first line in another encoding refuses the whole input: not a row to give back.
        if (first_line_ && !foreign_encoding(bytes).empty()) hand_on_ = false;
        first_line_ = false;
        if (separator_ != 0) state_ = quote_state_after(bytes, separator_, state_);
        hand(bytes);
    }

    // Bytes of the row that are not the source's: line ends, lines of the record after it.
    void hand(std::string_view bytes) {
        if (!hand_on_) return;
        if (!before_.empty()) rejects_->write(std::exchange(before_, {}));
        rejects_->write(bytes);
    }

    QuoteState state() const { return state_; }

private:
    ByteSink* rejects_ = nullptr;
    char separator_ = 0;
    QuoteState state_ = QuoteState::FieldStart;
    std::string_view before_;
    bool hand_on_ = false;
    bool first_line_ = false;
};

TableReader::TableReader(ByteSource& input, TableInput options)
    : lines_(input, kMaxTableLine, true),
      options_(std::move(options)),
      splitter_(std::make_unique<FieldSplitter>()),
      long_row_(std::make_unique<LongRow>()) {
    lines_.set_overflow(long_row_.get());
    layout_.format.encoding = options_.encoding;
    layout_.format.terminal = options_.terminal;
    decide_output(layout_.format, options_.output);
    for (std::size_t k = 0; k < kEntryRows.size(); ++k) {
        layout_.names.emplace_back(kEntryRows[k].name);
        layout_.entry_column[k] = k;
        order_[k] = k;
    }
}

TableReader::~TableReader() = default;

void TableReader::set_long_rows(ByteSink* sink) {
    long_row_->set_rejects(sink);
}

TableReader::TableReader(ByteSource& rest, const TableReader& before, long line, std::size_t offset)
    : TableReader(LineSource(rest, kMaxTableLine, true), before, line, offset) {}

TableReader::TableReader(std::string_view rest, const TableReader& before, long line,
                         std::size_t offset)
    : TableReader(LineSource(rest, kMaxTableLine, true), before, line, offset) {}

TableReader::TableReader(LineSource lines, const TableReader& before, long line, std::size_t offset)
    : lines_(std::move(lines)),
      options_(before.options_),
      layout_(before.layout_),
      order_(before.order_),
      splitter_(std::make_unique<FieldSplitter>()),
      long_row_(std::make_unique<LongRow>()),
      header_line_(before.header_line_),
      number_(line),
      started_(before.started_),
      decimal_known_(before.decimal_known_) {
    lines_.set_overflow(long_row_.get());
    lines_.count_from(offset);
}

// The keys of --columns are entries, each given once, and need a header to name.
bool TableReader::check_aliases() {
    const auto& aliases = options_.columns.aliases;
    for (std::size_t i = 0; i < aliases.size(); ++i) {
        const std::string& entry = aliases[i].first;
        const bool known = std::any_of(kEntryRows.begin(), kEntryRows.end(),
                                       [&](const EntryRow& row) { return row.name == entry; });
        if (!known) {
            refusal_ = "--columns: " + escaped_text(entry) +
                       " не входное значение; входные: " + entry_names();
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (aliases[j].first == entry) {
                refusal_ = "--columns: " + escaped_text(entry) + " назван дважды";
                return false;
            }
        }
    }
    if (!aliases.empty() && !options_.header) {
        refusal_ = "--columns называет столбцы заголовка, а с --no-header заголовка нет";
        return false;
    }
    return true;
}

const TableRow* TableReader::next() {
    if (!refusal_.empty()) return nullptr;
    if (number_ == 0 && !check_aliases()) return nullptr;
    for (;;) {
        // A line too long to keep is followed through its quotes where they are read, and handed
        // on unless it is passed over.
        const char quoting = started_ && layout_.format.quoting ? layout_.format.separator : 0;
        long_row_->expect(quoting, QuoteState::FieldStart, {},
                          static_cast<std::size_t>(number_) >= options_.skip, number_ == 0);
        const auto read = lines_.next();
        if (!read) break;
        first_ = ++number_;
        std::string_view line = read->text;
        row_.original = std::string_view(read->text.data(), read->text.size() + read->end.size());
        row_.buffered = !read->too_long;
        if (read->too_long) row_.original = {};  // only its start was kept
        if (number_ == 1) {
            if (const auto encoding = foreign_encoding(line); !encoding.empty()) {
                refusal_ =
                    "текст в кодировке " + std::string(encoding) + ", а читается только UTF-8";
                return nullptr;
            }
            if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        }
        if (static_cast<std::size_t>(number_) <= options_.skip) continue;
        Record record = read->too_long ? Record::TooLong : Record::Whole;
        bool quotes = true;  // whether the record may hold a quote
        if (read->too_long) {
            long_row_->hand(read->end);
            if (quoting != 0) record = read_record(line, read->end, quoting, true);
        } else {
            if (!decode(line, *read)) return nullptr;
            // Blank lines are passed over, but not a line of tabs where tabs separate the fields:
            // that is a row of empty fields. A line starting with # is a comment before the
            // header, and everywhere in a table without one.
            const std::string_view content = trim(line, true);
            const bool tab_row =
                layout_.format.separator == '\t' && line.find('\t') != std::string_view::npos;
            const bool comment =
                !content.empty() && content.front() == '#' && (!started_ || !layout_.format.header);
            if ((content.empty() && !tab_row) || comment) continue;
            // Where quotes are read, a quoted field may hold line ends: the record goes on.
            const char separator =
                started_ ? quoting : separator_of(trim(line, false), options_.header);
            if (separator == ',' || separator == ';') {
                quotes = line.find('"') != std::string_view::npos;
                if (quotes) {
                    record = read_record(line, read->end, separator, false);
                    if (!refusal_.empty()) return nullptr;
                }
            }
        }
        if (record == Record::Whole && !started_) {
            started_ = true;
            if (!start(line)) {
                if (!refusal_.empty()) return nullptr;
                header_line_ = std::string(row_.original);
                row_.line = first_;
                row_.header = true;
                row_.fields.clear();
                row_.problems.clear();
                row_.entries.reset();
                return &row_;
            }
        }
        started_ = true;
        read_row(line, record, quotes);
        return &row_;
    }
    started_ = true;
    return nullptr;
}

bool TableReader::decode(std::string_view& line, const LineSource::Line& read) {
    if (options_.encoding == TextEncoding::Utf8) {
        if (const std::size_t bad = invalid_utf8_at(line); bad != std::string_view::npos) {
            const std::size_t offset =
                read.offset + static_cast<std::size_t>(line.data() - read.text.data()) + bad;
            refusal_ = "строка " + std::to_string(number_) + ", байт " + std::to_string(offset) +
                       " от начала: текст не в UTF-8; если файл в другой кодировке, "
                       "укажите её: --encoding cp1251 (Windows, Excel) или "
                       "--encoding cp866 (DOS)";
            return false;
        }
        return true;
    }
    decoded_.clear();
    append_decoded(decoded_, line, options_.encoding);
    line = decoded_;
    return true;
}

// When `line` (the current line, decoded) ends inside a quoted field, reads the next lines up to
// the one where the quote closes, and makes `line` the whole record: its lines with the line ends
// between them as they were, which belong to the field. A record longer than kMaxTableLine is not
// kept, but its lines are still read to where it ends, and handed on with long_row_ (its lines
// too long to keep followed by it). At the end of the input the record is refused as open.
TableReader::Record TableReader::read_record(std::string_view& line, std::string_view end,
                                             char separator, bool too_long) {
    QuoteState state =
        too_long ? long_row_->state() : quote_state_after(line, separator, QuoteState::FieldStart);
    if (state != QuoteState::Quoted) return too_long ? Record::TooLong : Record::Whole;
    bool kept = !too_long;
    if (kept) {
        record_original_.assign(row_.original);
        record_.assign(line);
        record_.append(end);
    }
    std::size_t length = row_.original.size();  // the record as it came, so far
    Record record = Record::OpenAtEnd;
    for (;;) {
        long_row_->expect(separator, state, kept ? std::string_view(record_original_) : "", true,
                          false);
        const auto read = lines_.next();
        if (!read) break;
        ++number_;
        if (read->too_long) {
            kept = false;
            long_row_->hand(read->end);
            state = long_row_->state();
        } else {
            std::string_view more = read->text;
            if (!decode(more, *read)) return Record::Whole;
            state = quote_state_after(more, separator, state);
            length += read->text.size();
            // From here on the record is handed on as it is read, the part kept so far first.
            if (length > kMaxTableLine) kept = false;
            if (kept) {
                record_ += more;
                record_original_ += read->text;
                record_original_ += read->end;
            } else {
                long_row_->hand(read->text);
                long_row_->hand(read->end);
            }
        }
        if (state != QuoteState::Quoted) {
            record = kept ? Record::Whole : Record::TooLong;
            break;
        }
        length += read->end.size();
        if (kept) record_ += read->end;
    }
    if (!kept) {
        record_.clear();
        record_original_.clear();
    }
    line = record_;
    row_.original = record_original_;
    row_.buffered = false;
    return record;
}

bool TableReader::start(std::string_view line) {
    TableFormat& format = layout_.format;
    const char separator = separator_of(trim(line, false), options_.header);
    TableFormat candidate = format;
    candidate.separator = separator;
    candidate.quoting = separator == ',' || separator == ';';
    candidate.escapes = separator == '\t';
    splitter_->split(line, candidate, split_);

    // Where each entry's name is: every column that names it.
    std::array<std::vector<std::size_t>, kEntryCount> found;
    std::array<std::string, kEntryCount> wanted;
    for (std::size_t k = 0; k < kEntryRows.size(); ++k) {
        wanted[k] = kEntryRows[k].name;
        for (const auto& [entry, name] : options_.columns.aliases) {
            if (entry == kEntryRows[k].name) wanted[k] = name;
        }
        const std::string name = folded(wanted[k]);
        for (std::size_t i = 0; i < split_.size(); ++i) {
            if (folded(split_[i]) == name) found[k].push_back(i);
        }
    }
    const bool named = options_.header && std::all_of(found.begin(), found.end(),
                                                      [](const auto& f) { return !f.empty(); });
    const bool numbers = std::any_of(split_.begin(), split_.end(), looks_like_number);
    decide_output(candidate, options_.output);
    if (!named && (numbers || !options_.header)) {
        if (!options_.columns.aliases.empty()) {
            refusal_ = "--columns называет столбцы заголовка, а строка " + std::to_string(number_) +
                       " — первая строка таблицы — не заголовок, а данные";
            return false;
        }
        // Data: the six entries in order, split the same way on every line.
        format = candidate;
        if (separator == '\t') {  // a table without a header: tabs are blanks
            format.separator = ' ';
            format.escapes = false;
            decide_output(format, options_.output);
        }
        return true;
    }

    // A header: it must name each entry once, each in a column of its own.
    const std::string where = "строка " + std::to_string(number_) + ": ";
    std::string problems;
    const auto add = [&](const std::string& problem) {
        problems += (problems.empty() ? "" : "; ") + problem;
    };
    std::string missing;
    std::string missing_aliases;
    for (std::size_t k = 0; k < kEntryRows.size(); ++k) {
        if (!found[k].empty()) continue;
        const bool aliased = folded(wanted[k]) != folded(kEntryRows[k].name);
        std::string& list = aliased ? missing_aliases : missing;
        list += (list.empty() ? "" : ", ") +
                (aliased ? escaped_text(wanted[k]) + " (" + std::string(kEntryRows[k].name) + ")"
                         : std::string(kEntryRows[k].name));
    }
    if (!missing_aliases.empty())
        add("в заголовке нет столбцов, названных в --columns: " + missing_aliases);
    if (!missing.empty()) {
        add("в ней нет чисел, но как заголовок она не называет столбцы " + missing +
            "; назовите их: --columns " + std::string(kEntryRows[0].name) +
            "=имя,...; строки над заголовком пропускает --skip N, а --no-header читает первую "
            "строку как данные");
    }
    for (std::size_t k = 0; k < kEntryRows.size(); ++k) {
        if (found[k].size() > 1) {
            add(escaped_text(wanted[k]) + " назван в заголовке " + std::to_string(found[k].size()) +
                " раза (столбцы " + std::to_string(found[k][0] + 1) + " и " +
                std::to_string(found[k][1] + 1) + ")");
        }
        for (std::size_t j = 0; j < k; ++j) {
            if (!found[k].empty() && !found[j].empty() && found[k][0] == found[j][0]) {
                add("столбец " + std::to_string(found[k][0] + 1) + " (" +
                    escaped_text(split_[found[k][0]]) + ") назван и для " +
                    std::string(kEntryRows[j].name) + ", и для " + std::string(kEntryRows[k].name));
            }
        }
    }
    if (!problems.empty()) {
        refusal_ = where + problems;
        return false;
    }
    format = candidate;
    format.header = true;
    decide_output(format, options_.output);
    layout_.names.assign(split_.begin(), split_.end());
    for (std::size_t k = 0; k < kEntryRows.size(); ++k)
        layout_.entry_column[k] = found[k][0];
    std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        return layout_.entry_column[a] < layout_.entry_column[b];
    });
    return false;
}

// The decimal mark of the table's numbers, from the first row whose fields were placed: a comma
// where ';' separates the fields, unless the entries there have points.
void TableReader::decide_decimal() {
    decimal_known_ = true;
    TableFormat& format = layout_.format;
    format.decimal = '.';
    if (format.separator != ';') return;
    bool comma = false, point = false;
    for (const std::size_t column : layout_.entry_column) {
        comma |= row_.fields[column].find(',') != std::string_view::npos;
        point |= row_.fields[column].find('.') != std::string_view::npos;
    }
    format.decimal = point && !comma ? '.' : ',';
}

void TableReader::read_row(std::string_view line, Record record, bool quotes) {
    row_.line = first_;
    row_.header = false;
    row_.problems.clear();
    row_.entries.reset();
    const auto where = [this] { return "строка " + std::to_string(first_); };
    const TableFormat& format = layout_.format;
    const std::size_t expected = layout_.names.size();

    if (record == Record::TooLong) {
        std::string problem = where() + ": строка длиннее ";
        if (number_ > first_) {
            problem = where() + ": запись до строки " + std::to_string(number_) +
                      " включительно (концы строк внутри кавычек) длиннее ";
        }
        row_.problems.push_back(
            {RowReason::TooLong, problem + std::to_string(kMaxTableLine) + " байт"});
        place_unsplit(false, true);
        return;
    }
    const bool split = splitter_->split(line, format, split_, quotes);
    if (!split || record == Record::OpenAtEnd) {
        row_.problems.push_back({RowReason::OpenQuote, where() + ": кавычка не закрыта"});
        place_unsplit(true, line.empty());
        return;
    }
    if (split_.size() != expected) {
        std::string problem = where() + ": нужно " + std::to_string(expected) +
                              " значений, найдено " + std::to_string(split_.size());
        if (format.separator == ',' && split_.size() > expected) {
            problem += "; если в числах десятичная запятая, поля разделяются точкой с запятой";
        }
        row_.problems.push_back({RowReason::FieldCount, std::move(problem)});
        place_unsplit(false, false);
        return;
    }
    row_.fields.swap(split_);
    if (!decimal_known_) decide_decimal();

    Entries entries;
    bool valid = true;
    // Where ';' separates the fields, a comma in a value is its point.
    const char comma = format.separator == ';' ? ',' : '.';
    for (const std::size_t k : order_) {  // in the order of the columns
        const std::size_t column = layout_.entry_column[k];
        // Most values are short decimals within their range, with nothing around them to trim:
        // taken as they are. Anything else goes the whole way below, which gives the same value.
        if (double number = 0; parse_short_decimal(row_.fields[column], comma, number) &&
                               store_short_decimal(kEntryRows[k], number, entries)) {
            continue;
        }
        std::string_view value = trim(row_.fields[column], format.separator != '\t');
        if (format.separator == ';' && value.find(',') != std::string_view::npos) {
            decimal_ = value;
            std::replace(decimal_.begin(), decimal_.end(), ',', '.');
            value = decimal_;
        }
        const CheckedEntry checked = check_data_entry(kEntryRows[k], value);
        if (checked.value) {
            store_entry(kEntryRows[k], *checked.value, entries);
            continue;
        }
        valid = false;
        std::string message = entry_problem(column, k, checked.message);
        row_.problems.push_back({reason_of(checked.message), std::move(message)});
    }
    if (valid) row_.entries = entries;
}

// What a refused value is told: where it is, and the entry table's message. Built in one string,
// apart from read_row: a file of refused rows makes one a row.
std::string TableReader::entry_problem(std::size_t column, std::size_t k, std::string_view cp866) {
    std::string message;
    message.reserve(64 + 2 * cp866.size());
    message += std::string_view("строка ");
    append_decimal(message, static_cast<std::size_t>(first_));
    message += std::string_view(", столбец ");
    append_decimal(message, column + 1);
    message += std::string_view(" (");
    message += kEntryRows[k].name;
    message += std::string_view("): ");
    message += utf8_of(cp866);
    return message;
}

std::string_view TableReader::utf8_of(std::string_view cp866) {
    for (const auto& [from, text] : utf8_messages_) {
        if (from == cp866) return text;
    }
    utf8_messages_.emplace_back(cp866, utf8_message(cp866));
    return utf8_messages_.back().second;
}

// A row whose fields cannot be told apart keeps the columns its header places: those before the
// first entry counted from the start, and, when the line was split whole into more fields than
// there are columns, those after the last entry counted from the end. The entries and the columns
// between them stay empty.
void TableReader::place_unsplit(bool split_failed, bool too_long) {
    const std::size_t expected = layout_.names.size();
    const auto [first, last] =
        std::minmax_element(layout_.entry_column.begin(), layout_.entry_column.end());
    row_.fields.assign(expected, std::string_view());
    if (too_long) return;
    for (std::size_t i = 0; i < *first && i < split_.size(); ++i)
        row_.fields[i] = split_[i];
    // Only more fields than columns (a decimal comma split a number) leave the end in place.
    if (split_failed || split_.size() <= expected) return;
    for (std::size_t i = *last + 1; i < expected; ++i) {
        const std::size_t from_end = expected - i;
        if (split_.size() >= from_end && split_.size() - from_end >= *first) {
            row_.fields[i] = split_[split_.size() - from_end];
        }
    }
}

}  // namespace effrad

#include "table/table_reader.h"

#include <algorithm>
#include <memory>

#include "entries/number_syntax.h"
#include "text/escape.h"

namespace effrad {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view text, bool tabs) {
    const auto pad = [tabs](char c) { return c == ' ' || c == '\r' || (tabs && c == '\t'); };
    while (!text.empty() && pad(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && pad(text.back()))
        text.remove_suffix(1);
    return text;
}

// How the fields of a line are separated: semicolons (then a comma inside a field is a decimal
// comma), else commas, else (for a header) tabs, else runs of blanks.
char separator_of(std::string_view line, bool header) {
    if (line.find(';') != std::string_view::npos) return ';';
    if (line.find(',') != std::string_view::npos) return ',';
    if (header && line.find('\t') != std::string_view::npos) return '\t';
    return ' ';
}

}  // namespace

// The fields of a line: views into the line, or into strings of its own for quoted fields.
class FieldSplitter {
public:
    // Splits `line` into `fields`. Fields separated by a character are read as RFC 4180 has
    // them: a field may be quoted, with "" for a quote inside, and blanks around a field are
    // dropped. False when a quote is not closed. The views last until the next split and as long
    // as the line.
    bool split(std::string_view line, char separator, std::vector<std::string_view>& fields) {
        fields.clear();
        quoted_ = 0;
        if (separator == ' ') {
            for (line = trim(line, true); !line.empty(); line = trim(line, true)) {
                std::size_t end = 0;
                while (end < line.size() && !is_blank(line[end]))
                    ++end;
                fields.push_back(line.substr(0, end));
                line.remove_prefix(end);
            }
            return true;
        }
        const bool tabs = separator != '\t';
        // Quoted fields are unquoted into unquoted_ first; their views are made once every one is
        // there, as the strings do not move after that.
        std::vector<std::pair<std::size_t, std::size_t>>& marks = marks_;
        marks.clear();
        for (;;) {
            std::size_t at = 0;
            while (at < line.size() && (line[at] == ' ' || (tabs && line[at] == '\t')))
                ++at;
            if (at < line.size() && line[at] == '"') {
                std::string& field = next_unquoted();
                bool closed = false;
                for (++at; at < line.size(); ++at) {
                    if (line[at] != '"') {
                        field += line[at];
                    } else if (at + 1 < line.size() && line[at + 1] == '"') {
                        field += '"';
                        ++at;
                    } else {
                        closed = true;
                        ++at;
                        break;
                    }
                }
                if (!closed) return false;
                line.remove_prefix(at);
                const auto end = line.find(separator);
                field += trim(line.substr(0, end), tabs);
                marks.emplace_back(fields.size(), quoted_ - 1);
                fields.emplace_back();
                if (end == std::string_view::npos) break;
                line.remove_prefix(end + 1);
            } else {
                const auto end = line.find(separator);
                fields.push_back(trim(line.substr(0, end), tabs));
                if (end == std::string_view::npos) break;
                line.remove_prefix(end + 1);
            }
        }
        for (const auto& [field, string] : marks)
            fields[field] = unquoted_[string];
        return true;
    }

private:
    std::string& next_unquoted() {
        if (quoted_ == unquoted_.size()) unquoted_.emplace_back();
        std::string& field = unquoted_[quoted_++];
        field.clear();
        return field;
    }

    std::vector<std::string> unquoted_;
    std::size_t quoted_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> marks_;
};

TableReader::~TableReader() = default;

namespace {

std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool looks_like_number(std::string_view field) {
    std::string text(field);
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

}  // namespace

TableReader::TableReader(ByteSource& input, TableColumns columns)
    : lines_(input, kMaxTableLine, true),
      columns_(std::move(columns)),
      splitter_(std::make_unique<FieldSplitter>()) {
    for (std::size_t k = 0; k < kEntryRows.size(); ++k) {
        layout_.names.emplace_back(kEntryRows[k].name);
        layout_.entry_column[k] = k;
        order_[k] = k;
    }
}

const TableRow* TableReader::next() {
    if (!refusal_.empty()) return nullptr;
    while (const auto read = lines_.next()) {
        ++number_;
        std::string_view line = read->text;
        if (!started_) {
            if (number_ == 1) {
                if (const auto encoding = foreign_encoding(line); !encoding.empty()) {
                    refusal_ =
                        "текст в кодировке " + std::string(encoding) + ", а читается только UTF-8";
                    return nullptr;
                }
                if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
            }
        }
        if (!read->too_long) {
            // Blank lines are passed over, but not a line of tabs where tabs separate the fields:
            // that is a row of empty fields.
            const std::string_view content = trim(line, true);
            const bool tab_row =
                layout_.separator == '\t' && line.find('\t') != std::string_view::npos;
            if ((content.empty() && !tab_row) || (!content.empty() && content.front() == '#')) {
                continue;
            }
            if (!started_) {
                started_ = true;
                if (!start(content)) {
                    row_.line = number_;
                    row_.header = true;
                    row_.fields.clear();
                    row_.problems.clear();
                    row_.entries.reset();
                    return &row_;
                }
            }
        } else {
            started_ = true;
        }
        read_row(line, read->too_long);
        return &row_;
    }
    started_ = true;
    return nullptr;
}

bool TableReader::start(std::string_view line) {
    const char separator = separator_of(line, true);
    splitter_->split(line, separator, split_);
    std::array<std::size_t, kEntryCount> found;
    found.fill(split_.size());
    for (std::size_t k = 0; k < kEntryRows.size(); ++k) {
        std::string wanted = folded(kEntryRows[k].name);
        for (const auto& [entry, name] : columns_.aliases) {
            if (entry == kEntryRows[k].name) wanted = folded(name);
        }
        for (std::size_t i = 0; i < split_.size() && found[k] == split_.size(); ++i) {
            if (folded(split_[i]) == wanted) found[k] = i;
        }
    }
    const bool named =
        std::none_of(found.begin(), found.end(), [&](std::size_t i) { return i == split_.size(); });
    if (named) {
        layout_.header = true;
        layout_.separator = separator;
        layout_.names.assign(split_.begin(), split_.end());
        layout_.entry_column = found;
        std::sort(order_.begin(), order_.end(),
                  [&](std::size_t a, std::size_t b) { return found[a] < found[b]; });
        return false;
    }
    if (std::none_of(split_.begin(), split_.end(), looks_like_number)) {
        std::string missing;
        for (std::size_t k = 0; k < kEntryRows.size(); ++k) {
            if (found[k] != split_.size()) continue;
            missing += missing.empty() ? "" : ", ";
            missing += kEntryRows[k].name;
        }
        notes_.push_back("строка " + std::to_string(number_) +
                         ": в ней нет чисел, но как заголовок она не называет столбцы " + missing +
                         "; она читается как данные");
    }
    return true;
}

void TableReader::read_row(std::string_view line, bool too_long) {
    row_.line = number_;
    row_.header = false;
    row_.problems.clear();
    row_.entries.reset();
    const auto where = [this] { return "строка " + std::to_string(number_); };
    const std::size_t expected = layout_.names.size();
    const char separator = layout_.header ? layout_.separator : separator_of(line, false);

    std::string problem;
    if (too_long) {
        problem = where() + ": строка длиннее " + std::to_string(kMaxTableLine) + " байт";
    } else if (!splitter_->split(line, separator, split_)) {
        problem = where() + ": кавычка не закрыта";
    } else {
        while (split_.size() > expected && split_.back().empty())
            split_.pop_back();  // a separator at the end of the line
        if (split_.size() != expected) {
            problem = where() + ": нужно " + std::to_string(expected) + " значений, найдено " +
                      std::to_string(split_.size());
            if (separator == ',' && split_.size() > expected) {
                problem += "; если в числах десятичная запятая, поля разделяются точкой с запятой";
            }
        }
    }
    if (!problem.empty()) {
        // The six values cannot be told apart: only the columns before the first of them keep
        // their place, everything else is left empty.
        row_.problems.push_back(std::move(problem));
        const std::size_t identity =
            too_long ? 0
                     : *std::min_element(layout_.entry_column.begin(), layout_.entry_column.end());
        row_.fields.resize(expected);
        for (std::size_t i = 0; i < expected; ++i)
            row_.fields[i] = i < identity && i < split_.size() ? split_[i] : std::string_view();
        return;
    }
    row_.fields.swap(split_);

    Entries entries;
    bool valid = true;
    for (const std::size_t k : order_) {  // in the order of the columns
        const std::size_t column = layout_.entry_column[k];
        std::string_view value = row_.fields[column];
        if (separator == ';' && value.find(',') != std::string_view::npos) {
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
        std::string message = where() + ", столбец " + std::to_string(column + 1) + " (" +
                              std::string(kEntryRows[k].name) + "): ";
        append_cp866_as_utf8(message, checked.message);
        row_.problems.push_back(std::move(message));
    }
    if (valid) row_.entries = entries;
}

}  // namespace effrad

// Fuzz target: the table mode against a small model of its rules, written apart from the reader
// and the writers. The fuzzer's bytes do not go in as they are: they choose a table (title lines
// passed over with --skip, a header or none, extra columns and their places, the separator, the
// cells of each row from vocabularies whose meaning the model knows, comments, blank lines, line
// ends, a byte-order mark, Windows-1251 bytes), the options (--full, the output format, the
// encoding, --missing, --no-header, --columns), the pieces the input is read in and the byte at
// which a read fails, if any. The model knows what each cell is, so it predicts the whole output,
// every message and the rejects file:
// - every row whose line was complete before a failed read has its output row, in order, with the
//   input's fields (quoted or escaped as the output format has it) and F (and the quantities) with
//   the decimal mark of the input's numbers, computed by the model from the values it chose;
// - one message per refused value with the line and the column, per row with the wrong number of
//   fields (such a row keeping the columns its header places); gaps without a message under
//   --missing empty; a summary after refused rows or gaps; the original lines of refused rows,
//   header first, in the rejects; a headerless first line without numbers, or bytes that are not
//   UTF-8, refuse the input there; the failed read last;
// - the status: 2 after a failed read or a refused input, 1 after any refused row, 0 otherwise;
// - the round trip: without refused rows, the output read back by a reader of its own format,
//   less the added columns, is the input's fields;
// - on two threads, with the input cut into chunks of a size the fuzzer picks, the output, the
//   messages, the rejects and the status are those of one thread, byte for byte.
// The value syntax and the entries' messages are the entry table's (tested on their own); the
// flux is the model's computation, formatted with the fixed-point formatter.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entries/entry_table.h"
#include "model/effective_radiation.h"
#include "oracle.h"
#include "support/memory_streams.h"
#include "table/table_run.h"
#include "text/fixed_point.h"

namespace {

using namespace effrad;
using effrad::fuzz::escaped;
using effrad::fuzz::expect;

// A value of an entry as the generator writes it, and what the program must make of it.
// A latitude of data has a range of its own, -90..90, with a message of its own.
enum class Kind { Valid, OutOfRange, LatitudeOutOfRange, NotANumber, Missing };
struct Value {
    std::string_view text;
    double number;  // for Valid
    Kind kind;
};

// Per entry, in the order of kEntryRows.
const std::array<std::vector<Value>, 6> kValues = {{
    {{"20", 20, Kind::Valid},
     {"-5.5", -5.5, Kind::Valid},
     {"50", 50, Kind::Valid},
     {"-30", -30, Kind::Valid},
     {"51", 0, Kind::OutOfRange},
     {"abc", 0, Kind::NotANumber},
     {"", 0, Kind::Missing},
     {"NA", 0, Kind::Missing}},
    {{"10", 10, Kind::Valid},
     {"-12.25", -12.25, Kind::Valid},
     {"1e1", 10, Kind::Valid},
     {"-30.5", 0, Kind::OutOfRange},
     {"1O", 0, Kind::NotANumber},
     {"nan", 0, Kind::Missing}},
    {{"0.5", 0.5, Kind::Valid},
     {"0", 0, Kind::Valid},
     {"1", 1, Kind::Valid},
     {".3", 0.3, Kind::Valid},
     {"1.5", 0, Kind::OutOfRange},
     {"", 0, Kind::Missing}},
    {{"45", 45, Kind::Valid},
     {"0", 0, Kind::Valid},
     {"90", 90, Kind::Valid},
     {"45.0", 45, Kind::Valid},
     {"4.5e1", 45, Kind::Valid},
     {"$2D", 45, Kind::Valid},
     {"45.5", 45, Kind::Valid},
     {"-5.75", 5, Kind::Valid},
     {"-90", 90, Kind::Valid},
     {"91", 0, Kind::LatitudeOutOfRange},
     {"-90.5", 0, Kind::LatitudeOutOfRange},
     {"N/A", 0, Kind::Missing}},
    {{"25", 25, Kind::Valid},
     {"-50", -50, Kind::Valid},
     {"200", 200, Kind::Valid},
     {"-8.5", -8.5, Kind::Valid},
     {"201", 0, Kind::OutOfRange},
     {"x", 0, Kind::NotANumber}},
    {{"0.95", 0.95, Kind::Valid},
     {"1", 1, Kind::Valid},
     {"0", 0, Kind::Valid},
     {"1.01", 0, Kind::OutOfRange},
     {"null", 0, Kind::Missing}},
}};

// Cells of the columns that pass through, as text (UTF-8): separators, quotes where Python's csv
// reads them as characters or as quoting, blanks at the ends, backslashes before the letters of the
// TSV escapes, control characters (C1 among them), Cyrillic letters, a station id starting with #.
constexpr std::array<std::string_view, 14> kExtras = {
    "27612", "2024-01-05", "Москва, ВДНХ", "a;b", "say \"hi\"",    " padded ", "\x1b[1m",
    "",      "\x07",       "\"q\" name",   "#1",  "C:\\temp\\new", "\xc2\x9b", "Мо"};
constexpr std::array<std::string_view, 3> kExtraNames = {"station", "date", "note"};
// The extra whose bytes in the input are Windows-1251 ("Мо"): refused as UTF-8.
constexpr std::size_t kLegacyExtra = 13;
constexpr std::size_t kC1Extra = 12;  // not in Windows-1251

// The model's TSV field: \t \n \r for those characters, \\ for a backslash that would otherwise
// read as the start of one of them.
std::string tsv_field(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\\' && i + 1 < text.size() &&
                   std::string_view("tnr\\\t\n\r").find(text[i + 1]) != std::string_view::npos) {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

std::string csv_quoted(std::string_view text) {
    std::string cell = "\"";
    for (const char c : text)
        cell += c == '"' ? std::string("\"\"") : std::string(1, c);
    return cell + "\"";
}

// The model's output field: CSV quoted when it holds the separator, a quote, CR or LF; TSV escaped.
std::string output_field(std::string_view text, bool csv, char separator) {
    if (!csv) return tsv_field(text);
    const bool quote =
        text.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos;
    return quote ? csv_quoted(text) : std::string(text);
}

// The model's input cell: quoted where a quote opens the field or it holds the separator (or when
// the fuzzer says so, where quotes are read); escaped in TSV.
std::string input_cell(std::string_view text, char separator, bool quote) {
    if (separator == '\t') return tsv_field(text);
    const bool needs =
        text.find(separator) != std::string_view::npos || (!text.empty() && text.front() == '"');
    if (!needs && !quote) return std::string(text);
    return csv_quoted(text);
}

// Text of ASCII and the letters А–я in Windows-1251.
std::string cp1251(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += utf8[i];
            continue;
        }
        const unsigned c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        out += static_cast<char>(0xC0 + (c - 0x410));
        ++i;
    }
    return out;
}

// An independent reading of the output: RFC 4180 CSV (quoted fields may hold line ends) or TSV
// with its escapes.
std::vector<std::vector<std::string>> read_output(std::string_view text, bool csv, char separator) {
    std::vector<std::vector<std::string>> rows;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> row;
    std::string field;
    if (csv) {
        bool quoted = false, was_quoted = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    field += c;
                }
            } else if (c == '"' && field.empty() && !was_quoted) {
                quoted = was_quoted = true;
            } else if (c == separator) {
                row.push_back(std::exchange(field, {}));
                was_quoted = false;
            } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                continue;
            } else if (c == '\n') {
                row.push_back(std::exchange(field, {}));
                rows.push_back(std::exchange(row, {}));
                was_quoted = false;
            } else {
                field += c;
            }
        }
        return rows;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char n = text[++i];
            field += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n == '\\' ? '\\' : '?';
            if (std::string_view("tnr\\").find(n) == std::string_view::npos) {
                field.back() = '\\';
                --i;
            }
        } else if (c == '\t') {
            row.push_back(std::exchange(field, {}));
        } else if (c == '\n') {
            row.push_back(std::exchange(field, {}));
            rows.push_back(std::exchange(row, {}));
        } else {
            field += c;
        }
    }
    return rows;
}

std::string significant(double value, char point) {
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17).ptr;
    std::string text(buffer, end);
    std::replace(text.begin(), text.end(), '.', point);
    return text;
}

// Hands out the input in pieces; a read at `fail_at` bytes fails.
class PiecewiseSource final : public ByteSource {
public:
    PiecewiseSource(std::string_view input, std::size_t piece, std::size_t fail_at)
        : input_(input), piece_(piece), fail_at_(fail_at) {}
    std::size_t read(char* buffer, std::size_t size) override {
        if (at_ == fail_at_) throw ReadError("Input/output error");
        const std::size_t end = std::min({input_.size(), fail_at_, at_ + piece_, at_ + size});
        input_.copy(buffer, end - at_, at_);
        const std::size_t n = end - at_;
        at_ = end;
        return n;
    }

private:
    std::string_view input_;
    std::size_t piece_;
    std::size_t fail_at_;
    std::size_t at_ = 0;
};

enum class Reason { Missing, NotANumber, OutOfRange, FieldCount };

struct Line {
    std::string text;  // as the input has it (in its encoding)
    std::string end;   // "\n", "\r\n", "\r" or "" (the last line only)
    // What the line is for the model.
    bool header = false;
    bool skipped = false;              // a title, a comment or a blank line
    bool legacy = false;               // holds bytes that are not UTF-8
    std::vector<std::string> cells;    // the row's fields as read (text), when placed
    std::vector<std::string> written;  // the fields as the line has them
    std::array<const Value*, 6> values{};
    int count_change = 0;
    bool any_number = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider fuzz(data, size);
    const bool header = fuzz.ConsumeBool();
    const std::size_t extras = header ? fuzz.ConsumeIntegralInRange<std::size_t>(0, 3) : 0;
    constexpr std::array<char, 3> kHeaderSeparators = {',', ';', '\t'};
    constexpr std::array<char, 3> kPlainSeparators = {',', ';', ' '};
    const char separator =
        header ? fuzz.PickValueInArray(kHeaderSeparators) : fuzz.PickValueInArray(kPlainSeparators);
    const bool quotes_read = separator == ',' || separator == ';';
    TableOptions options;
    options.full = fuzz.ConsumeBool();
    options.output = static_cast<TableOptions::Output>(fuzz.ConsumeIntegralInRange<int>(0, 3));
    options.encoding = fuzz.ConsumeBool() ? TextEncoding::Cp1251 : TextEncoding::Utf8;
    options.missing =
        fuzz.ConsumeBool() ? TableOptions::Missing::Empty : TableOptions::Missing::Refuse;
    options.header = header || fuzz.ConsumeBool();  // --no-header only where there is none
    options.skip = fuzz.ConsumeIntegralInRange<std::size_t>(0, 2);
    const bool legacy = options.encoding == TextEncoding::Cp1251;
    const bool bom = fuzz.ConsumeBool();
    const bool renamed = header && fuzz.ConsumeBool();  // --columns T=temp
    if (renamed) options.columns.aliases = {{"T", "temp"}};

    // Where each column is: the six entries and the extras in an order the fuzzer picks.
    const std::size_t width = 6 + extras;
    std::vector<int> column_of(width);  // 0..5 an entry, 6.. an extra
    for (std::size_t i = 0; i < width; ++i)
        column_of[i] = static_cast<int>(i);
    if (header) {
        for (std::size_t i = width; i > 1; --i)
            std::swap(column_of[i - 1],
                      column_of[fuzz.ConsumeIntegralInRange<std::size_t>(0, i - 1)]);
    }
    std::size_t first_entry = width, last_entry = 0;
    for (std::size_t i = 0; i < width; ++i) {
        if (column_of[i] < 6) {
            first_entry = std::min(first_entry, i);
            last_entry = std::max(last_entry, i);
        }
    }

    const bool csv_out = options.output == TableOptions::Output::Csv ||
                         options.output == TableOptions::Output::Excel ||
                         (options.output == TableOptions::Output::AsInput && header && quotes_read);
    const bool excel = options.output == TableOptions::Output::Excel;
    const char out_separator = !csv_out                                      ? '\t'
                               : excel                                       ? ';'
                               : options.output == TableOptions::Output::Csv ? ','
                                                                             : separator;
    const std::string out_end = excel ? "\r\n" : "\n";

    std::vector<Line> lines;
    for (std::size_t i = 0; i < options.skip; ++i) {
        Line title;
        title.text = "Станция 27612; январь, 2024";
        if (legacy) title.text = cp1251(title.text);
        title.skipped = true;
        lines.push_back(std::move(title));
    }
    const auto comment = [&] {
        Line line;
        line.text = "# a comment, 1, 2";
        line.skipped = true;
        return line;
    };
    std::vector<std::string> names;
    if (header) {
        if (fuzz.ConsumeBool()) lines.push_back(comment());
        Line line;
        line.header = true;
        for (std::size_t i = 0; i < width; ++i) {
            std::string name =
                column_of[i] < 6
                    ? std::string(kEntryRows[static_cast<std::size_t>(column_of[i])].name)
                    : std::string(kExtraNames[static_cast<std::size_t>(column_of[i] - 6)]);
            if (renamed && name == "T") name = "temp";
            if (fuzz.ConsumeBool()) {
                for (char& c : name)
                    c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            }
            line.text += (i > 0 ? std::string(1, separator) : "") + name;
            names.push_back(name);
        }
        lines.push_back(std::move(line));
    } else {
        for (const EntryRow& row : kEntryRows)
            names.emplace_back(row.name);
    }

    const std::size_t rows = fuzz.ConsumeIntegralInRange<std::size_t>(0, 12);
    for (std::size_t r = 0; r < rows; ++r) {
        Line line;
        const int shape = fuzz.ConsumeIntegralInRange<int>(0, 9);
        if (shape == 0 && !header) {  // with a header, # starts a comment only before it
            lines.push_back(comment());
            continue;
        }
        if (shape == 1) {
            line.text = fuzz.ConsumeBool() ? "" : "  ";
            line.skipped = true;
            lines.push_back(std::move(line));
            continue;
        }
        std::vector<std::string> cells(width);
        std::vector<bool> numeric(width, false);
        std::vector<bool> foreign(width, false);  // Windows-1251 bytes in a UTF-8 file
        for (std::size_t i = 0; i < width; ++i) {
            if (column_of[i] < 6) {
                const auto k = static_cast<std::size_t>(column_of[i]);
                const Value& value =
                    kValues[k][fuzz.ConsumeIntegralInRange<std::size_t>(0, kValues[k].size() - 1)];
                line.values[k] = &value;
                cells[i] = std::string(value.text);
                if (separator == ';' && fuzz.ConsumeBool())
                    std::replace(cells[i].begin(), cells[i].end(), '.', ',');
                numeric[i] = value.kind == Kind::Valid || value.kind == Kind::OutOfRange ||
                             value.kind == Kind::LatitudeOutOfRange;
            } else {
                std::size_t extra = fuzz.ConsumeIntegralInRange<std::size_t>(0, kExtras.size() - 1);
                if (legacy && extra == kC1Extra) extra = 0;
                cells[i] = std::string(kExtras[extra]);
                foreign[i] = extra == kLegacyExtra && !legacy;
            }
            // Where blanks separate the fields, a field can be neither empty nor hold a blank.
            if (separator == ' ' && cells[i].empty()) cells[i] = "NA";
        }
        line.count_change = shape == 2 ? -1 : shape == 3 ? 1 : 0;
        line.written = cells;
        if (line.count_change < 0) {
            line.written.pop_back();
            numeric.pop_back();
        }
        if (line.count_change > 0) {
            line.written.emplace_back("1");
            numeric.push_back(true);
        }
        line.any_number = std::find(numeric.begin(), numeric.end(), true) != numeric.end();
        for (std::size_t i = 0; i < line.written.size(); ++i) {
            if (i > 0) line.text += separator;
            std::string cell = separator == ' ' ? line.written[i]
                                                : input_cell(line.written[i], separator,
                                                             quotes_read && fuzz.ConsumeBool());
            if (legacy) cell = cp1251(cell);
            if (i < width && foreign[i]) {
                cell.replace(cell.find("Мо"), std::string_view("Мо").size(), "\xcc\xee");
                line.legacy = true;
            }
            line.text += cell;
        }
        line.cells = cells;
        // A line must not look blank: a row of empty fields is written out as such only where
        // a separator shows it.
        if (line.text.find_first_not_of(" \t") == std::string::npos &&
            !(header && separator == '\t' && !line.text.empty())) {
            line.skipped = true;
        }
        lines.push_back(std::move(line));
    }

    // Line ends, the byte-order mark, where the read fails, the pieces.
    std::string input = bom ? "\xEF\xBB\xBF" : "";
    std::vector<std::size_t> starts, ends;  // the offsets of each line and after its end
    constexpr std::array<std::string_view, 3> kEnds = {"\n", "\r\n", "\r"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        line.end = std::string(fuzz.PickValueInArray(kEnds));
        // A lone CR before an empty line's LF would make one CR LF of two line ends.
        if (i > 0 && lines[i - 1].end == "\r" && line.text.empty() && line.end[0] == '\n') {
            line.end = "\r";
        }
        if (i + 1 == lines.size() && fuzz.ConsumeBool()) line.end.clear();
        starts.push_back(input.size());
        input += line.text;
        input += line.end;
        ends.push_back(input.size());
    }
    const bool fails = fuzz.ConsumeBool();
    const std::size_t fail_at =
        fails ? fuzz.ConsumeIntegralInRange<std::size_t>(0, input.size()) : input.size() + 1;
    const std::size_t piece = fuzz.ConsumeIntegralInRange<std::size_t>(1, 300);
    // Last, so that the inputs found before it decode as they did: with none left, chunks of one
    // record each.
    const std::size_t chunk_bytes = fuzz.ConsumeIntegralInRange<std::size_t>(1, 400);

    // A line is read when its end was read, and a CR also the byte after it (which may make CR
    // LF), unless the input ended there; the last line without an end when the input ended.
    auto complete = [&](std::size_t i) {
        const Line& line = lines[i];
        if (!fails) return true;
        if (line.end.empty()) return false;
        const std::size_t last = ends[i] - 1;  // the line end's last byte
        if (line.end == "\r") return last + 1 < fail_at;
        return last < fail_at;
    };

    std::string expected_out, expected_errors, expected_rejects;
    bool header_written = false;
    auto write_row = [&](const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            expected_out += (i > 0 ? std::string(1, out_separator) : "") +
                            output_field(fields[i], csv_out, out_separator);
        expected_out += out_end;
    };
    auto write_header = [&] {
        if (header_written) return;
        header_written = true;
        if (excel) expected_out += "\xEF\xBB\xBF";
        std::vector<std::string> head = names;
        head.emplace_back("F");
        if (options.full) {
            for (const QuantityRow& q : kQuantityRows)
                head.emplace_back(q.name);
        }
        write_row(head);
    };
    const std::string hint =
        "текст не в UTF-8; если файл в другой кодировке, укажите её: --encoding cp1251 "
        "(Windows, Excel) или --encoding cp866 (DOS)";
    std::string header_original;
    std::size_t read = 0, computed = 0, refused = 0, gaps = 0;
    std::array<std::size_t, 4> by_reason{};
    std::optional<char> decimal;
    bool stopped = false;  // refused whole: the run ends there
    bool seen_data = false;
    std::vector<std::vector<std::string>> expected_fields;  // for the round trip
    for (std::size_t i = 0; i < lines.size() && !stopped; ++i) {
        const Line& line = lines[i];
        if (!complete(i)) break;
        if (line.end.empty() && line.text.empty()) continue;
        const std::string where = "строка " + std::to_string(i + 1);
        if (line.legacy) {
            const std::size_t at = starts[i] + line.text.find('\xcc');
            expected_errors += "effrad: fuzz: " + where + ", байт " + std::to_string(at) +
                               " от начала: " + hint + "\n";
            stopped = true;
            break;
        }
        if (line.skipped) continue;
        if (line.header) {
            header_original = (i == 0 && bom ? "\xEF\xBB\xBF" : "") + line.text + line.end;
            write_header();
            expected_fields.push_back(names);
            continue;
        }
        if (!seen_data && !header && options.header && !line.any_number) {
            expected_errors += "effrad: fuzz: " + where +
                               ": в ней нет чисел, но как заголовок она не называет столбцы T, "
                               "Td, n, lat, T0, eps; назовите их: --columns T=имя,...; строки "
                               "над заголовком пропускает --skip N, а --no-header читает первую "
                               "строку как данные\n";
            stopped = true;
            break;
        }
        seen_data = true;
        write_header();
        ++read;
        std::vector<std::string> out;
        std::vector<std::pair<Reason, std::string>> problems;
        Entries entries;
        if (line.count_change != 0) {
            const std::size_t found = line.written.size();
            std::string message = where + ": нужно " + std::to_string(width) +
                                  " значений, найдено " + std::to_string(found);
            if (found > width && separator == ',')
                message += "; если в числах десятичная запятая, поля разделяются точкой с запятой";
            problems.emplace_back(Reason::FieldCount, message);
            out.assign(width, "");
            for (std::size_t c = 0; c < first_entry && c < found; ++c)
                out[c] = line.written[c];
            if (found > width) {
                for (std::size_t c = last_entry + 1; c < width; ++c) {
                    const std::size_t from = found - (width - c);
                    if (from >= first_entry) out[c] = line.written[from];
                }
            }
        } else {
            out = line.cells;
            if (!decimal) {
                bool comma = false, point = false;
                for (std::size_t c = 0; c < width; ++c) {
                    if (column_of[c] >= 6) continue;
                    comma |= line.cells[c].find(',') != std::string::npos;
                    point |= line.cells[c].find('.') != std::string::npos;
                }
                decimal = separator == ';' && !(point && !comma) ? ',' : '.';
            }
            for (std::size_t c = 0; c < width; ++c) {
                if (column_of[c] >= 6) continue;
                const auto k = static_cast<std::size_t>(column_of[c]);
                const EntryRow& row = kEntryRows[k];
                std::string message;
                Reason reason = Reason::OutOfRange;
                switch (line.values[k]->kind) {
                    case Kind::Valid:
                        store_entry(row, line.values[k]->number, entries);
                        continue;
                    case Kind::OutOfRange:
                        message = utf8_message(row.message);
                        break;
                    case Kind::LatitudeOutOfRange:
                        message = utf8_message(kLatitudeDataMessage);
                        break;
                    case Kind::NotANumber:
                        message = utf8_message(kEntryMessage);
                        reason = Reason::NotANumber;
                        break;
                    case Kind::Missing:
                        message = utf8_message(kMissingMessage);
                        reason = Reason::Missing;
                        break;
                }
                problems.emplace_back(reason, where + ", столбец " + std::to_string(c + 1) + " (" +
                                                  std::string(row.name) + "): " + message);
            }
        }
        const bool gaps_allowed = options.missing == TableOptions::Missing::Empty;
        const bool gap = !problems.empty() && gaps_allowed &&
                         std::all_of(problems.begin(), problems.end(),
                                     [](const auto& p) { return p.first == Reason::Missing; });
        if (gap) {
            ++gaps;
        } else if (!problems.empty()) {
            ++refused;
            std::array<bool, 4> seen{};
            for (const auto& [reason, message] : problems) {
                if (gaps_allowed && reason == Reason::Missing) continue;
                const auto r = static_cast<std::size_t>(reason);
                if (!seen[r]) {
                    seen[r] = true;
                    ++by_reason[r];
                }
                expected_errors += "effrad: " + message + "\n";
            }
            if (expected_rejects.empty()) expected_rejects = header_original;
            // The line as it came: the first one with the file's byte-order mark.
            expected_rejects += (i == 0 && bom ? "\xEF\xBB\xBF" : "") + line.text + line.end;
        } else {
            ++computed;
        }
        const char point = excel ? ',' : decimal.value_or('.');
        out.resize(width);
        expected_fields.push_back(out);
        if (problems.empty()) {
            const Quantities q = compute_effective_radiation(entries);
            std::string flux = format_fixed(q.F0, 0, 2);
            std::replace(flux.begin(), flux.end(), '.', point);
            out.push_back(flux);
            if (options.full) {
                for (const double v : {q.F1, q.KT, q.KV, q.COB, q.KOB, q.F0})
                    out.push_back(significant(v, point));
            }
        }
        out.resize(width + 1 + (options.full ? 6 : 0));
        write_row(out);
    }
    if (fails && !stopped) expected_errors += "effrad: fuzz: Input/output error\n";
    if (!fails && !stopped) {
        write_header();
        if (refused > 0 || gaps > 0) {
            constexpr std::array<std::string_view, 4> kReasonNames = {
                "нет значения", "не число", "вне диапазона", "не то число полей"};
            std::string summary = "effrad: fuzz: строк прочитано " + std::to_string(read) +
                                  ", вычислено " + std::to_string(computed);
            if (gaps > 0) summary += ", с пропусками (пустой F) " + std::to_string(gaps);
            summary += ", отклонено " + std::to_string(refused);
            bool first = true;
            for (std::size_t r = 0; r < by_reason.size(); ++r) {
                if (by_reason[r] == 0) continue;
                summary += (first ? ": " : ", ") + std::string(kReasonNames[r]) + " " +
                           std::to_string(by_reason[r]);
                first = false;
            }
            expected_errors += summary + "\n";
        }
    }
    const ExitStatus expected_status = fails || stopped ? ExitStatus::CannotRead
                                       : refused > 0    ? ExitStatus::ValueRefused
                                                        : ExitStatus::Done;

    PiecewiseSource source(input, piece, fail_at);
    test_support::MemorySink out, errors, rejects;
    const ExitStatus status = run_table(source, "fuzz", out, errors, options, &rejects);
    const auto describe = [&](std::string_view what) {
        return std::string(what) + " for the input \"" + escaped(input, !legacy) +
               "\" (pieces of " + std::to_string(piece) + ", failing at " +
               (fails ? std::to_string(fail_at) : std::string("none")) + ")\nexpected:\n" +
               escaped(expected_out, true) + "\ngot:\n" + escaped(out.text, true) +
               "\nexpected messages:\n" + escaped(expected_errors, true) + "\ngot:\n" +
               escaped(errors.text, true) + "\nexpected rejects:\n" +
               escaped(expected_rejects, !legacy) + "\ngot:\n" + escaped(rejects.text, !legacy);
    };
    expect(out.text == expected_out, [&] { return describe("output"); });
    expect(errors.text == expected_errors, [&] { return describe("messages"); });
    expect(rejects.text == expected_rejects, [&] { return describe("rejects"); });
    expect(status == expected_status, [&] { return describe("status"); });

    // On threads, the input cut into chunks of whole records: the same bytes, messages and status.
    TableOptions threaded = options;
    threaded.threads = 2;
    threaded.chunk_bytes = chunk_bytes;
    PiecewiseSource again(input, piece, fail_at);
    test_support::MemorySink threaded_out, threaded_errors, threaded_rejects;
    const ExitStatus threaded_status =
        run_table(again, "fuzz", threaded_out, threaded_errors, threaded, &threaded_rejects);
    const auto differs = [&](std::string_view what) {
        return describe(what) + "\non two threads, chunks of " + std::to_string(chunk_bytes) +
               " bytes:\n" + escaped(threaded_out.text, true) + "\nmessages:\n" +
               escaped(threaded_errors.text, true);
    };
    expect(threaded_out.text == out.text, [&] { return differs("threaded output"); });
    expect(threaded_errors.text == errors.text, [&] { return differs("threaded messages"); });
    expect(threaded_rejects.text == rejects.text, [&] { return differs("threaded rejects"); });
    expect(threaded_status == status, [&] { return differs("threaded status"); });

    // The round trip: without refused rows, the output read as its format has it, less the
    // columns the program adds, is the input's fields.
    if (status == ExitStatus::Done && header_written) {
        std::vector<std::vector<std::string>> back = read_output(out.text, csv_out, out_separator);
        if (!header) back.erase(back.begin());  // the names the program gave
        for (auto& row : back)
            row.resize(std::min(row.size(), width));
        expect(back == expected_fields, [&] { return describe("round trip"); });
    }
    return 0;
}

// Fuzz target: the table mode against a small model of its rules, written apart from the reader
// and the writers. The fuzzer's bytes do not go in as they are: they choose a table (a header or
// none, extra columns and their places, the separator, the cells of each row from vocabularies
// whose meaning the model knows, comments, blank lines, line ends, a byte-order mark), the
// options, the pieces the input is read in and the byte at which a read fails, if any. The model
// knows what each cell is, so it predicts the whole output and every message:
// - every row whose line was complete before a failed read has its output row, in order, with the
//   input's columns (escaped and quoted as the output format has it) and F (and the quantities),
//   computed by the model from the values it chose;
// - one message per refused value with the line and the column, per row with the wrong number of
//   fields (such a row keeping only the columns before the first input); a note for a headerless
//   first line without numbers; the failed read last;
// - the status: 2 after a failed read, 1 after any refused row, 0 otherwise.
// The value syntax and the entries' messages are the entry table's (tested on their own); the
// flux is the model's computation, formatted with the fixed-point formatter.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/table_run.h"
#include "entries/entry_table.h"
#include "model/effective_radiation.h"
#include "oracle.h"
#include "support/memory_streams.h"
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

// Cells of the columns that pass through: separators, quotes, blanks at the ends, control
// characters and Cyrillic letters among them.
constexpr std::array<std::string_view, 9> kExtras = {
    "27612", "2024-01-05", "Москва, ВДНХ", "a;b", "say \"hi\"", " padded ", "\x1b[1m", "", "\x07"};
constexpr std::array<std::string_view, 3> kExtraNames = {"station", "date", "note"};

bool is_control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// The model's output field: control characters as \xNN; in CSV quoted when it holds the
// separator, a quote or blanks at its ends.
std::string output_field(std::string_view text, bool csv, char separator) {
    std::string body;
    for (const char c : text) {
        if (is_control(c)) {
            static constexpr char kHex[] = "0123456789abcdef";
            body += "\\x";
            body += kHex[static_cast<unsigned char>(c) >> 4];
            body += kHex[static_cast<unsigned char>(c) & 0xF];
        } else if (c == '"' && csv) {
            body += "\"\"";
        } else {
            body += c;
        }
    }
    const bool quote = csv && (text.find(separator) != std::string_view::npos ||
                               text.find('"') != std::string_view::npos ||
                               (!text.empty() && (text.front() == ' ' || text.back() == ' ')));
    return quote ? "\"" + body + "\"" : body;
}

// The model's input cell: quoted when the reader would otherwise split or trim it (or when the
// fuzzer says so, where quotes are read).
std::string input_cell(std::string_view text, char separator, bool quote) {
    const bool needs = text.find(separator) != std::string_view::npos ||
                       text.find('"') != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!needs && !quote) return std::string(text);
    std::string cell = "\"";
    for (const char c : text)
        cell += c == '"' ? std::string("\"\"") : std::string(1, c);
    return cell + "\"";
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

struct Line {
    std::string text;
    std::string end;  // "\n", "\r\n", "\r" or "" (the last line only)
    // What the line is for the model.
    bool header = false;
    bool skipped = false;               // a comment or a blank line
    std::vector<std::string> out;       // the expected output row (fields)
    std::vector<std::string> messages;  // the expected messages, before the row
    bool refused = false;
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
    const bool quotes_read = separator != ' ';
    TableOptions options;
    options.full = fuzz.ConsumeBool();
    options.output = static_cast<TableOptions::Output>(fuzz.ConsumeIntegralInRange<int>(0, 2));
    const bool bom = fuzz.ConsumeBool();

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
    std::size_t first_entry = width;
    for (std::size_t i = 0; i < width; ++i) {
        if (column_of[i] < 6) first_entry = std::min(first_entry, i);
    }

    const bool csv_out =
        options.output == TableOptions::Output::Csv ||
        (options.output == TableOptions::Output::AsInput && header && separator != '\t');
    const char out_separator = csv_out ? (header && separator == ';' ? ';' : ',') : '\t';
    const char point = csv_out && out_separator == ';' ? ',' : '.';

    std::vector<Line> lines;
    std::vector<std::string> names;
    if (header) {
        Line line;
        line.header = true;
        for (std::size_t i = 0; i < width; ++i) {
            std::string name =
                column_of[i] < 6
                    ? std::string(kEntryRows[static_cast<std::size_t>(column_of[i])].name)
                    : std::string(kExtraNames[static_cast<std::size_t>(column_of[i] - 6)]);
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
    bool first_data = !header;
    for (std::size_t r = 0; r < rows; ++r) {
        Line line;
        const int shape = fuzz.ConsumeIntegralInRange<int>(0, 9);
        if (shape == 0) {
            line.text = "# a comment, 1, 2";
            line.skipped = true;
            lines.push_back(std::move(line));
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
        std::array<const Value*, 6> values{};
        for (std::size_t i = 0; i < width; ++i) {
            if (column_of[i] < 6) {
                const auto k = static_cast<std::size_t>(column_of[i]);
                const Value& value =
                    kValues[k][fuzz.ConsumeIntegralInRange<std::size_t>(0, kValues[k].size() - 1)];
                values[k] = &value;
                cells[i] = std::string(value.text);
                if (separator == ';' && fuzz.ConsumeBool())
                    std::replace(cells[i].begin(), cells[i].end(), '.', ',');
                numeric[i] = value.kind == Kind::Valid || value.kind == Kind::OutOfRange ||
                             value.kind == Kind::LatitudeOutOfRange;
            } else {
                cells[i] = std::string(fuzz.PickValueInArray(kExtras));
            }
            // Where blanks separate the fields, a field can be neither empty nor hold a blank.
            if (separator == ' ' && cells[i].empty()) cells[i] = "NA";
        }
        // A line must not look blank: a row of empty fields is written out as such only where
        // a separator shows it.
        const int count_change = shape == 2 ? -1 : shape == 3 ? 1 : 0;
        std::vector<std::string> written = cells;
        if (count_change < 0) {
            written.pop_back();
            numeric.pop_back();
        }
        if (count_change > 0) {
            written.emplace_back("1");
            numeric.push_back(true);
        }
        const bool any_number = std::find(numeric.begin(), numeric.end(), true) != numeric.end();
        for (std::size_t i = 0; i < written.size(); ++i) {
            if (i > 0) line.text += separator;
            line.text +=
                quotes_read ? input_cell(written[i], separator, fuzz.ConsumeBool()) : written[i];
        }
        if (line.text.find_first_not_of(" \t") == std::string::npos &&
            !(header && separator == '\t' && !line.text.empty())) {
            line.skipped = true;  // nothing to tell it from a blank line
            lines.push_back(std::move(line));
            continue;
        }
        const bool first = first_data;
        first_data = false;
        if (first && !any_number) line.messages.push_back("NOTE");  // said when numbered
        if (count_change != 0) {
            line.refused = true;
            line.messages.push_back("COUNT " + std::to_string(written.size()));
            for (std::size_t i = 0; i < width; ++i)
                line.out.push_back(i < first_entry ? cells[i] : std::string());
        } else {
            Entries entries;
            for (std::size_t i = 0; i < width; ++i) {
                line.out.push_back(cells[i]);
                if (column_of[i] >= 6) continue;
                const auto k = static_cast<std::size_t>(column_of[i]);
                const EntryRow& row = kEntryRows[k];
                std::string message;
                switch (values[k]->kind) {
                    case Kind::Valid:
                        store_entry(row, values[k]->number, entries);
                        continue;
                    case Kind::OutOfRange:
                        message = utf8_message(row.message);
                        break;
                    case Kind::LatitudeOutOfRange:
                        message = utf8_message(kLatitudeDataMessage);
                        break;
                    case Kind::NotANumber:
                        message = utf8_message(kEntryMessage);
                        break;
                    case Kind::Missing:
                        message = utf8_message(kMissingMessage);
                        break;
                }
                line.refused = true;
                line.messages.push_back("COLUMN " + std::to_string(i + 1) + " (" +
                                        std::string(row.name) + "): " + message);
            }
            if (!line.refused) {
                const Quantities q = compute_effective_radiation(entries);
                std::string flux = format_fixed(q.F0, 0, 2);
                std::replace(flux.begin(), flux.end(), '.', point);
                line.out.push_back(flux);
                if (options.full) {
                    for (const double v : {q.F1, q.KT, q.KV, q.COB, q.KOB, q.F0})
                        line.out.push_back(significant(v, point));
                }
            }
        }
        if (line.out.size() == width) {
            line.out.resize(width + 1 + (options.full ? 6 : 0));
        }
        lines.push_back(std::move(line));
    }

    // Line ends, the byte-order mark, where the read fails, the pieces.
    std::string input = bom ? "\xEF\xBB\xBF" : "";
    std::vector<std::size_t> ends;  // the offset after each line's end
    std::vector<std::size_t> terminator_at;
    constexpr std::array<std::string_view, 3> kEnds = {"\n", "\r\n", "\r"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        line.end = std::string(fuzz.PickValueInArray(kEnds));
        // A lone CR before an empty line's LF would make one CR LF of two line ends.
        if (i > 0 && lines[i - 1].end == "\r" && line.text.empty() && line.end[0] == '\n') {
            line.end = "\r";
        }
        if (i + 1 == lines.size() && fuzz.ConsumeBool()) line.end.clear();
        input += line.text;
        terminator_at.push_back(input.size());
        input += line.end;
        ends.push_back(input.size());
    }
    const bool fails = fuzz.ConsumeBool();
    const std::size_t fail_at =
        fails ? fuzz.ConsumeIntegralInRange<std::size_t>(0, input.size()) : input.size() + 1;
    const std::size_t piece = fuzz.ConsumeIntegralInRange<std::size_t>(1, 300);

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
    // An empty last line without an end is no line at all.
    std::string expected_out;
    std::string expected_errors;
    bool any_problem = false;
    bool header_written = false;
    auto write_header = [&] {
        if (header_written) return;
        header_written = true;
        std::vector<std::string> head = names;
        head.emplace_back("F");
        if (options.full) {
            for (const QuantityRow& q : kQuantityRows)
                head.emplace_back(q.name);
        }
        for (std::size_t i = 0; i < head.size(); ++i)
            expected_out += (i > 0 ? std::string(1, out_separator) : "") +
                            output_field(head[i], csv_out, out_separator);
        expected_out += '\n';
    };
    bool failed = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (!complete(i)) break;
        if (line.end.empty() && line.text.empty()) continue;
        const std::string where = "effrad: строка " + std::to_string(i + 1);
        if (line.header) {
            write_header();
            continue;
        }
        if (line.skipped) continue;
        write_header();
        for (const std::string& message : line.messages) {
            if (message == "NOTE") {
                expected_errors += where +
                                   ": в ней нет чисел, но как заголовок она не называет столбцы "
                                   "T, Td, n, lat, T0, eps; она читается как данные\n";
            } else if (message.starts_with("COUNT ")) {
                const std::size_t found = std::stoul(message.substr(6));
                expected_errors += where + ": нужно " + std::to_string(width) +
                                   " значений, найдено " + std::to_string(found);
                if (found > width && separator == ',')
                    expected_errors +=
                        "; если в числах десятичная запятая, поля разделяются точкой с запятой";
                expected_errors += '\n';
            } else {
                expected_errors += where + ", столбец " + message.substr(7) + "\n";
            }
        }
        any_problem |= line.refused;
        for (std::size_t f = 0; f < line.out.size(); ++f)
            expected_out += (f > 0 ? std::string(1, out_separator) : "") +
                            output_field(line.out[f], csv_out, out_separator);
        expected_out += '\n';
    }
    failed = fails;  // the read that meets the failure comes at the latest at the end
    if (!failed) write_header();
    if (failed) expected_errors += "effrad: fuzz: Input/output error\n";
    const ExitStatus expected_status = failed        ? ExitStatus::CannotRead
                                       : any_problem ? ExitStatus::ValueRefused
                                                     : ExitStatus::Done;

    PiecewiseSource source(input, piece, fail_at);
    test_support::MemorySink out, errors;
    const ExitStatus status = run_table(source, "fuzz", out, errors, options);
    const auto describe = [&](std::string_view what) {
        return std::string(what) + " for the input \"" + escaped(input, true) + "\" (pieces of " +
               std::to_string(piece) + ", failing at " +
               (fails ? std::to_string(fail_at) : std::string("none")) + ")\nexpected:\n" +
               escaped(expected_out, true) + "\ngot:\n" + escaped(out.text, true) +
               "\nexpected messages:\n" + escaped(expected_errors, true) + "\ngot:\n" +
               escaped(errors.text, true);
    };
    expect(out.text == expected_out, [&] { return describe("output"); });
    expect(errors.text == expected_errors, [&] { return describe("messages"); });
    expect(status == expected_status, [&] { return describe("status"); });
    return 0;
}

// Fuzz target: the command line. The fuzzer's bytes are arguments separated by NUL bytes; the
// first byte may also ask for six arguments of a form whose mode is known in advance. Oracle:
// - a wrong command line, and only that, has a problem to say, one line without control
//   characters (they are escaped);
// - six values after "--" are a calculation of exactly those values, whatever they are; so are
//   six arguments that each start with one "-" (not -h or -V): "-inf" is a value, not an option;
// - a calculation takes its values from the arguments, in their order;
// - the calculation's run: the flux as "-?digits.dd" and nothing on standard error exactly when
//   every value passes the entry checks, else one message per refused value, naming it;
// - the help text fits 79 columns;
// - a command line of the table's options (the first byte asks for one), some values valid, some
//   not, some options twice, with --table or without: a table exactly when a model of the options
//   written here finds nothing to refuse, with each option's value in its field; otherwise a
//   problem naming an option that the model refuses.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/calculation.h"
#include "cli/command_line.h"
#include "entries/entry_table.h"
#include "oracle.h"
#include "support/memory_streams.h"
#include "table/table_run.h"

namespace {

using namespace effrad;
using effrad::fuzz::escaped;
using effrad::fuzz::expect;

std::size_t characters(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    }));
}

// A value the fuzzer picks for an option: often one of those below, else any bytes.
std::string pick(FuzzedDataProvider& fuzz, std::initializer_list<const char*> usual) {
    const auto index = fuzz.ConsumeIntegralInRange<std::size_t>(0, usual.size());
    if (index < usual.size()) return usual.begin()[index];
    std::string value = fuzz.ConsumeRandomLengthString(8);
    std::erase(value, '\0');
    return value;
}

std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// What the table's options should give, written apart from the parser: the fields, or the names
// of the options that make the command line wrong.
struct TableModel {
    TableOptions options;
    std::string_view rejects;
    std::vector<std::string> refused;    // options whose value is wrong
    std::vector<std::string> conflicts;  // options whose value is wrong beside the others

    // The --columns list as ENTRY=NAME pairs: each entry once, no two entries in one column
    // (compared whatever the case; an entry without a pair is read from its own name).
    static bool columns_valid(std::string_view list, TableColumns& columns) {
        std::array<std::string, 6> names;
        std::array<bool, 6> paired{};
        for (std::size_t k = 0; k < 6; ++k)
            names[k] = std::string(kEntryRows[k].name);
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = std::min(list.find(',', start), list.size());
            const std::string_view pair = list.substr(start, comma - start);
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos || equals + 1 == pair.size()) return false;
            std::size_t k = 0;
            while (k < 6 && kEntryRows[k].name != pair.substr(0, equals))
                ++k;
            if (k == 6 || paired[k]) return false;
            paired[k] = true;
            names[k] = std::string(pair.substr(equals + 1));
            columns.aliases.emplace_back(pair.substr(0, equals), names[k]);
            if (comma == list.size()) break;
            start = comma + 1;
        }
        for (std::size_t a = 0; a < 6; ++a) {
            for (std::size_t b = a + 1; b < 6; ++b) {
                if (folded(names[a]) == folded(names[b])) return false;
            }
        }
        return true;
    }

    static bool skip_valid(std::string_view value, std::size_t& skip) {
        if (value.empty() ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        while (value.size() > 1 && value.front() == '0')
            value.remove_prefix(1);
        if (value.size() > 20 || (value.size() == 20 && value > "18446744073709551615")) {
            return false;
        }
        skip = std::stoull(std::string(value));
        return true;
    }

    // The option `name` given `value` (empty for a flag), in the order given.
    void give(const std::string& name, std::string_view value, std::string_view table) {
        bool valid = true;
        if (name == "--full") {
            options.full = true;
        } else if (name == "--no-header") {
            options.header = false;
        } else if (name == "--output") {
            valid = value == "tsv" || value == "csv" || value == "excel";
            if (valid) {
                options.output = value == "tsv"   ? TableOptions::Output::Tsv
                                 : value == "csv" ? TableOptions::Output::Csv
                                                  : TableOptions::Output::Excel;
            }
        } else if (name == "--encoding") {
            valid = value == "utf-8" || value == "cp1251" || value == "cp866";
            if (valid) {
                options.encoding = value == "utf-8"    ? TextEncoding::Utf8
                                   : value == "cp1251" ? TextEncoding::Cp1251
                                                       : TextEncoding::Cp866;
            }
        } else if (name == "--missing") {
            valid = value == "empty";
            if (valid) options.missing = TableOptions::Missing::Empty;
        } else if (name == "--skip") {
            valid = skip_valid(value, options.skip);
        } else if (name == "--columns") {
            valid = columns_valid(value, options.columns);
        } else if (name == "--rejects") {
            valid = !value.empty() && value != "-";
            if (valid) rejects = value;
            if (valid && value == table) conflicts.push_back(name);  // the table's own file
        }
        if (!valid) refused.push_back(name);
    }
};

bool has_control(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The command line of `arguments` parsed, and how a failure shows it.
struct Parsed {
    CommandLine command;
    std::string shown;  // the arguments, quoted and escaped
    std::string describe(const std::string& what) const { return what + " for effrad" + shown; }
};

Parsed parse(const std::vector<std::string>& arguments) {
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    Parsed parsed{parse_command_line(pointers), {}};
    for (const std::string& argument : arguments)
        parsed.shown += " \"" + escaped(argument) + "\"";
    return parsed;
}

}  // namespace

namespace {

void check_table_options(FuzzedDataProvider& fuzz) {
    static constexpr std::array<const char*, 8> kNames = {"--full",     "--output",    "--columns",
                                                          "--encoding", "--no-header", "--skip",
                                                          "--missing",  "--rejects"};
    std::vector<std::string> arguments;
    const bool table = fuzz.ConsumeBool();
    const std::string file = fuzz.ConsumeBool() ? "obs.csv" : "";
    if (table) arguments.push_back(file.empty() ? "--table" : "--table=" + file);
    // Each option's first value, which a second must repeat.
    std::array<std::optional<std::string>, kNames.size()> first;
    std::vector<std::pair<std::string, std::string>> given;  // in order
    const auto count = fuzz.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < count; ++i) {
        const auto k = fuzz.ConsumeIntegralInRange<std::size_t>(0, kNames.size() - 1);
        const std::string name = kNames[k];
        std::string value;
        if (name == "--output") value = pick(fuzz, {"tsv", "csv", "excel", "xml", "CSV"});
        if (name == "--encoding") value = pick(fuzz, {"utf-8", "cp1251", "cp866", "koi8-r"});
        if (name == "--missing") value = pick(fuzz, {"empty", "zero"});
        if (name == "--skip")
            value = pick(fuzz, {"0", "2", "007", "-1", "x", "99999999999999999999"});
        if (name == "--rejects") value = pick(fuzz, {"bad.csv", "obs.csv", "-", ""});
        if (name == "--columns") {
            value = pick(fuzz, {"T=a", "Td=a", "T=Td", "lat=LAT", "T0=lat", "X=a", "T=", "eps=b"});
            while (fuzz.ConsumeBool())
                value += "," + pick(fuzz, {"T=a", "Td=A", "n=b", "T=c", "T0=T", "", "eps=e"});
        }
        const bool flag = name == "--full" || name == "--no-header";
        if (flag) {
            arguments.push_back(name);
        } else if (fuzz.ConsumeBool()) {
            arguments.push_back(name + "=" + value);
        } else {
            arguments.push_back(name);
            arguments.push_back(value);
        }
        given.emplace_back(name, value);
    }
    if (!table && fuzz.ConsumeBool() && !given.empty()) {
        for (const char* value : {"20", "10", "0.5", "45", "25", "0.95"})
            arguments.emplace_back(value);
    }

    TableModel model;
    std::vector<std::string> twice;
    for (const auto& [name, value] : given) {
        const auto k = static_cast<std::size_t>(std::find(kNames.begin(), kNames.end(), name) -
                                                kNames.begin());
        if (first[k]) {
            if (*first[k] != value) twice.push_back(name);
            continue;
        }
        first[k] = value;
        model.give(name, value, table ? file : "");
    }
    const Parsed parsed = parse(arguments);
    const CommandLine& command = parsed.command;
    const auto describe = [&](const std::string& what) { return parsed.describe(what); };

    if (!table && given.empty()) return;  // no table command line: the other forms' matter
    std::vector<std::string> wrong = model.refused;
    wrong.insert(wrong.end(), twice.begin(), twice.end());
    if (table) {
        wrong.insert(wrong.end(), model.conflicts.begin(), model.conflicts.end());
        if (first[2] && first[4]) wrong.insert(wrong.end(), {"--columns", "--no-header"});
    }
    if (wrong.empty() && !table) {
        for (std::size_t k = 0; k < kNames.size(); ++k) {
            if (first[k]) wrong.emplace_back(kNames[k]);
        }
    }
    if (wrong.empty()) {
        expect(command.mode == CommandLine::Mode::Table,
               [&] { return describe("a valid table command line refused: " + command.problem); });
        const TableOptions& got = command.table_options;
        const TableOptions& want = model.options;
        expect(got.full == want.full && got.output == want.output &&
                   got.columns.aliases == want.columns.aliases && got.encoding == want.encoding &&
                   got.header == want.header && got.skip == want.skip &&
                   got.missing == want.missing && command.rejects == model.rejects &&
                   command.table == (file.empty() ? "-" : file),
               [&] { return describe("a table option not in its field"); });
        return;
    }
    expect(command.mode == CommandLine::Mode::Usage,
           [&] { return describe("a wrong option accepted (" + wrong.front() + ")"); });
    expect(std::any_of(wrong.begin(), wrong.end(),
                       [&](const std::string& name) {
                           return command.problem.find(name) != std::string::npos;
                       }),
           [&] { return describe("a problem naming no wrong option: " + command.problem); });
    expect(!has_control(command.problem), [&] {
        return describe("a raw control character in \"" + escaped(command.problem) + "\"");
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool help_fits = [] {
        const std::string help = help_text();
        std::size_t start = 0;
        while (start < help.size()) {
            const std::size_t end = help.find('\n', start);
            expect(characters(help.substr(start, end - start)) <= 79,
                   [&] { return "a help line wider than 79 columns"; });
            start = end + 1;
        }
        return true;
    }();
    static_cast<void>(help_fits);

    FuzzedDataProvider fuzz(data, size);
    const int form = fuzz.ConsumeIntegralInRange<int>(0, 3);
    std::vector<std::string> arguments;
    if (form == 3) {
        check_table_options(fuzz);
        return 0;
    }
    if (form == 0) {
        const std::string rest = fuzz.ConsumeRemainingBytesAsString();
        std::size_t start = 0;
        while (start <= rest.size() && arguments.size() < 12) {
            const std::size_t end = std::min(rest.find('\0', start), rest.size());
            arguments.push_back(rest.substr(start, end - start));
            start = end + 1;
        }
    } else {
        if (form == 1) arguments.emplace_back("--");
        for (std::size_t i = 0; i < kEntryCount; ++i) {
            std::string value = fuzz.ConsumeRandomLengthString(12);
            value.erase(std::remove(value.begin(), value.end(), '\0'), value.end());
            if (form == 2) {
                // one "-", then no second "-", no "=", not "h" or "V" alone
                std::erase_if(value, [](char c) { return c == '=' || c == '-'; });
                if (value.empty() || value == "h" || value == "V") value = "inf";
                value = "-" + value;
            }
            arguments.push_back(value);
        }
    }
    const Parsed parsed = parse(arguments);
    const CommandLine& command = parsed.command;
    const auto describe = [&](const std::string& what) { return parsed.describe(what); };

    expect((command.mode == CommandLine::Mode::Usage) == !command.problem.empty(),
           [&] { return describe("a problem without a wrong command line, or none with one"); });
    expect(!has_control(command.problem), [&] {
        return describe("a raw control character in \"" + escaped(command.problem) + "\"");
    });
    if (form != 0) {
        expect(command.mode == CommandLine::Mode::Calculate,
               [&] { return describe("six values that are no calculation"); });
    }
    if (command.mode != CommandLine::Mode::Calculate) return 0;

    expect(command.values.size() == kEntryRows.size(),
           [&] { return describe("a calculation without six values"); });
    std::size_t from = 0;
    for (const std::string_view value : command.values) {
        std::size_t found = from;
        while (found < arguments.size() && arguments[found] != value)
            ++found;
        expect(found < arguments.size(),
               [&] { return describe("a value out of order or made up"); });
        from = found + 1;
    }
    if (form == 1) {
        for (std::size_t i = 0; i < kEntryCount; ++i) {
            expect(command.values[i] == arguments[i + 1],
                   [&] { return describe("a value after -- taken for something else"); });
        }
    }

    std::size_t refused = 0;
    for (std::size_t i = 0; i < kEntryRows.size(); ++i)
        refused += check_data_entry(kEntryRows[i], command.values[i]).value ? 0 : 1;
    test_support::MemorySink out, errors;
    const ExitStatus status = run_calculation(command.values, out, errors);
    static const std::regex kFlux(R"(-?[0-9]+\.[0-9]{2}\n)");
    if (refused == 0) {
        expect(
            status == ExitStatus::Done && std::regex_match(out.text, kFlux) && errors.text.empty(),
            [&] { return describe("no flux for accepted values: \"" + escaped(out.text) + "\""); });
    } else {
        expect(status == ExitStatus::ValueRefused && out.text.empty(),
               [&] { return describe("a flux or status 0 for refused values"); });
        expect(static_cast<std::size_t>(std::count(errors.text.begin(), errors.text.end(), '\n')) ==
                   refused,
               [&] { return describe("not one message per refused value"); });
        std::string text = errors.text;
        std::erase(text, '\n');
        expect(!has_control(text),
               [&] { return describe("a raw control character in a message"); });
    }
    return 0;
}

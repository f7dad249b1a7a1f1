// Fuzz target: the command line. The fuzzer's bytes are arguments separated by NUL bytes; the
// first byte may also ask for six arguments of a form whose mode is known in advance. Oracle:
// - a wrong command line, and only that, has a problem to say, one line without control
//   characters (they are escaped);
// - six values after "--" are a calculation of exactly those values, whatever they are; so are
//   six arguments that each start with one "-" (not -h or -V): "-inf" is a value, not an option;
// - a calculation takes its values from the arguments, in their order;
// - the calculation's run: the flux as "-?digits.dd" and nothing on standard error exactly when
//   every value passes the entry checks, else one message per refused value, naming it;
// - the help text fits 79 columns.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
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

bool has_control(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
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
    const int form = fuzz.ConsumeIntegralInRange<int>(0, 2);
    std::vector<std::string> arguments;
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
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    const CommandLine command = parse_command_line(pointers);

    std::string shown;
    for (const std::string& argument : arguments)
        shown += " \"" + escaped(argument) + "\"";
    const auto describe = [&](const std::string& what) { return what + " for effrad" + shown; };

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

// Fuzz target: the whole dialogue with arbitrary bytes as standard input, in process, as it runs
// with pipes on both sides: the stream keyboard reads a memory source that hands the bytes out in
// pieces of the size the first byte picks, and the stream console writes into memory.
//
// Oracle:
// - the run ends, and its output stays within a bound proportional to the input, so that a loop
//   which writes without reading is caught as well as one that hangs (libFuzzer's timeout);
// - the output is whole lines, each either one of the program's own texts (the banner, the
//   header, the rule, the messages, an empty line, a result line whose value is a plain decimal
//   number, never "nan" or "inf") or the echo of the next input line, alone or after a prompt or
//   the question; only the last line may be a prompt or the question with nothing after it;
// - every line read is echoed once, in order: when the input ended (status 1 at an entry, status
//   0 at the question) every input line was read; status 0 otherwise means the last line read
//   was "n" or "N", answering the question.
// - and, stronger: a model of the dialogue written apart from it (the cycle, the token taken from
//   the lines, the retries after a malformed token or a value out of range, the question) gives
//   the whole transcript line by line, so that the order of prompts, messages and echoes is
//   checked, and every result line's flux is recomputed from the values the model read and
//   rounded by the exact decimal reference of the tests (either rounding where the exact value is
//   within 1e-9 of a tie, as the fixed-point reference allows).
// The echo expected of an input line is computed with the project's UTF-8 decoder and CP866
// table (tested on their own), and a token's value with the number syntax (fuzzed on its own by
// number_entry): the point here is the dialogue, not the decoding.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard_lines.h"
#include "console/stream_console.h"
#include "console/stream_keyboard.h"
#include "dialogue/dialogue.h"
#include "dialogue/number_entry.h"
#include "entries/entry_table.h"
#include "entries/number_syntax.h"
#include "model/effective_radiation.h"
#include "oracle.h"
#include "support/exact_decimal.h"
#include "support/memory_streams.h"
#include "support/recording_console.h"
#include "text/cp866.h"
#include "text/utf8.h"

namespace {

using namespace effrad;
using effrad::fuzz::escaped;
using effrad::fuzz::expect;
using effrad::fuzz::fail;
using effrad::test_support::to_utf8;

constexpr std::string_view kBanner = "Рассчет эффективного излучения.      v.01 (alpha)";
constexpr std::string_view kHeader = "Введите данные для расчета:";
constexpr std::string_view kRule = "---------------------------------------------------";
constexpr std::string_view kAnswerMessage = "Нужно ввести один из прделоженных варианторв (Y/N).";
constexpr std::string_view kQuestion = "Выполнить еше один расчет (Y/N)? ";
constexpr std::string_view kResultText = "Поток эффективного излучетния F =";
constexpr std::string_view kResultUnit = " Вт/м2";

// The output written so far; fails when it outgrows what the input can cause.
class BoundedSink final : public ByteSink {
public:
    explicit BoundedSink(std::size_t limit) : limit_(limit) {}

    void write(std::string_view bytes) override {
        text.append(bytes);
        expect(text.size() <= limit_, [&] {
            return "more than " + std::to_string(limit_) +
                   " bytes of output: the dialogue writes without reading";
        });
    }

    std::string text;

private:
    std::size_t limit_;
};

// The echo of each input line, as the stream keyboard reads lines: LF or CR LF ends one, a last
// line without a line end counts too (a CR at its end dropped); a byte-order mark at the start is
// no part of the first; UTF-8 decoded into CP866, cut at kMaxLineLength.
std::vector<std::string> codes_of(std::string_view input) {
    std::vector<std::string> lines;
    if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);  // a byte-order mark
    while (!input.empty()) {
        const std::size_t end = std::min(input.find('\n'), input.size());
        std::string_view line = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        std::string codes;
        Utf8Decoder decoder;
        for (const char byte : line) {
            for (const char32_t c : decoder.feed(static_cast<std::uint8_t>(byte)))
                codes.push_back(static_cast<char>(to_cp866(c)));
        }
        if (const auto c = decoder.finish()) codes.push_back(static_cast<char>(to_cp866(*c)));
        codes.resize(std::min(codes.size(), kMaxLineLength));
        lines.push_back(codes);
    }
    return lines;
}

std::vector<std::string> echoes_of(std::string_view input) {
    std::vector<std::string> echoes;
    for (const std::string& codes : codes_of(input))
        echoes.push_back(to_utf8(codes));
    return echoes;
}

// The flux as the result line shows it, in 8 columns with 2 decimals, by the exact reference:
// every text acceptable for F0 (two near a tie, one otherwise).
std::vector<std::string> result_texts(double F0) {
    const test_support::ExactDecimal exact = test_support::exact_decimal(F0);
    std::string digits =
        (exact.integer.empty() ? "0" : exact.integer) + exact.fraction.substr(0, 2);
    std::string rest = exact.fraction.substr(2);
    rest.resize(std::max<std::size_t>(rest.size(), 12), '0');
    const long long beyond = std::stoll(rest.substr(0, 12));  // the next 12 digits
    constexpr long long kHalf = 500'000'000'000;
    constexpr long long kNear = 1'000;  // 1e-9 of a unit of the last decimal
    std::vector<std::string> candidates;
    auto text = [&](std::string d) {
        while (d.size() > 3 && d.front() == '0')
            d.erase(0, 1);
        std::string shown = (std::signbit(F0) ? "-" : "") + d.substr(0, d.size() - 2) + "." +
                            d.substr(d.size() - 2);
        if (shown.size() < 8) shown.insert(0, 8 - shown.size(), ' ');
        return shown;
    };
    std::string up = digits;
    test_support::add_one(up);
    if (beyond < kHalf - kNear) {
        candidates.push_back(text(digits));
    } else if (beyond > kHalf + kNear) {
        candidates.push_back(text(up));
    } else {
        candidates = {text(digits), text(up)};
    }
    return candidates;
}

// Stands for a result line in the model's transcript: no output line holds a line end.
const std::string kResultMark = "\nresult";

// The transcript the dialogue must write for `lines` (CP866 codes), line by line; a result line
// is kResultText, then one of `results[k]`, then kResultUnit. The status it must end with.
struct Transcript {
    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> results;  // per result line, in order
    ExitStatus status = ExitStatus::Done;
};

Transcript model(const std::vector<std::string>& input) {
    Transcript t;
    std::size_t next = 0;
    std::string open;  // the output line being written, not yet ended
    auto end_line = [&](const std::string& text) {
        t.lines.push_back(open + text);
        open.clear();
    };
    auto read_line = [&]() -> const std::string* {
        if (next == input.size()) return nullptr;
        const std::string& line = input[next++];
        end_line(to_utf8(line));  // the echo ends the line it is written on
        return &line;
    };
    auto finish = [&] {
        if (!open.empty()) end_line("");
    };
    end_line(std::string(kBanner));
    end_line("");
    const std::string rule(kRule);
    for (;;) {
        end_line("");
        end_line(std::string(kHeader));
        end_line(rule);
        Entries entries;
        for (const EntryRow& row : kEntryRows) {
            for (;;) {
                open += to_utf8(row.prompt);
                // The token: past blanks and control characters, across lines; up to the next.
                std::string token;
                while (token.empty()) {
                    const std::string* line = read_line();
                    if (line == nullptr) {
                        finish();
                        t.status = ExitStatus::InputEnded;
                        return t;
                    }
                    std::size_t at = 0;
                    while (at < line->size() && static_cast<std::uint8_t>((*line)[at]) <= 32)
                        ++at;
                    while (at < line->size() && static_cast<std::uint8_t>((*line)[at]) > 32)
                        token += (*line)[at++];
                }
                std::optional<double> value;
                if (row.real != nullptr) {
                    value = parse_real(token);
                } else if (const auto whole = parse_integer16(token)) {
                    value = *whole;
                }
                if (!value) {
                    end_line(to_utf8(kEntryMessage));
                    continue;
                }
                if (!(row.lower <= *value && *value <= row.upper)) {
                    end_line(to_utf8(row.message));
                    continue;
                }
                store_entry(row, *value, entries);
                break;
            }
        }
        end_line(rule);
        t.lines.emplace_back(kResultMark);
        t.results.push_back(result_texts(compute_effective_radiation(entries).F0));
        end_line(rule);
        end_line("");
        for (;;) {
            open += std::string(kQuestion);
            const std::string* answer = read_line();
            if (answer == nullptr) {
                finish();
                return t;
            }
            if (*answer == "y" || *answer == "Y") break;
            if (*answer == "n" || *answer == "N") return t;
            end_line(std::string(kAnswerMessage));
        }
    }
}

bool is_result_line(std::string_view line) {
    if (!line.starts_with(kResultText) || !line.ends_with(kResultUnit)) return false;
    const std::string field(
        line.substr(kResultText.size(), line.size() - kResultText.size() - kResultUnit.size()));
    // Right-aligned in 8 columns, or wider with no blank in front; two decimals. A NaN or an
    // infinity would show as "Nan", "+Inf", "-Inf".
    static const std::regex kNumber(R"( *-?[0-9]+\.[0-9]{2})");
    return std::regex_match(field, kNumber) && field.size() >= 8 &&
           (field.size() == 8 || field[0] != ' ');
}

class Texts {
public:
    Texts() {
        own_ = {std::string(kBanner),        "",
                std::string(kHeader),        std::string(kRule),
                std::string(kAnswerMessage), to_utf8(kEntryMessage)};
        for (const EntryRow& row : kEntryRows) {
            own_.insert(to_utf8(row.message));
            prompts_.push_back(to_utf8(row.prompt));
        }
        prefixes_ = prompts_;
        prefixes_.emplace_back(kQuestion);
        prefixes_.emplace_back();
    }

    bool is_own(const std::string& line) const {
        return own_.contains(line) || is_result_line(line);
    }
    bool is_prompt(std::string_view line) const {
        return std::find(prompts_.begin(), prompts_.end(), line) != prompts_.end();
    }
    // What an echo may stand after: a prompt, the question, or nothing.
    const std::vector<std::string>& prefixes() const { return prefixes_; }

private:
    std::set<std::string> own_;
    std::vector<std::string> prompts_;
    std::vector<std::string> prefixes_;
};

// Which numbers of echoed lines can account for the output up to here; sorted, without repeats.
using Reachable = std::vector<std::size_t>;

Reachable step(const Reachable& from, const std::string& line, const Texts& texts,
               const std::vector<std::string>& echoes) {
    Reachable to;
    if (texts.is_own(line)) to = from;
    for (const std::string& prefix : texts.prefixes()) {
        if (!line.starts_with(prefix)) continue;
        const std::string_view echo = std::string_view(line).substr(prefix.size());
        for (const std::size_t k : from) {
            if (k < echoes.size() && echoes[k] == echo) to.push_back(k + 1);
        }
    }
    std::sort(to.begin(), to.end());
    to.erase(std::unique(to.begin(), to.end()), to.end());
    return to;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    test_support::MemorySource source(input, piece);
    BoundedSink sink(4096 + 400 * input.size());
    StreamConsole console(sink);
    StreamKeyboard keyboard(source, console);
    const ExitStatus status = Dialogue(console, keyboard).run();
    const std::string& output = sink.text;

    expect(status == ExitStatus::Done || status == ExitStatus::InputEnded,
           [&] { return "exit status " + std::to_string(exit_code(status)); });
    expect(output.ends_with('\n'), [&] { return "output ends inside a line"; });

    static const Texts texts;
    const std::vector<std::string> echoes = echoes_of(input);
    std::vector<std::string> lines;
    for (std::string_view rest = output; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }

    Reachable reachable{0};
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        reachable = step(reachable, lines[i], texts, echoes);
        expect(!reachable.empty(), [&] {
            return "line " + std::to_string(i + 1) + " \"" + escaped(lines[i], true) +
                   "\" is neither the program's text nor the next echo";
        });
    }
    // The last line: as any other, or a prompt or the question that the input's end cut short.
    const std::string& last = lines.back();
    const bool cut_short_entry = texts.is_prompt(last);
    const bool cut_short_question = last == kQuestion;
    const Reachable before_last = reachable;
    reachable = step(reachable, last, texts, echoes);
    if (cut_short_entry || cut_short_question) {
        reachable.insert(reachable.end(), before_last.begin(), before_last.end());
        std::sort(reachable.begin(), reachable.end());
    }
    expect(!reachable.empty(), [&] {
        return "the last line \"" + escaped(last, true) +
               "\" is neither the program's text nor the next echo";
    });

    const bool all_read = reachable.back() == echoes.size();
    if (status == ExitStatus::InputEnded) {
        expect(all_read && !cut_short_question,
               [&] { return "status 1, yet the input did not end at an entry"; });
    } else if (!cut_short_question) {
        const bool answered_no =
            last == std::string(kQuestion) + "n" || last == std::string(kQuestion) + "N";
        expect(answered_no,
               [&] { return "status 0, yet the last line is \"" + escaped(last, true) + "\""; });
    } else {
        expect(all_read, [&] { return "the question was cut short before the input ended"; });
    }
    if (cut_short_entry) {
        expect(status == ExitStatus::InputEnded,
               [&] { return "an entry cut short, yet status 0"; });
    }

    // The model's transcript, line by line.
    const Transcript expected = model(codes_of(input));
    expect(status == expected.status, [&] { return "not the model's status"; });
    expect(lines.size() == expected.lines.size(), [&] {
        return std::to_string(lines.size()) + " lines, the model " +
               std::to_string(expected.lines.size());
    });
    std::size_t result = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (expected.lines[i] != kResultMark) {
            expect(lines[i] == expected.lines[i], [&] {
                return "line " + std::to_string(i + 1) + " \"" + escaped(lines[i], true) +
                       "\", the model \"" + escaped(expected.lines[i], true) + "\"";
            });
            continue;
        }
        const std::vector<std::string>& texts_of_result = expected.results[result++];
        const bool matches = std::any_of(
            texts_of_result.begin(), texts_of_result.end(), [&](const std::string& value) {
                return lines[i] == std::string(kResultText) + value + std::string(kResultUnit);
            });
        expect(matches, [&] {
            return "result line " + std::to_string(i + 1) + " \"" + escaped(lines[i], true) +
                   "\", the exact reference \"" + texts_of_result.front() + "\"";
        });
    }
    return 0;
}

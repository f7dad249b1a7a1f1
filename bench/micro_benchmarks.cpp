// Google Benchmark measurements of the program's inner work: formatting the result, converting
// typed numbers, the computation, drawing a screen, and one typed key.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "console/line_editor.h"
#include "console/screen.h"
#include "console/vt/key_decoder.h"
#include "console/vt/terminal_renderer.h"
#include "entries/entry_table.h"
#include "entries/number_syntax.h"
#include "model/effective_radiation.h"
#include "text/cp866.h"
#include "text/fixed_point.h"

namespace effrad {
namespace {

// ---------------------------------------------------------------------------------------------
// Numbers

void BM_FormatFixedResult(benchmark::State& state) {
    double x = 95.78017237529412;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(format_fixed(x, 8, 2));
    }
}
BENCHMARK(BM_FormatFixedResult);

void BM_FormatFixedLarge(benchmark::State& state) {
    double x = -1.2345678901234567e30;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(format_fixed(x, 8, 2));
    }
}
BENCHMARK(BM_FormatFixedLarge);

void BM_ParseRealTypical(benchmark::State& state) {
    const std::vector<std::string> tokens = {"20", "10", "0.5", "25", "0.95", "-3.25"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse_real(tokens[i]));
        i = i + 1 == tokens.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_ParseRealTypical);

// The longest token a line holds: 254 characters, every digit significant for the rounding.
void BM_ParseRealLongest(benchmark::State& state) {
    std::string token = "0.";
    while (token.size() < 250)
        token += "1234567890";
    token.resize(250);
    token += "e-12";
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_real(token));
}
BENCHMARK(BM_ParseRealLongest);

void BM_ParseIntegerTypical(benchmark::State& state) {
    const std::vector<std::string> tokens = {"45", "$2D", "0x2D", "%101101", "&55", "90"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse_integer(tokens[i]));
        i = i + 1 == tokens.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_ParseIntegerTypical);

void BM_ParseIntegerLongest(benchmark::State& state) {
    const std::string token = std::string(252, '0') + "45";
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_integer(token));
}
BENCHMARK(BM_ParseIntegerLongest);

// ---------------------------------------------------------------------------------------------
// The computation

void BM_ComputeEffectiveRadiation(benchmark::State& state) {
    Entries entries{20.0, 10.0, 0.5, 45, 25.0, 0.95};
    for (auto _ : state) {
        benchmark::DoNotOptimize(entries);
        benchmark::DoNotOptimize(compute_effective_radiation(entries));
    }
}
BENCHMARK(BM_ComputeEffectiveRadiation);

// ---------------------------------------------------------------------------------------------
// Drawing

constexpr auto kRule = "---------------------------------------------------"_cp866;

// The screen of a finished cycle: header, six answered entries, the result, the question.
Screen typical_screen() {
    constexpr std::string_view kValues[] = {"20", "10", "0.5", "45", "25", "0.95"};
    Screen screen(80, 25);
    screen.put_line_end();
    screen.put("Введите данные для расчета:"_cp866);
    screen.put_line_end();
    screen.put(kRule);
    screen.put_line_end();
    for (std::size_t i = 0; i < kEntryRows.size(); ++i) {
        screen.put(kEntryRows[i].prompt);
        screen.put(kValues[i]);
        screen.put_line_end();
    }
    screen.put(kRule);
    screen.put_line_end();
    screen.set_text_colour(14);
    screen.put("Поток эффективного излучетния F =   95.78 Вт/м2"_cp866);
    screen.put_line_end();
    screen.set_text_colour(15);
    screen.put(kRule);
    screen.put_line_end();
    screen.put_line_end();
    screen.put("Выполнить еше один расчет (Y/N)? "_cp866);
    return screen;
}

// The terminal of a renderer benchmark: with bce (argument 1) or without (0).
TerminalCapabilities capabilities(const benchmark::State& state) {
    return TerminalCapabilities{state.range(0) != 0};
}

// One write request that draws the whole typical screen on a terminal showing the cleared one.
void BM_RenderTypicalScreen(benchmark::State& state) {
    const Screen blank(80, 25);
    const Screen full = typical_screen();
    TerminalRenderer primed(80, 25, capabilities(state));
    benchmark::DoNotOptimize(primed.render(blank, {}));
    std::size_t bytes = 0;
    for (auto _ : state) {
        TerminalRenderer renderer = primed;
        const std::string out = renderer.render(full, {});
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderTypicalScreen)->ArgName("bce")->Arg(0)->Arg(1);

// The whole typical screen drawn anew, as after a resize or a resume.
void BM_RepaintTypicalScreen(benchmark::State& state) {
    const Screen full = typical_screen();
    TerminalRenderer renderer(80, 25, capabilities(state));
    benchmark::DoNotOptimize(renderer.render(full, {}));
    std::size_t bytes = 0;
    for (auto _ : state) {
        renderer.invalidate();
        const std::string out = renderer.render(full, {});
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RepaintTypicalScreen)->ArgName("bce")->Arg(0)->Arg(1);

// ---------------------------------------------------------------------------------------------
// One typed key

// The line editor's part: a character typed at the end of the line, then Backspace, in turn.
void BM_LineEditorKey(benchmark::State& state) {
    Screen screen(80, 25);
    screen.put(kEntryRows[0].prompt);
    LineEditor editor(screen);
    const Key keys[] = {Key{Key::Kind::Character, '7'}, Key{Key::Kind::Backspace}};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor.apply(keys[i]));
        i ^= 1;
    }
}
BENCHMARK(BM_LineEditorKey);

// All of a key's way in the program: its byte decoded, the line edited, the change drawn.
void BM_KeyToTerminalBytes(benchmark::State& state) {
    Screen screen = typical_screen();
    screen.put_line_end();
    screen.put(kEntryRows[0].prompt);
    TerminalRenderer renderer(80, 25, TerminalCapabilities{true});
    benchmark::DoNotOptimize(renderer.render(screen, screen.take_scrolled_out()));
    LineEditor editor(screen);
    KeyDecoder decoder;
    const std::uint8_t bytes[] = {'7', 0x7F};
    std::size_t i = 0;
    for (auto _ : state) {
        for (const Key& key : decoder.feed(bytes[i]))
            editor.apply(key);
        const std::string out = renderer.render(screen, screen.take_scrolled_out());
        benchmark::DoNotOptimize(out.data());
        i ^= 1;
    }
}
BENCHMARK(BM_KeyToTerminalBytes);

}  // namespace
}  // namespace effrad

// The texts of the dialogue as a user reads them (UTF-8), written once for every test of the
// dialogue: in process, through pipes and on a terminal, and the first worked example
// (tests/data/worked_examples.csv). They are spelled out here, never taken from the program, so
// that the tests check the program's texts.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "support/cat.h"
#include "support/test_data.h"

namespace effrad::test_support {

inline constexpr std::string_view kBanner = "Рассчет эффективного излучения.      v.01 (alpha)";
inline constexpr std::string_view kHeader = "Введите данные для расчета:";
inline constexpr std::string_view kRule = "---------------------------------------------------";

// The prompts of the six entries, in the order they are asked.
inline constexpr std::array<std::string_view, 6> kPrompts = {
    "1. Температура воздуха T, °C:            ", "2. Температура точки росы Td, °C:        ",
    "3. Степень облачности 0<n<1:             ", "4. Географическая широта [0;90]:         ",
    "5. Температура изл. поверхности T0, °C:  ", "6. Отн. излучательная способность [0;1]: ",
};

// The answers to an entry that is not taken: not a number, or a value outside the entry's range.
inline constexpr std::string_view kNotANumberMessage =
    "Ошибка при вводе данных. Нужно ввести число.";
inline constexpr std::string_view kAirMessage = "Должна находиться в диапазоне [-30;50].";  // T, Td
inline constexpr std::string_view kCloudMessage =
    "Степень облачности n должна находиться в диапазоне [0;1]";
inline constexpr std::string_view kLatitudeMessage =
    "Географическая широта должна находиться в диапазоне [0;90]";
inline constexpr std::string_view kSurfaceMessage = "Должна находиться в диапазоне [-50;200].";
inline constexpr std::string_view kEmissivityMessage = "d должна находиться в диапазоне [0;1]";

// The result line around the flux, which takes 8 columns with 2 decimals.
inline constexpr std::string_view kResultText = "Поток эффективного излучетния F =";
inline constexpr std::string_view kResultUnit = " Вт/м2";

inline std::string result_line(std::string_view flux) {
    return cat(kResultText, flux, kResultUnit);
}

inline constexpr std::string_view kQuestion = "Выполнить еше один расчет (Y/N)? ";
inline constexpr std::string_view kAnswerMessage =
    "Нужно ввести один из прделоженных варианторв (Y/N).";

// The flux as the result line shows it: right-aligned in 8 columns.
inline std::string shown_flux(std::string_view shown) {
    return cat(std::string(shown.size() < 8 ? 8 - shown.size() : 0, ' '), shown);
}

// The first worked example: T, Td, n, latitude, T0 and d as typed, and the result line they give.
inline const std::array<std::string_view, 6> kWorkedExample = worked_examples().front().typed;
inline const std::string kWorkedExampleResult =
    result_line(shown_flux(worked_examples().front().shown));

// The worked example's values from entry `from` on as input lines, each ended by `line_end`.
inline std::string worked_example_lines(std::string_view line_end, std::size_t from = 0) {
    std::string text;
    for (std::size_t i = from; i < kWorkedExample.size(); ++i)
        text += cat(kWorkedExample[i], line_end);
    return text;
}

// The plain transcript of a run that answers the worked example and then "n".
inline std::string worked_example_transcript() {
    std::string text = cat(kBanner, "\n\n\n", kHeader, "\n", kRule, "\n");
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i)
        text += cat(kPrompts[i], kWorkedExample[i], "\n");
    return cat(text, kRule, "\n", kWorkedExampleResult, "\n", kRule, "\n\n", kQuestion, "n\n");
}

}  // namespace effrad::test_support

/*
 * Turns a typed token into a checked value for one of the six entries, driven by a constant table.
 * A row's non-null member pointer selects both the parser and the field written. Checking converts
 * first and compares with the bounds second; storing is a separate step.
 */
#include "entry_table.h"

#include "number_entry.h"
#include "number_syntax.h"
#include "text/cp866.h"

namespace effrad {

namespace {

constexpr auto kPromptT = "1. Температура воздуха T, °C:            "_cp866;
constexpr auto kPromptTD = "2. Температура точки росы Td, °C:        "_cp866;
constexpr auto kPromptN = "3. Степень облачности 0<n<1:             "_cp866;
constexpr auto kPromptGS = "4. Географическая широта [0;90]:         "_cp866;
constexpr auto kPromptT0 = "5. Температура изл. поверхности T0, °C:  "_cp866;
constexpr auto kPromptD = "6. Отн. излучательная способность [0;1]: "_cp866;
// CP866 takes one byte per character, so size() counts screen columns here.
static_assert(kPromptT.size() == 41 && kPromptTD.size() == 41 && kPromptN.size() == 41 &&
              kPromptGS.size() == 41 && kPromptT0.size() == 41 && kPromptD.size() == 41);

constexpr auto kAirMessage = "Должна находиться в диапазоне [-30;50]."_cp866;
constexpr auto kCloudMessage = "Степень облачности n должна находиться в диапазоне [0;1]"_cp866;
constexpr auto kLatitudeMessage =
    "Географическая широта должна находиться в диапазоне [0;90]"_cp866;
constexpr auto kSurfaceMessage = "Должна находиться в диапазоне [-50;200]."_cp866;
constexpr auto kEmissivityMessage = "d должна находиться в диапазоне [0;1]"_cp866;

}  // namespace

// Each row sets exactly one member pointer; the functions below test only `real` and take null to
// mean the integer field.
constexpr std::array<EntryRow, 6> kEntryRows = {{
    {"T", kPromptT, &Entries::T, nullptr, -30.0, 50.0, kAirMessage},
    {"Td", kPromptTD, &Entries::TD, nullptr, -30.0, 50.0, kAirMessage},
    {"n", kPromptN, &Entries::N, nullptr, 0.0, 1.0, kCloudMessage},
    {"lat", kPromptGS, nullptr, &Entries::GS, 0.0, 90.0, kLatitudeMessage},
    {"T0", kPromptT0, &Entries::T0, nullptr, -50.0, 200.0, kSurfaceMessage},
    {"eps", kPromptD, &Entries::D, nullptr, 0.0, 1.0, kEmissivityMessage},
}};

std::optional<double> convert_entry(const EntryRow& row, std::string_view token) {
    if (row.real != nullptr) return parse_real(token);
    // The 16-bit limit applies before the row's range: 40000 gives nullopt, while 95 passes as
    // 95.0.
    if (const auto value = parse_integer16(token)) return *value;
    return std::nullopt;
}

void store_entry(const EntryRow& row, double value, Entries& entries) {
    if (row.real != nullptr) {
        entries.*row.real = value;
    } else {
        // Lossless for a value from convert_entry, which widened it from an int16_t.
        entries.*row.integer = static_cast<std::int16_t>(value);
    }
}

CheckedEntry check_entry(const EntryRow& row, std::string_view token) {
    const auto value = convert_entry(row, token);
    if (!value) return {std::nullopt, kEntryMessage};
    // "1e999" parses to infinity and is refused here, as is latitude 95; latitude "12.5" has
    // already got kEntryMessage.
    if (!within_range(row, *value)) return {std::nullopt, row.message};
    return {value, {}};
}

}  // namespace effrad

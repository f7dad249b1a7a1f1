#include "entries/entry_table.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "entries/number_syntax.h"

namespace effrad {

namespace {

constexpr auto kPromptT = "1. Температура воздуха T, °C:            "_cp866;
constexpr auto kPromptTD = "2. Температура точки росы Td, °C:        "_cp866;
constexpr auto kPromptN = "3. Степень облачности 0<n<1:             "_cp866;
constexpr auto kPromptGS = "4. Географическая широта [0;90]:         "_cp866;
constexpr auto kPromptT0 = "5. Температура изл. поверхности T0, °C:  "_cp866;
constexpr auto kPromptD = "6. Отн. излучательная способность [0;1]: "_cp866;
static_assert(kPromptT.size() == 41 && kPromptTD.size() == 41 && kPromptN.size() == 41 &&
              kPromptGS.size() == 41 && kPromptT0.size() == 41 && kPromptD.size() == 41);

constexpr auto kAirMessage = "Должна находиться в диапазоне [-30;50]."_cp866;
constexpr auto kCloudMessage = "Степень облачности n должна находиться в диапазоне [0;1]"_cp866;
constexpr auto kLatitudeMessage =
    "Географическая широта должна находиться в диапазоне [0;90]"_cp866;
constexpr auto kSurfaceMessage = "Должна находиться в диапазоне [-50;200]."_cp866;
constexpr auto kEmissivityMessage = "d должна находиться в диапазоне [0;1]"_cp866;

}  // namespace

constexpr std::array<EntryRow, 6> kEntryRows = {{
    {"T", kPromptT, &Entries::T, nullptr, -30.0, 50.0, kAirMessage, "температура воздуха, °C"},
    {"Td", kPromptTD, &Entries::TD, nullptr, -30.0, 50.0, kAirMessage,
     "температура точки росы, °C"},
    {"n", kPromptN, &Entries::N, nullptr, 0.0, 1.0, kCloudMessage, "степень облачности, доля неба"},
    {"lat", kPromptGS, nullptr, &Entries::GS, 0.0, 90.0, kLatitudeMessage,
     "географическая широта, градусы"},
    {"T0", kPromptT0, &Entries::T0, nullptr, -50.0, 200.0, kSurfaceMessage,
     "температура излучающей поверхности, °C"},
    {"eps", kPromptD, &Entries::D, nullptr, 0.0, 1.0, kEmissivityMessage,
     "относительная излучательная способность"},
}};

constexpr std::array<QuantityRow, 6> kQuantityRows = {{
    {"F1", &Quantities::F1},
    {"KT", &Quantities::KT},
    {"KV", &Quantities::KV},
    {"COB", &Quantities::COB},
    {"KOB", &Quantities::KOB},
    {"F0", &Quantities::F0},
}};

std::optional<double> convert_entry(const EntryRow& row, std::string_view token) {
    if (row.real != nullptr) return parse_real(token);
    if (const auto value = parse_integer16(token)) return *value;
    return std::nullopt;
}

void store_entry(const EntryRow& row, double value, Entries& entries) {
    if (row.real != nullptr) {
        entries.*row.real = value;
    } else {
        entries.*row.integer = static_cast<std::int16_t>(value);
    }
}

CheckedEntry check_entry(const EntryRow& row, std::string_view token) {
    const auto value = convert_entry(row, token);
    if (!value) return {std::nullopt, kEntryMessage};
    if (!within_range(row, *value)) return {std::nullopt, row.message};
    return {value, {}};
}

namespace {

// Whether a latitude value of data lies within -90..90 (false for a NaN).
constexpr bool latitude_within_limit(double value) {
    return value >= -kDataLatitudeLimit && value <= kDataLatitudeLimit;
}

}  // namespace

std::optional<std::int16_t> convert_latitude_value(double value) {
    if (!latitude_within_limit(value)) return std::nullopt;
    return static_cast<std::int16_t>(std::floor(std::fabs(value)));
}

bool is_missing_value(std::string_view token) {
    if (token.empty()) return true;
    if (token.size() > 4 || (token.front() != 'n' && token.front() != 'N')) return false;
    std::string folded(token);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded.empty() || folded == "na" || folded == "n/a" || folded == "nan" ||
           folded == "null";
}

CheckedEntry check_data_entry(const EntryRow& row, std::string_view token) {
    if (is_missing_value(token)) return {std::nullopt, kMissingMessage};
    if (row.real != nullptr) return check_entry(row, token);
    std::optional<double> value;
    if (const auto whole = parse_integer16(token)) {
        value = *whole;
    } else {
        value = parse_real(token);
    }
    if (!value) return {std::nullopt, kEntryMessage};
    if (const auto degree = convert_latitude_value(*value))
        return {static_cast<double>(*degree), {}};
    return {std::nullopt, kLatitudeDataMessage};
}

namespace {

// The checks and the stores of values of data, one entry at a time, each unrolled from its row at
// compile time: an array's many rows go through them at the cost of a few comparisons a value.
constexpr std::size_t kEntryCount = std::tuple_size_v<decltype(kEntryRows)>;

// Whether value K of data is accepted: a NaN (missing) always; the latitude within -90..90, the
// others within their row's bounds.
template <std::size_t K>
bool accepted_value(double value) {
    constexpr const EntryRow& row = kEntryRows[K];
    if constexpr (row.integer != nullptr) {
        return std::isnan(value) || latitude_within_limit(value);
    } else {
        return std::isnan(value) || within_range(row, value);
    }
}

template <std::size_t... K>
std::optional<std::size_t> first_refused(std::span<const double, 6> values,
                                         std::index_sequence<K...>) {
    std::optional<std::size_t> first;
    (void)((accepted_value<K>(values[K]) || (first = K, false)) && ...);
    return first;
}

// Whether all six are accepted, without a branch a value.
template <std::size_t... K>
bool all_accepted(const std::array<double, 6>& values, std::index_sequence<K...>) {
    return ((accepted_value<K>(values[K]) ? 1u : 0u) & ...) != 0u;
}

template <std::size_t K>
void store_value(double value, Entries& entries) {
    constexpr const EntryRow& row = kEntryRows[K];
    if constexpr (row.real != nullptr) {
        entries.*row.real = value;
    } else {
        // The whole degrees below the absolute value; past 16 bits clamped, which keeps the
        // cloud band.
        const double degrees = std::isnan(value) ? 0.0 : std::floor(std::fabs(value));
        entries.*row.integer = static_cast<std::int16_t>(std::min(degrees, 32767.0));
    }
}

template <std::size_t... K>
Entries entries_of(std::span<const double, 6> values, std::index_sequence<K...>) {
    Entries entries;
    (store_value<K>(values[K], entries), ...);
    return entries;
}

}  // namespace

std::optional<RefusedEntry> check_values(std::span<const double, 6> values, bool check_ranges) {
    if (!check_ranges) return std::nullopt;
    const auto refused = first_refused(values, std::make_index_sequence<kEntryCount>{});
    if (!refused) return std::nullopt;
    const EntryRow& row = kEntryRows[*refused];
    return RefusedEntry{*refused, row.integer != nullptr ? kLatitudeDataMessage : row.message};
}

Entries entries_of(std::span<const double, 6> values) {
    return entries_of(values, std::make_index_sequence<kEntryCount>{});
}

std::size_t accepted_entries(std::span<const std::array<double, 6>> rows,
                             std::span<Entries> entries, std::span<bool> accepted) {
    std::size_t stored = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Stored in the next place whether accepted or not: a refused row's is overwritten.
        accepted[i] = all_accepted(rows[i], std::make_index_sequence<kEntryCount>{});
        entries[stored] = entries_of(rows[i], std::make_index_sequence<kEntryCount>{});
        stored += accepted[i] ? 1u : 0u;
    }
    return stored;
}

std::string utf8_message(std::string_view cp866) {
    std::string out;
    append_cp866_as_utf8(out, cp866);
    return out;
}

}  // namespace effrad

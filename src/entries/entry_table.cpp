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

// The dialogue's texts, spelling included, are the system's own and are kept byte for byte: the
// prompts above, and the range messages made below from each entry's bounds. The tests
// EntryTable.RangeMessagesAreTheDialoguesTexts and Dialogue.WholeRunWithItsColoursAndRepeatQuestion
// pin them.

// A range message: who must lie in the range, the range from the bounds, and how the text ends
// (some end with a full stop, some do not).
struct RangeMessage {
    std::string_view subject;
    std::string_view end;
};

// A CP866 text made at compile time, at most 96 bytes.
struct MadeText {
    std::array<char, 96> bytes{};
    std::size_t size = 0;

    constexpr void append(std::string_view text) {
        for (const char c : text) {
            if (size == bytes.size()) throw "a range message longer than its room";
            bytes[size++] = c;
        }
    }
    // A bound: a whole number, as the messages write it (-30, 200).
    constexpr void append(double bound) {
        if (bound != static_cast<double>(static_cast<long long>(bound))) throw "a bound not whole";
        long long whole = static_cast<long long>(bound);
        if (whole < 0) append("-");
        const unsigned long long magnitude = whole < 0
                                                 ? 0ULL - static_cast<unsigned long long>(whole)
                                                 : static_cast<unsigned long long>(whole);
        std::array<char, 24> digits{};
        std::size_t count = 0;
        unsigned long long rest = magnitude;
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        while (count > 0)
            append(std::string_view(&digits[--count], 1));
    }
    constexpr std::string_view view() const { return {bytes.data(), size}; }
};

constexpr MadeText range_message(RangeMessage message, double lower, double upper) {
    MadeText text;
    text.append(message.subject);
    text.append(" находиться в диапазоне ["_cp866);
    text.append(lower);
    text.append(";");
    text.append(upper);
    text.append("]");
    text.append(message.end);
    return text;
}

constexpr auto kTemperatureMust = "Должна"_cp866;
constexpr auto kCloudinessMust = "Степень облачности n должна"_cp866;
constexpr auto kLatitudeMust = "Географическая широта должна"_cp866;
constexpr auto kEmissivityMust = "d должна"_cp866;

// The rows as written, every range message still to be made from its row's bounds.
struct WrittenRow {
    EntryRow row;
    RangeMessage range;
};

// clang-format off
constexpr std::array<WrittenRow, kEntryCount> kWrittenRows = {{
    {{Entry::AirTemperature, "T", kPromptT, &Entries::T, nullptr, -30.0, 50.0, {},
      "температура воздуха, °C"},
     {kTemperatureMust, "."}},
    {{Entry::DewPoint, "Td", kPromptTD, &Entries::TD, nullptr, -30.0, 50.0, {},
      "температура точки росы, °C"},
     {kTemperatureMust, "."}},
    {{Entry::Cloudiness, "n", kPromptN, &Entries::N, nullptr, 0.0, 1.0, {},
      "степень облачности, доля неба"},
     {kCloudinessMust, ""}},
    {{Entry::Latitude, "lat", kPromptGS, nullptr, &Entries::GS, 0.0, 90.0, {},
      "географическая широта, градусы"},
     {kLatitudeMust, ""}},
    {{Entry::SurfaceTemperature, "T0", kPromptT0, &Entries::T0, nullptr, -50.0, 200.0, {},
      "температура излучающей поверхности, °C"},
     {kTemperatureMust, "."}},
    {{Entry::Emissivity, "eps", kPromptD, &Entries::D, nullptr, 0.0, 1.0, {},
      "относительная излучательная способность"},
     {kEmissivityMust, ""}},
}};
// clang-format on

constexpr auto kRangeMessages = [] {
    std::array<MadeText, kEntryCount> texts{};
    for (std::size_t k = 0; k < kEntryCount; ++k) {
        const WrittenRow& written = kWrittenRows[k];
        texts[k] = range_message(written.range, written.row.lower, written.row.upper);
    }
    return texts;
}();

constexpr MadeText kLatitudeDataText = range_message(kWrittenRows[index_of(Entry::Latitude)].range,
                                                     -kDataLatitudeLimit, kDataLatitudeLimit);

}  // namespace

constexpr std::array<EntryRow, kEntryCount> kEntryRows = [] {
    std::array<EntryRow, kEntryCount> rows{};
    for (std::size_t k = 0; k < kEntryCount; ++k) {
        rows[k] = kWrittenRows[k].row;
        rows[k].message = kRangeMessages[k].view();
        if (rows[k].entry != static_cast<Entry>(k)) throw "a row out of the order of Entry";
    }
    return rows;
}();

constexpr std::string_view kLatitudeDataMessage = kLatitudeDataText.view();

// A quantity added to Quantities without its row here does not compile.
static_assert(sizeof(Quantities) == kQuantityCount * sizeof(double));
constexpr std::array<QuantityRow, kQuantityCount> kQuantityRows = {{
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
    // Truncation is the floor of a value from 0 to 90, without a call to the library's floor.
    return static_cast<std::int16_t>(std::fabs(value));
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
std::optional<std::size_t> first_refused(std::span<const double, kEntryCount> values,
                                         std::index_sequence<K...>) {
    std::optional<std::size_t> first;
    (void)((accepted_value<K>(values[K]) || (first = K, false)) && ...);
    return first;
}

// Whether all six are accepted, without a branch a value.
template <std::size_t... K>
bool all_accepted(const std::array<double, kEntryCount>& values, std::index_sequence<K...>) {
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
Entries entries_of(std::span<const double, kEntryCount> values, std::index_sequence<K...>) {
    Entries entries;
    (store_value<K>(values[K], entries), ...);
    return entries;
}

}  // namespace

std::optional<RefusedEntry> check_values(std::span<const double, kEntryCount> values,
                                         bool check_ranges) {
    if (!check_ranges) return std::nullopt;
    const auto refused = first_refused(values, std::make_index_sequence<kEntryCount>{});
    if (!refused) return std::nullopt;
    const EntryRow& row = kEntryRows[*refused];
    return RefusedEntry{*refused, row.integer != nullptr ? kLatitudeDataMessage : row.message};
}

Entries entries_of(std::span<const double, kEntryCount> values) {
    return entries_of(values, std::make_index_sequence<kEntryCount>{});
}

std::size_t accepted_entries(std::span<const std::array<double, kEntryCount>> rows,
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

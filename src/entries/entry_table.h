// The six entries of a calculation and the quantities it computes, each written once: their
// order, names, prompts, admissible ranges and the messages that answer a value outside them. The
// dialogue asks for the entries one by one; the command line, the table mode and the Python module
// take them from text or numbers with the same checks, and name columns and arguments after them.
//
// Adding an entry means a field in Entries (model/effective_radiation.h), an Entry below, a row in
// entry_table.cpp, and the formula that uses it; every mode then asks for it, reads it and names
// it. Adding a quantity means a field in Quantities, its formula, and a row of kQuantityRows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/effective_radiation.h"
#include "text/cp866.h"

namespace effrad {

// What a token that is not a number of the entry's kind is told (CP866), in the dialogue too.
inline constexpr auto kEntryMessage = "Ошибка при вводе данных. Нужно ввести число."_cp866;

// The entries, in the order they are asked; kEntryCount of them.
enum class Entry : std::uint8_t {
    AirTemperature,
    DewPoint,
    Cloudiness,
    Latitude,
    SurfaceTemperature,
    Emissivity,
};
inline constexpr std::size_t kEntryCount = static_cast<std::size_t>(Entry::Emissivity) + 1;

struct EntryRow {
    Entry entry;
    std::string_view name;           // as a column is headed: T, Td, n, lat, T0, eps
    std::string_view prompt;         // CP866, 41 characters, so that typing starts in column 42
    double Entries::*real;           // the target of a real entry, or
    std::int16_t Entries::*integer;  // the target of the integer entry (the latitude)
    double lower;                    // inclusive bounds, whole numbers
    double upper;
    std::string_view message;      // CP866, when the value lies outside; made from the bounds
    std::string_view description;  // UTF-8, for the help text and the manual
};

// In the order they are asked: kEntryRows[k].entry is Entry(k).
extern const std::array<EntryRow, kEntryCount> kEntryRows;

constexpr std::size_t index_of(Entry entry) {
    return static_cast<std::size_t>(entry);
}
inline const EntryRow& entry_row(Entry entry) {
    return kEntryRows[index_of(entry)];
}

// A computed quantity, as the table's --full columns and the Python module name it.
struct QuantityRow {
    std::string_view name;
    double Quantities::*value;
};
// In the order of the computation; the last is the flux F0.
inline constexpr std::size_t kQuantityCount = 6;
extern const std::array<QuantityRow, kQuantityCount> kQuantityRows;
// The column of the flux rounded as the result line rounds it.
inline constexpr std::string_view kFluxColumn = "F";

// The value of `token` for the row by the entry syntax: a real, or for the latitude an integer in
// any of its bases that fits in 16 bits. nullopt when it is not a number of that kind.
std::optional<double> convert_entry(const EntryRow& row, std::string_view token);

// True when `value` lies within the row's bounds.
constexpr bool within_range(const EntryRow& row, double value) {
    return row.lower <= value && value <= row.upper;
}

// Stores a value that convert_entry gave into its place among the entries.
void store_entry(const EntryRow& row, double value, Entries& entries);

// What a token is for an entry: its checked value, or the CP866 message that refuses it (the
// dialogue's own: the entry message, or the row's range message).
struct CheckedEntry {
    std::optional<double> value;
    std::string_view message;
};
CheckedEntry check_entry(const EntryRow& row, std::string_view token);

// ---- Values from data: the command line, tables, the Python module --------------------------

// A latitude in data is any real from -kDataLatitudeLimit to kDataLatitudeLimit (degrees north),
// as station networks and grids give it; it stands for the cloud band of the whole degrees below
// its absolute value (55.75 for 55, -33.9 for 33), so whole degrees give what the dialogue gives.
inline constexpr double kDataLatitudeLimit = 90.0;
// Said of a latitude in data outside that range (CP866): the latitude's range message with these
// bounds.
extern const std::string_view kLatitudeDataMessage;
// Said of a field that holds no value: empty, NA, N/A, NaN, null (CP866).
inline constexpr auto kMissingMessage = "нет значения"_cp866;

// The whole degree a latitude value of data stands for: the whole degrees below its absolute
// value, for a real within -90..90; nullopt outside or for a NaN.
std::optional<std::int16_t> convert_latitude_value(double value);

// True for the texts data use for a missing value: empty, NA, N/A, NaN, null (any case).
bool is_missing_value(std::string_view token);

// check_entry for data: the latitude takes any real within -90..90 and gives the whole degree it
// stands for (convert_latitude_value), and a missing value has its own message.
CheckedEntry check_data_entry(const EntryRow& row, std::string_view token);

// The first of the values (in the order of kEntryRows) that the checks refuse: its index and the
// CP866 message the program gives for it. Ranges (the latitude's of data) are checked when
// `check_ranges`; NaNs are left to the caller.
struct RefusedEntry {
    std::size_t index;
    std::string_view message;
};
std::optional<RefusedEntry> check_values(std::span<const double, kEntryCount> values,
                                         bool check_ranges);

// Values that check_values accepts, stored as the computation takes them (the latitude as the
// whole degree it stands for).
Entries entries_of(std::span<const double, kEntryCount> values);

// check_values (ranges checked) and entries_of over many rows of six values at once, as arrays
// give them: `accepted[i]` says whether row i is, and the entries of the accepted rows are stored
// in order from the start of `entries` (at least as long as `rows`). Returns how many were. One
// call for a whole chunk, so that the checks stay these ones without a call's cost per row.
std::size_t accepted_entries(std::span<const std::array<double, kEntryCount>> rows,
                             std::span<Entries> entries, std::span<bool> accepted);

// A program message (CP866) as UTF-8.
std::string utf8_message(std::string_view cp866);

}  // namespace effrad

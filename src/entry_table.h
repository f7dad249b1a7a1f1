// The six entries of a calculation: their order, names, prompts, admissible ranges and the
// messages that answer a value outside them. The dialogue asks for them one by one; the command
// line and the table mode take them from text with the same syntax and the same checks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/effective_radiation.h"

namespace effrad {

struct EntryRow {
    std::string_view name;           // as a column is headed: T, Td, n, lat, T0, eps
    std::string_view prompt;         // CP866, 41 characters, so that typing starts in column 42
    double Entries::*real;           // the target of a real entry, or
    std::int16_t Entries::*integer;  // the target of the integer entry (the latitude)
    double lower;                    // inclusive bounds
    double upper;
    std::string_view message;  // CP866, when the value lies outside
};

// In the order they are asked.
extern const std::array<EntryRow, 6> kEntryRows;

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

}  // namespace effrad

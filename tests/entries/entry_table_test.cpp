/*
 * Checks the table of entry rows and the functions that judge and convert values against it. The
 * first test compares the table's names, messages and prompts with the dialogue's texts, walking
 * both in the same order. The next two pass six-number rows through check_values and entries_of,
 * then require accepted_entries to give the same verdicts and values for many rows at once. The
 * last feeds text tokens to check_data_entry, mainly for latitude, and separates out-of-range,
 * unreadable and missing input by message.
 */
#include "entries/entry_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/dialogue_texts.h"

namespace effrad {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The range messages are made from the bounds; they must stay the dialogue's texts byte for byte
// (CP866 to UTF-8 is one to one, so equal UTF-8 means equal bytes), and the prompts with them.
TEST(EntryTable, RangeMessagesAreTheDialoguesTexts) {
    using namespace test_support;
    struct Case {
        Entry entry;
        std::string_view name;
        std::string_view message;
    };
    // The order must match kEntryRows and kPrompts, because the loop below pairs all three by
    // position.
    const Case cases[] = {
        {Entry::AirTemperature, "T", kAirMessage},
        {Entry::DewPoint, "Td", kAirMessage},
        {Entry::Cloudiness, "n", kCloudMessage},
        {Entry::Latitude, "lat", kLatitudeMessage},
        {Entry::SurfaceTemperature, "T0", kSurfaceMessage},
        {Entry::Emissivity, "eps", kEmissivityMessage},
    };
    // ASSERT rather than EXPECT: the loop runs to kEntryRows.size() and would read past the end of
    // cases if the table grew.
    ASSERT_EQ(std::size(cases), kEntryRows.size());
    for (std::size_t k = 0; k < kEntryRows.size(); ++k) {
        const EntryRow& row = kEntryRows[k];
        SCOPED_TRACE(row.name);
        // Compares addresses, so entry_row must return the table's own element and not an equal
        // copy.
        EXPECT_EQ(&entry_row(cases[k].entry), &row);
        EXPECT_EQ(row.name, cases[k].name);
        EXPECT_EQ(utf8_message(row.message), cases[k].message);
        EXPECT_EQ(utf8_message(row.prompt), kPrompts[k]);
    }
    EXPECT_EQ(utf8_message(kLatitudeDataMessage),
              "Географическая широта должна находиться в диапазоне [-90;90]");
    EXPECT_EQ(utf8_message(kEntryMessage), kNotANumberMessage);
}

// What the Python module asks of six numbers: the first refused one, by index and message.
TEST(EntryTable, CheckValuesNamesTheFirstRefusedEntry) {
    struct Case {
        std::array<double, kEntryCount> values;
        bool check_ranges;
        std::optional<std::size_t> index;
        std::string message;  // UTF-8
    };
    const std::string latitude = "Географическая широта должна находиться в диапазоне [-90;90]";
    // The third row breaks two ranges, cloudiness 1.5 and latitude 95, and must report index 2,
    // the earlier one. The fourth has the same numbers with check_ranges off and must pass.
    const Case cases[] = {
        {{20, 10, 0.5, 45, 25, 0.95}, true, std::nullopt, ""},
        {{kNaN, 10, 0.5, kNaN, 25, 0.95}, true, std::nullopt, ""},  // missing, never refused
        {{20, 10, 1.5, 95, 25, 0.95},
         true,
         2,
         "Степень облачности n должна находиться в диапазоне [0;1]"},
        {{20, 10, 1.5, 95, 25, 0.95}, false, std::nullopt, ""},
        {{20, 10, 0.5, 55.75, 25, 0.95}, true, std::nullopt, ""},
        {{20, 10, 0.5, -90, 25, 0.95}, true, std::nullopt, ""},
        {{20, 10, 0.5, 90.5, 25, 0.95}, true, 3, latitude},
        {{20, 10, 0.5, -95, 25, 0.95}, false, std::nullopt, ""},
        {{20, 10, 0.5, INFINITY, 25, 0.95}, true, 3, latitude},
        {{20, 10, 0.5, 45, 201, 0.95}, true, 4, "Должна находиться в диапазоне [-50;200]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        const auto refused = check_values(c.values, c.check_ranges);
        // Both sides must agree before either optional is dereferenced below. For an accepted row
        // there is no message to compare.
        ASSERT_EQ(refused.has_value(), c.index.has_value());
        if (!refused) continue;
        EXPECT_EQ(refused->index, *c.index);
        EXPECT_EQ(utf8_message(refused->message), c.message);
    }
    const Entries entries = entries_of(std::array<double, kEntryCount>{20, 10, 0.5, 45, 25, 0.95});
    EXPECT_EQ(entries.GS, 45);
    EXPECT_EQ(entries.D, 0.95);
    // The sign is dropped before the fraction: -33.9 becomes 33.9 and then 33. Rounding down first
    // would give -34 and so 34.
    EXPECT_EQ(entries_of(std::array<double, kEntryCount>{20, 10, 0.5, -33.9, 25, 0.95}).GS, 33);
    EXPECT_EQ(entries_of(std::array<double, kEntryCount>{20, 10, 0.5, 55.75, 25, 0.95}).GS, 55);
}

// Many rows at once (the Python module's arrays): the rows check_values accepts, and their
// entries_of packed in order; a refused row between them leaves no place.
TEST(EntryTable, AcceptedEntriesOfManyRowsAreThoseOfEachRow) {
    // Rows 0, 2, 4, 5 and 8 are accepted, counting from 0. Rows 4 and 8 sit on the range limits,
    // such as -30 and 50 for the two air temperatures, while -30.5 in row 7 is just outside.
    const std::vector<std::array<double, 6>> rows = {
        {20, 10, 0.5, 45, 25, 0.95},     {20, 10, 1.5, 45, 25, 0.95}, {kNaN, 10, 0.5, -33.9, 25, 0},
        {20, 10, 0.5, 90.5, 25, 0.95},   {-30, 50, 1, -90, 200, 1},   {20, 10, 0.5, kNaN, 25, 0.95},
        {20, 10, 0.5, -INFINITY, 25, 1}, {20, -30.5, 0.5, 45, 25, 1}, {50, -30, 0, 89.999, -50, 0},
    };
    // Sized for the case where every row is accepted; places from stored onwards are not examined.
    std::vector<Entries> entries(rows.size());
    // One flag per input row, refused ones included, so the size must follow the number of rows
    // above.
    std::array<bool, 9> flags{};
    // NaN is unequal to itself, so a missing value carried through correctly would fail a plain
    // ==.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    const std::size_t stored = accepted_entries(rows, entries, flags);
    // Advances for accepted rows alone, so it is the packed position: row 2 is expected in
    // entries[1] and row 8 in entries[4].
    std::size_t next = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(rows[i]));
        const bool expected = !check_values(rows[i], true).has_value();
        EXPECT_EQ(flags[i], expected);
        if (!expected) continue;
        const Entries one = entries_of(rows[i]);
        const Entries& packed = entries[next++];
        EXPECT_TRUE(same(packed.T, one.T) && same(packed.TD, one.TD) && same(packed.N, one.N) &&
                    packed.GS == one.GS && same(packed.T0, one.T0) && same(packed.D, one.D));
    }
    EXPECT_EQ(stored, next);
    // The literal count keeps the test from passing if check_values and accepted_entries both
    // began to accept or refuse the wrong rows together.
    EXPECT_EQ(stored, 5u);
}

TEST(EntryTable, DataTakesARealLatitudeAsTheWholeDegreesBelowItsAbsoluteValue) {
    const EntryRow& lat = entry_row(Entry::Latitude);
    struct Case {
        const char* token;
        std::optional<double> degree;
    };
    // Real and prefixed integer forms must both work: $2D is 2 * 16 + 13 = 45. The range is judged
    // before the fraction is dropped, so 90.0001 is refused although it would truncate to 90.
    // 1e400 is well formed but too large for a double, and gets the range message, not the one for
    // unreadable text.
    for (const Case& c : std::vector<Case>{{"45", 45},
                                           {"45.0", 45},
                                           {"45.", 45},
                                           {"4.5e1", 45},
                                           {"$2D", 45},
                                           {"0x2D", 45},
                                           {"+45.000", 45},
                                           {"55.75", 55},
                                           {"-33.9", 33},
                                           {"-0.5", 0},
                                           {"-0", 0},
                                           {"90", 90},
                                           {"-90", 90},
                                           {"89.999", 89},
                                           {"90.0001", std::nullopt},
                                           {"-91", std::nullopt},
                                           {"91", std::nullopt},
                                           {"1e400", std::nullopt},
                                           {"-1e400", std::nullopt}}) {
        SCOPED_TRACE(c.token);
        const CheckedEntry checked = check_data_entry(lat, c.token);
        EXPECT_EQ(checked.value, c.degree);
        if (!c.degree) {
            EXPECT_EQ(checked.message, kLatitudeDataMessage);
        }
    }
    // A NaN latitude has no whole degree, so the conversion yields no value.
    EXPECT_EQ(convert_latitude_value(kNaN), std::nullopt);
    // A decimal comma is a syntax error, reported differently from a number out of range.
    EXPECT_EQ(check_data_entry(lat, "45,0").message, kEntryMessage);
    for (const char* missing : {"", "NA", "na", "N/A", "NaN", "nan", "null", "NULL"}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(check_data_entry(entry_row(Entry::AirTemperature), missing).message,
                  kMissingMessage);
    }
    // A missing-value word must be the whole token; beginning with "na" is not enough.
    EXPECT_EQ(check_data_entry(entry_row(Entry::AirTemperature), "nana").message, kEntryMessage);
    // The dialogue's own check keeps its syntax: no real latitude there.
    EXPECT_EQ(check_entry(lat, "45.0").message, kEntryMessage);
}

}  // namespace
}  // namespace effrad

/*
 * Checks quote_state_after, which tells how a CSV record stands after a stretch of text, against a
 * plain state machine that takes the same text one byte at a time. A table of answers written by
 * hand holds both to the same results, so the machine is itself tested and is not only the
 * yardstick for the random texts. Each call takes the state the text starts in and returns the one
 * it ends in, which lets a reading go on from the middle of a quoted field.
 */
#include "table/table_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace effrad {
namespace {

// Where a record stands after `text`, one byte at a time, as Python's csv module reads it.
QuoteState state_byte_by_byte(std::string_view text, char separator, QuoteState state) {
    for (const char c : text) {
        switch (state) {
            // A quote leads to Quoted from both states, for different reasons: at a field's start
            // it opens the field, after a quote inside quotes it is the second half of a doubled
            // one. Anything else after such a quote shows that the field had closed: in "a"b the b
            // makes it Unquoted.
            case QuoteState::FieldStart:
            case QuoteState::QuoteInQuoted:
                state = c == '"'         ? QuoteState::Quoted
                        : c == separator ? QuoteState::FieldStart
                                         : QuoteState::Unquoted;
                break;
            case QuoteState::Unquoted:
                if (c == separator) state = QuoteState::FieldStart;
                break;
            case QuoteState::Quoted:
                if (c == '"') state = QuoteState::QuoteInQuoted;
                break;
        }
    }
    return state;
}

constexpr QuoteState kStates[] = {QuoteState::FieldStart, QuoteState::Unquoted, QuoteState::Quoted,
                                  QuoteState::QuoteInQuoted};

TEST(QuoteState, RecordsAsTheCsvModuleReadsThem) {
    const struct {
        std::string_view text;
        QuoteState from;
        QuoteState after;
    } cases[] = {
        {"", QuoteState::Quoted, QuoteState::Quoted},
        {"a,b", QuoteState::FieldStart, QuoteState::Unquoted},
        {"a,", QuoteState::FieldStart, QuoteState::FieldStart},
        {"\"Москва, ВДНХ\",2024", QuoteState::FieldStart, QuoteState::Unquoted},
        {"\"Москва,", QuoteState::FieldStart, QuoteState::Quoted},
        {"a\"b,\"c", QuoteState::FieldStart, QuoteState::Quoted},  // a quote inside opens nothing
        {"a\"b\"", QuoteState::FieldStart, QuoteState::Unquoted},
        {"\"a\"", QuoteState::FieldStart, QuoteState::QuoteInQuoted},
        {"\"a\"\"b", QuoteState::FieldStart, QuoteState::Quoted},  // "" is a quote
        {"\"a\"b,", QuoteState::FieldStart, QuoteState::FieldStart},
        {"\"a\"b\"", QuoteState::FieldStart, QuoteState::Unquoted},  // after the close: unquoted
        {"x\",", QuoteState::Quoted, QuoteState::FieldStart},        // the rest of a record
        {"\"", QuoteState::QuoteInQuoted, QuoteState::Quoted},
        {"x", QuoteState::QuoteInQuoted, QuoteState::Unquoted},
        {"xy\"", QuoteState::QuoteInQuoted, QuoteState::Unquoted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(quote_state_after(c.text, ',', c.from), c.after);
        EXPECT_EQ(state_byte_by_byte(c.text, ',', c.from), c.after);
    }
}

// Texts of quotes, separators and other bytes, short and across several 16-byte steps, from every
// state: the same state as byte by byte.
TEST(QuoteState, AgreesWithTheByteByByteReading) {
    // The seed is fixed, so a failure comes back with the same texts.
    std::mt19937_64 rng(0x9e0c5a7e);
    const std::string alphabet = ",;\"\"a \t\r\n\xd0\x9c";
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 69: the empty text, and up to four whole 16-byte steps with a
        // rest. About a third of the bytes are then drawn from the alphabet, where the quote
        // stands twice and so comes up twice as often.
        std::string text(static_cast<std::size_t>(rng() % 70), 'x');
        for (char& c : text) {
            if (rng() % 3 == 0) c = alphabet[rng() % alphabet.size()];
        }
        for (const char separator : {',', ';'}) {
            for (const QuoteState from : kStates) {
                ASSERT_EQ(quote_state_after(text, separator, from),
                          state_byte_by_byte(text, separator, from))
                    << "separator " << separator << " in " << text;
            }
        }
    }
}

}  // namespace
}  // namespace effrad

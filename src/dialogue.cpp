/*
 * Runs the session as rounds: six entries asked in table order, the calculation, the result, then
 * the question whether to go again. The steps share entries_, quantities_ and the M_ fields, and
 * each relies on the one before it. When ask or ask_repeat returns false no more input can be had,
 * and run ends with a status that depends on whether the round's result was already shown.
 */
#include "dialogue.h"

#include <array>

#include "console/cp866.h"

namespace effrad {

namespace {

constexpr auto kBanner = "Рассчет эффективного излучения.      v.01 (alpha)"_cp866;
constexpr auto kHeader = "Введите данные для расчета:"_cp866;
constexpr auto kRule = "---------------------------------------------------"_cp866;
constexpr auto kResultText = "Поток эффективного излучетния F ="_cp866;
constexpr auto kResultUnit = " Вт/м2"_cp866;
constexpr auto kQuestion = "Выполнить еше один расчет (Y/N)? "_cp866;
constexpr auto kAnswerNotAccepted = "Нужно ввести один из прделоженных варианторв (Y/N)."_cp866;

constexpr std::uint8_t kYellow = 14;
constexpr std::uint8_t kWhite = 15;

// The entries' prompts, each 41 characters so that typing starts in column 42, and their messages.
constexpr auto kPromptT = "1. Температура воздуха T, °C:            "_cp866;
constexpr auto kPromptTD = "2. Температура точки росы Td, °C:        "_cp866;
constexpr auto kPromptN = "3. Степень облачности 0<n<1:             "_cp866;
constexpr auto kPromptGS = "4. Географическая широта [0;90]:         "_cp866;
constexpr auto kPromptT0 = "5. Температура изл. поверхности T0, °C:  "_cp866;
constexpr auto kPromptD = "6. Отн. излучательная способность [0;1]: "_cp866;
// CP866 has one byte per character, so size() counts columns; in UTF-8 each Cyrillic letter would
// count twice. A prompt edited to another length stops the build.
static_assert(kPromptT.size() == 41 && kPromptTD.size() == 41 && kPromptN.size() == 41 &&
              kPromptGS.size() == 41 && kPromptT0.size() == 41 && kPromptD.size() == 41);

constexpr auto kAirMessage = "Должна находиться в диапазоне [-30;50]."_cp866;
constexpr auto kCloudMessage = "Степень облачности n должна находиться в диапазоне [0;1]"_cp866;
constexpr auto kLatitudeMessage =
    "Географическая широта должна находиться в диапазоне [0;90]"_cp866;
constexpr auto kSurfaceMessage = "Должна находиться в диапазоне [-50;200]."_cp866;
constexpr auto kEmissivityMessage = "d должна находиться в диапазоне [0;1]"_cp866;

}  // namespace

// One row of the entry table.
struct Dialogue::EntryRow {
    std::string_view prompt;
    // Exactly one of the two member pointers is set in a row: ask tests this one and, when it is
    // null, uses the integer one without a test.
    double Entries::*real;           // the target of a real entry, or
    std::int16_t Entries::*integer;  // the target of the integer entry
    double lower;                    // inclusive bounds
    double upper;
    std::string_view message;  // when the value lies outside
};

int Dialogue::run() {
    // Rows are asked in this order, which the numbers written in the prompts follow, so moving a
    // row means renumbering its prompt.
    static const std::array<EntryRow, 6> kEntries = {{
        {kPromptT, &Entries::T, nullptr, -30.0, 50.0, kAirMessage},
        {kPromptTD, &Entries::TD, nullptr, -30.0, 50.0, kAirMessage},
        {kPromptN, &Entries::N, nullptr, 0.0, 1.0, kCloudMessage},
        {kPromptGS, nullptr, &Entries::GS, 0.0, 90.0, kLatitudeMessage},
        {kPromptT0, &Entries::T0, nullptr, -50.0, 200.0, kSurfaceMessage},
        {kPromptD, &Entries::D, nullptr, 0.0, 1.0, kEmissivityMessage},
    }};

    // Cleared here so that a second call on the same object enters the loop again after an earlier
    // "n".
    M_EXIT = false;
    console_.clear_screen();
    console_.write_line(kBanner);
    console_.write_line();  // the banner's second line is empty

    while (!M_EXIT) {
        console_.clear_screen();
        console_.write_line();
        console_.write_line(kHeader);
        console_.write_line(kRule);
        for (const EntryRow& row : kEntries) {
            if (!ask(row)) {
                console_.finish_line();
                return kExitInputEnded;
            }
        }
        // Reached only when all six rows have returned true, so every entry is within its bounds.
        quantities_ = compute_effective_radiation(entries_);
        show_result();
        if (!ask_repeat()) {
            console_.finish_line();
            return kExitDone;
        }
        // ask_repeat has accepted one of the four letters, so exactly one of these two conditions
        // holds.
        if (M_OTV == "y" || M_OTV == "Y") M_EXIT = false;
        if (M_OTV == "n" || M_OTV == "N") M_EXIT = true;
    }
    return kExitDone;
}

bool Dialogue::ask(const EntryRow& row) {
    for (;;) {
        M_MSG = row.prompt;
        double value = 0.0;
        if (row.real != nullptr) {
            // The answer goes straight into entries_, before its range is checked. A refused value
            // stays there until the next answer replaces it, which does no harm as run computes
            // only after every row is accepted.
            if (!INP_CHREAL(console_, reader_, M_MSG, entries_.*row.real)) return false;
            value = entries_.*row.real;
        } else {
            if (!INP_CHINTEGER(console_, reader_, M_MSG, entries_.*row.integer)) return false;
            value = entries_.*row.integer;
        }
        // The bounds themselves are accepted: latitude 90 passes, 91 brings the message and the
        // same prompt again. A NaN fails both comparisons and is refused too.
        if (row.lower <= value && value <= row.upper) return true;
        console_.write_line(row.message);
    }
}

void Dialogue::show_result() {
    console_.write_line(kRule);
    console_.set_text_colour(kYellow);
    console_.put(kResultText);
    console_.put_real(quantities_.F0, 8, 2);
    console_.put(kResultUnit);
    console_.put_line_end();
    console_.flush();
    // Set back before the rule, or the lines after the result would be yellow as well.
    console_.set_text_colour(kWhite);
    console_.write_line(kRule);
    console_.write_line();
}

bool Dialogue::ask_repeat() {
    M_EXIT_CH = false;
    while (!M_EXIT_CH) {
        console_.write(kQuestion);
        auto answer = reader_.read_whole_line();
        if (!answer) return false;
        M_OTV = std::move(*answer);
        // The whole line has to be the single letter: "yes" or an empty line is refused and the
        // question comes again.
        M_EXIT_CH = M_OTV == "y" || M_OTV == "Y" || M_OTV == "n" || M_OTV == "N";
        if (!M_EXIT_CH) {
            console_.write_line(kAnswerNotAccepted);
            reader_.drop_rest();
        }
    }
    return true;
}

}  // namespace effrad

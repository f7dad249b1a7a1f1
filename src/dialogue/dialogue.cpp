/*
 * Leads the user through rounds of entries, calculation and result until the answer is no or the
 * input ends. Each row of kEntryRows tells ask which field of entries_ to fill; run computes
 * quantities_ from them, show_result prints F0, and ask_repeat leaves the accepted letter in M_OTV
 * for run to act on.
 */
#include "dialogue/dialogue.h"

#include "entries/entry_table.h"
#include "text/cp866.h"

namespace effrad {

namespace {

// The dialogue's texts are the system's own and are kept exactly, spelling included: "Рассчет",
// "излучетния", "еше", "прделоженных", "варианторв" are not typos to fix. The prompts and range
// messages live in entries/entry_table.cpp. Dialogue.WholeRunWithItsColoursAndRepeatQuestion and
// EntryTable.RangeMessagesAreTheDialoguesTexts pin every one of them (tests/support/
// dialogue_texts.h spells them out).
constexpr auto kBanner = "Рассчет эффективного излучения.      v.01 (alpha)"_cp866;
constexpr auto kHeader = "Введите данные для расчета:"_cp866;
constexpr auto kRule = "---------------------------------------------------"_cp866;
constexpr auto kResultText = "Поток эффективного излучетния F ="_cp866;
constexpr auto kResultUnit = " Вт/м2"_cp866;
constexpr auto kQuestion = "Выполнить еше один расчет (Y/N)? "_cp866;
constexpr auto kAnswerNotAccepted = "Нужно ввести один из прделоженных варианторв (Y/N)."_cp866;

constexpr std::uint8_t kYellow = 14;
constexpr std::uint8_t kWhite = 15;

}  // namespace

ExitStatus Dialogue::run() {
    M_EXIT = false;
    console_.clear_screen();
    console_.write_line(kBanner);
    console_.write_line();  // the banner's second line is empty

    while (!M_EXIT) {
        console_.clear_screen();
        console_.write_line();
        console_.write_line(kHeader);
        console_.write_line(kRule);
        for (const EntryRow& row : kEntryRows) {
            // Leaving at the first failed row means that a partly filled round is never computed.
            if (!ask(row)) {
                console_.finish_line();
                return ExitStatus::InputEnded;
            }
        }
        quantities_ = compute_effective_radiation(entries_);
        show_result();
        if (!ask_repeat()) {
            console_.finish_line();
            // Input that ends at this question still counts as done, because the round's result
            // has been shown.
            return ExitStatus::Done;
        }
        if (M_OTV == "y" || M_OTV == "Y") M_EXIT = false;
        if (M_OTV == "n" || M_OTV == "N") M_EXIT = true;
    }
    return ExitStatus::Done;
}

// Asks one row again and again until its value is in range; false comes only from a failed read.
bool Dialogue::ask(const EntryRow& row) {
    for (;;) {
        M_MSG = row.prompt;
        double value = 0.0;
        // The null test picks the member to fill. An integer answer is widened to double, so one
        // range check serves both kinds.
        if (row.real != nullptr) {
            if (!INP_CHREAL(console_, reader_, M_MSG, entries_.*row.real)) return false;
            value = entries_.*row.real;
        } else {
            if (!INP_CHINTEGER(console_, reader_, M_MSG, entries_.*row.integer)) return false;
            value = entries_.*row.integer;
        }
        if (within_range(row, value)) return true;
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
    // The line is put together from four pieces and flushed while yellow is still the colour in
    // force.
    console_.flush();
    console_.set_text_colour(kWhite);
    console_.write_line(kRule);
    console_.write_line();
}

bool Dialogue::ask_repeat() {
    // Has to be cleared on each call, since the previous round left it true and the loop would be
    // skipped, reusing the old answer.
    M_EXIT_CH = false;
    while (!M_EXIT_CH) {
        console_.write(kQuestion);
        auto answer = reader_.read_whole_line();
        // M_OTV keeps its earlier value here, so run must not read it after a false return.
        if (!answer) return false;
        M_OTV = std::move(*answer);
        M_EXIT_CH = M_OTV == "y" || M_OTV == "Y" || M_OTV == "n" || M_OTV == "N";
        if (!M_EXIT_CH) {
            console_.write_line(kAnswerNotAccepted);
            reader_.drop_rest();
        }
    }
    return true;
}

}  // namespace effrad

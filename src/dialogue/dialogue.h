// The dialogue driver: the banner, then calculation cycles of six checked entries, the result in
// colour and the question whether to calculate again.
#pragma once

#include <string>

#include "console/console.h"
#include "console/keyboard_lines.h"
#include "dialogue/number_entry.h"
#include "entries/entry_table.h"
#include "entries/exit_status.h"
#include "model/effective_radiation.h"

namespace effrad {

class Dialogue {
public:
    Dialogue(Console& console, KeyboardLines& keyboard) : console_(console), reader_(keyboard) {}

    // Runs cycles until the user declines another one; returns the exit status: Done when the
    // user answered "n" or "N", or the input ended at the question (every calculation was shown),
    // InputEnded when the input ended while an entry was asked.
    ExitStatus run();

private:
    // Asks for one entry until it is a number within its bounds; false when the input ended.
    bool ask(const EntryRow& row);
    void show_result();
    // Asks whether to calculate again until the answer is one of y, Y, n, N; false when the
    // input ended.
    bool ask_repeat();

    Console& console_;
    LineReader reader_;

    // The state of the whole run. The entries keep their values from cycle to cycle, but each
    // cycle asks for all of them again.
    Entries entries_;
    Quantities quantities_;
    // M_MSG, M_OTV, M_EXIT and M_EXIT_CH are the system's own names for its dialogue buffers and
    // flags, kept on purpose: not to be renamed.
    std::string M_MSG;  // the prompt handed to the number entry
    std::string M_OTV;  // the answer to the repeat question
    bool M_EXIT = false;
    bool M_EXIT_CH = false;
};

}  // namespace effrad

/*
 * Checks one command-line value per row of kEntryRows, and writes either the flux computed from
 * them or a message for each refused value. The entries are used only when no problem was
 * collected, so a refused value never reaches the computation.
 */
#include "cli/calculation.h"

#include <string>

#include "entries/entry_table.h"
#include "model/effective_radiation.h"
#include "text/cp866.h"
#include "text/escape.h"
#include "text/fixed_point.h"

namespace effrad {

ExitStatus run_calculation(std::span<const std::string_view> values, ByteSink& out,
                           ByteSink& errors) {
    Entries entries;
    std::string problems;
    for (std::size_t i = 0; i < kEntryRows.size(); ++i) {
        const EntryRow& row = kEntryRows[i];
        // values is indexed without a check, so the caller must pass at least kEntryRows.size() of
        // them; parse_command_line does so by its count.
        const CheckedEntry checked = check_data_entry(row, values[i]);
        if (checked.value) {
            store_entry(row, *checked.value, entries);
            continue;
        }
        problems += "effrad: значение " + std::to_string(i + 1) + " (";
        problems += row.name;
        problems += " = ";
        append_escaped(problems, values[i]);
        problems += "): ";
        append_cp866_as_utf8(problems, checked.message);
        problems += '\n';
    }
    if (!problems.empty()) {
        errors.write(problems);
        return ExitStatus::ValueRefused;
    }
    // The flux as the result line rounds it, without the padding.
    out.write(format_fixed(compute_effective_radiation(entries).F0, 0, 2) + "\n");
    return ExitStatus::Done;
}

}  // namespace effrad

// Computing without the dialogue: one calculation from the command line, and a whole table of
// observations. The checks and the arithmetic are the dialogue's, bit for bit.
#pragma once

#include <span>
#include <string_view>

#include "exit_status.h"
#include "table_reader.h"
#include "text/byte_stream.h"

namespace effrad {

// Checks the six values in the dialogue's order (the latitude also as a whole-valued real);
// prints the flux with two decimals and a line end to `out`, or one line per refused value to
// `errors`. Done or ValueRefused.
ExitStatus run_calculation(std::span<const std::string_view> values, ByteSink& out,
                           ByteSink& errors);

struct TableOptions {
    enum class Output { AsInput, Tsv, Csv };
    bool full = false;  // with the intermediate quantities
    Output output = Output::AsInput;
    TableColumns columns;  // other names of the entries' columns
};

// One observation per line of `in` (called `name` in messages), as the help text describes; the
// rows to `out`, each written before the next read may wait; one line per problem to `errors`.
// Done, ValueRefused when any row had a problem, CannotRead when the input failed or is not UTF-8.
// Memory does not grow with the input.
ExitStatus run_table(ByteSource& in, std::string_view name, ByteSink& out, ByteSink& errors,
                     const TableOptions& options);

}  // namespace effrad

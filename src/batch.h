// Computing without the dialogue: one calculation from the command line, and a whole table of
// observations. The checks and the arithmetic are the dialogue's, bit for bit.
#pragma once

#include <span>
#include <string_view>

#include "text/byte_stream.h"

namespace effrad {

// Exit statuses of the modes without a dialogue.
inline constexpr int kExitComputed = 0;
inline constexpr int kExitInvalidValue = 1;  // a value refused; for a table, in any row

// Checks the six values in the dialogue's order; prints the flux with two decimals and a line end
// to `out`, or one line per refused value to `errors`.
int run_calculation(std::span<const std::string_view> values, ByteSink& out, ByteSink& errors);

// One observation per line of `in`, as the help text describes; TSV to `out`, one line per problem
// to `errors`. Memory does not grow with the input.
int run_table(ByteSource& in, ByteSink& out, ByteSink& errors, bool full);

}  // namespace effrad

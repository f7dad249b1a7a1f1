// One calculation from the command line: the six values as arguments, the flux on one line. The
// checks and the arithmetic are the dialogue's, bit for bit.
#pragma once

#include <span>
#include <string_view>

#include "entries/exit_status.h"
#include "text/byte_stream.h"

namespace effrad {

// Checks the six values in the dialogue's order (the latitude as data give it: any real from -90
// to 90); prints the flux with two decimals and a line end to `out`, or one line per refused value
// to `errors`. Done or ValueRefused.
ExitStatus run_calculation(std::span<const std::string_view> values, ByteSink& out,
                           ByteSink& errors);

}  // namespace effrad

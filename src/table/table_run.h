// A whole table of observations, one per line, computed without the dialogue. The checks and the
// arithmetic are the dialogue's, bit for bit.
#pragma once

#include <span>
#include <string_view>

#include "entries/exit_status.h"
#include "table/table_chunks.h"
#include "table/table_reader.h"
#include "text/byte_stream.h"
#include "text/text_encoding.h"

namespace effrad {

struct TableOptions {
    using Output = TableOutput;
    // What a row with a missing value (empty, NA, N/A, NaN, null) gets.
    enum class Missing {
        Refuse,  // a message, and the run ends with ValueRefused
        Empty,   // an empty F, no message; counted in the summary only
    };
    bool full = false;  // with the intermediate quantities
    Output output = Output::AsInput;
    TableColumns columns;  // other names of the entries' columns
    TextEncoding encoding = TextEncoding::Utf8;
    bool header = true;    // false with --no-header: the first line is data whatever it holds
    std::size_t skip = 0;  // lines passed over before the header (title lines)
    Missing missing = Missing::Refuse;
    // The output is a terminal: control characters of the fields are shown escaped (\xNN), so
    // that no field can drive it. Elsewhere every field is written as it came.
    bool terminal = false;
    // Rows computed on this many threads, the input read in chunks of whole records of about
    // chunk_bytes, and written as one thread writes them. 0: the caller decides by the input (the
    // program: the cores for a regular file); run_table takes it as 1.
    std::size_t threads = 0;
    std::size_t chunk_bytes = kTableChunkBytes;
};

// Messages of one reason (a missing value, a wrong field count, ...) after this many rows are
// counted, not written: the summary says how many more there were.
inline constexpr std::size_t kMessagesPerReason = 100;

// One observation per line of `in` (called `name` in messages), as the help text describes; the
// rows to `out`, each written before the next read may wait, and only whole rows at a time; one
// line per problem to `errors` (at most kMessagesPerReason rows of each reason), and a summary line
// at the end of a run with refused rows or gaps. The original lines of refused rows, header first,
// go to `rejects` when it is given. Done; ValueRefused when any row was refused; CannotRead when
// the input failed, is not in its encoding, or its header (or --columns) names no columns to read.
// Memory does not grow with the input.
ExitStatus run_table(ByteSource& in, std::string_view name, ByteSink& out, ByteSink& errors,
                     const TableOptions& options, ByteSink* rejects = nullptr);

}  // namespace effrad

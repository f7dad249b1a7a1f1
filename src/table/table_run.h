// A whole table of observations, one per line, computed without the dialogue. The checks and the
// arithmetic are the dialogue's, bit for bit.
#pragma once

#include <span>
#include <string_view>

#include "entries/exit_status.h"
#include "table/table_reader.h"
#include "text/byte_stream.h"

namespace effrad {

// The encodings a table's text may come in. Output is UTF-8 whatever the input's.
enum class TextEncoding {
    Utf8,    // the default: anything that is not valid UTF-8 is refused
    Cp1251,  // Windows-1251, as a Russian Excel writes
    Cp866,   // the DOS code page of older station software
};

struct TableOptions {
    enum class Output {
        AsInput,  // CSV for a comma or semicolon input, TSV otherwise
        Tsv,
        Csv,
        Excel,  // what a Russian Excel opens: ';', decimal commas, CRLF, UTF-8 with a BOM
    };
    // What a row with a missing value (empty, NA, N/A, NaN, null) gets.
    enum class Missing {
        Refuse,  // a message, and the run ends with ValueRefused
        Empty,   // an empty F, no message; counted in the summary only
    };
    bool full = false;  // with the intermediate quantities
    Output output = Output::AsInput;
    TableColumns columns;  // other names of the entries' columns
    TextEncoding encoding = TextEncoding::Utf8;
    bool header = true;     // false with --no-header: the first line is data whatever it holds
    std::size_t skip = 0;   // lines passed over before the header (title lines)
    Missing missing = Missing::Refuse;
};

// One observation per line of `in` (called `name` in messages), as the help text describes; the
// rows to `out`, each written before the next read may wait; one line per problem to `errors`.
// The original lines of refused rows, header first, go to `rejects` when it is given.
// Done, ValueRefused when any row had a problem, CannotRead when the input failed or is not in its
// encoding. Memory does not grow with the input.
ExitStatus run_table(ByteSource& in, std::string_view name, ByteSink& out, ByteSink& errors,
                     const TableOptions& options, ByteSink* rejects = nullptr);

}  // namespace effrad

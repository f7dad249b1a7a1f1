// Keyboard lines read from a pipe or a file: each line of standard input is one typed line, and
// its echo goes into the output as if it had been typed, so the output is a full transcript.
#pragma once

#include <string>

#include "console/console.h"
#include "console/keyboard_lines.h"
#include "text/byte_stream.h"
#include "text/line_source.h"

namespace effrad {

class StreamKeyboard final : public KeyboardLines {
public:
    StreamKeyboard(ByteSource& input, Console& console)
        : lines_(input, kMaxLineBytes, false), console_(console) {}

    // A line ends at LF or CR LF; a last line without a line end counts too. It is decoded from
    // UTF-8 as typed keys are (control characters kept; a character CP866 lacks, and each
    // malformed sequence, kept as '?') and cut at kMaxLineLength characters, however long it is.
    // A UTF-8 byte-order mark at the start of the input is passed over.
    std::optional<std::string> read_line() override;

private:
    // Enough bytes for kMaxLineLength characters of any length in UTF-8.
    static constexpr std::size_t kMaxLineBytes = 4 * kMaxLineLength + 4;

    LineSource lines_;
    Console& console_;
    bool first_ = true;
};

}  // namespace effrad

// Keyboard lines read from a pipe or a file: each line of standard input is one typed line, and
// its echo goes into the output as if it had been typed, so the output is a full transcript.
#pragma once

#include <string>

#include "console/console.h"
#include "console/keyboard_lines.h"
#include "text/byte_stream.h"

namespace effrad {

class StreamKeyboard final : public KeyboardLines {
public:
    StreamKeyboard(ByteSource& input, Console& console) : input_(input), console_(console) {}

    // A line ends at LF or CR LF; a last line without a line end counts too. It is decoded from
    // UTF-8 as typed keys are (control characters kept; a character CP866 lacks, and each
    // malformed sequence, kept as '?') and cut at kMaxLineLength characters, however long it is.
    std::optional<std::string> read_line() override;

private:
    static constexpr std::size_t kChunk = 4096;  // read at a time

    // The next byte of the input; nullopt at its end.
    std::optional<char> next_byte();
    // Takes a run of plain ASCII from what has been read; true when there was one.
    bool take_ascii_run(std::string& line);

    ByteSource& input_;
    Console& console_;
    std::string buffer_;
    std::size_t next_ = 0;
    bool ended_ = false;
};

}  // namespace effrad

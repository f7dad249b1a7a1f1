// The lines of a byte source, as the piped keyboard and the table mode read them: without their
// line end, split where they end however the source hands the bytes out, in bounded memory.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/byte_stream.h"

namespace effrad {

// Told by a LineSource before it reads from its source, which may move or overwrite the bytes of
// the lines it gave: views of them are good until then.
class BeforeRead {
public:
    virtual void before_read() = 0;

protected:
    BeforeRead() = default;
    BeforeRead(const BeforeRead&) = default;
    BeforeRead& operator=(const BeforeRead&) = default;
    ~BeforeRead() = default;
};

class LineSource {
public:
    struct Line {
        std::string_view text;  // valid until the next call to next()
        bool too_long;          // the line had more than max_length bytes: text is its start
        std::string_view end;   // its line end as it was: LF, CR LF, CR, or none at the end
        std::size_t offset;     // where it starts in the input, in bytes from 0
    };

    // A line ends at LF or CR LF, and also at a lone CR when `lone_cr_ends_line` (otherwise a lone
    // CR is part of the line); a last line without a line end counts too, a CR at its end is
    // dropped.
    LineSource(ByteSource& input, std::size_t max_length, bool lone_cr_ends_line);
    // The lines of `bytes`, the whole input, read where they are: nothing is copied, and `bytes`
    // must outlive the lines given.
    LineSource(std::string_view bytes, std::size_t max_length, bool lone_cr_ends_line);

    // The next line; nullopt at the end of the input. A ReadError of the source passes through,
    // after every complete line before it has been given.
    std::optional<Line> next();

    // True when the next call to next() reads from the source first, and may wait for it: the
    // moment to have written out everything the lines so far gave.
    bool will_read() const;

    // Where a line longer than max_length goes as it is read, so that it can be kept whole
    // elsewhere in bounded memory: all of its bytes but its line end, its start first, in pieces,
    // before next() gives it (its text is still only the start). nullptr, as at first: the rest is
    // dropped.
    void set_overflow(ByteSink* sink) { overflow_ = sink; }
    // Who is told before each read from the source (nullptr, as at first: no one).
    void set_before_read(BeforeRead* notice) { before_read_ = notice; }
    // The input is the rest of a longer one whose first `offset` bytes were read elsewhere: the
    // lines' offsets count from its start. Called before the first next().
    void count_from(std::size_t offset) {
        read_ += offset;
        line_offset_ = offset;
    }
    // Where the line after the last one given starts in the input.
    std::size_t offset() const { return line_offset_; }

private:
    // Reads more into the buffer after end_; false at the end of the input.
    bool fill();

    ByteSource* input_;  // nullptr when the whole input is in memory
    ByteSink* overflow_ = nullptr;
    BeforeRead* before_read_ = nullptr;
    std::size_t max_length_;
    bool lone_cr_ends_line_;
    // What is read into, never cleared: only the bytes read into it are looked at.
    std::unique_ptr<char[]> storage_;
    std::size_t capacity_;
    const char* buffer_;     // the bytes searched: storage_, or the input in memory
    std::size_t begin_ = 0;  // the current line starts here
    std::size_t scan_ = 0;   // searched for a line end up to here
    std::size_t end_ = 0;    // bytes read up to here
    bool too_long_ = false;  // the current line went past max_length_: the rest is dropped
    bool ended_ = false;
    std::size_t read_ = 0;         // bytes read from the source in all
    std::size_t line_offset_ = 0;  // where the current line starts in the input
};

}  // namespace effrad

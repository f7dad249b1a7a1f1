// Byte streams in memory, for the code that reads standard input and writes standard output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/byte_stream.h"

namespace effrad::test_support {

// Hands out `input` at most `piece` bytes at a time, as a pipe may; then ends, or with
// `fails_at_end` fails the way a disk or a directory does.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view input, std::size_t piece = 7, bool fails_at_end = false)
        : rest_(input), piece_(piece), fails_at_end_(fails_at_end) {}
    std::size_t read(char* buffer, std::size_t size) override {
        if (rest_.empty() && fails_at_end_) throw ReadError("Input/output error");
        const std::size_t n = std::min({size, rest_.size(), piece_});
        rest_.copy(buffer, n);
        rest_.remove_prefix(n);
        return n;
    }

private:
    std::string_view rest_;
    std::size_t piece_;
    bool fails_at_end_;
};

class MemorySink final : public ByteSink {
public:
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

}  // namespace effrad::test_support

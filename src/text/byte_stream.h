// Where a stream console's bytes come from and go to: standard input and output on a platform,
// memory in the tests.
#pragma once

#include <cstddef>
#include <string_view>

namespace effrad {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads at most `size` bytes into `buffer`, waiting until at least one is there. 0 when the
    // input has ended (or failed for good); every later call returns 0 too.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Takes all of `bytes`. A sink may collect them and write them later, at the latest before
    // the program waits for input and when it ends. Output that cannot be written is the
    // platform's to handle (it ends the program); the console sees no failures.
    virtual void write(std::string_view bytes) = 0;
};

}  // namespace effrad

// Where the program's bytes come from and go to: standard input and output or files on a
// platform, memory in the tests.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace effrad {

// An input that failed: a directory, an I/O error partway. `what()` is the system's reason.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Output that cannot be written: a full disk, a closed descriptor, a reader or terminal that went
// away. `what()` is the system's reason. It travels up to main, which ends the program with the
// write-error status and one line on standard error.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads at most `size` bytes into `buffer`, waiting until at least one is there. 0 when the
    // input has ended; every later call returns 0 too. Throws ReadError when the input fails.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Takes all of `bytes`. A sink may collect them and write them later, at the latest before
    // the program waits for input and when it ends. Throws WriteError when they cannot be
    // written (then or at an earlier collected write).
    virtual void write(std::string_view bytes) = 0;
};

// A write error met where nothing may throw (a destructor giving back the terminal): kept here
// for main, which reports it as if it had been thrown. Only the first counts.
void defer_write_error(const std::string& reason) noexcept;
// The reason kept by defer_write_error, if any; empty otherwise.
const std::string& deferred_write_error() noexcept;

}  // namespace effrad

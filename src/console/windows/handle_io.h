// Standard input and output when they are not a console's screen: handles read and written as
// bytes, and a console's keyboard read line by line when only the output is redirected.
#pragma once

#include <string>

#include "console/windows/windows_api.h"
#include "text/byte_stream.h"

namespace effrad {

// A pipe or a file as a byte source: ReadFile waits until bytes come or the writer has gone.
class HandleSource final : public ByteSource {
public:
    explicit HandleSource(HANDLE handle) : handle_(handle) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    HANDLE handle_;
    bool ended_ = false;
};

// A pipe, a file or a console as a byte sink; a write that fails loses the rest of the bytes.
class HandleSink final : public ByteSink {
public:
    explicit HandleSink(HANDLE handle) : handle_(handle) {}
    void write(std::string_view bytes) override;

private:
    HANDLE handle_;
};

// The console's keyboard when standard output goes elsewhere: the console's own line input
// (ReadConsoleW, which edits and echoes the line itself) as UTF-8. Ctrl+Z at the start of a line
// ends the input, as it does for every program reading a console this way.
class ConsoleTextSource final : public ByteSource {
public:
    explicit ConsoleTextSource(HANDLE handle) : handle_(handle) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    // Reads the next piece of a line into pending_; false at the end.
    bool fetch();

    HANDLE handle_;
    std::string pending_;
    std::size_t next_ = 0;
    char16_t high_surrogate_ = 0;  // the first half of a character cut by the end of a read
    bool ended_ = false;
};

}  // namespace effrad

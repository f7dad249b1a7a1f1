// Standard input and output when they are not a console's screen: handles read and written as
// bytes, text for people written to a console or a file, and a console's keyboard read line by line
// when only the output is redirected.
#pragma once

#include <string>

#include "console/windows/utf16.h"
#include "console/windows/windows_api.h"
#include "text/byte_stream.h"

namespace effrad {

// True for a handle of a console's input or screen buffer.
bool is_console(HANDLE handle);

// The system's text for an error code (GetLastError), in the user's language, as UTF-8 without
// its line end.
std::string system_error_text(DWORD error);

// A pipe or a file as a byte source: ReadFile waits until bytes come or the writer has gone. A read
// that fails otherwise throws ReadError.
class HandleSource final : public ByteSource {
public:
    explicit HandleSource(HANDLE handle) : handle_(handle) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    HANDLE handle_;
    bool ended_ = false;
};

// A pipe, a file or a console as a byte sink; a write that fails throws WriteError, so that the
// program ends with the write-error status as on the other platforms.
class HandleSink final : public ByteSink {
public:
    explicit HandleSink(HANDLE handle) : handle_(handle) {}
    void write(std::string_view bytes) override;

private:
    HANDLE handle_;
};

// UTF-8 text with LF line ends, as the program writes messages, help and results, to a handle as
// Windows shows it: to a console as UTF-16 through WriteConsoleW, whatever the console's code page
// (which stays as it is); to a file or a pipe as UTF-8. Line ends become CR LF in both. A character
// cut by the end of one write is completed by the next.
class TextSink final : public ByteSink {
public:
    explicit TextSink(HANDLE handle) : handle_(handle), console_(is_console(handle)) {}
    void write(std::string_view bytes) override;

private:
    HANDLE handle_;
    bool console_;
    HandleSink bytes_{handle_};
    Utf8ToUtf16 converter_;
    std::wstring text_;
    std::string lines_;
    bool after_cr_ = false;  // the last byte written was a CR
};

// Lines typed on a console, in the console's own line input (ReadConsoleW, which edits and echoes
// the line itself), as UTF-8 whatever the console's code page: a table typed in, or the dialogue's
// keyboard when standard output goes elsewhere and the console cannot be drawn on.
class ConsoleTextSource final : public ByteSource {
public:
    // Ctrl+Z at the start of a line ends a table's input, as it ends the input of any program
    // reading a console this way; for the dialogue it is a character like the others, as the
    // dialogue's keyboard never signals the end of input.
    enum class CtrlZ { EndsInput, IsACharacter };

    ConsoleTextSource(HANDLE handle, CtrlZ ctrl_z) : handle_(handle), ctrl_z_(ctrl_z) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    // Reads the next piece of a line into pending_; false at the end.
    bool fetch();

    HANDLE handle_;
    CtrlZ ctrl_z_;
    std::string pending_;
    std::size_t next_ = 0;
    char16_t high_surrogate_ = 0;  // the first half of a character cut by the end of a read
    bool ended_ = false;
};

}  // namespace effrad

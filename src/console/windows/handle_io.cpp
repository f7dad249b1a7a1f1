#include "console/windows/handle_io.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "console/windows/ending_events.h"
#include "text/utf8.h"

namespace effrad {

namespace {

// The most one call reads or writes.
constexpr std::size_t kChunk = 1 << 16;

constexpr bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::string system_error_text(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message =
        length > 0 ? to_utf8(std::wstring_view(text, length)) : "error " + std::to_string(error);
    ::LocalFree(text);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

std::size_t HandleSource::read(char* buffer, std::size_t size) {
    if (ended_ || size == 0) return 0;
    DWORD n = 0;
    const auto wanted = static_cast<DWORD>(std::min(size, kChunk));
    // A pipe whose writer has gone fails with ERROR_BROKEN_PIPE; a file at its end reads 0.
    if (!::ReadFile(handle_, buffer, wanted, &n, nullptr)) {
        const DWORD error = ::GetLastError();
        ended_ = true;
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
        throw ReadError(system_error_text(error));
    }
    if (n == 0) ended_ = true;
    return n;
}

void HandleSink::write(std::string_view bytes) {
    const PieceOfOutput piece;  // goes out whole before an ending event ends the process
    while (!bytes.empty()) {
        DWORD n = 0;
        const auto wanted = static_cast<DWORD>(std::min(bytes.size(), kChunk));
        if (!::WriteFile(handle_, bytes.data(), wanted, &n, nullptr)) {
            throw WriteError(system_error_text(::GetLastError()));
        }
        if (n == 0) throw WriteError(system_error_text(ERROR_WRITE_FAULT));
        bytes.remove_prefix(n);
    }
}

// A line end already in CR LF form stays as it is. On a console too: a console whose mode a program
// left with DISABLE_NEWLINE_AUTO_RETURN would not return to the row's start at a bare LF.
void TextSink::write(std::string_view bytes) {
    const PieceOfOutput piece;
    lines_.clear();
    for (const char c : bytes) {
        if (c == '\n' && !after_cr_) lines_ += '\r';
        lines_ += c;
        after_cr_ = c == '\r';
    }
    if (!console_) {
        bytes_.write(lines_);
        return;
    }
    text_.clear();
    converter_.feed(lines_, text_);
    // A line at a time: a console shows each as it comes, and a long text handed over whole may be
    // cut by the console host between the bytes of a character when it passes the text on (Wine's
    // does, to the terminal it draws in).
    std::wstring_view rest = text_;
    while (!rest.empty()) {
        DWORD n = 0;
        const std::size_t line_end = rest.find(L'\n');
        const std::size_t line = line_end == std::wstring_view::npos ? rest.size() : line_end + 1;
        const auto wanted = static_cast<DWORD>(std::min(line, kChunk));
        if (!::WriteConsoleW(handle_, rest.data(), wanted, &n, nullptr)) {
            throw WriteError(system_error_text(::GetLastError()));
        }
        if (n == 0) throw WriteError(system_error_text(ERROR_WRITE_FAULT));
        rest.remove_prefix(n);
    }
}

std::size_t ConsoleTextSource::read(char* buffer, std::size_t size) {
    if (next_ == pending_.size() && !fetch()) return 0;
    const std::size_t n = std::min(size, pending_.size() - next_);
    std::copy_n(pending_.data() + next_, n, buffer);
    next_ += n;
    return n;
}

bool ConsoleTextSource::fetch() {
    pending_.clear();
    next_ = 0;
    while (!ended_ && pending_.empty()) {
        wchar_t text[512];
        DWORD n = 0;
        if (!::ReadConsoleW(handle_, text, static_cast<DWORD>(std::size(text)), &n, nullptr) ||
            n == 0 || (ctrl_z_ == CtrlZ::EndsInput && high_surrogate_ == 0 && text[0] == 0x1A)) {
            ended_ = true;
            break;
        }
        for (DWORD i = 0; i < n; ++i) {
            const auto c = static_cast<char16_t>(text[i]);
            if (high_surrogate_ != 0) {
                const char16_t high = std::exchange(high_surrogate_, 0);
                if (is_low_surrogate(c)) {
                    append_utf8(pending_, 0x10000 + ((char32_t{high} - 0xD800) << 10) +
                                              (char32_t{c} - 0xDC00));
                    continue;
                }
                append_utf8(pending_, kReplacementCharacter);
            }
            if (is_high_surrogate(c)) {
                high_surrogate_ = c;
            } else {
                append_utf8(pending_, is_low_surrogate(c) ? kReplacementCharacter : c);
            }
        }
    }
    if (ended_ && high_surrogate_ != 0) {
        high_surrogate_ = 0;
        append_utf8(pending_, kReplacementCharacter);
    }
    return !pending_.empty();
}

}  // namespace effrad

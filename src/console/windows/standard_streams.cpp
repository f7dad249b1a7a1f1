// The standard streams and input files on Windows.

#include <memory>
#include <string>

#include "console/platform.h"
#include "console/windows/handle_io.h"
#include "console/windows/windows_api.h"

namespace effrad {

namespace {

// A file opened for the run, closed at the end.
class FileSource final : public ByteSource {
public:
    explicit FileSource(HANDLE file) : file_(file), source_(file) {}
    ~FileSource() override { ::CloseHandle(file_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::size_t read(char* buffer, std::size_t size) override { return source_.read(buffer, size); }

private:
    HANDLE file_;
    HandleSource source_;
};

// The system's text for an error code, without its line end.
std::string error_text(DWORD error) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

}  // namespace

ByteSink& standard_output() {
    static HandleSink sink(::GetStdHandle(STD_OUTPUT_HANDLE));
    return sink;
}

ByteSink& standard_error() {
    static HandleSink sink(::GetStdHandle(STD_ERROR_HANDLE));
    return sink;
}

std::unique_ptr<ByteSource> open_input(std::string_view path, std::string& reason) {
    if (path == "-") return std::make_unique<HandleSource>(::GetStdHandle(STD_INPUT_HANDLE));
    const std::string name(path);
    const HANDLE file = ::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = error_text(::GetLastError());
        return nullptr;
    }
    return std::make_unique<FileSource>(file);
}

}  // namespace effrad

// The standard streams, the arguments and input files on Windows. Text crosses into the program
// as UTF-8 here, once: the command line and the system's messages come as UTF-16, and file names
// go back as UTF-16, so that any name opens whatever the ANSI code page.

#include <memory>
#include <string>
#include <vector>

#include "console/platform.h"
#include "console/windows/handle_io.h"
#include "console/windows/utf16.h"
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

// A file written for the run, closed at the end.
class FileSink final : public ByteSink {
public:
    explicit FileSink(HANDLE file) : file_(file), sink_(file) {}
    ~FileSink() override { ::CloseHandle(file_); }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void write(std::string_view bytes) override { sink_.write(bytes); }

private:
    HANDLE file_;
    HandleSink sink_;
};

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
    // The command line as typed, in UTF-16; argv holds it in the ANSI code page, where letters
    // outside it are lost.
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) return {argv + (argc > 0 ? 1 : 0), argv + argc};
    std::vector<std::string> utf8;
    for (int i = 1; i < count; ++i)
        utf8.push_back(to_utf8(arguments[i]));
    ::LocalFree(arguments);
    return utf8;
}

ByteSink& standard_output() {
    static TextSink sink(::GetStdHandle(STD_OUTPUT_HANDLE));
    return sink;
}

ByteSink& standard_error() {
    static TextSink sink(::GetStdHandle(STD_ERROR_HANDLE));
    return sink;
}

std::unique_ptr<ByteSource> open_input(std::string_view path, std::string& reason) {
    if (path == "-") {
        const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        if (is_console(input)) {
            return std::make_unique<ConsoleTextSource>(input, ConsoleTextSource::CtrlZ::EndsInput);
        }
        return std::make_unique<HandleSource>(input);
    }
    const std::wstring name = to_utf16(path);
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = system_error_text(::GetLastError());
        return nullptr;
    }
    return std::make_unique<FileSource>(file);
}

std::unique_ptr<ByteSink> open_output(std::string_view path, std::string& reason) {
    const std::wstring name = to_utf16(path);
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = system_error_text(::GetLastError());
        return nullptr;
    }
    return std::make_unique<FileSink>(file);
}

namespace {

// The volume and the index of the file a path names, as the system identifies it.
bool file_identity(std::string_view path, BY_HANDLE_FILE_INFORMATION& identity) {
    const HANDLE file =
        path == "-" ? ::GetStdHandle(STD_INPUT_HANDLE)
                    : ::CreateFileW(to_utf16(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE || file == nullptr) return false;
    const bool known = ::GetFileInformationByHandle(file, &identity) != 0;
    if (path != "-") ::CloseHandle(file);
    return known;
}

}  // namespace

// OutputSignalGuard: console/windows/ending_events.cpp. TerminateProcess cannot be held back.

bool standard_output_is_terminal() {
    return is_console(::GetStdHandle(STD_OUTPUT_HANDLE));
}

bool is_regular_file(std::string_view path) {
    if (path == "-") return false;
    const DWORD attributes = ::GetFileAttributesW(to_utf16(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool same_file(std::string_view input, std::string_view output) {
    BY_HANDLE_FILE_INFORMATION in{};
    BY_HANDLE_FILE_INFORMATION out{};
    return file_identity(input, in) && file_identity(output, out) &&
           in.dwVolumeSerialNumber == out.dwVolumeSerialNumber &&
           in.nFileIndexHigh == out.nFileIndexHigh && in.nFileIndexLow == out.nFileIndexLow;
}

}  // namespace effrad

// The platform of a system that offers the program nothing but the C library's standard streams
// and files (WebAssembly under Node): the dialogue as a plain transcript, whatever the streams
// are, and the modes without a dialogue as everywhere.

#include "console/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/stream_console.h"
#include "console/stream_keyboard.h"

namespace effrad {

namespace {

// Writes through at once: a question is out before its answer is read. Output that cannot be
// written throws WriteError, which ends the program with the write-error status as on the other
// platforms.
class StdioSink final : public ByteSink {
public:
    explicit StdioSink(std::FILE* file) : file_(file) {}
    StdioSink(const StdioSink&) = delete;
    StdioSink& operator=(const StdioSink&) = delete;
    ~StdioSink() override {
        if (file_ != stdout && file_ != stderr) std::fclose(file_);
    }
    void write(std::string_view bytes) override {
        if (bytes.empty()) return;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
            std::fflush(file_) != 0) {
            throw WriteError(std::strerror(errno));
        }
    }

private:
    std::FILE* file_;
};

// Reads up to the end of a line at most, so that a line's answer is taken as soon as it is there.
class StdioSource : public ByteSource {
public:
    explicit StdioSource(std::FILE* file) : file_(file) {}
    StdioSource(const StdioSource&) = delete;
    StdioSource& operator=(const StdioSource&) = delete;
    ~StdioSource() override {
        if (file_ != stdin) std::fclose(file_);
    }
    std::size_t read(char* buffer, std::size_t size) override {
        std::size_t n = 0;
        while (n < size) {
            const int c = std::fgetc(file_);
            if (c == EOF) {
                if (std::ferror(file_) != 0) throw ReadError(std::strerror(errno));
                break;
            }
            buffer[n++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        return n;
    }

private:
    std::FILE* file_;
};

class StdioPlatform final : public PlatformConsole {
public:
    Console& console() override { return console_; }
    KeyboardLines& keyboard() override { return keyboard_; }

private:
    StdioSource input_{stdin};
    StreamConsole console_{standard_output()};
    StreamKeyboard keyboard_{input_, console_};
};

}  // namespace

std::unique_ptr<PlatformConsole> open_console() {
    return std::make_unique<StdioPlatform>();
}

// The arguments arrive in UTF-8 already.
std::vector<std::string> program_arguments(int argc, char** argv) {
    if (argc < 1) return {};
    return {argv + 1, argv + argc};
}

ByteSink& standard_output() {
    static StdioSink sink(stdout);
    return sink;
}

ByteSink& standard_error() {
    static StdioSink sink(stderr);
    return sink;
}

std::unique_ptr<ByteSource> open_input(std::string_view path, std::string& reason) {
    if (path == "-") return std::make_unique<StdioSource>(stdin);
    const std::string name(path);
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<StdioSource>(file);
}

std::unique_ptr<ByteSink> open_output(std::string_view path, std::string& reason) {
    const std::string name(path);
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<StdioSink>(file);
}

// A WebAssembly program under Node receives no signals: Node handles them and ends the whole
// process itself, so there is nothing to hold back.
OutputSignalGuard::OutputSignalGuard() = default;
OutputSignalGuard::~OutputSignalGuard() = default;

// The C library names no file's identity: the same spelling only.
// Under Node the standard streams are pipes to the script that runs the program.
bool standard_output_is_terminal() {
    return false;
}

// WebAssembly under Node runs on one thread: no input is read in chunks unless asked to.
bool is_regular_file(std::string_view /*path*/) {
    return false;
}

bool same_file(std::string_view input, std::string_view output) {
    return input != "-" && input == output;
}

}  // namespace effrad

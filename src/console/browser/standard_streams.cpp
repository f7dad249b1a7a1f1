// The standard streams in a web page or under Node: the C library's, which Emscripten hands to
// the page's log (or to Node's streams); files from Emscripten's file system.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "console/platform.h"

namespace effrad {

namespace {

class StdioSink final : public ByteSink {
public:
    explicit StdioSink(std::FILE* file) : file_(file) {}
    void write(std::string_view bytes) override {
        static_cast<void>(std::fwrite(bytes.data(), 1, bytes.size(), file_));
        static_cast<void>(std::fflush(file_));
    }

private:
    std::FILE* file_;
};

class StdioSource final : public ByteSource {
public:
    StdioSource(std::FILE* file, bool owned) : file_(file), owned_(owned) {}
    ~StdioSource() override {
        if (owned_) static_cast<void>(std::fclose(file_));
    }
    StdioSource(const StdioSource&) = delete;
    StdioSource& operator=(const StdioSource&) = delete;

    std::size_t read(char* buffer, std::size_t size) override {
        return std::fread(buffer, 1, size, file_);
    }

private:
    std::FILE* file_;
    bool owned_;
};

}  // namespace

ByteSink& standard_output() {
    static StdioSink sink(stdout);
    return sink;
}

ByteSink& standard_error() {
    static StdioSink sink(stderr);
    return sink;
}

std::unique_ptr<ByteSource> open_input(std::string_view path, std::string& reason) {
    if (path == "-") return std::make_unique<StdioSource>(stdin, false);
    const std::string name(path);
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<StdioSource>(file, true);
}

}  // namespace effrad

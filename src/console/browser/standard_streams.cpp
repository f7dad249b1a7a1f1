// The standard streams in a web page, where the modes without a dialogue run in a worker on a file
// the page was given. The page (web/table-worker.js) supplies these as properties of the module:
//
//   effradRead(size)           the next piece of standard input (the chosen file), at most `size`
//                              bytes, read synchronously (FileReaderSync); empty at its end
//   effradWrite(stream, bytes) takes a piece of standard output (1) or standard error (2): a view
//                              of the program's memory, to be copied before the call returns
//   effradLines(lines)         after each piece of input: the lines of the input the program has
//                              read so far, as the program ends them (LF, CR LF, CR alone; a last
//                              line without an end counts)
//
// Without them (the dialogue's page) output goes to the browser's log and input is empty.

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"
#include "text/byte_scan.h"

// NOLINTBEGIN: the bodies are JavaScript, run by the page.
EM_JS(int, effrad_page_read, (char* buffer, int size), {
    if (!Module["effradRead"]) return 0;
    const piece = Module["effradRead"](size);
    HEAPU8.set(piece, buffer);
    return piece.length;
});

EM_JS(void, effrad_page_lines, (double lines), {
    if (Module["effradLines"]) Module["effradLines"](lines);
});

EM_JS(void, effrad_page_write, (int stream, const char* bytes, int size), {
    if (Module["effradWrite"]) {
        Module["effradWrite"](stream, HEAPU8.subarray(bytes, bytes + size));
    } else {
        (stream == 1 ? out : err)(UTF8ToString(bytes, size));
    }
});
// NOLINTEND

namespace effrad {

namespace {

class PageSink final : public ByteSink {
public:
    explicit PageSink(int stream) : stream_(stream) {}
    void write(std::string_view bytes) override {
        if (bytes.empty()) return;
        effrad_page_write(stream_, bytes.data(), static_cast<int>(bytes.size()));
    }

private:
    int stream_;
};

// The lines of a stream read piece by piece, counted here rather than by the page's script, with
// the byte scans sixteen bytes at a time: several times faster than the script's search.
class LineCount {
public:
    void add(std::string_view bytes) {
        if (bytes.empty()) return;
        // Each LF ends a line, and each CR that no LF follows; the LF of a CR LF cut between two
        // pieces was the CR's.
        constexpr ByteSet kLf{'\n', '\n', '\n', '\n'};
        constexpr ByteSet kCr{'\r', '\r', '\r', '\r'};
        std::size_t ends = count_in_set(bytes, kLf) - (after_cr_ && bytes.front() == '\n' ? 1 : 0);
        for (std::size_t cr = find_in_set(bytes, kCr); cr != std::string_view::npos;
             cr = find_in_set(bytes, kCr, cr + 1)) {
            if (cr + 1 == bytes.size() || bytes[cr + 1] != '\n') ++ends;
        }
        ended_ += ends;
        after_cr_ = bytes.back() == '\r';
        open_ = bytes.back() != '\r' && bytes.back() != '\n';
    }

    double lines() const { return static_cast<double>(ended_ + (open_ ? 1U : 0U)); }

private:
    std::uint64_t ended_ = 0;
    bool after_cr_ = false;
    bool open_ = false;  // the last line read has no end yet
};

class PageSource final : public ByteSource {
public:
    std::size_t read(char* buffer, std::size_t size) override {
        const auto n = static_cast<std::size_t>(effrad_page_read(buffer, static_cast<int>(size)));
        lines_.add(std::string_view(buffer, n));
        effrad_page_lines(lines_.lines());
        return n;
    }

private:
    LineCount lines_;
};

}  // namespace

// The arguments arrive in UTF-8 already.
std::vector<std::string> program_arguments(int argc, char** argv) {
    if (argc < 1) return {};
    return {argv + 1, argv + argc};
}

ByteSink& standard_output() {
    static PageSink sink(1);
    return sink;
}

ByteSink& standard_error() {
    static PageSink sink(2);
    return sink;
}

// A page has no files to open by name: what it was given is standard input.
std::unique_ptr<ByteSource> open_input(std::string_view path, std::string& reason) {
    if (path == "-") return std::make_unique<PageSource>();
    reason = "в странице файлы по имени не открываются; выбранный файл читается как \"-\"";
    return nullptr;
}

// Nor files to write.
std::unique_ptr<ByteSink> open_output(std::string_view /*path*/, std::string& reason) {
    reason = "в странице файлы по имени не записываются";
    return nullptr;
}

// A page has no signals: it stops its worker with terminate(), which no code in the worker sees,
// and each piece of output is handed to the worker's script in one call, which passes on only
// whole pieces.
OutputSignalGuard::OutputSignalGuard() = default;
OutputSignalGuard::~OutputSignalGuard() = default;

// The table worker's output becomes a download, never the page's terminal.
bool standard_output_is_terminal() {
    return false;
}

// The page's worker runs on one thread: no input is read in chunks unless asked to.
bool is_regular_file(std::string_view /*path*/) {
    return false;
}

bool same_file(std::string_view /*input*/, std::string_view /*output*/) {
    return false;  // no file is written
}

}  // namespace effrad

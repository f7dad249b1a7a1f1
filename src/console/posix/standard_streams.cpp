// The standard streams, the arguments and input files on a POSIX system.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/platform.h"
#include "console/posix/fd_io.h"

namespace effrad {

namespace {

// A file opened for the run, closed at the end.
class FileSource final : public ByteSource {
public:
    explicit FileSource(int fd) : file_(fd), source_(fd) {}
    std::size_t read(char* buffer, std::size_t size) override { return source_.read(buffer, size); }

private:
    // Owns the descriptor and closes it; source_ merely uses the same number, since FdSource has
    // no destructor that closes.
    UniqueFd file_;
    FdSource source_;
};

// A file written for the run, closed at the end.
class FileSink final : public ByteSink {
public:
    explicit FileSink(int fd) : file_(fd), sink_(fd) {}
    void write(std::string_view bytes) override { sink_.write(bytes); }

private:
    UniqueFd file_;
    FdSink sink_;
};

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
    // With argc 0, argv + 1 would lie past argv + argc, and the range below would be invalid.
    if (argc < 1) return {};
    return {argv + 1, argv + argc};
}

ByteSink& standard_output() {
    // Made on the first call and shared by later ones. FdSink collects nothing, so no flush is
    // needed at exit.
    static FdSink sink(STDOUT_FILENO);
    return sink;
}

ByteSink& standard_error() {
    static FdSink sink(STDERR_FILENO);
    return sink;
}

std::unique_ptr<ByteSource> open_input(std::string_view path, std::string& reason) {
    // A bare FdSource, not a FileSource: standard input stays open when the source goes.
    if (path == "-") return std::make_unique<FdSource>(STDIN_FILENO);
    const std::string name(path);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<FileSource>(fd);
}

std::unique_ptr<ByteSink> open_output(std::string_view path, std::string& reason) {
    const std::string name(path);
    // O_TRUNC empties the file here, before any write, so same_file must be asked first. The umask
    // takes bits from 0666: with 022 a new file gets 0644.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<FileSink>(fd);
}

bool standard_output_is_terminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

bool is_regular_file(std::string_view path) {
    struct stat file {};
    return path != "-" && ::stat(std::string(path).c_str(), &file) == 0 && S_ISREG(file.st_mode);
}

bool same_file(std::string_view input, std::string_view output) {
    struct stat in {};
    struct stat out {};
    // Standard input has no path, so fstat asks its descriptor. Device and inode together identify
    // a file: two hard links to one inode match though their names differ, while equal inode
    // numbers on two devices do not.
    const bool in_known = input == "-" ? ::fstat(STDIN_FILENO, &in) == 0
                                       : ::stat(std::string(input).c_str(), &in) == 0;
    return in_known && ::stat(std::string(output).c_str(), &out) == 0 && in.st_dev == out.st_dev &&
           in.st_ino == out.st_ino;
}

}  // namespace effrad

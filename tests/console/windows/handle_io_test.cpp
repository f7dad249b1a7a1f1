#include "console/windows/handle_io.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace effrad {
namespace {

// An anonymous pipe, as a parent gives its child for standard input or output.
struct Pipe {
    Pipe() { EXPECT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0)); }
    ~Pipe() {
        close_read_end();
        close_write_end();
    }
    void close_read_end() {
        if (read_end != nullptr) ::CloseHandle(read_end);
        read_end = nullptr;
    }
    void close_write_end() {
        if (write_end != nullptr) ::CloseHandle(write_end);
        write_end = nullptr;
    }
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
};

// More than a pipe holds at once: the sink has to wait for the reader, and no byte is lost or
// repeated on the way. When the writer has gone, the source reads the end, and keeps reading it.
TEST(HandleIo, EverythingWrittenIsReadThenTheEnd) {
    Pipe pipe;
    std::string sent;
    for (int i = 0; sent.size() < 300'000; ++i)
        sent += std::to_string(i) + "\r\n";
    std::thread writer([&] {
        HandleSink sink(pipe.write_end);
        sink.write(sent);
        pipe.close_write_end();
    });
    HandleSource source(pipe.read_end);
    std::string received;
    char buffer[1000];
    while (const std::size_t n = source.read(buffer, sizeof buffer))
        received.append(buffer, n);
    writer.join();
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
    EXPECT_EQ(source.read(buffer, sizeof buffer), 0u);
}

// Text to a pipe, as every mode writes its messages and results: CR LF line ends, a CR LF already
// there kept, also when a write ends between its CR and its LF.
TEST(HandleIo, TextToAPipeHasCrLfLineEnds) {
    Pipe pipe;
    {
        TextSink sink(pipe.write_end);
        for (const char* piece : {"Использование:\n", "a\r", "\nb\n\n", "c\r\n", "", "\n"})
            sink.write(piece);
    }
    pipe.close_write_end();
    HandleSource source(pipe.read_end);
    std::string received;
    char buffer[100];
    while (const std::size_t n = source.read(buffer, sizeof buffer))
        received.append(buffer, n);
    EXPECT_EQ(received, "Использование:\r\na\r\nb\r\n\r\nc\r\n\r\n");
}

}  // namespace
}  // namespace effrad

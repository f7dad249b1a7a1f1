#include "console/posix/fd_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

namespace effrad {
namespace {

double thread_cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A non-blocking standard input with nothing in it yet: reading waits without spinning, then
// takes what arrives, then sees the end.
TEST(FdSource, WaitsOnAnIdleNonBlockingInputWithoutSpinning) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ASSERT_EQ(::write(fds[1], "42\n", 3), 3);
        ::close(fds[1]);
    });

    FdSource source(fds[0]);
    char buffer[16];
    const double cpu_before = thread_cpu_seconds();
    const std::size_t n = source.read(buffer, sizeof buffer);
    const double cpu_spent = thread_cpu_seconds() - cpu_before;
    writer.join();

    EXPECT_EQ(std::string_view(buffer, n), "42\n");
    // A spinning read burns the whole 400 ms wait; a waiting one next to nothing.
    EXPECT_LT(cpu_spent, 0.05);
    EXPECT_EQ(source.read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(source.read(buffer, sizeof buffer), 0u);  // the end stays the end
    ::close(fds[0]);
}

// What a pipe holds now, without waiting.
std::string available(int fd) {
    std::string bytes;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

// Output is collected while input is there to read, and written before any wait for more: the
// question is out before its answer is awaited, and at the end.
TEST(FlushingInputWaiter, WritesTheCollectedOutputBeforeItWaits) {
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::fcntl(out[0], F_SETFL, O_NONBLOCK), 0);
    ASSERT_EQ(::fcntl(in[0], F_SETFL, O_NONBLOCK), 0);
    {
        CollectingFdSink sink(out[1]);
        FlushingInputWaiter waiter(in[0], sink);
        sink.write("1. question? ");
        ASSERT_EQ(::write(in[1], "20\n", 3), 3);
        EXPECT_TRUE(waiter.wait_for_input(std::chrono::milliseconds(0)));
        EXPECT_EQ(available(out[0]), "");  // the answer is there: no need to write yet
        EXPECT_EQ(available(in[0]), "20\n");

        sink.write("20\n2. question? ");
        EXPECT_FALSE(waiter.wait_for_input(std::chrono::milliseconds(1)));
        EXPECT_EQ(available(out[0]), "1. question? 20\n2. question? ");

        sink.write("the end\n");
        EXPECT_EQ(available(out[0]), "");
    }
    EXPECT_EQ(available(out[0]), "the end\n");
    for (const int fd : {in[0], in[1], out[0], out[1]})
        ::close(fd);
}

}  // namespace
}  // namespace effrad

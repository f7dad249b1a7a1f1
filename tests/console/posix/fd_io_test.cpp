#include "console/posix/fd_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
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

}  // namespace
}  // namespace effrad

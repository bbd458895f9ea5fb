// kelvarictl's own output on a file descriptor: what arrives and when, and a write that fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tools/tool_output.h"

namespace kelvari {
namespace {

// What the pipe holds now, without waiting.
std::string drain(int fd) {
    std::string got;
    char buffer[8192];
    for (long n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, size_t(n));
    return got;
}

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_NONBLOCK), 0);
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        ::close(read);
        ::close(write);
    }
};

TEST(ToolOutput, WritesTextAndNumbersAsAStreamWould) {
    Pipe pipe;
    {
        ToolOutput out(pipe.write, false);
        out << "found " << 98500000 << ' ' << std::string("MHz") << '\n'
            << std::numeric_limits<uint64_t>::max() << ' ' << int64_t(-42) << ' ' << short(7)
            << '\n';
    }  // flushed when it goes
    EXPECT_EQ(drain(pipe.read), "found 98500000 MHz\n18446744073709551615 -42 7\n");
}

// The errors go out as each line ends, before anything asks; the output in blocks, so a scan's
// lines are not a write each, and whole once flushed.
TEST(ToolOutput, ErrorsGoOutPerLineAndOutputPerBlock) {
    Pipe pipe;
    ToolOutput err(pipe.write, true);
    err << "kelvarictl: "
        << "busy";
    EXPECT_EQ(drain(pipe.read), "");
    err << '\n';
    EXPECT_EQ(drain(pipe.read), "kelvarictl: busy\n");

    ToolOutput out(pipe.write, false);
    out << "line\n";
    EXPECT_EQ(drain(pipe.read), "");
    const std::string many(5000, 'x');
    out << many;
    EXPECT_EQ(drain(pipe.read), "line\n" + many);
    out << "end\n";
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(drain(pipe.read), "end\n");
}

TEST(ToolOutput, AWriteThatFailsStaysAFailure) {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full here";
    for (const bool lineBuffered : {false, true}) {
        SCOPED_TRACE(lineBuffered);
        ToolOutput out(full, lineBuffered);
        out << "probe 1\n";
        EXPECT_FALSE(out.flush());
        EXPECT_FALSE(out);
        out << "more\n";
        EXPECT_FALSE(out.flush());
    }
    ::close(full);
}

}  // namespace
}  // namespace kelvari

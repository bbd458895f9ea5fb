// The installed kelvarictl itself, started as people start it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "support/kelvarictl_example.h"
#include "tools/card_tool.h"

namespace kelvari {
namespace {

TEST(Kelvarictl, TheProgramPrintsTheWorkedExample) {
    const char* program = std::getenv("KELVARICTL");
    if (!program) GTEST_SKIP() << "KELVARICTL is set by ctest";
    // Runs the program through the shell, with its path quoted against spaces, and reads its
    // output to the end. Error output is dropped.
    const auto run = [&](const std::string& args) {
        ToolRun r{};
        FILE* pipe =
            ::popen(("'" + std::string(program) + "' " + args + " 2>/dev/null").c_str(), "r");
        // EXPECT rather than ASSERT, because the lambda returns a value and gtest's fatal
        // assertions need a void function.
        EXPECT_NE(pipe, nullptr);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            r.out.append(buffer, n);
        const int status = ::pclose(pipe);
        // A program ended by a signal has no exit code; -1 matches none of the expected statuses.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    };
    const ToolRun good = run("--trace tune 100000000");
    EXPECT_EQ(good.status, 0);
    expectWorkedExample(good.lines());

    // 0x10000 is one more than a 16-bit port can hold.
    const ToolRun bad = run("--port 0x10000 tune 100000000");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");

    const ToolRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, cardToolUsage());
}

// The program writes its output itself, not through a C++ stream: a full disk is still a
// failure, said on the error output.
TEST(Kelvarictl, TheProgramFailsWhenItsOutputCannotBeWritten) {
    const char* program = std::getenv("KELVARICTL");
    if (!program) GTEST_SKIP() << "KELVARICTL is set by ctest";
    for (const char* args : {"--help", "--trace tune 100000000", "probe"}) {
        SCOPED_TRACE(args);
        // The order of the redirections matters: standard error is first joined to the pipe, then
        // standard output alone moves to /dev/full. Swapped, both would go to /dev/full and the
        // message would be lost.
        FILE* pipe =
            ::popen(("'" + std::string(program) + "' " + args + " 2>&1 >/dev/full").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string err;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) err.append(buffer, n);
        const int status = ::pclose(pipe);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        EXPECT_EQ(err, "kelvarictl: cannot write the output\n");
    }
}
}  // namespace
}  // namespace kelvari

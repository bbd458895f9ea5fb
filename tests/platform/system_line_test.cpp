/*
 * Checks the two system line formatters with fixed inputs, so the results do not depend on the
 * machine that runs the tests.
 */
#include "platform/system/system_line.h"

#include <gtest/gtest.h>

namespace kelvari {
namespace {

TEST(SystemLine, FormatsTheWindowsVersionRecord) {
    struct Case {
        uint32_t platform, major, minor, build;
        const char* line;
    };
    // For platform 1 only the low word is the build: 0x08AE is 2222, while 0x040A above it repeats
    // 4.10. Other platforms keep the full number, so 70000 must not shrink to 4464.
    const Case cases[] = {
        {2, 4, 0, 1381, "Windows NT, Version 4.0 Build 1381"},
        {2, 10, 0, 19045, "Windows NT, Version 10.0 Build 19045"},
        // The 95 family keeps the version in the build number's high word.
        {1, 4, 10, 0x040A08AE, "Windows 95, Version 4.10 Build 2222"},
        {0, 3, 10, 0x1234, "Windows platform 0, Version 3.10 Build 4660"},
        {3, 5, 0, 70000, "Windows platform 3, Version 5.0 Build 70000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatWindowsSystemLine(c.platform, c.major, c.minor, c.build), c.line);
}

TEST(SystemLine, FormatsTheKernelAndTheCardAccess) {
    // The last argument takes a bool or a DrivenCard: false, RadioDevice and true each give their
    // own ending.
    EXPECT_EQ(formatPosixSystemLine("Linux", "6.1.0-18-amd64", "x86_64", false),
              "Linux 6.1.0-18-amd64 x86_64, simulated card");
    EXPECT_EQ(formatPosixSystemLine("Linux", "6.1.0-18-amd64", "x86_64", DrivenCard::RadioDevice),
              "Linux 6.1.0-18-amd64 x86_64, Linux radio device");
    EXPECT_EQ(formatPosixSystemLine("Linux", "6.1.0-18-amd64", "x86_64", true),
              "Linux 6.1.0-18-amd64 x86_64, hardware ports");
}

}  // namespace
}  // namespace kelvari

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/system/system_line.h"

namespace kelvari {
namespace {

// GetVersion packs the same numbers another way: major, minor in the low word, the build
// above it (the NT family leaves the top bit clear).
TEST(SystemLineWindows, ShowsWhatTheSystemReports) {
    const DWORD packed = GetVersion();
    ASSERT_EQ(packed & 0x80000000u, 0u) << "not the NT family";
    const std::string expected = "Windows NT, Version " + std::to_string(packed & 0xFF) + "." +
                                 std::to_string((packed >> 8) & 0xFF) + " Build " +
                                 std::to_string(packed >> 16);
    EXPECT_EQ(systemLine(false), expected);
    EXPECT_EQ(systemLine(true), expected);
}

}  // namespace
}  // namespace kelvari

/*
 * Checks that systemLine joins the running kernel's uname fields with the card access: simulated
 * card for false, hardware ports for true.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "platform/system/system_line.h"

namespace kelvari {
namespace {

TEST(SystemLinePosix, ShowsThisKernel) {
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    const std::string kernel = std::string(u.sysname) + " " + u.release + " " + u.machine + ", ";
    EXPECT_EQ(systemLine(false), kernel + "simulated card");
    EXPECT_EQ(systemLine(true), kernel + "hardware ports");
}

}  // namespace
}  // namespace kelvari

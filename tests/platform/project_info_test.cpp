// Which of the project's addresses are placeholders the window leaves out.
#include "platform/project_info.h"

#include <gtest/gtest.h>

namespace kelvari {
namespace {

TEST(ProjectInfo, AnAddressOnTheReservedTestDomainIsAPlaceholder) {
    const struct {
        const char* address;
        bool placeholder;
    } cases[] = {
        {"https://kelvari.test", true},
        {"https://kelvari.test/downloads?x=1", true},
        {"http://www.kelvari.TEST:8080/", true},
        {"kelvari.test", true},
        {"mail@kelvari.test", true},
        {"mail@lists.kelvari.test.", true},
        {"", true},
        {"https://", true},
        {"https://kelvari.example.org", false},
        {"https://test.example.org/kelvari.test", false},  // .test only in the path
        {"https://contest", false},
        {"mail@kelvari.org", false},
        {"kelvari.test@example.org", false},  // the host is after the @
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPlaceholderAddress(c.address), c.placeholder) << c.address;
    // Stops the build if the check can no longer run in a constant expression.
    static_assert(isPlaceholderAddress("https://kelvari.test"), "known while compiling");
}

TEST(ProjectInfo, AMessageNamesOnlyAnAddressTheProjectHas) {
    // The lead-in brings its own space; none is added between it and the address.
    EXPECT_EQ(addressSentence("Help: ", "https://kelvari.example.org"),
              "Help: https://kelvari.example.org");
    EXPECT_EQ(addressSentence("Help: ", "https://kelvari.test/downloads"), "");
    EXPECT_EQ(addressSentence("Help: ", ""), "");
}

}  // namespace
}  // namespace kelvari

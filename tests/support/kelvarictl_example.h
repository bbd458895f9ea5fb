#pragma once
// What the kelvarictl tests share: a run's result and the worked example's trace.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kelvari {

struct ToolRun {
    int status;
    std::string out, err;
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }
};

// The trace of an Aztech tune to 100 MHz: its first twelve and its last two lines.
inline const std::vector<std::string> kWorkedExampleHead = {
    "out 0x350 0x82", "out 0x350 0x82", "out 0x350 0xc2", "out 0x350 0xc2",
    "out 0x350 0x82", "out 0x350 0x82", "out 0x350 0xc2", "out 0x350 0xc2",
    "out 0x350 0x02", "out 0x350 0x02", "out 0x350 0x42", "out 0x350 0x42"};

inline void expectWorkedExample(const std::vector<std::string>& lines) {
    ASSERT_EQ(lines.size(), 98u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12), kWorkedExampleHead);
    EXPECT_EQ(lines[96], "out 0x350 0x00");
    EXPECT_EQ(lines[97], "out 0x350 0x01");
}

}  // namespace kelvari

// The --port-log file: every access in the trace format, out by the end of its operation, and
// a log that cannot be written is told, not dropped in silence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/ports/port_log_bus.h"
#include "support/temp_config_home.h"

namespace kelvari {
namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(PortLogBus, WritesEveryAccessByTheEndOfItsOperation) {
    TempConfigHome dir;
    const std::string path = dir.root + "/ports.log";
    EmptyBus card;
    std::vector<std::string> errors;
    PortLogBus log(&card, path, [&](const std::string& m) { errors.push_back(m); });
    log.write(0x350, 0x82);
    log.pause(1000);
    EXPECT_EQ(log.read(0x352), 0xFF);
    log.endOperation();
    EXPECT_EQ(readAll(path), "out 0x350 0x82\npause 1000\nin 0x352 0xff\n");
    EXPECT_TRUE(errors.empty());
}

TEST(PortLogBus, ALogThatCannotBeWrittenIsToldOnce) {
    EmptyBus card;
    std::vector<std::string> errors;
    {
        PortLogBus log(&card, "/dev/full", [&](const std::string& m) { errors.push_back(m); });
        for (int op = 0; op < 3; ++op) {
            log.write(0x350, 0x00);
            log.endOperation();
        }
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Cannot write the port log /dev/full: No space left on device");
}

// Overwriting what a link points to (as root, say /etc/passwd) is refused, with why; the file
// the link leads to is left as it was.
TEST(PortLogBus, ALinkInTheLogsPlaceIsNotFollowed) {
    TempConfigHome dir;
    const std::string target = dir.root + "/precious", link = dir.root + "/ports.log";
    std::ofstream(target) << "keep me";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EmptyBus card;
    try {
        PortLogBus log(&card, link);
        ADD_FAILURE() << "the link was followed";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write the port log " + link +
                                             ": it is a symbolic link, which is not followed");
    }
    EXPECT_EQ(readAll(target), "keep me");
}

}  // namespace
}  // namespace kelvari

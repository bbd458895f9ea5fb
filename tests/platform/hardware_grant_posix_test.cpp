// Linux's side of port access: the access message, the settings file that vouches for a port,
// and the capability drop. Nothing here grants a port or runs a port instruction.
#include <gtest/gtest.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/ports/hardware_bus.h"
#include "platform/ports/port_access_check.h"
#include "platform/project_info.h"
#include "platform/settings/stored_before_startup.h"
#include "support/child_output.h"

namespace kelvari {
namespace {

const std::vector<PortRange> kTableRanges = {{0x20C, 4}, {0x20F, 4}, {0x30C, 4},
                                             {0x30F, 4}, {0x350, 4}, {0x358, 4}};

TEST(AccessMessage, SaysWhatIsMissingAndGoesOnSimulated) {
    PortAccessGrant grant;
    grant.missing = "the program runs neither as root nor with the cap_sys_rawio capability";
    grant.privilegeMissing = true;
    std::vector<std::pair<std::string, std::string>> shown;
    const bool usable = CheckPortAccess(
        grant, [&](const std::string& t, const std::string& m) { shown.emplace_back(t, m); });
    EXPECT_FALSE(usable);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "Access error");
    for (const char* part :
         {"root", "setcap cap_sys_rawio+ep", "Using a real card", "simulated card"})
        EXPECT_NE(shown[0].second.find(part), std::string::npos) << part;
    // The home page is named only while it is a real one.
    EXPECT_EQ(shown[0].second.find(kHomePage) != std::string::npos, kHomePageShown) << kHomePage;
    EXPECT_EQ(shown[0].second.find("Help and downloads") != std::string::npos, kHomePageShown);
}

TEST(AccessMessage, NothingShownWhenGranted) {
    PortAccessGrant grant;
    grant.granted = true;
    grant.ranges = kTableRanges;
    int shown = 0;
    EXPECT_TRUE(CheckPortAccess(grant, [&](const std::string&, const std::string&) { ++shown; }));
    EXPECT_EQ(shown, 0);

    grant.refusedPort = 0x300;  // the stored port outside the table: the card ports still work
    grant.refusedReason = "a port outside the card ports is granted only to root";
    std::string text;
    EXPECT_TRUE(CheckPortAccess(grant, [&](const std::string& t, const std::string& m) {
        EXPECT_EQ(t, "Access error");
        text = m;
    }));
    EXPECT_NE(text.find("0x300"), std::string::npos);
    EXPECT_NE(text.find("only to root"), std::string::npos);
}

struct SettingsFileTrust : ::testing::Test {
    std::filesystem::path dir;
    std::filesystem::path file;

    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to make root's and others' files";
        char pattern[] = "/tmp/kelvari-trust-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        file = dir / "Kelvari.reg";
        std::ofstream(file) << "REGEDIT4\n";
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

// The start reads the stored port and judges the file through one open file, so what is read
// is what was judged.
TEST_F(SettingsFileTrust, StoredPortAndItsTrustComeFromTheFileRead) {
    const std::string head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Ostrami\\Kelvari 1.0]\n";
    const auto write = [&](const std::string& text, uid_t owner, mode_t mode) {
        std::filesystem::remove(file);
        std::ofstream(file) << text;
        ASSERT_EQ(::chown(file.c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    };
    const struct {
        const char* what;
        std::string text;
        uid_t owner;
        mode_t mode;
        std::optional<uint16_t> port;
        bool trusted;
    } cases[] = {
        {"root's own file", head + "\"FMRadioPort\"=dword:00000300\n", 0, 0600, 0x300, true},
        {"the user's file", head + "\"FMRadioPort\"=dword:00000300\n", 1000, 0600, 0x300, false},
        {"others may read", head + "\"FMRadioPort\"=dword:00000300\n", 0, 0644, 0x300, true},
        {"others may write", head + "\"FMRadioPort\"=dword:00000300\n", 0, 0666, 0x300, false},
        {"the group may write", head + "\"FMRadioPort\"=dword:00000300\n", 0, 0620, 0x300, false},
        {"others alone may write", head + "\"FMRadioPort\"=dword:00000300\n", 0, 0602, 0x300,
         false},
        {"low 16 bits", head + "\"FMRadioPort\"=dword:00010cf8\n", 0, 0600, 0xCF8, true},
        {"no such value", head + "\"FMSystem\"=dword:00000001\n", 0, 0600, std::nullopt, false},
        {"not a dword", head + "\"FMRadioPort\"=\"0x300\"\n", 0, 0600, std::nullopt, false},
        {"not a registry file", "FMRadioPort=0x300\n", 0, 0600, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.text, c.owner, c.mode);
        const StoredBeforeStartup stored = readStoredBeforeStartup(file.string());
        EXPECT_EQ(stored.port, c.port);
        EXPECT_EQ(stored.portTrusted, c.trusted);
    }
    // The card comes from the same read, with the port or without it.
    write(head + "\"FMSystem\"=dword:00000005\n\"FMRadioPort\"=dword:00000350\n", 1000, 0600);
    EXPECT_EQ(readStoredBeforeStartup(file.string()).card, 5);
    EXPECT_EQ(readStoredBeforeStartup(file.string()).port, 0x350);
    write(head + "\"FMSystem\"=\"5\"\n", 1000, 0600);
    EXPECT_EQ(readStoredBeforeStartup(file.string()).card, std::nullopt);
    const auto link = dir / "link.reg";
    write(head + "\"FMRadioPort\"=dword:00000300\n", 0, 0600);
    std::filesystem::create_symlink(file, link);
    EXPECT_EQ(readStoredBeforeStartup(link.string()).port, std::nullopt);
    EXPECT_EQ(readStoredBeforeStartup((dir / "missing.reg").string()).port, std::nullopt);
    EXPECT_EQ(readStoredBeforeStartup(dir.string()).port, std::nullopt);
    // A planned grant for a user never asks whether the file is trusted.
    EXPECT_TRUE(planPortGrant(false, 0x300, [] { return true; }).refusedPort.has_value());
}

#if defined(__x86_64__) || defined(__i386__)
// Stands in for ioperm: records each call with plain stores (it runs in fork children too)
// and grants nothing.
struct PermissionCall {
    unsigned long from, count;
    int turnOn;
    pid_t thread;
};
PermissionCall recordedCalls[64];
std::atomic<size_t> recordedCount{0};

int recordPermission(unsigned long from, unsigned long count, int turnOn) {
    const size_t i = recordedCount.fetch_add(1);
    if (i < std::size(recordedCalls)) recordedCalls[i] = {from, count, turnOn, ::gettid()};
    return 0;
}

// Whether the calls since the count was last cleared, from `first` on, are exactly `ranges`
// turned to `turnOn` by the calling thread (and no more calls follow when `last`).
bool recordedExactly(const std::vector<PortRange>& ranges, int turnOn, size_t first = 0,
                     bool last = true) {
    if (recordedCount.load() < first + ranges.size() ||
        (last && recordedCount.load() != first + ranges.size()))
        return false;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const PermissionCall& c = recordedCalls[first + i];
        if (c.from != ranges[i].base || c.count != ranges[i].count || c.turnOn != turnOn ||
            c.thread != ::gettid())
            return false;
    }
    return true;
}

// The granting thread gives its rights back once the port thread has them, and a child made
// by fork() after the grant, from the main thread or from another one (as a library's helper
// thread would), gives back every granted range before anything else runs in it. All of it in a
// child that owns the grant, so the test process keeps its capabilities and no fork handler.
TEST(PortRightsInChildren, EveryForkedChildGivesBackEveryGrantedRange) {
    const pid_t owner = ::fork();
    ASSERT_NE(owner, -1);
    if (owner == 0) {
        setPortPermissionCall(recordPermission);
        const PortAccessGrant grant = acquirePortAccess(0x300, [] { return true; });
        if (!grant.granted || grant.ranges.size() < 6) ::_exit(10);
        // Granted, then given back by this thread: the port thread alone keeps them.
        if (!recordedExactly(grant.ranges, 1, 0, false) ||
            !recordedExactly(grant.ranges, 0, grant.ranges.size()))
            ::_exit(11);
        const auto forkAndCheck = [&grant]() -> int {
            recordedCount = 0;
            const pid_t child = ::fork();
            if (child == -1) return 12;
            if (child == 0) ::_exit(recordedExactly(grant.ranges, 0) ? 0 : 1);
            int status = 0;
            if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 13;
            if (WEXITSTATUS(status) != 0) return 14;
            return recordedCount.load() == 0 ? 0 : 15;  // nothing given back in the parent
        };
        if (const int failure = forkAndCheck()) ::_exit(failure);
        int fromThread = -1;
        std::thread([&] { fromThread = forkAndCheck(); }).join();
        ::_exit(fromThread == 0 ? 0 : 20 + fromThread);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(owner, &status, 0), owner);
    ASSERT_TRUE(WIFEXITED(status));
    // 10: no grant; 11: the grant's calls; 1x: the child from the main thread; 2x: from another.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Stands in for the port instructions: records the thread each runs on.
std::atomic<pid_t> instructionThreads[8];
std::atomic<size_t> instructionCount{0};
uint8_t recordIn(uint16_t port) {
    instructionThreads[instructionCount.fetch_add(1) % 8] = ::gettid();
    return uint8_t(port & 0xFF);
}
void recordOut(uint16_t, uint8_t) {
    instructionThreads[instructionCount.fetch_add(1) % 8] = ::gettid();
}

// Runs what in a child process and gives its exit status (-1 when it did not exit).
int inChild(const std::function<int()>& what) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(what());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Every access, from whichever thread, is executed by the one port thread, never by the thread
// asking: the threads that start programs hold no rights.
TEST(PortRightsInChildren, EveryAccessRunsOnThePortThread) {
    EXPECT_EQ(inChild([] {
                  setPortPermissionCall(recordPermission);
                  setPortInstructions({recordIn, recordOut});
                  const PortAccessGrant grant = acquirePortAccess();
                  if (!grant.granted) return 10;
                  HardwarePortBus bus(grant.ranges);
                  bus.write(0x350, 0x12);
                  pid_t asking = ::gettid(), other = 0;
                  uint8_t read = 0;
                  std::thread([&] {
                      other = ::gettid();
                      read = bus.read(0x352);
                  }).join();
                  if (read != 0x52) return 11;
                  if (instructionCount != 2) return 12;
                  const pid_t port = instructionThreads[0];
                  if (instructionThreads[1] != port) return 13;
                  return port == asking || port == other ? 14 : 0;
              }),
              0);
}

// The capability sets of a child (its /proc/self/status lines), started the way `how` says.
std::string childCapabilities(const std::string& how) {
    return testing::childOutput(how, "grep ^Cap /proc/self/status", ::testing::TempDir());
}

// Whether the raw-I/O capability is in any of a child's sets.
bool holdsRawIo(const std::string& capabilities) {
    std::istringstream lines(capabilities);
    bool seen = false;
    for (std::string name, mask; lines >> name >> mask;) {
        seen = true;
        if ((std::stoull(mask, nullptr, 16) >> CAP_SYS_RAWIO) & 1) return true;
    }
    return !seen;  // nothing read: as bad as holding it
}

// Children made without fork(), which run no fork handler, get no raw-I/O capability: it is
// dropped from every set before anything can start them. (Their port ranges are checked with
// real rights in the guest, where ports are emulated.) Started from the granting thread and
// from another one; as root, the same children started before the grant do hold it, so the
// check sees what it looks for.
TEST(PortRightsInChildren, ChildrenMadeWithoutForkGetNoRawIoCapability) {
    const std::vector<std::string> ways = {"posix_spawn", "vfork", "system", "popen"};
    for (const std::string& how : ways) {
        SCOPED_TRACE(how);
        EXPECT_EQ(inChild([&] {
                      setPortPermissionCall(recordPermission);
                      setPortInstructions({recordIn, recordOut});
                      if (::geteuid() == 0 && !holdsRawIo(childCapabilities(how))) return 10;
                      if (!acquirePortAccess().granted) return 11;
                      if (holdsRawIo(childCapabilities(how))) return 12;
                      bool fromThread = true;
                      std::thread([&] { fromThread = holdsRawIo(childCapabilities(how)); }).join();
                      return fromThread ? 13 : 0;
                  }),
                  0);
    }
}
#endif

// In a child, so the test process keeps its own capabilities.
TEST(RawIoCapability, DroppedFromEverySet) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        int failures = 0;
        try {
            dropRawIoCapability();
        } catch (...) {
            ::_exit(10);
        }
        cap_t caps = cap_get_proc();
        for (cap_flag_t set : {CAP_EFFECTIVE, CAP_PERMITTED, CAP_INHERITABLE}) {
            cap_flag_value_t value = CAP_SET;
            cap_get_flag(caps, CAP_SYS_RAWIO, set, &value);
            if (value != CAP_CLEAR) ++failures;
        }
        cap_flag_value_t setpcap = CAP_CLEAR;
        cap_get_flag(caps, CAP_SETPCAP, CAP_EFFECTIVE, &setpcap);
        cap_free(caps);
        if (setpcap == CAP_SET && prctl(PR_CAPBSET_READ, CAP_SYS_RAWIO, 0, 0, 0) != 0) ++failures;
        if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, CAP_SYS_RAWIO, 0, 0) == 1) ++failures;
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
}  // namespace
}  // namespace kelvari

// The card claim between processes: seen by another process and another user, gone when the
// holder is killed, not passed to programs the holder starts; held in the claim folder where
// there is one, and never blocked by what someone else put there.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/card/card_owner.h"

namespace kelvari {
namespace {

CardName testCard(const std::string& what) {
    return {"kelvari-test-" + std::to_string(::getpid()) + "-" + what, "test card " + what};
}

// A child process that claims the card (after becoming `uid`, unless -1; through the lock on
// file when one is given), starts `sleep` when asked, and then waits to be killed.
// Construction returns once the claim is taken.
struct Holder {
    pid_t pid = -1;
    pid_t sleeper = -1;

    Holder(const CardName& card, bool startSleeper, uid_t uid = uid_t(-1),
           const std::string& file = {}, const ClaimFolder* folder = nullptr) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe");
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            if (uid != uid_t(-1) && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(3);
            try {
                CardClaim claim = folder         ? claimCard(card, *folder)
                                  : file.empty() ? claimCard(card)
                                                 : claimFile(file, card);
                if (!claim.held()) ::_exit(5);
                pid_t child = 0;
                if (startSleeper) {
                    child = ::fork();
                    if (child == 0) {
                        ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
                        ::_exit(4);
                    }
                    // Until the exec is through, the forked copy holds what we hold.
                    for (std::string comm; comm != "sleep";) {
                        std::ifstream file("/proc/" + std::to_string(child) + "/comm");
                        std::getline(file, comm);
                    }
                }
                (void)!::write(ready[1], &child, sizeof child);
                for (;;) ::pause();
            } catch (...) {
                ::_exit(2);
            }
        }
        ::close(ready[1]);
        if (::read(ready[0], &sleeper, sizeof sleeper) != sizeof sleeper) sleeper = -1;
        ::close(ready[0]);
    }
    // Kills it the hard way; returns how it ended.
    int kill() {
        int status = 0;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
    ~Holder() {
        if (pid > 0) kill();
        if (sleeper > 0) {
            ::kill(sleeper, SIGKILL);
            ::waitpid(sleeper, nullptr, 0);  // not our child: reaped by init if this fails
        }
    }
};

TEST(CardClaimProcesses, SecondOwnerIsToldTheHolderUntilItIsKilled) {
    const CardName card = testCard("kill");
    Holder holder(card, false);
    ASSERT_GT(holder.pid, 0);
    try {
        claimCard(card);
        FAIL() << "claimed a card another process holds";
    } catch (const CardInUse& e) {
        EXPECT_EQ(e.holderPid, holder.pid);
        EXPECT_EQ(e.holderProgram, "kelvari_tests");
        EXPECT_EQ(std::string(e.what()), "test card kill is in use by process " +
                                             std::to_string(holder.pid) + " (kelvari_tests)");
    }
    EXPECT_TRUE(WIFSIGNALED(holder.kill()));
    // Nothing of the killed holder is left behind.
    EXPECT_TRUE(claimCard(card).held());
}

// Every refused claim leaves its probe in the holder's queue, which the holder never serves:
// long after the queue is full, the holder is still named.
TEST(CardClaimProcesses, TheHolderIsNamedAfterThousandsOfRefusals) {
    const CardName card = testCard("refusals");
    Holder holder(card, false);
    ASSERT_GT(holder.pid, 0);
    long named = -1;
    for (int attempt = 0; attempt < 4200; ++attempt) {
        try {
            claimCard(card);
            FAIL() << "claimed a card another process holds";
        } catch (const CardInUse& e) {
            named = e.holderPid;
            if (named != holder.pid) break;
        }
    }
    EXPECT_EQ(named, holder.pid);
}

TEST(CardClaimProcesses, ProgramsTheHolderStartsDoNotKeepTheCard) {
    const CardName card = testCard("exec");
    Holder holder(card, true);
    ASSERT_GT(holder.sleeper, 0);
    EXPECT_THROW(claimCard(card), CardInUse);
    holder.kill();
    // The sleep it started still runs, and the card is free.
    EXPECT_EQ(::kill(holder.sleeper, 0), 0);
    EXPECT_TRUE(claimCard(card).held());
}

TEST(CardClaimProcesses, AnotherUsersClaimIsSeen) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a holder as another user";
    const CardName card = testCard("user");
    Holder holder(card, false, 65534);
    try {
        claimCard(card);
        FAIL() << "claimed a card another user's process holds";
    } catch (const CardInUse& e) {
        EXPECT_EQ(e.holderPid, holder.pid);
    }
    holder.kill();
    EXPECT_TRUE(claimCard(card).held());
}

// A radio device is claimed by a lock on its node: only who may open the node can hold it, the
// holder is named (with its user when it is another's), a killed holder leaves it free, and a
// node that is not there holds no claim and no error.
TEST(CardClaimProcesses, AFileIsClaimedByALockOnItself) {
    const std::string folder =
        ::testing::TempDir() + "kelvari-file-claim-" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0755);
    const std::string node = folder + "/radio0";
    std::ofstream(node) << "";
    ::chmod(node.c_str(), 0644);
    const CardName card = CardName::device(node);
    {
        Holder holder(card, false, uid_t(-1), node);
        ASSERT_GT(holder.pid, 0);
        try {
            claimFile(node, card);
            FAIL() << "claimed a file another process holds";
        } catch (const CardInUse& e) {
            EXPECT_EQ(std::string(e.what()), "the radio device " + node + " is in use by process " +
                                                 std::to_string(holder.pid) + " (kelvari_tests)");
        }
        // The name of the claim is no one's to take elsewhere: the other claim is not it.
        EXPECT_TRUE(claimCard(testCard("file-name")).held());
        EXPECT_TRUE(WIFSIGNALED(holder.kill()));
    }
    EXPECT_TRUE(claimFile(node, card).held());
    if (::geteuid() == 0) {
        Holder other(card, false, 65534, node);
        ASSERT_GT(other.pid, 0);
        try {
            claimFile(node, card);
            FAIL() << "claimed a file another user's process holds";
        } catch (const CardInUse& e) {
            EXPECT_EQ(e.holderPid, other.pid);
            EXPECT_EQ(e.holderUser, "nobody");
            EXPECT_NE(std::string(e.what()).find(" of user nobody"), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(claimFile(folder + "/radio9", CardName::device(folder + "/radio9")).held());
    std::filesystem::remove_all(folder);
}

// Runs what in a child process (as uid unless -1) and gives its exit status.
int inChild(uid_t uid, const std::function<int()>& what) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (uid != uid_t(-1) &&
            (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(100);
        try {
            ::_exit(what());
        } catch (...) {
            ::_exit(101);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 when the card is claimed, 1 when someone holds it, 2 when the claim fails otherwise.
int claimStatus(const CardName& card, const ClaimFolder& folder) {
    try {
        return claimCard(card, folder).held() ? 0 : 3;
    } catch (const CardInUse&) {
        return 1;
    } catch (const std::exception&) {
        return 2;
    }
}

// A claim folder of the test's own, standing in for the package's: ours, written by the group
// only. As root its group is nobody's, so that user may claim there too.
struct ClaimFolderFixture : ::testing::Test {
    const std::string place = ::testing::TempDir() + "kelvari-claims-" + std::to_string(::getpid());
    ClaimFolder folder{place + "/run", ::geteuid()};
    const CardName card{"kelvari-test-" + std::to_string(::getpid()) + "-folder",
                        "test card folder", "port-test"};
    const std::string file = folder.path + "/port-test";
    const gid_t group = ::geteuid() == 0 ? gid_t(65534) : ::getegid();

    void SetUp() override {
        std::filesystem::remove_all(place);
        ASSERT_EQ(::mkdir(place.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(folder.path.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.path.c_str(), uid_t(-1), group), 0);
        ASSERT_EQ(::chmod(folder.path.c_str(), 02770), 0);
    }
    void TearDown() override { std::filesystem::remove_all(place); }

    struct stat fileStat() const {
        struct stat st {};
        EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
        return st;
    }
};

TEST_F(ClaimFolderFixture, ClaimsAreHeldInTheFolderBetweenProcesses) {
    {
        Holder holder(card, false, uid_t(-1), {}, &folder);
        ASSERT_GT(holder.pid, 0);
        try {
            claimCard(card, folder);
            FAIL() << "claimed a card another process holds";
        } catch (const CardInUse& e) {
            EXPECT_EQ(std::string(e.what()), "test card folder is in use by process " +
                                                 std::to_string(holder.pid) + " (kelvari_tests)");
        }
        // The system-wide name is not the claim: whoever holds that blocks no one.
        CardName systemWide = card;
        systemWide.file.clear();
        CardClaim squatter = claimCard(systemWide, folder);
        EXPECT_TRUE(squatter.held());
        // Its file: the folder's group may open it, no one else.
        const struct stat st = fileStat();
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_TRUE(WIFSIGNALED(holder.kill()));
        CardClaim claim = claimCard(card, folder);
        EXPECT_TRUE(claim.held());
        EXPECT_EQ(claim.notice(), "");
    }
    // Held in the folder: a second process is refused, whatever the name's holder does.
    CardClaim claim = claimCard(card, folder);
    EXPECT_EQ(inChild(uid_t(-1), [&] { return claimStatus(card, folder); }), 1);
}

// What someone put under the card's name that is no claim file is ignored: replaced by a claim
// file, said so with the reason, and the claim holds against other processes.
TEST_F(ClaimFolderFixture, WhatIsNoClaimFileIsReplacedAndReported) {
    const std::string outside = place + "/outside";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
        bool needsRoot;
    };
    const auto plain = [&](const std::string& path, mode_t mode) {
        std::ofstream(path) << "squatter";
        ASSERT_EQ(::chown(path.c_str(), uid_t(-1), group), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    };
    const std::vector<Case> cases = {
        {"a symbolic link",
         [&] {
             plain(outside, 0640);
             ASSERT_EQ(::symlink(outside.c_str(), file.c_str()), 0);
         },
         "it is a symbolic link", false},
        {"open to every user", [&] { plain(file, 0644); }, "every user may open it (mode 0644",
         false},
        {"closed to the group", [&] { plain(file, 0600); }, "the group may not open it (mode 0600",
         false},
        {"a hard link",
         [&] {
             plain(outside, 0640);
             ASSERT_EQ(::link(outside.c_str(), file.c_str()), 0);
         },
         "it has other names outside the folder", false},
        {"a folder", [&] { ::mkdir(file.c_str(), 0750); }, "it is not a plain file", false},
        {"of another group",
         [&] {
             plain(file, 0640);
             ASSERT_EQ(::chown(file.c_str(), 65534, 0), 0);
         },
         "its group is root, not the folder's", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) continue;
        std::filesystem::remove_all(file);
        std::filesystem::remove_all(outside);
        c.make();
        CardClaim claim = claimCard(card, folder);
        ASSERT_TRUE(claim.held());
        EXPECT_NE(claim.notice().find(file + " was no claim file (" + c.reason), std::string::npos)
            << claim.notice();
        const struct stat st = fileStat();
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(inChild(uid_t(-1), [&] { return claimStatus(card, folder); }), 1);
        // What a link led to is left as it was.
        if (std::filesystem::exists(outside)) {
            std::ifstream kept(outside);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "squatter");
        }
    }
}

TEST_F(ClaimFolderFixture, AHolderOfAnotherUserIsNamedAndAnOutsiderMayNotClaim) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run processes as another user";
    {
        Holder holder(card, false, 65534, {}, &folder);
        ASSERT_GT(holder.pid, 0);
        try {
            claimCard(card, folder);
            FAIL() << "claimed a card another user's process holds";
        } catch (const CardInUse& e) {
            EXPECT_EQ(e.holderPid, holder.pid);
            EXPECT_EQ(std::string(e.what()), "test card folder is in use by process " +
                                                 std::to_string(holder.pid) +
                                                 " (kelvari_tests) of user nobody");
        }
    }
    // Outside the folder's group: refused with the reason, not taken elsewhere.
    ASSERT_EQ(::chown(folder.path.c_str(), uid_t(-1), 0), 0);
    ASSERT_EQ(::chmod(folder.path.c_str(), 02770), 0);
    EXPECT_EQ(inChild(65534,
                      [&] {
                          try {
                              claimCard(card, folder);
                          } catch (const CardInUse&) {
                              return 1;
                          } catch (const std::exception& e) {
                              return std::string(e.what()).find(
                                         "cannot claim test card folder: only root and the group "
                                         "root may claim cards (" +
                                         folder.path + ": Permission denied)") == 0
                                         ? 0
                                         : 3;
                          }
                          return 2;
                      }),
              0);
}

// A folder someone else could have made holds no claims: the card is claimed under the
// system-wide name, as without a folder, and the reason is told.
TEST_F(ClaimFolderFixture, AFolderOthersControlIsIgnoredAndReported) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;  // nullptr: no folder, nothing to tell
        bool needsRoot;
    };
    const std::string real = place + "/real";
    const std::vector<Case> cases = {
        {"missing", [&] { std::filesystem::remove_all(folder.path); }, nullptr, false},
        {"written by everyone", [&] { ASSERT_EQ(::chmod(folder.path.c_str(), 0777), 0); },
         "every user may write it (mode 0777)", false},
        {"a symbolic link",
         [&] {
             ASSERT_EQ(::rename(folder.path.c_str(), real.c_str()), 0);
             ASSERT_EQ(::symlink(real.c_str(), folder.path.c_str()), 0);
         },
         "it is not a folder", false},
        {"a plain file",
         [&] {
             std::filesystem::remove_all(folder.path);
             std::ofstream(folder.path) << "";
         },
         "it is not a folder", false},
        {"another user's", [&] { ASSERT_EQ(::chown(folder.path.c_str(), 65534, uid_t(-1)), 0); },
         "it belongs to user nobody, not root", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) continue;
        std::filesystem::remove_all(real);
        TearDown();
        SetUp();
        c.make();
        {
            CardClaim claim = claimCard(card, folder);
            ASSERT_TRUE(claim.held());
            if (c.reason)
                EXPECT_EQ(claim.notice(), folder.path + " was ignored (" + c.reason +
                                              "): test card folder is claimed under a name any "
                                              "user could take");
            else
                EXPECT_EQ(claim.notice(), "");
            EXPECT_FALSE(std::filesystem::exists(real + "/port-test"));
            // Under the system-wide name: a process holding that holds the card.
            EXPECT_EQ(inChild(uid_t(-1), [&] { return claimStatus(card, folder); }), 1);
        }
    }
}

}  // namespace
}  // namespace kelvari

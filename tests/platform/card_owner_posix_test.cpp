// The card claim between processes: seen by another process and another user, gone when the
// holder is killed, not passed to programs the holder starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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
           const std::string& file = {}) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe");
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            if (uid != uid_t(-1) && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(3);
            try {
                CardClaim claim = file.empty() ? claimCard(card) : claimFile(file, card);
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

}  // namespace
}  // namespace kelvari

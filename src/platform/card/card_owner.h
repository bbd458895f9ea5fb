#pragma once
// One card, one owner: a claim on a real card that every process of every user on the machine
// sees, so two programs never interleave their port sequences on one card. The system drops the
// claim when its holder ends, however it ends; programs the holder starts do not inherit it.
// The simulated card and the dry bus take none.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#ifndef _WIN32
#include <sys/types.h>
#endif

namespace kelvari {

// Which card a claim is for: a base port, or a radio device file.
struct CardName {
    static CardName port(uint16_t base);
    static CardName device(const std::string& path);

    // The system-wide name of the claim ("kelvari-card-port-0x350").
    std::string key;
    // For messages: "the card at port 0x350", "the radio device /dev/radio0".
    std::string description;
    // A card at a port: its claim's file in the claim folder ("port-0x350"). Empty for others.
    std::string file = {};
};

#ifndef _WIN32
// Where the claims on cards at a port are held: a folder only root and the port group may
// write (the package makes it), with one lock file a card. Claims there are named by the
// card's base port as the system-wide ones are. Without the folder (a build tree) a card is
// claimed under its system-wide name, which any user could take.
struct ClaimFolder {
    std::string path = "/run/kelvari";
    uid_t owner = 0;  // who must own the folder: root (tests: their own user)
};
#endif

// Someone else holds the card. what() names the card and, where the system tells, the holder:
// "the card at port 0x350 is in use by process 1234 (kelvari)".
// A holder of another user is named with that user: "... (kelvari) of user bob".
struct CardInUse : std::runtime_error {
    CardInUse(const CardName& card, long holderPid, const std::string& holderProgram,
              const std::string& holderUser = {});
    long holderPid;  // 0 when unknown
    std::string holderProgram;
    std::string holderUser;  // empty for our own user, or when unknown
};

// Holds the card until destroyed (or until the process ends).
class CardClaim {
  public:
    CardClaim() = default;
    CardClaim(CardClaim&& other) noexcept;
    CardClaim& operator=(CardClaim&& other) noexcept;
    CardClaim(const CardClaim&) = delete;
    CardClaim& operator=(const CardClaim&) = delete;
    ~CardClaim();

    bool held() const { return handle_ != kNone; }
    void release();
    // What was found wrong and ignored on the way to the claim (a claim file no one should
    // have made, a claim folder others may write), for the user; empty when nothing was.
    const std::string& notice() const { return notice_; }
#ifndef _WIN32
    // A claim on a file (claimFile) is on that very file: false once path leads to another one
    // (a device plugged in again has a new node), true while it leads nowhere and for the
    // other claims.
    bool coversFile(const std::string& path) const;
    // A claim on a file (claimFile), which holds a descriptor of it.
    bool onFile() const { return onFile_; }
#endif

  private:
    friend CardClaim claimCard(const CardName& card);
#ifndef _WIN32
    friend CardClaim claimCard(const CardName& card, const ClaimFolder& folder);
    friend CardClaim claimFile(const std::string& path, const CardName& card);
#endif
    static constexpr intptr_t kNone = -1;
    intptr_t handle_ = kNone;
    bool onFile_ = false;
    std::string notice_;
};

// Throws CardInUse when another process holds the card, std::runtime_error when the system
// refuses the claim for another reason.
CardClaim claimCard(const CardName& card);

#ifndef _WIN32
// A card with a claim file is claimed in the folder when it is there: a lock on the file
// (flock, named in the system's table of locks, so the holder and its user are told). A file
// there that only someone else could hold (a link, open to every user, not of the port group)
// is replaced, and a folder others may write is ignored for the system-wide name; notice()
// says which. Throws std::runtime_error when this user may not enter the folder.
CardClaim claimCard(const CardName& card, const ClaimFolder& folder);
#endif

#ifndef _WIN32
// The claim on a card that is a file (a radio device's node): a lock on the file itself, so
// only who may open it can hold it, and no one can hold it under its name elsewhere. Not held
// (and no error) when the file is not there: the open that follows says why. Throws
// CardInUse, naming the holder, while another process holds it.
CardClaim claimFile(const std::string& path, const CardName& card);
#endif

}  // namespace kelvari

/*
 * Builds the names that identify a card, words the error for a card already held, and hands a
 * claim from one object to another. A handle belongs to one CardClaim at a time: a move leaves the
 * source at kNone.
 */
#include "platform/card/card_owner.h"

#include <cstdio>

namespace kelvari {

namespace {
std::string hexPort(uint16_t base) {
    // Four hex digits at most, so "0xffff" and its terminator take 7 bytes.
    char text[8];
    std::snprintf(text, sizeof text, "0x%03x", base);
    return text;
}
}  // namespace

CardName CardName::port(uint16_t base) {
    return {"kelvari-card-port-" + hexPort(base), "the card at port " + hexPort(base),
            "port-" + hexPort(base)};
}

CardName CardName::device(const std::string& path) {
    std::string key = "kelvari-card-device-" + path;
    // The system's names are short; a long path is known by its hash (and its end, for people).
    if (key.size() > 100) {
        // FNV-1a: the same in every build of every program that claims cards.
        uint64_t h = 0xcbf29ce484222325u;
        // Unsigned, so a byte above 0x7F hashes alike whether or not plain char is signed.
        for (unsigned char c : path) h = (h ^ c) * 0x100000001b3u;
        char hash[20];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(h));
        // The prefix has 20 characters, so the path has over 80 here and the subtraction cannot
        // wrap; the new key has 77.
        key = "kelvari-card-device-" + std::string(hash) + "-" + path.substr(path.size() - 40);
    }
    return {key, "the radio device " + path};
}

// The program is named only with a positive pid; the user is added either way.
CardInUse::CardInUse(const CardName& card, long pid, const std::string& program,
                     const std::string& user)
    : std::runtime_error(card.description + " is in use by " +
                         (pid > 0 ? "process " + std::to_string(pid) +
                                        (program.empty() ? "" : " (" + program + ")")
                                  : std::string("another program")) +
                         (user.empty() ? "" : " of user " + user)),
      holderPid(pid),
      holderProgram(program),
      holderUser(user) {}

CardClaim::CardClaim(CardClaim&& other) noexcept
    : handle_(other.handle_), onFile_(other.onFile_), notice_(std::move(other.notice_)) {
    other.handle_ = kNone;
}

CardClaim& CardClaim::operator=(CardClaim&& other) noexcept {
    if (this != &other) {
        // Gives up the old claim before its handle is overwritten and lost.
        release();
        handle_ = other.handle_;
        onFile_ = other.onFile_;
        notice_ = std::move(other.notice_);
        other.handle_ = kNone;
    }
    return *this;
}

CardClaim::~CardClaim() { release(); }

}  // namespace kelvari

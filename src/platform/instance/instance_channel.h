#pragma once
// One program per settings file. The first program to start for a settings file holds its
// channel, a Unix socket named after the file's path in a folder only the user can write (the
// user's runtime folder, $XDG_RUNTIME_DIR, else /run/user/UID, else ${TMPDIR:-/tmp}/kelvari-UID,
// each checked for its owner and mode), under a lock the kernel drops when the holder ends, however
// it ends: a later holder clears what a killed one left, and another user can neither hold nor
// block the channel. A later start hands its command line over the channel and prints the answer.
// Both ends check the other's user: commands come only from the holder's own user (or root), and
// are handed only to a program of ours (or, for root, to one of the user whose folder the
// settings are in, in that user's folder).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvari {

struct HandOverReply {
    int status = 0;  // the second start's exit status
    std::string message;
};

// One start handing over its command line, read as it arrives without waiting for it, so a
// slow or silent start holds up no one (the running program reads it on its interface thread).
class PendingStart {
  public:
    ~PendingStart();
    PendingStart(const PendingStart&) = delete;
    PendingStart& operator=(const PendingStart&) = delete;

    // Readable when more of it has arrived.
    int descriptor() const { return fd_; }
    enum class Read { More, Complete, Drop };
    // Takes what has arrived: More to wait for, the whole line (Complete), or garbage or a
    // start that went away (Drop).
    Read readAvailable();
    const std::vector<std::string>& commandLine() const { return line_; }
    // The answer, once the line is complete.
    void answer(const HandOverReply& reply);
    // How long a start may take to send its line before it is dropped.
    static constexpr int kTimeoutMs = 1000;

  private:
    friend class InstanceChannel;
    explicit PendingStart(int fd) : fd_(fd) {}
    int fd_;
    std::string received_;
    std::vector<std::string> line_;
};

class InstanceChannel {
  public:
    using Handler = std::function<HandOverReply(const std::vector<std::string>& commandLine)>;

    // Holds the channel for the settings file; none when another program holds it, or when
    // there is no folder of the user's own to hold it in (problem then says why).
    static std::unique_ptr<InstanceChannel> claim(const std::string& settingsPath,
                                                  std::string* problem = nullptr);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Readable when a start is waiting to hand over; for the event loop's watcher.
    int descriptor() const { return fd_; }
    // Takes one waiting start: false when none waits; start is left empty when the one taken
    // is not trusted (another user's) and was dropped.
    bool acceptStart(std::unique_ptr<PendingStart>& start);
    // Takes one waiting start (if any), reads its command line, answers with the handler's reply.
    // A start that sends nothing within a second, or garbage, is dropped. Waits for that start:
    // the program serves through acceptStart instead.
    void serveOne(const Handler& handler);

  private:
    InstanceChannel(int fd, int lock, std::string path) : fd_(fd), lock_(lock), path_(path) {}
    int fd_;
    int lock_;
    std::string path_;
};

// The most arguments one start can hand over.
inline constexpr size_t kMaxHandedArguments = 256;

// Hands the command line to the program holding the channel of the settings file and waits for
// its answer (at most `timeoutMs`). None when no program of ours holds it. A holder whose
// queue is full is tried again for a while; one that does not answer in time gives status 1
// and says so. More than kMaxHandedArguments are refused with status 2.
std::optional<HandOverReply> handOver(const std::string& settingsPath,
                                      const std::vector<std::string>& commandLine,
                                      int timeoutMs = 10000);

// The channel's name for a settings file (for tests and messages).
std::string instanceChannelName(const std::string& settingsPath);

// The folder the channel of the settings file is in, or "" with problem set when there is none
// fit for it. create: make ${TMPDIR:-/tmp}/kelvari-UID when it is missing.
std::string instanceChannelFolder(const std::string& settingsPath, bool create,
                                  std::string* problem = nullptr);

}  // namespace kelvari

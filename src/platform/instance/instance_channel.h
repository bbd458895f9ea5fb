#pragma once
// One program per settings file. The first program to start for a settings file holds its
// channel, a Unix socket in the abstract namespace named after the file's path: only one can
// hold the name, and the kernel drops it when the holder ends, however it ends, so there is no
// leftover file to clean up and no race between two starts. A later start hands its command
// line over the channel and prints the answer. Both ends check the other's user: commands come
// only from the holder's own user (or root), and are handed only to a program of ours (or, for
// root, to one of the user whose folder the settings are in).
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

class InstanceChannel {
  public:
    using Handler = std::function<HandOverReply(const std::vector<std::string>& commandLine)>;

    // Holds the channel for the settings file; none when another program holds it.
    static std::unique_ptr<InstanceChannel> claim(const std::string& settingsPath);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Readable when a start is waiting to hand over; for the event loop's watcher.
    int descriptor() const { return fd_; }
    // Takes one waiting start (if any), reads its command line, answers with the handler's reply.
    // A start that sends nothing within a second, or garbage, is dropped.
    void serveOne(const Handler& handler);

  private:
    explicit InstanceChannel(int fd) : fd_(fd) {}
    int fd_;
};

// Hands the command line to the program holding the channel of the settings file and waits for
// its answer (at most `timeoutMs`). None when no program of ours holds it. A holder that does
// not answer in time gives status 1 and says so.
std::optional<HandOverReply> handOver(const std::string& settingsPath,
                                      const std::vector<std::string>& commandLine,
                                      int timeoutMs = 10000);

// The channel's name for a settings file (for tests and messages).
std::string instanceChannelName(const std::string& settingsPath);

}  // namespace kelvari

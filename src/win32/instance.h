#pragma once
// One program per user: the first start holds a named mutex and a hidden window that takes the
// command lines of later starts (WM_COPYDATA) and answers each with a status and a message. A
// later start hands its command line over and waits a bounded time for the answer, so a first
// program that is starting or hung is answered or refused, never joined by a second one.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvari::win32 {

struct Answer {
    int status = 0;  // the later start's exit status
    std::string message;
};

class InstanceHolder {
  public:
    using Handler = std::function<Answer(const std::vector<std::string>& commandLine)>;

    // Holds the user's program name; none when another program holds it.
    static std::unique_ptr<InstanceHolder> claim();
    ~InstanceHolder();
    InstanceHolder(const InstanceHolder&) = delete;
    InstanceHolder& operator=(const InstanceHolder&) = delete;

    // From now on command lines are taken and answered with handler's reply.
    void serve(Handler handler);

  private:
    explicit InstanceHolder(HANDLE mutex) : mutex_(mutex) {}
    static LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);
    HANDLE mutex_;
    HWND window_ = nullptr;
    Handler handler_;
};

// Hands the command line to the user's running program and waits at most timeoutMs for its
// answer. None when no program holds the name (it ended meanwhile, or never ran).
std::optional<Answer> handOver(const std::vector<std::string>& commandLine,
                               DWORD timeoutMs = 10000);

}  // namespace kelvari::win32

/*
 * Keeps one program per user with a named mutex and carries the command lines of later starts to
 * it. The first start takes the mutex in claim; once serve has made a hidden window, windowProc
 * runs the handler on what arrives there. A later start calls handOver, which finds that window,
 * sends its arguments in a WM_COPYDATA message and gets the reply as a second WM_COPYDATA to a
 * hidden window of its own, nested inside the first send. Both sides build the mutex name and the
 * window title from the user name, so the two must be built alike.
 */
#include "win32/instance.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace kelvari::win32 {
namespace {

constexpr char kCommandsClass[] = "KelvariCommands";
constexpr char kAnswerClass[] = "KelvariAnswer";
constexpr ULONG_PTR kCommandLineData = 0x4B4C5631;  // "KLV1"
constexpr ULONG_PTR kAnswerData = 0x4B4C5641;       // "KLVA"

// The user's own names: each user's program is found by its user alone.
std::string userPart() {
    char name[257] = {};
    DWORD size = sizeof name;
    if (!GetUserNameA(name, &size)) return "unknown";
    // Characters other than letters and digits become underscores, since a backslash in a mutex
    // name would be read as a namespace prefix: "a b-1" gives "a_b_1".
    std::string out;
    for (const char* c = name; *c; ++c)
        out += (std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
    return out;
}
std::string mutexName() { return "Kelvari-program-" + userPart(); }
std::string windowTitle() { return "Kelvari commands " + userPart(); }

bool registerClass(const char* name, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = name;
    // A second registration in the same process is no failure: the class made before is still
    // there.
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The lines joined by NUL characters, and back.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    // A NUL ends each argument, the last included, so empty ones survive: "a" and "" become a,
    // NUL, NUL, and split gives both back.
    for (const std::string& line : lines) out.append(line).push_back('\0');
    return out;
}
std::vector<std::string> split(const char* data, size_t size) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < size; ++i)
        if (data[i] == '\0') {
            out.emplace_back(data + start, i - start);
            start = i + 1;
        }
    return out;
}

struct Waiting {
    bool answered = false;
    Answer answer;
};

LRESULT CALLBACK answerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        auto* waiting = reinterpret_cast<Waiting*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The reply is four bytes of status and then the text without a NUL: 4 bytes carry an
        // empty message, 9 bytes one of 5 characters.
        if (waiting && data->dwData == kAnswerData && data->cbData >= 4) {
            int32_t status;
            std::memcpy(&status, data->lpData, 4);
            waiting->answer.status = status;
            waiting->answer.message.assign(static_cast<const char*>(data->lpData) + 4,
                                           data->cbData - 4);
            waiting->answered = true;
        }
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool held() {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, mutexName().c_str());
    if (!mutex) return false;
    CloseHandle(mutex);
    return true;
}

}  // namespace

std::unique_ptr<InstanceHolder> InstanceHolder::claim() {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, mutexName().c_str());
    if (!mutex) return nullptr;
    // CreateMutexA also succeeds when the mutex exists already; this error tells the two cases
    // apart. Closing the handle keeps a later start from holding the name alive itself.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return nullptr;
    }
    return std::unique_ptr<InstanceHolder>(new InstanceHolder(mutex));
}

InstanceHolder::~InstanceHolder() {
    if (window_) DestroyWindow(window_);
    CloseHandle(mutex_);
}

void InstanceHolder::serve(Handler handler) {
    handler_ = std::move(handler);
    // A second call changes the handler and keeps the window.
    if (window_) return;
    registerClass(kCommandsClass, windowProc);
    // Never shown: it only takes the messages.
    window_ = CreateWindowExA(0, kCommandsClass, windowTitle().c_str(), WS_POPUP, 0, 0, 0, 0,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(window_, GWLP_USERDATA, LONG_PTR(this));
}

LRESULT CALLBACK InstanceHolder::windowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    auto* self = reinterpret_cast<InstanceHolder*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message != WM_COPYDATA || !self) return DefWindowProcA(window, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data->dwData != kCommandLineData || !self->handler_) return FALSE;
    // A start that gave up waiting (this program was hung) was told so: its command is not
    // carried out after all.
    if (!IsWindow(HWND(wParam))) return FALSE;
    const Answer answer =
        self->handler_(split(static_cast<const char*>(data->lpData), data->cbData));
    std::string reply(4, '\0');
    const int32_t status = answer.status;
    std::memcpy(reply.data(), &status, 4);
    reply += answer.message;
    COPYDATASTRUCT back{kAnswerData, DWORD(reply.size()), reply.data()};
    DWORD_PTR result = 0;
    // Sent while the asking start still waits in its own send; the limit keeps this program from
    // waiting longer than 5 seconds on it.
    SendMessageTimeoutA(HWND(wParam), WM_COPYDATA, WPARAM(window), LPARAM(&back), SMTO_ABORTIFHUNG,
                        5000, &result);
    return TRUE;
}

std::optional<Answer> handOver(const std::vector<std::string>& commandLine, DWORD timeoutMs) {
    if (!held()) return std::nullopt;
    registerClass(kAnswerClass, answerProc);
    Waiting waiting;
    HWND answers = CreateWindowExA(0, kAnswerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(answers, GWLP_USERDATA, LONG_PTR(&waiting));
    const DWORD start = GetTickCount();
    const std::string data = joined(commandLine);
    std::optional<Answer> out;
    for (;;) {
        // The unsigned subtraction holds across the tick counter's wrap: start 4294967000 and now
        // 200 give 496.
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs) {
            out = Answer{1, "Kelvari is running but does not answer (still starting, or hung)"};
            break;
        }
        HWND running = FindWindowA(kCommandsClass, windowTitle().c_str());
        if (!running) {
            // Still starting, or ended meanwhile.
            if (!held()) break;
            // The name is held but the window is not there yet: it is looked for again every 50 ms
            // until the time is up.
            Sleep(50);
            continue;
        }
        COPYDATASTRUCT sent{kCommandLineData, DWORD(data.size()), const_cast<char*>(data.data())};
        DWORD_PTR result = 0;
        // Not SMTO_BLOCK: the answer comes as a message sent to us while we wait.
        const LRESULT ok = SendMessageTimeoutA(running, WM_COPYDATA, WPARAM(answers), LPARAM(&sent),
                                               SMTO_ABORTIFHUNG, timeoutMs - spent, &result);
        if (ok && waiting.answered)
            out = waiting.answer;
        else if (ok)
            out = Answer{1, "Kelvari did not take the command"};
        else
            out = Answer{1, "Kelvari is running but does not answer (still starting, or hung)"};
        break;
    }
    // The window points at waiting, which lives in this call, so it has to go before the function
    // returns.
    DestroyWindow(answers);
    return out;
}

}  // namespace kelvari::win32

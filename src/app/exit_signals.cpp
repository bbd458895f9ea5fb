#include "app/exit_signals.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#endif

namespace kelvari {

#ifndef _WIN32
namespace {

int signalPipe[2] = {-1, -1};

// May interrupt code between a failed call and its errno check, so errno is put back.
void onSignal(int signal) {
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void installExitSignals() {
    // Non-blocking at both ends: a full pipe cannot hang the handler, and the read loop ends once
    // it is empty.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

void watchExitSignals(QObject* parent, std::function<void()> onExit) {
    if (signalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [onExit = std::move(onExit)] {
        char bytes[16];
        bool caught = false;
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) caught = true;
        // Bytes drained together give one call.
        if (caught) onExit();
    });
}
#else
void installExitSignals() {}
void watchExitSignals(QObject*, std::function<void()>) {}
#endif

bool saysDisplayLost(std::string_view message) {
    // Qt's own words for a display connection that cannot go on (Wayland, then X11).
    for (const std::string_view words :
         {std::string_view("The Wayland connection broke"),
          std::string_view("The Wayland connection experienced a fatal error"),
          std::string_view("The X11 connection broke")})
        if (message.substr(0, words.size()) == words) return true;
    return false;
}

namespace {

QtMessageHandler earlierHandler = nullptr;
QPointer<QObject> lossOwner;
std::function<void()> onDisplayLost;
std::atomic<bool> lost{false};
std::atomic<bool> exitPathDone{false};
bool exitRun = false;  // the event loop's thread only

// Runs the exit path once and ends the process: nothing of the display may be used after.
[[noreturn]] void exitForLostDisplay() {
    if (!exitRun) {
        exitRun = true;
        if (onDisplayLost) onDisplayLost();
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (earlierHandler) earlierHandler(type, context, message);
    if (type == QtDebugMsg || type == QtInfoMsg || !saysDisplayLost(message.toStdString())) return;
    lost = true;
    const auto endNow = [] {
        std::fflush(nullptr);
        std::_Exit(0);
    };
    if (exitPathDone) endNow();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !lossOwner) return;
    if (QThread::currentThread() == app->thread()) exitForLostDisplay();
    // Qt's reading thread noticed: the path runs on the event loop's thread, and this one
    // must not return meanwhile (Qt ends the process when it does). Should the loop be stuck,
    // Qt's own end comes after a while; should it have ended, with the exit path run, the
    // process ends here (the main thread waits for this one while Qt tears down).
    QMetaObject::invokeMethod(
        lossOwner, [] { exitForLostDisplay(); }, Qt::QueuedConnection);
    for (int i = 0; i < 600; ++i) {
        if (exitPathDone) endNow();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

void watchDisplayLoss(QObject* parent, std::function<void()> onExit) {
    lossOwner = parent;
    onDisplayLost = std::move(onExit);
    if (!earlierHandler) earlierHandler = qInstallMessageHandler(watchMessages);
}

bool displayLost() { return lost; }

void markExitPathDone() { exitPathDone = true; }

}  // namespace kelvari

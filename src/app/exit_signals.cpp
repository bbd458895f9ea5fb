/*
 * Turns termination signals into an ordinary callback on the event loop, using a pipe both
 * functions share: installExitSignals opens it and watchExitSignals listens at its read end.
 */
#include "app/exit_signals.h"

#include <QObject>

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

}  // namespace kelvari

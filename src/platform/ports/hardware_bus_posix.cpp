// The port instructions on Linux, executed by the port thread once it runs.
//
// Port rights (ioperm) belong to a thread, and every thread and process a thread starts shares
// them: over fork, vfork, posix_spawn and clone alike, and on through exec. No fork handler
// reaches the children made without fork() (posix_spawn, vfork, system, popen, the clone of
// Qt's process start), so the rights are kept where no child is ever made: one thread of our
// own that only executes port instructions. The thread that was granted the rights starts it and
// gives its own back, so every other thread, and every child any of them starts, has none.

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/ports/hardware_bus.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KELVARI_HAVE_PORT_IO 1
#endif

namespace kelvari {
namespace {

uint8_t systemIn(uint16_t port) {
#ifdef KELVARI_HAVE_PORT_IO
    return inb(port);
#else
    (void)port;
    return 0xFF;
#endif
}

void systemOut(uint16_t port, uint8_t value) {
#ifdef KELVARI_HAVE_PORT_IO
    outb(value, port);
#else
    (void)port;
    (void)value;
#endif
}

std::atomic<uint8_t (*)(uint16_t)> inInstruction{systemIn};
std::atomic<void (*)(uint16_t, uint8_t)> outInstruction{systemOut};

// One access handed to the port thread at a time. All of it trivially destructible: the thread
// is never joined and may still wait here while the program's statics go away at exit.
enum : uint32_t { kIdle, kAsked, kDone };
struct Exchange {
    std::mutex callers;
    std::atomic<uint32_t> state{kIdle};
    bool isRead = false;
    uint16_t port = 0;
    uint8_t value = 0;
};
Exchange exchange;
std::atomic<bool> portThreadRunning{false};

// Waits until the state is no longer `from`'s, spinning a little first: a card operation's
// accesses follow each other within microseconds, far less than a sleep and a wake-up take.
uint32_t waitForChange(uint32_t from) {
    for (int spin = 0; spin < 4000; ++spin) {
        const uint32_t now = exchange.state.load(std::memory_order_acquire);
        if (now != from) return now;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    exchange.state.wait(from, std::memory_order_acquire);
    return exchange.state.load(std::memory_order_acquire);
}

void serveAccesses() {
    for (;;) {
        uint32_t seen = exchange.state.load(std::memory_order_acquire);
        while (seen != kAsked) seen = waitForChange(seen);
        if (exchange.isRead)
            exchange.value = inInstruction.load()(exchange.port);
        else
            outInstruction.load()(exchange.port, exchange.value);
        exchange.state.store(kDone, std::memory_order_release);
        exchange.state.notify_one();
    }
}

uint8_t onPortThread(bool isRead, uint16_t port, uint8_t value) {
    std::lock_guard<std::mutex> one(exchange.callers);
    exchange.isRead = isRead;
    exchange.port = port;
    exchange.value = value;
    exchange.state.store(kAsked, std::memory_order_release);
    exchange.state.notify_one();
    for (uint32_t seen = kAsked; seen != kDone;) seen = waitForChange(seen);
    const uint8_t result = exchange.value;
    exchange.state.store(kIdle, std::memory_order_relaxed);
    return result;
}

}  // namespace

void setPortInstructions(PortInstructions run) {
    inInstruction.store(run.in);
    outInstruction.store(run.out);
}

void startPortThread() {
    if (portThreadRunning.exchange(true)) return;
    try {
        std::thread(serveAccesses).detach();
    } catch (const std::exception& e) {
        portThreadRunning = false;
        throw std::runtime_error(std::string("Cannot start the port thread: ") + e.what());
    }
}

uint8_t HardwarePortBus::inByte(uint16_t port) {
    if (portThreadRunning.load()) return onPortThread(true, port, 0);
    return inInstruction.load()(port);
}

void HardwarePortBus::outByte(uint16_t port, uint8_t value) {
    if (portThreadRunning.load()) {
        onPortThread(false, port, value);
        return;
    }
    outInstruction.load()(port, value);
}

}  // namespace kelvari

// What the trace costs in memory traffic, counted through a replaced operator new: in its own
// executable, so the replacement reaches no other test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "tools/card_tool.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<uint64_t> allocatedBytes{0};

}  // namespace

// GCC sees malloc and free meet inside the replacements themselves and takes it for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocatedBytes += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace kelvari {
namespace {

// Bytes allocated by one traced run of `commands` mutes (two port writes each).
uint64_t bytesForMutes(size_t commands) {
    std::vector<std::string> args{"--trace"};
    args.insert(args.end(), commands, "mute");
    std::ostringstream out, err;
    allocatedBytes = 0;
    counting = true;
    const int status = runCardTool(args, out, err);
    counting = false;
    EXPECT_EQ(status, 0) << err.str();
    const std::string text = out.str();
    EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\n')), 2 * commands);
    return allocatedBytes.load();
}

// Four times the commands may cost about four times the bytes. Copying the whole recording
// again after every command costs about sixteen times.
TEST(KelvarictlTrace, MemoryTrafficGrowsWithTheCommandsNotTheirSquare) {
    const uint64_t small = bytesForMutes(1000);
    const uint64_t large = bytesForMutes(4000);
    EXPECT_LT(large, 6 * small) << "1000 commands: " << small << " bytes, 4000: " << large;
}

}  // namespace
}  // namespace kelvari

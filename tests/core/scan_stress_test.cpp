// Tunes from the interface thread against a running sampler: every card operation must reach
// the card whole, never with a probe inside another operation's sequence.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "support/scan_fixture.h"

namespace kelvari {
namespace {

using testing::ScanBench;

// Reads differ with what the card answers; the sequence of accesses must not.
std::vector<PortEvent> shapeOf(std::vector<PortEvent> events) {
    for (auto& e : events)
        if (e.kind == PortEvent::Kind::In) e.value = 0;
    return events;
}

// The index of the first span between two operation ends that is not exactly one of the
// reference operations, or nothing when every access belongs to one whole operation.
std::optional<size_t> firstBrokenOperation(const std::vector<PortEvent>& events,
                                           const std::vector<size_t>& ends,
                                           const std::vector<std::vector<PortEvent>>& whole) {
    size_t begin = 0;
    for (size_t i = 0; i <= ends.size(); ++i) {
        const size_t end = i < ends.size() ? ends[i] : events.size();
        const auto span = shapeOf({events.begin() + long(begin), events.begin() + long(end)});
        const bool known = std::find(whole.begin(), whole.end(), span) != whole.end();
        if (!known && !(i == ends.size() && span.empty())) return i;
        begin = end;
    }
    return std::nullopt;
}

// The sampler as fast as it goes, so that probes and tunes meet often.
class BusyTiming : public ScanTiming {
  public:
    void samplerSleep() override { std::this_thread::sleep_for(std::chrono::microseconds(50)); }
    void afterStopSleep() override {}
};

constexpr uint32_t kTuned[] = {91300000, 95100000, 101700000, 104500000};

// Each operation the stress issues, recorded alone on the same family.
std::vector<std::vector<PortEvent>> referenceOperations(int32_t family) {
    RadioState state;
    RecordingBus bus;
    PortAccess io{&bus};
    CardDispatch dispatch{state, io};
    dispatch.setCard(family);
    std::vector<std::vector<PortEvent>> whole;
    auto take = [&](auto op) {
        bus.clear();
        op();
        whole.push_back(shapeOf(bus.events()));
    };
    take([&] { dispatch.ProbeNoSignal(); });
    for (uint32_t f : kTuned) take([&] { dispatch.Tune(f); });
    return whole;
}

TEST(ScanTraceCheck, FindsAProbeInsideATune) {
    const auto whole = referenceOperations(Aztech);
    const auto& probe = whole[0];
    const auto& tune = whole[1];
    std::vector<PortEvent> events(tune.begin(), tune.begin() + 10);
    events.insert(events.end(), probe.begin(), probe.end());
    events.insert(events.end(), tune.begin() + 10, tune.end());
    EXPECT_EQ(firstBrokenOperation(events, {events.size()}, whole), 0u);
    // Told apart by its end marks, the same accesses in sequence pass.
    std::vector<PortEvent> apart(probe);
    apart.insert(apart.end(), tune.begin(), tune.end());
    EXPECT_EQ(firstBrokenOperation(apart, {probe.size(), apart.size()}, whole), std::nullopt);
}

class ScanStress : public ::testing::TestWithParam<int32_t> {};

TEST_P(ScanStress, NoProbeLandsInsideAnotherOperation) {
    if (!testing::familyPresent(GetParam())) GTEST_SKIP() << "family not built";
    BusyTiming timing;
    ScanBench b(GetParam(), Band().stations(), 91200000, &timing);

    b.scan.scanUp();
    ASSERT_TRUE(b.hasSampler());
    size_t tunes = 0;
    // Two seconds, and on a loaded machine on until the sampler has met the tunes often enough.
    const auto start = std::chrono::steady_clock::now();
    auto enoughProbes = [&] { return b.bus.operationEnds().size() - tunes > 100u; };
    for (;;) {
        b.view.setDialPosition(dialPositionFor(kTuned[tunes % std::size(kTuned)]));
        ++tunes;
        if (tunes % 64 != 0) continue;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed > std::chrono::seconds(30) ||
            (elapsed > std::chrono::seconds(2) && enoughProbes()))
            break;
    }
    b.scan.stop();

    const auto events = b.bus.events();
    const auto ends = b.bus.operationEnds();
    const auto broken = firstBrokenOperation(events, ends, referenceOperations(GetParam()));
    EXPECT_EQ(broken, std::nullopt) << "operation " << *broken << " of " << ends.size();
    EXPECT_EQ(b.view.dialTunes.size(), tunes);
    const size_t probes = ends.size() - tunes;
    EXPECT_GT(probes, 100u) << "the sampler ran beside the tunes";
}

INSTANTIATE_TEST_SUITE_P(Families, ScanStress, ::testing::ValuesIn(testing::portFamilies()));

}  // namespace
}  // namespace kelvari

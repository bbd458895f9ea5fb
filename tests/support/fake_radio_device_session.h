#pragma once
// The radio devices behind the receiver, as a test sets them: the ones present, a message that
// use() leaves (empty: the device works), and whatever RDS the station sends. Records every
// use, release, listing and station change.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/radio_device/radio_device_session.h"

namespace kelvari::testing {

class FakeRadioDeviceSession : public RadioDeviceSession {
  public:
    FakeRadioDeviceSession() = default;
    explicit FakeRadioDeviceSession(std::vector<RadioDeviceEntry> devicesPresent)
        : present(std::move(devicesPresent)) {}

    std::vector<RadioDeviceEntry> present = {{"/dev/radio0", "USB FM"}, {"/dev/radio1", "PCI"}};
    std::vector<std::string> used;  // every use(), in order
    int releases = 0;
    int listings = 0;
    int stationChanges = 0;
    std::string failWith;
    std::string path_;
    std::string error_;
    uint32_t errorGeneration_ = 0;
    std::string ps_;
    bool scrolls = false;
    std::string rt_;
    uint32_t rdsGeneration_ = 0;

    std::vector<RadioDeviceEntry> devices() override {
        ++listings;
        return present;
    }
    bool use(const std::string& path) override {
        used.push_back(path);
        path_ = path;
        setError(failWith);
        return failWith.empty();
    }
    void release() override {
        ++releases;
        path_.clear();
        setError({});
    }
    const std::string& path() const override { return path_; }
    std::string error() const override { return error_; }
    uint32_t errorGeneration() const override { return errorGeneration_; }
    std::string serviceName() const override { return ps_; }
    // A test's name is stable unless it says it scrolls.
    std::string stableServiceName() const override { return scrolls ? std::string() : ps_; }
    std::string radioText() const override { return rt_; }
    std::pair<std::string, std::string> song_;
    std::pair<std::string, std::string> song() const override { return song_; }
    // What the window's box shows beyond the name and the text (set with sendMore).
    StationRds more_;
    StationRds stationRds() const override {
        StationRds shown = more_;
        shown.name = trimmedServiceName(ps_);
        shown.radioText = trimmedServiceName(rt_);
        return shown;
    }
    uint32_t rdsGeneration() const override { return rdsGeneration_; }
    void stationChanged() override { ++stationChanges; }
    // What a find-all pass reports; findStarted runs first (a test's way to hold it).
    FindReport findReport;
    int finds = 0;
    std::function<void()> findStarted;
    FindReport findStations(const std::function<bool()>&) override {
        ++finds;
        if (findStarted) findStarted();
        return findReport;
    }
    std::vector<Region> regions;  // every region set
    void setRegion(Region region) override { regions.push_back(region); }
    // What the device in use reports of its range and bands (none: it reports nothing).
    std::optional<RadioDeviceInfo> info;
    std::optional<RadioDeviceInfo> deviceInfo() override {
        return path_.empty() ? std::nullopt : info;
    }
    // What the signal meter reads, and how often it was read.
    std::optional<SignalReading> signal = SignalReading{80, true};
    int signalReads = 0;
    std::optional<SignalReading> readSignal() override {
        ++signalReads;
        return signal;
    }
    // What a seek reports, and the ways asked for (true: up).
    FindReport seekReport;
    std::vector<bool> seeks;
    FindReport seek(bool up, const std::function<bool()>&) override {
        seeks.push_back(up);
        return seekReport;
    }

    void setError(const std::string& e) {
        if (e != error_) ++errorGeneration_;
        error_ = e;
    }
    void send(const std::string& ps, const std::string& rt = {}) {
        ps_ = ps;
        rt_ = rt;
        ++rdsGeneration_;
    }
    void sendMore(const StationRds& more) {
        more_ = more;
        ++rdsGeneration_;
    }
    void sendSong(const std::string& artist, const std::string& title) {
        song_ = {artist, title};
        ++rdsGeneration_;
    }
};

}  // namespace kelvari::testing

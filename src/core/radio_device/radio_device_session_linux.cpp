#include <atomic>
#include <chrono>
#include <thread>

#include "core/radio_device/radio_device_session.h"
#include "platform/radio_device/radio_device.h"
#include "platform/radio_device/rds.h"

namespace kelvari {
namespace {

class LinuxRadioDeviceSession : public RadioDeviceSession {
  public:
    LinuxRadioDeviceSession(CardDispatch& dispatch, RadioSystemCalls& system)
        : dispatch_(dispatch), system_(system), device_(system) {
        // Taken over from another program, or plugged in again: its RDS is ours to read now.
        device_.setOnOpened([this] {
            if (monitor_) monitor_->watch(rdsPath());
            // Inside the operation that opened it: the device is ours to set.
            device_.setDeemphasis(regionBand(region_).deemphasisUs);
        });
    }
    ~LinuxRadioDeviceSession() override { dispatch_.setRadioDevice(nullptr); }

    std::vector<RadioDeviceEntry> devices() override {
        std::vector<RadioDeviceEntry> entries;
        // A transmitter or a camera under a radio name is no choice.
        for (const RadioNode& node : listRadioDevices(system_))
            if (node.receiver)
                entries.push_back({node.path, node.info ? node.info->card : std::string(),
                                   node.info ? std::string() : node.error});
        return entries;
    }
    bool use(const std::string& path) override {
        // The dispatch holds the card lock while it swaps the device: no operation is midway.
        dispatch_.setRadioDevice(nullptr);
        const bool opened = device_.open(path);
        dispatch_.setRadioDevice(&device_);
        if (!monitor_) monitor_ = std::make_unique<RdsMonitor>(system_);
        monitor_->setRbds(region_ == Region::Americas);
        monitor_->watch(rdsPath());
        return opened;
    }
    void release() override {
        dispatch_.setRadioDevice(nullptr);
        device_.close();
        if (monitor_) monitor_->watch({});
    }
    const std::string& path() const override { return device_.path(); }
    std::string error() const override { return device_.error(); }
    uint32_t errorGeneration() const override { return device_.errorGeneration(); }
    std::string serviceName() const override {
        if (!monitor_) return {};
        return monitor_->current().ps.value_or(std::string());
    }
    std::string stableServiceName() const override {
        if (!monitor_) return {};
        return monitor_->current().stablePs.value_or(std::string());
    }
    std::string radioText() const override {
        if (!monitor_) return {};
        return monitor_->current().rt.value_or(std::string());
    }
    std::pair<std::string, std::string> song() const override {
        if (!monitor_) return {};
        const RdsInfo now = monitor_->current();
        return {now.artist.value_or(std::string()), now.title.value_or(std::string())};
    }
    StationRds stationRds() const override {
        if (!monitor_) return {};
        const RdsInfo now = monitor_->current();
        StationRds shown;
        shown.name = trimmedServiceName(now.ps.value_or(std::string()));
        shown.programmeType = now.ptyName;
        shown.trafficProgramme = now.tp;
        shown.trafficAnnouncement = now.ta;
        shown.clock = now.clock;
        shown.radioText = trimmedServiceName(now.rt.value_or(std::string()));
        return shown;
    }
    uint32_t rdsGeneration() const override { return monitor_ ? monitor_->generation() : 0; }
    void stationChanged() override {
        if (monitor_) monitor_->stationChanged();
    }

    FindReport findStations(const std::function<bool()>& cancelled) override {
        StationFinder::Hooks hooks;
        hooks.cancelled = cancelled;
        hooks.nameOf = [&](uint32_t) { return stableNameNow(cancelled); };
        return onBand(hooks, [](StationFinder& finder) { return finder.findAll(); });
    }
    void setRegion(Region region) override {
        region_ = region;
        // North America's stations send their programme types by RBDS's table.
        if (monitor_) monitor_->setRbds(region == Region::Americas);
        dispatch_.onRadioDevice([&](RadioDevice& d, StationTest&) {
            return d.setDeemphasis(regionBand(region).deemphasisUs);
        });
    }
    std::optional<RadioDeviceInfo> deviceInfo() override {
        const auto info = dispatch_.onRadioDevice([](RadioDevice& d, StationTest&) {
            return d.isOpen() ? std::optional<RadioDeviceInfo>(d.info()) : std::nullopt;
        });
        return info ? *info : std::nullopt;
    }
    std::optional<SignalReading> readSignal() override {
        const auto reading =
            dispatch_.onRadioDevice([](RadioDevice& d, StationTest&) { return d.recentTuner(); });
        if (!reading || !*reading) return std::nullopt;
        return SignalReading{SignalMeter::percent((*reading)->signal), (*reading)->stereo};
    }
    FindReport seek(bool up, const std::function<bool()>& cancelled) override {
        StationFinder::Hooks hooks;
        hooks.cancelled = cancelled;
        return onBand(hooks, [up](StationFinder& finder) { return finder.seek(up); });
    }

    // How long a station may take to send its name twice the same.
    static constexpr int kNameWaitMs = 6000;

  private:
    // Runs find over the band of the device in use.
    template <class Find>
    FindReport onBand(const StationFinder::Hooks& hooks, Find find) {
        FindReport report;
        const auto info =
            dispatch_.onRadioDevice([](RadioDevice& d, StationTest&) { return d.info(); });
        if (!info) {
            report.error = "no radio device is in use";
            return report;
        }
        const BandChoice band = bandForDevice(region_, *info);
        if (!band.band) {
            report.error = device_.path() + ": " + band.error;
            return report;
        }
        StationFinder finder(dispatch_, *band.band, hooks);
        report = find(finder);
        if (monitor_) monitor_->stationChanged();
        return report;
    }

    // The stable service name of the station just tuned, or empty once the wait is over.
    std::string stableNameNow(const std::function<bool()>& cancelled) {
        if (!monitor_ || rdsPath().empty()) return {};
        monitor_->stationChanged();
        for (int waited = 0; waited < kNameWaitMs; waited += 100) {
            if (cancelled && cancelled()) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (const auto name = monitor_->current().stablePs) return *name;
        }
        return {};
    }

    // The device's RDS stream belongs to its owner: none while another program holds the
    // device; while ours but not open yet, tried until it is.
    std::string rdsPath() const {
        if (!device_.ownsCard()) return {};
        return device_.info().rds || !device_.isOpen() ? device_.path() : std::string();
    }

    CardDispatch& dispatch_;
    RadioSystemCalls& system_;
    RadioDevice device_;
    std::unique_ptr<RdsMonitor> monitor_;
    std::atomic<Region> region_{Region::Europe};
};

}  // namespace

std::unique_ptr<RadioDeviceSession> makeRadioDeviceSession(CardDispatch& dispatch,
                                                           RadioSystemCalls* system) {
    return std::make_unique<LinuxRadioDeviceSession>(dispatch,
                                                     system ? *system : realRadioSystemCalls());
}

}  // namespace kelvari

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
    uint32_t rdsGeneration() const override { return monitor_ ? monitor_->generation() : 0; }
    void stationChanged() override {
        if (monitor_) monitor_->stationChanged();
    }

  private:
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
};

}  // namespace

std::unique_ptr<RadioDeviceSession> makeRadioDeviceSession(CardDispatch& dispatch,
                                                           RadioSystemCalls* system) {
    return std::make_unique<LinuxRadioDeviceSession>(dispatch,
                                                     system ? *system : realRadioSystemCalls());
}

}  // namespace kelvari

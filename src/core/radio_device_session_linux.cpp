/*
 * Ties a radio device to the card dispatch and reads its RDS through a monitor that is made on the
 * first use(). Choosing a device detaches the old one, opens the new path and attaches it again;
 * release() detaches before it closes. The RDS getters answer with empty text or zero until the
 * monitor exists.
 */
#include "core/radio_device_session.h"
#include "platform/radio_device.h"

namespace kelvari {
namespace {

class LinuxRadioDeviceSession : public RadioDeviceSession {
  public:
    explicit LinuxRadioDeviceSession(CardDispatch& dispatch) : dispatch_(dispatch) {}
    // The dispatch is given a pointer to the member device_, so it has to let go before the
    // members are destroyed.
    ~LinuxRadioDeviceSession() override { dispatch_.setRadioDevice(nullptr); }

    std::vector<RadioDeviceEntry> devices() override {
        std::vector<RadioDeviceEntry> entries;
        for (const RadioNode& node : listRadioDevices())
            entries.push_back({node.path, node.info ? node.info->card : std::string()});
        return entries;
    }
    bool use(const std::string& path) override {
        // The dispatch holds the card lock while it swaps the device: no operation is midway.
        dispatch_.setRadioDevice(nullptr);
        const bool opened = device_.open(path);
        // Attached whether or not the open succeeded; the caller learns the outcome from the
        // result.
        dispatch_.setRadioDevice(&device_);
        if (!monitor_) monitor_ = std::make_unique<RdsMonitor>();
        // The path is empty only for a device that opened and reports no RDS; after a failed open
        // the monitor still gets the path.
        monitor_->watch(device_.info().rds || !opened ? path : std::string());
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
    std::string radioText() const override {
        if (!monitor_) return {};
        return monitor_->current().rt.value_or(std::string());
    }
    uint32_t rdsGeneration() const override { return monitor_ ? monitor_->generation() : 0; }
    void stationChanged() override {
        if (monitor_) monitor_->stationChanged();
    }

  private:
    CardDispatch& dispatch_;
    RadioDevice device_;
    std::unique_ptr<RdsMonitor> monitor_;
};

}  // namespace

std::unique_ptr<RadioDeviceSession> makeRadioDeviceSession(CardDispatch& dispatch) {
    return std::make_unique<LinuxRadioDeviceSession>(dispatch);
}

}  // namespace kelvari

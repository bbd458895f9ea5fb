#pragma once
// Radio devices for the window's tests: the ones listed all open, and the station sends
// whatever RDS the test gives it.
#include <string>
#include <utility>
#include <vector>

#include "core/radio_device/radio_device_session.h"

namespace kelvari::testing {

class FakeRadioDeviceSession : public RadioDeviceSession {
  public:
    explicit FakeRadioDeviceSession(std::vector<RadioDeviceEntry> present)
        : present_(std::move(present)) {}

    std::vector<RadioDeviceEntry> devices() override {
        ++listings;
        return present_;
    }
    bool use(const std::string& path) override {
        path_ = path;
        return true;
    }
    void release() override { path_.clear(); }
    const std::string& path() const override { return path_; }
    std::string error() const override { return {}; }
    uint32_t errorGeneration() const override { return 0; }
    std::string serviceName() const override { return ps; }
    std::string radioText() const override { return rt; }
    uint32_t rdsGeneration() const override { return generation; }
    void stationChanged() override {}

    void send(std::string name, std::string text) {
        ps = std::move(name);
        rt = std::move(text);
        ++generation;
    }

    int listings = 0;
    std::string ps, rt;
    uint32_t generation = 0;
    std::string path_;

  private:
    std::vector<RadioDeviceEntry> present_;
};

}  // namespace kelvari::testing

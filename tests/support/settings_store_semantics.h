#pragma once
// What every settings backend must do, whatever holds the values. A backend runs these tests by
// instantiating SettingsStoreSemantics with a factory for its storage (see
// settings_store_test.cpp for the file on Linux).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/settings/settings_store.h"

namespace kelvari {

// Fresh, empty storage for one test, cleaned up when destroyed. Every makeStore() is another
// store object on the same storage, as a second running program would have.
class StoreBackend {
  public:
    virtual ~StoreBackend() = default;
    virtual std::unique_ptr<SettingsStore> makeStore() = 0;
};

struct StoreBackendParam {
    std::string name;
    std::function<std::unique_ptr<StoreBackend>()> make;
};

inline void PrintTo(const StoreBackendParam& param, std::ostream* os) { *os << param.name; }

class SettingsStoreSemantics : public ::testing::TestWithParam<StoreBackendParam> {
  protected:
    void SetUp() override {
        backend_ = GetParam().make();
        store_ = backend_->makeStore();
    }
    std::unique_ptr<StoreBackend> backend_;
    std::unique_ptr<SettingsStore> store_;
};

// The text of the SettingsError that f raises, or "no error".
inline std::string settingsErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const SettingsError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace kelvari

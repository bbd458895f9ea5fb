#pragma once
// An in-memory store with the same semantics as the file, for tests. It can be told to fail.
#include <map>
#include <variant>
#include <vector>

#include "platform/settings/settings_store.h"

namespace kelvari {

class MemorySettingsStore : public SettingsStore {
  public:
    using Value = std::variant<int32_t, std::string>;
    std::map<std::string, Value> values;
    // Every write fails with "Failed to set data" (as an unwritable file does).
    bool failWrites = false;
    // The names written by committed groups, in order, for tests of write order.
    std::vector<std::string> writeLog;

    std::unique_ptr<SettingsKey> openKey() override;
    std::string location() const override { return "memory"; }
};

}  // namespace kelvari

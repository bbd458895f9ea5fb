/*
 * Keeps settings in a map in memory. Opening a key copies the store's map; reads and writes work
 * on that copy, so a key sees its own changes at once and the store gets them only at commit. A
 * key dropped without commit leaves the store as it was.
 */
#include "support/memory_settings_store.h"

#include <vector>

namespace kelvari {
namespace {

class MemoryKey : public SettingsKey {
  public:
    explicit MemoryKey(MemorySettingsStore& store) : store_(store), values_(store.values) {}

    bool ValueExists(const std::string& name) override { return values_.count(name) != 0; }

    int32_t ReadInteger(const std::string& name) override {
        auto it = values_.find(name);
        if (it == values_.end()) throw SettingsError(failedToGetText(name));
        if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
        throw SettingsError(invalidDataTypeText(name));
    }

    std::string ReadString(const std::string& name) override {
        auto it = values_.find(name);
        if (it == values_.end()) throw SettingsError(failedToGetText(name));
        if (auto* v = std::get_if<std::string>(&it->second)) return *v;
        throw SettingsError(invalidDataTypeText(name));
    }

    void WriteInteger(const std::string& name, int32_t value) override { write(name, value); }
    void WriteString(const std::string& name, const std::string& value) override {
        write(name, value);
    }
    // Ignores failWrites and leaves no entry in writeLog; even an absent name makes the next
    // commit replace the map.
    void DeleteValue(const std::string& name) override {
        values_.erase(name);
        dirty_ = true;
    }

    void commit() override {
        if (!dirty_) return;
        // Replaces the whole map, so with two keys open the later commit also drops what the other
        // committed since this one opened.
        store_.values = values_;
        store_.writeLog.insert(store_.writeLog.end(), written_.begin(), written_.end());
        written_.clear();
        dirty_ = false;
    }

  private:
    void write(const std::string& name, MemorySettingsStore::Value value) {
        // Thrown before anything changes, so the old value stays readable.
        if (store_.failWrites) throw SettingsError(failedToSetText(name));
        values_[name] = std::move(value);
        written_.push_back(name);
        dirty_ = true;
    }

    MemorySettingsStore& store_;
    std::map<std::string, MemorySettingsStore::Value> values_;
    std::vector<std::string> written_;
    bool dirty_ = false;
};

}  // namespace

// The key refers to this store, which must outlive it.
std::unique_ptr<SettingsKey> MemorySettingsStore::openKey() {
    return std::make_unique<MemoryKey>(*this);
}

}  // namespace kelvari

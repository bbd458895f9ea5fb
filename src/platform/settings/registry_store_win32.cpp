#include "platform/settings/registry_store_win32.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace kelvari {
namespace {

using Value = std::variant<int32_t, std::string>;

// A value as the registry holds it: its type and raw data.
struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

std::optional<StoredValue> queryValue(HKEY key, const std::string& name) {
    if (!key) return std::nullopt;
    StoredValue v;
    DWORD size = 0;
    LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &v.type, nullptr, &size);
    // The value may grow between asking its size and reading it: ask again.
    while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
        v.data.resize(size + 1);
        size = static_cast<DWORD>(v.data.size());
        rc = RegQueryValueExA(key, name.c_str(), nullptr, &v.type, v.data.data(), &size);
        if (rc == ERROR_SUCCESS) {
            v.data.resize(size);
            return v;
        }
    }
    return std::nullopt;
}

bool setValue(HKEY key, const std::string& name, DWORD type, const BYTE* data, DWORD size) {
    return key && RegSetValueExA(key, name.c_str(), 0, type, data, size) == ERROR_SUCCESS;
}

bool setValue(HKEY key, const std::string& name, const Value& value) {
    if (const auto* i = std::get_if<int32_t>(&value)) {
        const DWORD dword = static_cast<DWORD>(*i);
        return setValue(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), sizeof dword);
    }
    const auto& s = std::get<std::string>(value);
    return setValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                    static_cast<DWORD>(s.size() + 1));
}

bool deleteValue(HKEY key, const std::string& name) {
    if (!key) return false;
    const LONG rc = RegDeleteValueA(key, name.c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

// One named mutex per key, shared by every program of the session. Registry key names are
// case-insensitive and a mutex name may not hold a backslash.
std::string groupLockName(HKEY root, const std::string& path) {
    std::string name =
        "Local\\Kelvari settings " + std::to_string(reinterpret_cast<uintptr_t>(root)) + " ";
    for (char c : path) name += c == '\\' ? '/' : (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    return name.substr(0, MAX_PATH - 1);
}

// Holds the group lock for the key object's life. A Windows mutex is the owning thread's: a key
// object ends on the thread that opened it (a group never leaves its handler), and the same
// thread may open a second group while one is alive.
class GroupLock {
  public:
    explicit GroupLock(const std::string& name)
        : mutex_(CreateMutexA(nullptr, FALSE, name.c_str())) {
        if (!mutex_) return;
        // Abandoned: a program ended inside its group. Each write is whole, so go on.
        const DWORD rc = WaitForSingleObject(mutex_, INFINITE);
        held_ = rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED;
    }
    ~GroupLock() {
        if (held_) ReleaseMutex(mutex_);
        if (mutex_) CloseHandle(mutex_);
    }
    GroupLock(const GroupLock&) = delete;
    GroupLock& operator=(const GroupLock&) = delete;

    bool held() const { return held_; }

  private:
    HANDLE mutex_;
    bool held_ = false;
};

class RegistryKey : public SettingsKey {
  public:
    // The group holds the key from open to end, so read-modify-write groups of two programs do
    // not lose each other's values.
    RegistryKey(HKEY root, const std::string& path) : lock_(groupLockName(root, path)) {
        // The outcome is not looked at: without a key, reads find nothing and writes fail.
        if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key_, nullptr) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~RegistryKey() override {
        if (key_) RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool ValueExists(const std::string& name) override {
        if (auto it = pending_.find(name); it != pending_.end()) return it->second.has_value();
        return key_ && RegQueryValueExA(key_, name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
                           ERROR_SUCCESS;
    }

    int32_t ReadInteger(const std::string& name) override {
        if (auto it = pending_.find(name); it != pending_.end()) {
            if (!it->second) throw SettingsError(failedToGetText(name));
            if (const auto* i = std::get_if<int32_t>(&*it->second)) return *i;
            throw SettingsError(invalidDataTypeText(name));
        }
        const auto v = queryValue(key_, name);
        if (!v) throw SettingsError(failedToGetText(name));
        if (v->type != REG_DWORD) throw SettingsError(invalidDataTypeText(name));
        if (v->data.size() != sizeof(DWORD)) throw SettingsError(failedToGetText(name));
        DWORD dword;
        std::memcpy(&dword, v->data.data(), sizeof dword);
        return static_cast<int32_t>(dword);
    }

    std::string ReadString(const std::string& name) override {
        if (auto it = pending_.find(name); it != pending_.end()) {
            if (!it->second) throw SettingsError(failedToGetText(name));
            if (const auto* s = std::get_if<std::string>(&*it->second)) return *s;
            throw SettingsError(invalidDataTypeText(name));
        }
        const auto v = queryValue(key_, name);
        if (!v) throw SettingsError(failedToGetText(name));
        if (v->type != REG_SZ && v->type != REG_EXPAND_SZ)
            throw SettingsError(invalidDataTypeText(name));
        const auto* chars = reinterpret_cast<const char*>(v->data.data());
        return std::string(chars, strnlen(chars, v->data.size()));
    }

    void WriteInteger(const std::string& name, int32_t value) override { write(name, value); }
    void WriteString(const std::string& name, const std::string& value) override {
        write(name, value);
    }

    void DeleteValue(const std::string& name) override {
        // Without a key there is nothing to delete; without the lock an existing value stays.
        if (key_ && !lock_.held() && ValueExists(name)) throw SettingsError(failedToSetText(name));
        pending_[name] = std::nullopt;
        if (key_) ops_.emplace_back(name, std::nullopt);
    }

    // The registry writes one value at a time and knows no transaction across values: the
    // group's writes and deletes are applied here in the order they were made, and when one
    // fails, those before it are put back as they were, so the group is kept whole or not at all
    // (as far as putting back succeeds).
    void commit() override {
        std::vector<std::pair<std::string, std::optional<StoredValue>>> before;
        std::vector<std::pair<std::string, std::optional<Value>>> ops;
        ops.swap(ops_);
        pending_.clear();
        for (const auto& [name, value] : ops) {
            bool seen = false;
            for (const auto& b : before) seen = seen || b.first == name;
            if (!seen) before.emplace_back(name, queryValue(key_, name));
            const bool ok = value ? setValue(key_, name, *value) : deleteValue(key_, name);
            if (!ok) {
                restore(before);
                throw SettingsError(failedToSetText(name));
            }
        }
    }

  private:
    void write(const std::string& name, Value value) {
        // A key that could not be opened fails at the first write, as the registry would.
        // Without the group lock we still read (each value is written whole) but do not write.
        if (!key_ || !lock_.held()) throw SettingsError(failedToSetText(name));
        pending_[name] = value;
        ops_.emplace_back(name, std::move(value));
    }

    void restore(const std::vector<std::pair<std::string, std::optional<StoredValue>>>& before) {
        for (auto it = before.rbegin(); it != before.rend(); ++it) {
            const auto& [name, old] = *it;
            if (old)
                setValue(key_, name, old->type, old->data.data(),
                         static_cast<DWORD>(old->data.size()));
            else
                deleteValue(key_, name);
        }
    }

    GroupLock lock_;
    HKEY key_ = nullptr;
    // What the group has written or deleted (nullopt) so far, seen by its own reads.
    std::map<std::string, std::optional<Value>> pending_;
    std::vector<std::pair<std::string, std::optional<Value>>> ops_;
};

}  // namespace

RegistrySettingsStore::RegistrySettingsStore(std::string keyPath, HKEY root)
    : keyPath_(std::move(keyPath)), root_(root) {}

std::unique_ptr<SettingsKey> RegistrySettingsStore::openKey() {
    return std::make_unique<RegistryKey>(root_, keyPath_);
}

std::string RegistrySettingsStore::location() const {
    return (root_ == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER\\" : "") + keyPath_;
}

}  // namespace kelvari

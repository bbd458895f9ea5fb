// The store cases every backend shares, on the registry: a scratch key under HKEY_CURRENT_USER
// that every store object of one test opens, as a second running program would.
#include "support/scratch_registry_store_win32.h"
#include "support/settings_store_semantics.h"

namespace kelvari {
namespace {

class RegistryBackend : public StoreBackend {
  public:
    std::unique_ptr<SettingsStore> makeStore() override {
        return std::make_unique<RegistrySettingsStore>(scratch_->keyPath());
    }

  private:
    // Owns the key: removed with the backend.
    std::unique_ptr<ScratchRegistryStore> scratch_ = makeScratchRegistryStore();
};

INSTANTIATE_TEST_SUITE_P(Backends, SettingsStoreSemantics,
                         ::testing::Values(StoreBackendParam{
                             "Registry", [] { return std::make_unique<RegistryBackend>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelvari

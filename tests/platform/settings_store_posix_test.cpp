// The store cases every backend shares, on the program's REGEDIT4 file.
#include "platform/settings/reg_file_store.h"
#include "support/settings_store_semantics.h"
#include "support/temp_config_home.h"

namespace kelvari {
namespace {

// The program's own store on a REGEDIT4 file in a temporary XDG_CONFIG_HOME.
class RegFileBackend : public StoreBackend {
  public:
    std::unique_ptr<SettingsStore> makeStore() override { return makePlatformSettingsStore(); }

  private:
    TempConfigHome home_;
};

INSTANTIATE_TEST_SUITE_P(Backends, SettingsStoreSemantics,
                         ::testing::Values(StoreBackendParam{
                             "RegFile", [] { return std::make_unique<RegFileBackend>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelvari

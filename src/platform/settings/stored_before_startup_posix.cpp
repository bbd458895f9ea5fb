/*
 * Reads and parses the settings file once, then takes the card and port from that one document; a
 * failed read or parse gives an empty result.
 */
#include "platform/settings/reg_file_store.h"
#include "platform/settings/regedit_format.h"
#include "platform/settings/setting_names.h"
#include "platform/settings/stored_before_startup.h"

namespace kelvari {

StoredBeforeStartup readStoredBeforeStartup(const std::string& path) {
    StoredBeforeStartup stored;
    size_t textBytes = 0;
    try {
        auto file = readSettingsFile(path);
        if (!file) return stored;
        const regedit::Document doc = regedit::Document::parseTaking(std::move(file->bytes));
        textBytes = doc.textSize();
        // A value of another kind counts as absent.
        if (const regedit::Value* v = doc.find(kFMSystem);
            v && v->kind == regedit::ValueKind::Dword)
            stored.card = int32_t(v->dword);
        if (const regedit::Value* v = doc.find(kFMRadioPort);
            v && v->kind == regedit::ValueKind::Dword) {
            // 0x10378 becomes 0x0378.
            stored.port = uint16_t(v->dword & 0xFFFFu);
            // Judged only once a port is found, otherwise it stays false.
            stored.portTrusted =
                settingsFileTrusted(FileFacts{true, true, file->owner, file->mode});
        }
    } catch (const SettingsFileFailure&) {
        return {};
    } catch (const regedit::ParseError&) {
        return {};
    }
    // `doc` is already destroyed here, which is why its size was saved inside the try block.
    giveBackSettingsText(textBytes);
    return stored;
}

}  // namespace kelvari

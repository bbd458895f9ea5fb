// The port instructions on Linux, and the settings file's facts for the grant rule.

#include "platform/ports/hardware_bus.h"
#include "platform/settings/reg_file_store.h"
#include "platform/settings/regedit_format.h"
#include "platform/settings/setting_names.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KELVARI_HAVE_PORT_IO 1
#endif

namespace kelvari {

uint8_t HardwarePortBus::inByte(uint16_t port) {
#ifdef KELVARI_HAVE_PORT_IO
    return inb(port);
#else
    (void)port;
    return 0xFF;
#endif
}

void HardwarePortBus::outByte(uint16_t port, uint8_t value) {
#ifdef KELVARI_HAVE_PORT_IO
    outb(value, port);
#else
    (void)port;
    (void)value;
#endif
}

StoredPort readStoredPort(const std::string& path) {
    try {
        const auto file = readSettingsFile(path);
        if (!file) return {};
        const regedit::Document doc = regedit::Document::parse(file->bytes);
        const regedit::Value* v = doc.find(kFMRadioPort);
        if (!v || v->kind != regedit::ValueKind::Dword) return {};
        return {uint16_t(v->dword & 0xFFFFu),
                settingsFileTrusted(FileFacts{true, true, file->owner, file->mode})};
    } catch (const SettingsFileFailure&) {
    } catch (const regedit::ParseError&) {
    }
    // Start-up reads the file again through the store and reports it there.
    return {};
}

std::optional<int32_t> readStoredCard(const std::string& path) {
    try {
        const auto file = readSettingsFile(path);
        if (!file) return std::nullopt;
        const regedit::Document doc = regedit::Document::parse(file->bytes);
        const regedit::Value* v = doc.find(kFMSystem);
        if (!v || v->kind != regedit::ValueKind::Dword) return std::nullopt;
        return int32_t(v->dword);
    } catch (const SettingsFileFailure&) {
    } catch (const regedit::ParseError&) {
    }
    return std::nullopt;
}

}  // namespace kelvari

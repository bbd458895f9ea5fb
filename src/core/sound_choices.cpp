/*
 * Carries the three choices as optional strings between the settings, memory and the panel.
 * Automatic choices are filled in only on the way out, so the members still tell a stored value
 * from none. Writing and adopting use the same test, which keeps memory in step with the committed
 * settings.
 */
#include "core/sound_choices.h"

#include "core/radio_sound.h"
#include "platform/settings/setting_names.h"

namespace kelvari {
void SoundChoices::read(SettingsKey& key) {
    // A missing value leaves its member as it was.
    if (key.ValueExists(kAudioSource)) source_ = key.ReadString(kAudioSource);
    if (key.ValueExists(kAudioOutput)) output_ = key.ReadString(kAudioOutput);
    if (key.ValueExists(kRecordFormat)) recordFormat_ = key.ReadString(kRecordFormat);
}

SoundChoicesShown SoundChoices::shown() const {
    SoundChoicesShown out;
    out.source = source_.value_or("");
    if (out.source.empty()) out.source = kAutomaticSource;
    out.output = output_.value_or("");
    if (out.output.empty()) out.output = kDefaultOutput;
    out.recordFormat = recordFormat();
    return out;
}

SoundFileFormat SoundChoices::recordFormat() const {
    return soundFileFormatNamed(recordFormat_.value_or("")).value_or(SoundFileFormat::Flac);
}

void SoundChoices::write(SettingsKey& key, const SoundChoicesShown& chosen) const {
    const auto put = [&key](const std::optional<std::string>& stored, const char* name,
                            const std::string& value, const std::string& automatic) {
        // A stored value is overwritten even by the automatic choice: after a device, going back
        // to "auto" must replace the old name.
        if (stored || value != automatic) key.WriteString(name, value);
    };
    put(source_, kAudioSource, chosen.source, kAutomaticSource);
    put(output_, kAudioOutput, chosen.output, kDefaultOutput);
    put(recordFormat_, kRecordFormat, soundFileExtension(chosen.recordFormat),
        soundFileExtension(SoundFileFormat::Flac));
}

void SoundChoices::adopt(const SoundChoicesShown& chosen) {
    const auto take = [](std::optional<std::string>& stored, const std::string& value,
                         const std::string& automatic) {
        // This runs after write(), which needs the members as they were before the change.
        if (stored || value != automatic) stored = value;
    };
    take(source_, chosen.source, kAutomaticSource);
    take(output_, chosen.output, kDefaultOutput);
    take(recordFormat_, soundFileExtension(chosen.recordFormat),
         soundFileExtension(SoundFileFormat::Flac));
}

}  // namespace kelvari

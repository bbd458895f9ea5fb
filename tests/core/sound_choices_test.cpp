// The Sound panel's stored choices: read only where present, shown as the automatic ones
// otherwise, and written only once they exist or differ from the automatic ones.
#include "core/sound_choices.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/settings/setting_names.h"
#include "support/memory_settings_store.h"

namespace kelvari {
namespace {

// Each case names what was stored before, what the panel applies and what must be written. In the
// third, "auto" is written although it is the automatic choice, because leaving it out would let
// the stored "hw:1,0" stand.
TEST(SoundChoices, StoredOnlyOnceTheyExistOrDifferFromTheAutomaticOnes) {
    const SoundChoicesShown automatic{"auto", "default", SoundFileFormat::Flac};
    const SoundChoicesShown chosen{"hw:1,0", "default", SoundFileFormat::Wav};
    const struct {
        const char* what;
        std::map<std::string, std::string> stored;
        SoundChoicesShown applied;
        std::map<std::string, std::string> written;
    } cases[] = {
        {"an old file, nothing changed: nothing written", {}, automatic, {}},
        {"a choice made: only what differs",
         {},
         chosen,
         {{kAudioSource, "hw:1,0"}, {kRecordFormat, "wav"}}},
        {"automatic again after a choice: kept as automatic",
         {{kAudioSource, "hw:1,0"}},
         automatic,
         {{kAudioSource, "auto"}}},
        {"every stored one written again",
         {{kAudioOutput, "hw:2,0"}, {kRecordFormat, "ogg"}},
         automatic,
         {{kAudioOutput, "default"}, {kRecordFormat, "flac"}}},
    };
    for (const auto& c : cases) {
        MemorySettingsStore store;
        for (const auto& [name, value] : c.stored) store.values[name] = value;
        SoundChoices choices;
        choices.read(*store.openKey());
        // A second, empty store receives the writes, so its content is exactly what write()
        // produced, without the values stored before.
        MemorySettingsStore written;
        {
            auto key = written.openKey();
            // write() comes before adopt(), because it decides from the choices that read() found
            // in the store, not from the newly applied ones.
            choices.write(*key, c.applied);
            key->commit();
        }
        std::map<std::string, std::string> got;
        for (const auto& [name, value] : written.values) got[name] = std::get<std::string>(value);
        EXPECT_EQ(got, c.written) << c.what;

        // After adopt() the panel must show the applied choices, also where nothing was written
        // for them, as in the first case.
        choices.adopt(c.applied);
        const SoundChoicesShown shown = choices.shown();
        EXPECT_EQ(shown.source, c.applied.source) << c.what;
        EXPECT_EQ(shown.output, c.applied.output) << c.what;
        EXPECT_EQ(shown.recordFormat, c.applied.recordFormat) << c.what;
    }
}

// An unusable value must not reach the panel: "mp9" names no known format, so Flac is used.
TEST(SoundChoices, EmptyOrUnknownStoredValuesShowAsTheAutomaticOnes) {
    MemorySettingsStore store;
    store.values[kAudioSource] = std::string("");
    store.values[kAudioOutput] = std::string("");
    store.values[kRecordFormat] = std::string("mp9");
    SoundChoices choices;
    choices.read(*store.openKey());
    EXPECT_EQ(choices.shown().source, "auto");
    EXPECT_EQ(choices.shown().output, "default");
    EXPECT_EQ(choices.recordFormat(), SoundFileFormat::Flac);
    // source() returns the value as stored while shown() replaces it, so a present value can still
    // be told from an absent one.
    EXPECT_EQ(choices.source(), std::optional<std::string>(""));
}

}  // namespace
}  // namespace kelvari

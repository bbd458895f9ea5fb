#pragma once
// The Sound panel's three stored choices: the capture device, the output and the recording
// format. Each is stored only once it exists in the file or differs from the automatic choice,
// so files from before them keep the automatic one.
#include <optional>
#include <string>

#include "platform/settings/settings_store.h"
#include "platform/sound/recording_names.h"

namespace kelvari {

struct SoundChoicesShown {
    std::string source;  // "auto", "none" or a capture device
    std::string output;  // "default" or a device
    SoundFileFormat recordFormat = SoundFileFormat::Flac;
};

class SoundChoices {
  public:
    // From the settings group of the start-up: only the values present.
    void read(SettingsKey& key);
    // What the panel shows for them: the automatic choices where none is stored.
    SoundChoicesShown shown() const;
    // The format chosen (FLAC when none is stored, or one not known).
    SoundFileFormat recordFormat() const;
    // Writes the values to store for `chosen` into the apply's group; they take effect only
    // through adopt(), once the group is committed.
    void write(SettingsKey& key, const SoundChoicesShown& chosen) const;
    void adopt(const SoundChoicesShown& chosen);
    const std::optional<std::string>& source() const { return source_; }
    const std::optional<std::string>& output() const { return output_; }

  private:
    std::optional<std::string> source_, output_, recordFormat_;
};

}  // namespace kelvari

#pragma once
// kelvarictl's listen and record: the sound path checked from a terminal.
#include <functional>
#include <optional>
#include <string>

#include "platform/sound/recording_names.h"
#include "platform/sound/sound_device.h"
#include "tools/tool_output.h"

namespace kelvari {

struct SoundRun {
    std::string source;
    std::string output;  // empty: none (record only)
    unsigned seconds = 0;
    std::optional<std::string> file;  // record to it
    SoundFileFormat format = SoundFileFormat::Flac;
};

// Forwards (and records) for run.seconds, or until interrupted says so. Prints one line of
// what was done; 0 done, 1 a device or the file failed (the message on err).
int runSound(SoundSystem& system, const SoundRun& run, ToolOutput& out, ToolOutput& err,
             const std::function<bool()>& interrupted);

}  // namespace kelvari

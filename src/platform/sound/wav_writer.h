#pragma once
// A WAV file of 16-bit PCM written straight to a RecordingFile: the RIFF header, the tags as
// an INFO list before the sound, then the sound as it comes. A WAV recording needs no sound
// library (libsndfile and its eight codec libraries are loaded for the other formats only).
#include <cstdint>
#include <string>

#include "platform/sound/sound_device.h"
#include "platform/sound/sound_recorder.h"

namespace kelvari {

class WavWriter {
  public:
    WavWriter(RecordingFile& file, SoundFormat sound);

    // Writes the header, counting no sound yet, at the file's start: 0 or a negative errno.
    int start(const RecordingTags& tags);
    // Appends count frames: 0 or a negative errno. A write that fails is cut back to where it
    // began, so the file ends on a whole frame; nothing more is written after one.
    int write(const int16_t* frames, uint64_t count);
    // Makes the header count the sound the file holds: 0 or a negative errno.
    int updateHeader();

    // The frames the file holds.
    uint64_t frames() const { return dataBytes_ / frameBytes_; }
    bool failed() const { return failed_; }

  private:
    int putLe32(int64_t at, uint32_t value);

    RecordingFile& file_;
    SoundFormat sound_;
    uint32_t frameBytes_;
    int64_t dataStart_ = 0;  // where the sound begins; its size field is just before
    uint64_t dataBytes_ = 0;
    bool failed_ = false;
};

}  // namespace kelvari

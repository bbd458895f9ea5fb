// Builds without libsndfile: recording says so.
#include "platform/sound/sound_recorder.h"

namespace kelvari {

// Throws before touching the path, so no empty file is left behind.
std::unique_ptr<RecordingFile> createRecordingFile(const std::string&) {
    throw SoundError("Recording is not available in this build.");
}

// Must be a complete type here: the destructor below deletes it through unique_ptr.
struct SoundRecorder::Impl {
    std::string path;
};

// Throws every time, so no recorder ever exists and Ended is never called; the members below are
// there only so that callers link.
SoundRecorder::SoundRecorder(std::string, SoundFileFormat, SoundFormat, Ended,
                             std::unique_ptr<RecordingFile>, int64_t, uint64_t,
                             const RecordingTags&) {
    throw SoundError("Recording is not available in this build.");
}
SoundRecorder::~SoundRecorder() = default;
void SoundRecorder::push(const int16_t*, size_t) {}
void SoundRecorder::stop(const std::string&) {}
RecordingResult SoundRecorder::finish(const std::string&) { return {}; }
bool SoundRecorder::running() const { return false; }
const std::string& SoundRecorder::path() const { return impl_->path; }

}  // namespace kelvari

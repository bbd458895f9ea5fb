#pragma once
// A recording's file that hands every call to a real one, for the test disks (small, slow,
// filled at a given moment) to change only what they stand for.
#include <memory>
#include <string>

#include "platform/sound/sound_recorder.h"

namespace kelvari {

class ForwardingFile : public RecordingFile {
  public:
    explicit ForwardingFile(const std::string& path) : file_(createRecordingFile(path)) {}
    int64_t write(const void* data, int64_t size) override { return file_->write(data, size); }
    int64_t read(void* data, int64_t size) override { return file_->read(data, size); }
    int64_t seek(int64_t offset, int whence) override { return file_->seek(offset, whence); }
    int64_t tell() override { return file_->tell(); }
    int64_t length() override { return file_->length(); }
    int truncate(int64_t length) override { return file_->truncate(length); }
    int64_t freeBytes() override { return file_->freeBytes(); }
    int stillThere() override { return file_->stillThere(); }
    int close() override { return file_->close(); }

  protected:
    std::unique_ptr<RecordingFile> file_;
};

}  // namespace kelvari

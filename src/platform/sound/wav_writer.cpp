/*
 * Writes a WAV file whose length is unknown until the sound ends. start() lays down the header
 * with zero sizes and remembers where the sound begins, write() appends there and counts the bytes
 * stored, and updateHeader() goes back to fill in the two size fields. Appending relies on the
 * file position standing at the end of the sound, so whatever moves the position for the header
 * has to put it back.
 */
#include "platform/sound/wav_writer.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

namespace kelvari {
namespace {

void le16(std::string& out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void le32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// A chunk of the INFO list: its id, the text with its terminating zero, padded to an even size.
void infoChunk(std::string& out, const char* id, const std::string& text) {
    if (text.empty()) return;
    out += id;
    // The size counts the terminating zero but not the padding: "ab" is stored with size 3 and one
    // pad byte, "abc" with size 4 and none.
    le32(out, uint32_t(text.size() + 1));
    out += text;
    out += '\0';
    if ((text.size() + 1) % 2) out += '\0';
}

}  // namespace

WavWriter::WavWriter(RecordingFile& file, SoundFormat sound)
    : file_(file), sound_(sound), frameBytes_(sound.channels * 2) {}

int WavWriter::start(const RecordingTags& tags) {
    std::string info;
    infoChunk(info, "INAM", tags.title);
    infoChunk(info, "IART", tags.artist);
    infoChunk(info, "IPRD", tags.album);
    infoChunk(info, "ICRD", tags.date);
    std::string header = "RIFF";
    le32(header, 0);  // the sizes are made to count the sound by updateHeader()
    header += "WAVEfmt ";
    le32(header, 16);
    le16(header, 1);  // PCM
    le16(header, uint16_t(sound_.channels));
    le32(header, sound_.rate);
    le32(header, sound_.rate * frameBytes_);
    le16(header, uint16_t(frameBytes_));
    le16(header, 16);
    if (!info.empty()) {
        header += "LIST";
        // The 4 is the "INFO" word, which belongs to the list's content.
        le32(header, uint32_t(4 + info.size()));
        header += "INFO" + info;
    }
    header += "data";
    le32(header, 0);
    // The header's length depends on the tags: 44 bytes without any, more with a LIST chunk. Its
    // last four bytes are the data size, which updateHeader() reaches as dataStart_ - 4.
    dataStart_ = int64_t(header.size());
    if (const int64_t at = file_.seek(0, SEEK_SET); at < 0) return int(at);
    const int64_t n = file_.write(header.data(), int64_t(header.size()));
    if (n < 0) return int(n);
    if (n != int64_t(header.size())) return -EIO;
    return updateHeader();
}

int WavWriter::write(const int16_t* frames, uint64_t count) {
    if (failed_) return -EIO;
    const int64_t bytes = int64_t(count * frameBytes_);
    std::vector<int16_t> swapped;
    const void* data = frames;
    if constexpr (std::endian::native == std::endian::big) {
        swapped.assign(frames, frames + count * sound_.channels);
        // WAV samples are little-endian, so a big-endian machine swaps the bytes in a copy and
        // leaves the caller's buffer alone.
        for (int16_t& s : swapped) s = int16_t(uint16_t(s) << 8 | uint16_t(s) >> 8);
        data = swapped.data();
    }
    const int64_t at = dataStart_ + int64_t(dataBytes_);
    const int64_t n = file_.write(data, bytes);
    if (n == bytes) {
        dataBytes_ += uint64_t(bytes);
        return 0;
    }
    // What did get there is cut off: the header can then count whole frames only.
    failed_ = true;
    file_.truncate(at);
    // Cutting the file does not move the position, which may stand past the new end after a
    // partial write.
    file_.seek(at, SEEK_SET);
    return n < 0 ? int(n) : -ENOSPC;
}

int WavWriter::updateHeader() {
    const int64_t end = dataStart_ + int64_t(dataBytes_);
    // The RIFF size leaves out the file's first 8 bytes: a 44-byte header and 400 bytes of sound
    // give 436 here and 400 in the data field.
    if (const int error = putLe32(4, uint32_t(end - 8))) return error;
    if (const int error = putLe32(dataStart_ - 4, uint32_t(dataBytes_))) return error;
    // The next write() appends at the current position, and without this seek it would overwrite
    // the start of the sound.
    const int64_t at = file_.seek(end, SEEK_SET);
    return at < 0 ? int(at) : 0;
}

int WavWriter::putLe32(int64_t at, uint32_t value) {
    std::string bytes;
    le32(bytes, value);
    if (const int64_t n = file_.seek(at, SEEK_SET); n < 0) return int(n);
    const int64_t n = file_.write(bytes.data(), 4);
    return n < 0 ? int(n) : n == 4 ? 0 : -EIO;
}

}  // namespace kelvari

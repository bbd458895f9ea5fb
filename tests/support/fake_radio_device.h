#pragma once
// A V4L2 radio node behind the radio device's system-call seam: it answers the calls the family
// makes as a driver would, keeps the values set, logs each call, and can be refused, busy,
// unplugged or absent.
#include <linux/videodev2.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/radio_device/radio_device.h"

namespace kelvari {

struct FakeNode {
    bool present = true;
    std::string kind;        // what nodeKind says: empty for a V4L2 node
    int openError = 0;       // errno an open gets (EACCES, EBUSY, ...)
    bool unplugged = false;  // every call on an open descriptor gets ENODEV
    bool answersQuerycap = true;
    uint32_t caps = V4L2_CAP_RADIO | V4L2_CAP_TUNER | V4L2_CAP_RDS_CAPTURE | V4L2_CAP_READWRITE;
    // What the device's other nodes can do: a driver's capabilities cover all of its nodes, and
    // only device_caps says what this one can (an older driver gives no device_caps at all).
    uint32_t otherNodesCaps = 0;
    bool givesDeviceCaps = true;
    std::string card = "Fake Radio";
    std::string tunerName = "FM Receiver";
    uint32_t tunerCapability = V4L2_TUNER_CAP_LOW | V4L2_TUNER_CAP_STEREO | V4L2_TUNER_CAP_RDS |
                               V4L2_TUNER_CAP_RDS_BLOCK_IO;
    uint32_t rangeLow = 1400000, rangeHigh = 1728000;  // 87.5 to 108 MHz in 62.5 Hz
    int32_t signal = 65535;
    uint32_t rxsubchans = V4L2_TUNER_SUB_STEREO;
    uint32_t frequency = 0;
    uint32_t audmode = V4L2_TUNER_MODE_STEREO;
    bool hasMute = true;
    bool hasVolume = true;
    int32_t volumeMin = 0, volumeMax = 255, volumeStep = 1;
    int32_t mute = 0, volume = 200;
    int32_t otherControl = 7;  // a control the family does not know
    std::string group = "video";
    std::deque<uint8_t> rds;  // blocks waiting, 3 bytes each
    int rdsOwner = -1;        // the one descriptor that may read RDS

    // A band of stations instead of the fixed reading above: what G_TUNER reports follows the
    // frequency tuned, the way a kind of driver reports it.
    enum class Shape {
        Fixed,       // signal and rxsubchans as set above
        TwoValued,   // tuned or not: 0 or 65535 (TEA575x)
        ScaledRssi,  // RSSI in dBuV times 873 (si470x): 36 dBuV on a station
        StereoOnly,  // 65535 only while in stereo (DSB-R100): a mono station reads 0
        Afc          // falls to 0 at 50 kHz off, AFC the offset in tuner units (vivid)
    };
    struct Station {
        uint32_t hz;
        bool stereo = true;
        std::string ps = {};  // sent as RDS while tuned within 12.5 kHz of it, when not empty
    };
    Shape shape = Shape::Fixed;
    std::vector<Station> stations;
    // VIDIOC_S_HW_FREQ_SEEK: seeks to the next station, stays where it is, fails with
    // seekError, or hangs past the caller's bound. A seek also needs caps and the capability.
    enum class Seek { Moves, Stays, Fails, Hangs };
    Seek seek = Seek::Moves;
    int seekError = EINVAL;
    int movesBeforeSeek = 0;  // seeks that still move before seek takes over (a fault partway)
    std::vector<v4l2_hw_freq_seek> seeks;  // every seek asked for
    // VIDIOC_ENUM_FREQ_BANDS (with V4L2_TUNER_CAP_FREQ_BANDS): low, high in tuner units, FM.
    std::vector<v4l2_frequency_band> bands;
    size_t bandsFailAt = SIZE_MAX;  // the band list fails from this index on, with bandsError
    int bandsError = EIO;
    bool hasDeemphasis = false;
    int32_t deemphasis = 0;

    uint32_t frequencyHz() const { return uint32_t((uint64_t(frequency) * 125 + 1) / 2); }
    static uint32_t units(uint32_t hz) { return uint32_t((uint64_t(hz) * 2 + 62) / 125); }
    // The station nearest the tuned frequency and how far off it is, in hertz.
    std::optional<std::pair<Station, int64_t>> nearest() const {
        std::optional<std::pair<Station, int64_t>> best;
        for (const Station& s : stations) {
            const int64_t off = int64_t(frequencyHz()) - int64_t(s.hz);
            if (!best || std::llabs(off) < std::llabs(best->second)) best = {{s, off}};
        }
        return best;
    }
    // Fills signal, rxsubchans and afc as the shape reports them.
    void report(v4l2_tuner& t) const {
        const auto near = nearest();
        const int64_t off = near ? std::llabs(near->second) : INT64_MAX;
        const bool stereo = near && near->first.stereo;
        switch (shape) {
            case Shape::Fixed:
                return;
            case Shape::TwoValued:
                t.signal = off <= 20000 ? 65535 : 0;
                t.rxsubchans = off <= 20000 && stereo ? V4L2_TUNER_SUB_STEREO : V4L2_TUNER_SUB_MONO;
                return;
            case Shape::ScaledRssi: {
                const int64_t dbuv = std::max<int64_t>(10, 36 - off / 5000);
                t.signal = int32_t(std::min<int64_t>(65535, dbuv * 873));
                t.rxsubchans = off <= 25000 && stereo ? V4L2_TUNER_SUB_STEREO : V4L2_TUNER_SUB_MONO;
                return;
            }
            case Shape::StereoOnly:
                t.signal = off <= 20000 && stereo ? 65535 : 0;
                t.rxsubchans = off <= 20000 && stereo ? V4L2_TUNER_SUB_STEREO : V4L2_TUNER_SUB_MONO;
                return;
            case Shape::Afc:
                t.signal = off >= 50000 ? 0 : int32_t(65535 - off * 65535 / 50000);
                t.afc =
                    off >= 50000 ? 0 : int32_t(units(uint32_t(off))) * (near->second < 0 ? -1 : 1);
                t.rxsubchans = off <= 25000 && stereo ? V4L2_TUNER_SUB_STEREO : V4L2_TUNER_SUB_MONO;
                return;
        }
    }
    // The PS of the station tuned, made as it is read (as vivid does).
    void sendStationRds();
    // The next station up or down from the tuned frequency, round the band when wrap.
    std::optional<uint32_t> nextStation(bool up, bool wrap) const {
        const uint32_t from = frequencyHz();
        const uint32_t low = (uint64_t(rangeLow) * 125 + 1) / 2,
                       high = (uint64_t(rangeHigh) * 125 + 1) / 2;
        std::optional<uint32_t> best, round;
        for (const Station& s : stations) {
            if (s.hz < low || s.hz > high) continue;
            const bool ahead = up ? s.hz > from + 20000 : s.hz + 20000 < from;
            if (ahead && (!best || (up ? s.hz < *best : s.hz > *best))) best = s.hz;
            if (!round || (up ? s.hz < *round : s.hz > *round)) round = s.hz;
        }
        if (best) return best;
        if (wrap) return round;
        return std::nullopt;
    }
};

class FakeRadioSystem : public RadioSystemCalls {
  public:
    std::map<std::string, FakeNode> nodes;
    std::vector<std::string> calls;  // "open /dev/radio0", "S_FREQUENCY 1568000", ...
    int64_t clockMs = 1000000;
    int openCount = 0;
    // Runs before each ioctl: a test's way to change the node as calls arrive.
    std::function<void(unsigned long request)> onIoctl;

    FakeNode& node(const std::string& path = "/dev/radio0") { return nodes[path]; }
    size_t callsSince(size_t mark) const { return calls.size() - mark; }

    std::string nodeKind(const std::string& given) override {
        auto it = nodes.find(resolvedPath(given));
        return it == nodes.end() || !it->second.present ? std::string() : it->second.kind;
    }
    int open(const std::string& given) override {
        calls.push_back("open " + given);
        const std::string path = resolvedPath(given);
        auto it = nodes.find(path);
        if (it == nodes.end() || !it->second.present) return -ENOENT;
        if (!it->second.kind.empty()) return -ENOTTY;
        if (it->second.unplugged) return -ENODEV;
        if (it->second.openError) return -it->second.openError;
        const int fd = nextFd_++;
        open_[fd] = path;
        ++openCount;
        return fd;
    }
    void close(int fd) override {
        calls.push_back("close");
        if (auto it = open_.find(fd); it != open_.end()) {
            FakeNode& n = nodes[it->second];
            if (n.rdsOwner == fd) n.rdsOwner = -1;
            open_.erase(it);
        }
    }
    int ioctl(int fd, unsigned long request, void* argument) override {
        if (onIoctl) onIoctl(request);
        FakeNode* n = nodeOf(fd);
        if (!n) return -EBADF;
        if (n->unplugged) {
            calls.push_back("ioctl ENODEV");
            return -ENODEV;
        }
        switch (request) {
            case VIDIOC_QUERYCAP: {
                calls.push_back("QUERYCAP");
                if (!n->answersQuerycap) return -ENOTTY;
                auto* cap = static_cast<v4l2_capability*>(argument);
                *cap = {};
                std::strncpy(reinterpret_cast<char*>(cap->card), n->card.c_str(),
                             sizeof cap->card - 1);
                if (n->givesDeviceCaps) {
                    cap->capabilities = n->caps | n->otherNodesCaps | V4L2_CAP_DEVICE_CAPS;
                    cap->device_caps = n->caps;
                } else {
                    cap->capabilities = n->caps;
                }
                return 0;
            }
            case VIDIOC_G_TUNER: {
                calls.push_back("G_TUNER");
                auto* t = static_cast<v4l2_tuner*>(argument);
                if (t->index != 0) return -EINVAL;
                *t = {};
                std::strncpy(reinterpret_cast<char*>(t->name), n->tunerName.c_str(),
                             sizeof t->name - 1);
                t->type = V4L2_TUNER_RADIO;
                t->capability = n->tunerCapability;
                t->rangelow = n->rangeLow;
                t->rangehigh = n->rangeHigh;
                t->signal = n->signal;
                t->rxsubchans = n->rxsubchans;
                t->audmode = n->audmode;
                n->report(*t);
                return 0;
            }
            case VIDIOC_ENUM_FREQ_BANDS: {
                auto* b = static_cast<v4l2_frequency_band*>(argument);
                calls.push_back("ENUM_FREQ_BANDS " + std::to_string(b->index));
                if (b->index >= n->bandsFailAt) return -n->bandsError;
                if (b->index >= n->bands.size()) return -EINVAL;
                const uint32_t index = b->index;
                *b = n->bands[index];
                b->index = index;
                return 0;
            }
            case VIDIOC_S_TUNER: {
                auto* t = static_cast<v4l2_tuner*>(argument);
                calls.push_back("S_TUNER " + std::to_string(t->audmode));
                if (t->index != 0) return -EINVAL;
                n->audmode = t->audmode;
                return 0;
            }
            case VIDIOC_S_FREQUENCY: {
                auto* f = static_cast<v4l2_frequency*>(argument);
                calls.push_back("S_FREQUENCY " + std::to_string(f->frequency));
                if (f->tuner != 0 || f->type != V4L2_TUNER_RADIO) return -EINVAL;
                n->frequency = std::clamp(f->frequency, n->rangeLow, n->rangeHigh);
                return 0;
            }
            case VIDIOC_G_FREQUENCY: {
                calls.push_back("G_FREQUENCY");
                auto* f = static_cast<v4l2_frequency*>(argument);
                f->type = V4L2_TUNER_RADIO;
                f->frequency = n->frequency;
                return 0;
            }
            case VIDIOC_QUERYCTRL: {
                auto* q = static_cast<v4l2_queryctrl*>(argument);
                calls.push_back("QUERYCTRL " + controlName(q->id));
                const uint32_t id = q->id;
                *q = {};
                q->id = id;
                q->type = V4L2_CTRL_TYPE_INTEGER;
                if (id == V4L2_CID_AUDIO_MUTE && n->hasMute) {
                    q->type = V4L2_CTRL_TYPE_BOOLEAN;
                    q->maximum = 1;
                    q->step = 1;
                    return 0;
                }
                if (id == V4L2_CID_AUDIO_VOLUME && n->hasVolume) {
                    q->minimum = n->volumeMin;
                    q->maximum = n->volumeMax;
                    q->step = n->volumeStep;
                    return 0;
                }
                if (id == V4L2_CID_TUNE_DEEMPHASIS && n->hasDeemphasis) {
                    q->type = V4L2_CTRL_TYPE_MENU;
                    q->maximum = 2;
                    return 0;
                }
                if (id == V4L2_CID_USER_BASE + 0x1000) return 0;
                return -EINVAL;
            }
            case VIDIOC_G_CTRL: {
                auto* c = static_cast<v4l2_control*>(argument);
                calls.push_back("G_CTRL " + controlName(c->id));
                if (c->id == V4L2_CID_AUDIO_MUTE && n->hasMute) return c->value = n->mute, 0;
                if (c->id == V4L2_CID_AUDIO_VOLUME && n->hasVolume) return c->value = n->volume, 0;
                return -EINVAL;
            }
            case VIDIOC_S_CTRL: {
                auto* c = static_cast<v4l2_control*>(argument);
                calls.push_back("S_CTRL " + controlName(c->id) + " " + std::to_string(c->value));
                if (c->id == V4L2_CID_AUDIO_MUTE && n->hasMute) {
                    n->mute = c->value;
                    return 0;
                }
                if (c->id == V4L2_CID_AUDIO_VOLUME && n->hasVolume) {
                    n->volume = std::clamp(c->value, n->volumeMin, n->volumeMax);
                    return 0;
                }
                if (c->id == V4L2_CID_USER_BASE + 0x1000) {
                    n->otherControl = c->value;
                    return 0;
                }
                if (c->id == V4L2_CID_TUNE_DEEMPHASIS && n->hasDeemphasis) {
                    n->deemphasis = c->value;
                    return 0;
                }
                return -EINVAL;
            }
            default:
                calls.push_back("ioctl " + std::to_string(request));
                return -ENOTTY;
        }
    }
    long read(int fd, void* buffer, size_t size) override {
        FakeNode* n = nodeOf(fd);
        if (!n) return -EBADF;
        if (n->unplugged) return -ENODEV;
        if (n->rdsOwner >= 0 && n->rdsOwner != fd) return -EBUSY;
        n->rdsOwner = fd;
        size_t count = 0;
        auto* out = static_cast<uint8_t*>(buffer);
        while (count + 3 <= size && n->rds.size() >= 3) {
            for (int i = 0; i < 3; ++i, n->rds.pop_front()) out[count++] = n->rds.front();
        }
        return count ? long(count) : -EAGAIN;
    }
    int poll(int fd, int timeoutMs) override {
        FakeNode* n = nodeOf(fd);
        if (!n) return POLLNVAL;
        if (n->unplugged) return POLLERR | POLLHUP;
        if (n->rds.empty()) n->sendStationRds();
        if (!n->rds.empty() || (n->rdsOwner >= 0 && n->rdsOwner != fd)) return POLLIN;
        clockMs += timeoutMs;  // nothing comes: the wait passes whole
        return 0;
    }
    std::string groupOf(const std::string& path) override { return nodes[path].group; }
    std::vector<std::string> radioNodes() override {
        std::vector<std::string> present;
        for (const auto& [path, n] : nodes)
            if (n.present) present.push_back(path);
        return present;
    }
    int64_t nowMs() override { return clockMs; }
    std::string resolvedPath(const std::string& path) override {
        const auto link = links.find(path);
        return link == links.end() ? path : link->second;
    }
    // The real claim, under a name of this fake's own, so tests running side by side never meet.
    CardClaim claim(const CardName& card, const std::string&) override {
        return claimCard(asClaimed(card));
    }
    CardName asClaimed(CardName card) const {
        card.key = claimPrefix_ + card.key;
        return card;
    }
    int hardwareSeek(const std::string& path, v4l2_hw_freq_seek& request, int) override {
        calls.push_back(std::string("SEEK ") + (request.seek_upward ? "up" : "down") +
                        (request.wrap_around ? " wrap" : ""));
        auto it = nodes.find(resolvedPath(path));
        if (it == nodes.end() || !it->second.present || it->second.unplugged) return -ENODEV;
        FakeNode& n = it->second;
        n.seeks.push_back(request);
        const bool early = n.movesBeforeSeek > 0 && n.movesBeforeSeek-- > 0;
        switch (early ? FakeNode::Seek::Moves : n.seek) {
            case FakeNode::Seek::Stays:
                return 0;
            case FakeNode::Seek::Fails:
                return -n.seekError;
            case FakeNode::Seek::Hangs:
                return -ETIMEDOUT;
            case FakeNode::Seek::Moves:
                break;
        }
        const auto next = n.nextStation(request.seek_upward != 0, request.wrap_around != 0);
        if (!next) return -ENODATA;
        n.frequency = FakeNode::units(*next);
        return 0;
    }
    // Symbolic links: path to the node it leads to.
    std::map<std::string, std::string> links;

    // Descriptors the family holds open now.
    size_t openDescriptors() const { return open_.size(); }

  private:
    FakeNode* nodeOf(int fd) {
        auto it = open_.find(fd);
        return it == open_.end() ? nullptr : &nodes[it->second];
    }
    static std::string controlName(uint32_t id) {
        if (id == V4L2_CID_AUDIO_MUTE) return "mute";
        if (id == V4L2_CID_AUDIO_VOLUME) return "volume";
        return std::to_string(id);
    }

    int nextFd_ = 3;
    std::map<int, std::string> open_;
    std::string claimPrefix_ = [] {
        static int made = 0;
        return "test-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + "-";
    }();
};

// RDS groups as a device delivers them: four blocks of 3 bytes (LSB, MSB, block number).
// badBlock (0 to 3) comes flagged as one the receiver could not correct.
inline void pushRdsGroup(FakeNode& n, uint16_t a, uint16_t b, uint16_t c, uint16_t d,
                         int badBlock = -1) {
    const uint16_t words[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        n.rds.push_back(uint8_t(words[i] & 0xFF));
        n.rds.push_back(uint8_t(words[i] >> 8));
        // V4L2_RDS_BLOCK_A to _D
        n.rds.push_back(uint8_t(i | (i == badBlock ? V4L2_RDS_BLOCK_ERROR : 0)));
    }
}

inline void FakeNode::sendStationRds() {
    const auto near = nearest();
    if (!near || near->first.ps.empty() || std::llabs(near->second) > 12500) return;
    std::string ps = near->first.ps;
    ps.resize(8, ' ');
    for (int seg = 0; seg < 4; ++seg)
        pushRdsGroup(*this, 0x1234, uint16_t(seg), 0xE0CD,
                     uint16_t((uint8_t(ps[seg * 2]) << 8) | uint8_t(ps[seg * 2 + 1])));
}

// A station's PS (8 characters), PTY and a radio text (up to 64, padded with a carriage
// return), sent as 0A and 2A groups `times` over.
inline void pushRdsStation(FakeNode& n, uint16_t pi, const std::string& ps, int pty,
                           const std::string& rt, int times = 3) {
    std::string text = rt;
    if (text.size() < 64) text += '\r';
    while (text.size() % 4) text += ' ';
    for (int t = 0; t < times; ++t) {
        for (int seg = 0; seg < 4; ++seg) {
            const uint16_t b = uint16_t((0 << 12) | (pty << 5) | seg);
            pushRdsGroup(n, pi, b, 0xE0CD,
                         uint16_t((uint8_t(ps[seg * 2]) << 8) | uint8_t(ps[seg * 2 + 1])));
        }
        for (size_t seg = 0; seg * 4 < text.size(); ++seg) {
            const uint16_t b = uint16_t((2 << 12) | (pty << 5) | seg);
            const char* p = text.data() + seg * 4;
            pushRdsGroup(n, pi, b, uint16_t((uint8_t(p[0]) << 8) | uint8_t(p[1])),
                         uint16_t((uint8_t(p[2]) << 8) | uint8_t(p[3])));
        }
    }
}

// The station's clock as a 4A group: the UTC date and time of utc (to the minute) and the
// local offset in half hours.
inline void pushRdsClock(FakeNode& n, uint16_t pi, int64_t utc, int halfHours) {
    const int64_t days = utc / 86400, minutes = (utc % 86400) / 60;
    const uint32_t mjd = uint32_t(days + 40587);
    const int hour = int(minutes / 60), minute = int(minutes % 60);
    const uint16_t b = uint16_t((4 << 12) | ((mjd >> 15) & 3));
    const uint16_t c = uint16_t(((mjd & 0x7FFF) << 1) | (hour >> 4));
    const uint16_t d = uint16_t(((hour & 15) << 12) | (minute << 6) | (halfHours < 0 ? 0x20 : 0) |
                                (std::abs(halfHours) & 0x1F));
    pushRdsGroup(n, pi, b, c, d);
}

}  // namespace kelvari

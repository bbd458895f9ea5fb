#include "platform/radio_device/rds_groups.h"

#include <algorithm>

namespace kelvari {

namespace {
// The letters of the RDS set's rows 8, 9, C and D (the others are symbols and rarer letters).
const char* const kRow8[16] = {"á", "à", "é", "è", "í", "ì", "ó", "ò",
                               "ú", "ù", "Ñ", "Ç", "Ş", "ß", "¡", "Ĳ"};
const char* const kRow9[16] = {"â", "ä", "ê", "ë", "î", "ï", "ô", "ö",
                               "û", "ü", "ñ", "ç", "ş", "ğ", "ı", "ĳ"};
const char* const kRowC[16] = {"Á", "À", "É", "È", "Í", "Ì", "Ó", "Ò",
                               "Ú", "Ù", "Ř", "Č", "Š", "Ž", "Đ", "Ŀ"};
const char* const kRowD[16] = {"Â", "Ä", "Ê", "Ë", "Î", "Ï", "Ô", "Ö",
                               "Û", "Ü", "ř", "č", "š", "ž", "đ", "ŀ"};
}  // namespace

std::string rdsCharacter(uint8_t code) {
    if (code >= 0x20 && code < 0x7F) return std::string(1, char(code));
    switch (code >> 4) {
        case 0x8:
            return kRow8[code & 0xF];
        case 0x9:
            return kRow9[code & 0xF];
        case 0xC:
            return kRowC[code & 0xF];
        case 0xD:
            return kRowD[code & 0xF];
        default:
            return {};
    }
}

std::string rdsText(const char* codes, size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text += rdsCharacter(uint8_t(codes[i]));
    return text;
}

std::optional<RdsGroup> RdsGroupAssembler::add(uint8_t lsb, uint8_t msb, uint8_t block) {
    constexpr uint8_t kError = 0x80;
    int id = block & 0x7;
    if (id == 4) id = 2;  // C' (version B) stands where C does
    if ((block & kError) || id > 3 || id != next_) {
        // An A block always starts a group afresh.
        next_ = !(block & kError) && id == 0 ? 1 : 0;
        if (next_) words_[0] = uint16_t((msb << 8) | lsb);
        return std::nullopt;
    }
    words_[id] = uint16_t((msb << 8) | lsb);
    next_ = id == 3 ? 0 : id + 1;
    if (id != 3) return std::nullopt;
    const uint16_t b = words_[1];
    return RdsGroup{uint8_t(b >> 12), (b & 0x0800) != 0, uint8_t(b & 0x1F), words_[2], words_[3]};
}

void RdsTexts::announce(uint16_t aid, uint8_t groupType, bool versionB) {
    if (aid != kRadioTextPlus) return;
    plusType_ = groupType;
    plusVersionB_ = versionB;
}

void RdsTexts::add(const RdsGroup& g) {
    // 3A announces an open data application: the group type it rides on, and its id.
    if (g.type == 3 && !g.versionB) announce(g.d, uint8_t((g.bLow >> 1) & 0xF), (g.bLow & 1) != 0);
    if (g.type == 0)
        addServiceName(g);
    else if (g.type == 2)
        addRadioText(g);
    else if (g.type == 4 && !g.versionB)
        addClock(g);
    else if (plusType_ && g.type == *plusType_ && g.versionB == plusVersionB_)
        addRadioTextPlus(g);
}

void RdsTexts::addClock(const RdsGroup& g) {
    // The UTC date as a modified Julian day, then the UTC hour and minute; the local offset
    // that follows only says where the station is.
    const uint32_t mjd = (uint32_t(g.bLow & 3) << 15) | (g.c >> 1);
    const int hour = ((g.c & 1) << 4) | (g.d >> 12);
    const int minute = (g.d >> 6) & 0x3F;
    constexpr uint32_t kMjd1970 = 40587;
    // A station whose clock is not set sends zeros; a time out of range is garbage.
    if (mjd < kMjd1970 || hour > 23 || minute > 59) return;
    clock_ = (int64_t(mjd) - kMjd1970) * 86400 + hour * 3600 + minute * 60;
}

void RdsTexts::addServiceName(const RdsGroup& g) {
    const int segment = g.bLow & 3;
    psBuilt_[segment * 2] = char(g.d >> 8);
    psBuilt_[segment * 2 + 1] = char(g.d & 0xFF);
    psSegments_ |= uint8_t(1 << segment);
    // Whole once the last segment closes a set of all four.
    if (segment != 3 || psSegments_ != 0xF) return;
    psSegments_ = 0;
    const std::string name = rdsText(psBuilt_.data(), psBuilt_.size());
    if (ps_ && *ps_ == name) {
        ++psRepeats_;
        return;
    }
    if (ps_) ++psChanges_;
    ps_ = name;
    psRepeats_ = 1;
}

std::optional<std::string> RdsTexts::stableServiceName() const {
    if (!ps_ || psRepeats_ < 2 || serviceNameScrolls()) return std::nullopt;
    return ps_;
}

void RdsTexts::addRadioText(const RdsGroup& g) {
    const bool flag = (g.bLow & 0x10) != 0;
    const int segment = g.bLow & 0xF;
    const int width = g.versionB ? 2 : 4;
    char chars[4] = {char(g.c >> 8), char(g.c & 0xFF), char(g.d >> 8), char(g.d & 0xFF)};
    const char* got = g.versionB ? chars + 2 : chars;
    char* at = rtBuilt_.data() + segment * width;
    // A new text: the flag changed, or a segment already here came with other characters.
    const bool seen = rtSegments_ & (1u << segment);
    if (rtFlag_ != flag || rtVersionB_ != g.versionB ||
        (seen && std::string(at, size_t(width)) != std::string(got, size_t(width)))) {
        rtBuilt_.fill(' ');
        rtSegments_ = 0;
        rtFlag_ = flag;
        rtVersionB_ = g.versionB;
    }
    std::copy(got, got + width, at);
    rtSegments_ |= 1u << segment;
    // Whole when every segment up to the one with the end mark (or all 16) has come.
    const int length = width * 16;
    int end = length;
    for (int i = 0; i < length; ++i) {
        if (!(rtSegments_ & (1u << (i / width)))) return;
        if (rtBuilt_[size_t(i)] == '\r') {
            end = i;
            break;
        }
    }
    const std::string text = rdsText(rtBuilt_.data(), size_t(end));
    if (rt_ != text) {
        rt_ = text;
        rtSent_.assign(rtBuilt_.data(), size_t(end));
        artist_.reset();
        title_.reset();
    }
}

// RadioText+: two tags, each a content type, a start and a length (one less than the count)
// into the radio text. Types 1 and 4 are the item's title and artist.
void RdsTexts::addRadioTextPlus(const RdsGroup& g) {
    if (!(g.bLow & 0x08)) return;  // the item is not running
    const int type1 = ((g.bLow & 0x07) << 3) | (g.c >> 13);
    const int start1 = (g.c >> 7) & 0x3F;
    const int length1 = (g.c >> 1) & 0x3F;
    const int type2 = ((g.c & 1) << 5) | (g.d >> 11);
    const int start2 = (g.d >> 5) & 0x3F;
    const int length2 = g.d & 0x1F;
    tag(type1, start1, length1);
    tag(type2, start2, length2);
}

void RdsTexts::tag(int type, int start, int length) {
    if ((type != 1 && type != 4) || !rt_) return;
    // The tag counts the characters as sent, not the UTF-8 they became.
    if (size_t(start) + size_t(length) + 1 > rtSent_.size()) return;
    std::string value = rdsText(rtSent_.data() + start, size_t(length) + 1);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    if (value.empty()) return;
    (type == 1 ? title_ : artist_) = value;
}

}  // namespace kelvari

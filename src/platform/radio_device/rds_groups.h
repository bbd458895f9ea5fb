#pragma once
// The texts of RDS, from whole groups: the service name (and whether it is a stable name or
// scrolls), the radio text (only whole texts: a change of its A/B flag, or of a segment already
// received, starts the next one afresh), the RadioText+ artist and title, and the station's
// clock as the instant it names. Characters come
// out as UTF-8 from the RDS character set; control codes and codes it has no letter for never
// reach the text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvari {

// One group as block B's low five bits and blocks C and D.
struct RdsGroup {
    uint8_t type = 0;  // 0 to 15
    bool versionB = false;
    uint8_t bLow = 0;  // block B's bits 0 to 4
    uint16_t c = 0, d = 0;
};

// Puts blocks together into groups, as a device delivers them (3 bytes: LSB, MSB, then the
// block's number in bits 0 to 2 and its error in bit 7). A block with an error, or one out of
// order, drops the group it belongs to.
class RdsGroupAssembler {
  public:
    std::optional<RdsGroup> add(uint8_t lsb, uint8_t msb, uint8_t block);

  private:
    int next_ = 0;  // the block wanted next: 0 (A) to 3 (D)
    uint16_t words_[4] = {};
};

class RdsTexts {
  public:
    void add(const RdsGroup& group);
    // An open data application was announced (group 3A): RadioText+ rides on its group type.
    void announce(uint16_t aid, uint8_t groupType, bool versionB);
    void reset() { *this = RdsTexts(); }

    // The name as last sent whole (8 characters, padded as sent).
    const std::optional<std::string>& serviceName() const { return ps_; }
    // The name once it came whole twice the same and does not scroll: fit to keep as a name.
    std::optional<std::string> stableServiceName() const;
    bool serviceNameScrolls() const { return psChanges_ >= kScrollChanges; }
    // The last whole radio text, up to its end mark.
    const std::optional<std::string>& radioText() const { return rt_; }
    const std::optional<std::string>& artist() const { return artist_; }
    const std::optional<std::string>& title() const { return title_; }
    // The station's clock: seconds since 1970 (UTC), to the minute it last sent.
    const std::optional<int64_t>& clock() const { return clock_; }

    // A name that changed this often since the station was tuned scrolls.
    static constexpr int kScrollChanges = 2;
    static constexpr uint16_t kRadioTextPlus = 0x4BD7;

  private:
    void addServiceName(const RdsGroup& g);
    void addRadioText(const RdsGroup& g);
    void addRadioTextPlus(const RdsGroup& g);
    void addClock(const RdsGroup& g);
    void tag(int type, int start, int length);

    std::array<char, 8> psBuilt_{};
    uint8_t psSegments_ = 0;  // bit per segment received
    std::optional<std::string> ps_;
    int psRepeats_ = 0;  // times the current name came whole
    int psChanges_ = 0;

    std::array<char, 64> rtBuilt_{};
    uint32_t rtSegments_ = 0;
    std::optional<bool> rtFlag_;
    bool rtVersionB_ = false;
    std::optional<std::string> rt_;
    std::string rtSent_;  // rt_'s characters as sent, which RadioText+ tags point into

    std::optional<uint8_t> plusType_;
    bool plusVersionB_ = false;
    std::optional<std::string> artist_, title_;
    std::optional<int64_t> clock_;
};

// One character of the RDS set as UTF-8: printable ASCII as it is, the set's letters, and
// empty for control codes and codes without a letter here.
std::string rdsCharacter(uint8_t code);
// A text of RDS characters as UTF-8.
std::string rdsText(const char* codes, size_t size);

}  // namespace kelvari

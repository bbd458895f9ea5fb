/*
 * Carries station presets between the station table and files. Reading goes from the file's bytes
 * through a choice of format to either the CSV or the registry reader; both give the same list of
 * checked stations, and the first error found throws PresetFileError with its place in the file.
 * planImport() then works out which slots to write and clear without touching the table, and
 * importSummary() words that plan. Writing formats the whole table as CSV text before the file is
 * opened.
 */
#include "stations/preset_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/band.h"
#include "platform/settings/regedit_format.h"

namespace kelvari {

namespace {

// What a dial covers, in Hz: a radio device's down to the OIRT band (the ISA cards' dial keeps
// 87.5 to 108 MHz and stands at its edge for a station below).
constexpr uint32_t kLowest = kLowestBandHz, kHighest = 108000000;

std::string megahertz(uint32_t hz) {
    std::string text = std::to_string(hz / 1000000) + ".";
    // Adding 1000000 keeps the fraction's leading zeros, and substr() drops the extra digit. For
    // 101050000 Hz the remainder 50000 becomes "1050000", then "050000", and is cut to "05",
    // giving "101.05". One digit is kept, so 88000000 gives "88.0".
    std::string fraction = std::to_string(1000000 + hz % 1000000).substr(1);
    while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
    return text + fraction;
}

std::string csvField(const std::string& text) {
    // Besides the characters CSV reserves, a space at either end needs quotes, because
    // csvRecords() trims unquoted fields. An empty text is written as "".
    if (text.find_first_of(",\"\r\n") == std::string::npos && !text.empty() &&
        text.front() != ' ' && text.back() != ' ')
        return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Where the first byte that is not UTF-8 stands; npos when all is.
size_t firstNotUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length. A stray continuation byte matches
        // none of the patterns and gets 0.
        const size_t length = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        // A sequence cut off by the end of the text is reported at its lead byte, before the loop
        // below could read past the end.
        if (length == 0 || i + length > s.size()) return i;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return i;
        i += length;
    }
    return std::string_view::npos;
}

// "101.7" (up to six decimals) in Hz; none for anything else.
std::optional<uint32_t> parseMhz(std::string_view text) {
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string fraction(point == std::string_view::npos ? "" : text.substr(point + 1));
    // Three whole digits and six decimals keep the result at or below 999999999, which fits 32
    // bits and keeps stoul() from overflowing.
    if (whole.empty() || whole.size() > 3 || fraction.size() > 6) return std::nullopt;
    // "101" is accepted, "101." is not.
    if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
    for (char c : std::string(whole) + fraction)
        if (c < '0' || c > '9') return std::nullopt;
    // Padding on the right turns the decimals into Hz: "7" becomes "700000", so "101.7" gives
    // 101700000.
    fraction.resize(6, '0');
    return uint32_t(std::stoul(std::string(whole)) * 1000000u + std::stoul(fraction));
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

struct Record {
    int line;  // where it starts
    std::vector<std::string> fields;
};

// RFC 4180 records: quoted fields may hold commas, quotes ("") and line breaks.
std::vector<Record> csvRecords(std::string_view text) {
    std::vector<Record> records;
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        Record r{line, {}};
        std::string field;
        // wasQuoted outlives the closing quote, so the field is kept untrimmed and stray text
        // after it can be noticed. blank stays true while the record holds nothing but spaces and
        // tabs.
        bool quoted = false, wasQuoted = false, blank = true;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                // The doubled quote must be tested before the single one, or the first of the pair
                // would close the field.
                if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    // Line breaks inside quotes belong to the field but still count, so later
                    // records report their true line.
                    if (c == '\n') ++line;
                    field += c;
                }
                continue;
            }
            // A quote opens a quoted field only where nothing but blanks came before it, and those
            // blanks are dropped. In ab"c the quote is an ordinary character.
            if (c == '"' && trimmed(field).empty()) {
                quoted = wasQuoted = true;
                blank = false;
                field.clear();
            } else if (c == ',') {
                r.fields.push_back(wasQuoted ? field : trimmed(field));
                field.clear();
                wasQuoted = false;
                blank = false;
            } else if (c == '\n' || c == '\r') {
                // CR LF is taken as one line end, so the line number rises once; a lone CR or LF
                // ends the record too.
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                // The break skips the loop's own step, so i has to be moved past the line end here
                // or the next record would begin on it.
                ++i;
                ++line;
                break;
            } else {
                if (wasQuoted) {
                    if (c != ' ' && c != '\t')
                        throw PresetFileError("line " + std::to_string(r.line) +
                                              ": text after a closing quote");
                    continue;
                }
                field += c;
                if (c != ' ' && c != '\t') blank = false;
            }
        }
        if (quoted)
            throw PresetFileError("line " + std::to_string(r.line) + ": a quote is not closed");
        // No comma follows the last field, so it is stored here, whether the record ended at a
        // line end or at the end of the text.
        r.fields.push_back(wasQuoted ? field : trimmed(field));
        // Blank lines are dropped, but a line holding just a comma or an empty quoted field counts
        // as a record.
        if (!blank) records.push_back(std::move(r));
    }
    return records;
}

std::vector<ImportedStation> readCsv(std::string_view text) {
    // Left in place, the byte order mark would become part of the first header field and the
    // header would not match.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (const size_t bad = firstNotUtf8(text); bad != std::string_view::npos) {
        const auto line = 1 + std::count(text.begin(), text.begin() + long(bad), '\n');
        throw PresetFileError("line " + std::to_string(line) + ": the text is not UTF-8");
    }
    const std::vector<Record> records = csvRecords(text);
    if (records.empty()) throw PresetFileError("the file is empty");
    std::string header;
    // The header is rebuilt from its parsed fields, so letter case, quotes and blanks around the
    // names do not matter, but the names and their order do.
    for (const std::string& f : records.front().fields) {
        if (!header.empty()) header += ",";
        std::string lowered = f;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        header += lowered;
    }
    if (header != kPresetCsvHeader)
        throw PresetFileError("line " + std::to_string(records.front().line) +
                              ": the first line must be " + kPresetCsvHeader);
    std::vector<ImportedStation> stations;
    // Indexed by slot number from 1, so element 0 stays unused.
    bool seen[StationTable::kSlots + 1] = {};
    for (size_t k = 1; k < records.size(); ++k) {
        const Record& r = records[k];
        const std::string at = "line " + std::to_string(r.line) + ": ";
        if (r.fields.size() != 4)
            throw PresetFileError(at + "4 fields (slot,name,frequency_mhz,stereo), not " +
                                  std::to_string(r.fields.size()));
        ImportedStation s;
        const std::string& slot = r.fields[0];
        // from_chars() stops at the first character that is no digit, so the end is compared too:
        // "5x" is refused, while "05" is slot 5. The range test must also pass before s.slot is
        // used as an index into seen.
        auto [end, ec] = std::from_chars(slot.data(), slot.data() + slot.size(), s.slot);
        if (slot.empty() || ec != std::errc() || end != slot.data() + slot.size() ||
            !StationTable::isSlot(s.slot))
            throw PresetFileError(at + "the slot is a number from 1 to 20, not '" + slot + "'");
        if (seen[s.slot]) throw PresetFileError(at + "slot " + slot + " is given a second time");
        seen[s.slot] = true;
        s.name = r.fields[1];
        const auto hz = parseMhz(r.fields[2]);
        // Both limits are allowed: 65.8 and 108 pass, 108.1 does not.
        if (!hz || *hz < kLowest || *hz > kHighest)
            throw PresetFileError(at + "the frequency is 65.8 to 108 (MHz), not '" + r.fields[2] +
                                  "'");
        s.frequency = *hz;
        if (r.fields[3] != "0" && r.fields[3] != "1")
            throw PresetFileError(at + "stereo is 1 or 0, not '" + r.fields[3] + "'");
        s.stereo = r.fields[3] == "1";
        stations.push_back(std::move(s));
    }
    return stations;
}

std::vector<ImportedStation> readRegistryExport(std::string_view bytes) {
    regedit::Document document;
    try {
        document = regedit::Document::parse(bytes);
    } catch (const regedit::ParseError& e) {
        // The parser's error is turned into this module's own type, so callers have a single one
        // to catch.
        throw PresetFileError("line " + std::to_string(e.line()) + ": " + e.what());
    }
    std::vector<ImportedStation> stations;
    for (int slot = 1; slot <= StationTable::kSlots; ++slot) {
        const regedit::Value* name = document.find(StationTable::nameValue(slot));
        // The name value decides whether a slot is present; without it the slot's other values are
        // not looked at.
        if (!name) continue;
        if (name->kind != regedit::ValueKind::String)
            throw PresetFileError(StationTable::nameValue(slot) + " is not a string");
        const regedit::Value* freq = document.find(StationTable::freqValue(slot));
        if (!freq || freq->kind != regedit::ValueKind::Dword)
            throw PresetFileError(StationTable::freqValue(slot) + " is missing or not a dword");
        if (freq->dword < kLowest || freq->dword > kHighest)
            throw PresetFileError(StationTable::freqValue(slot) + " is " +
                                  std::to_string(freq->dword) + " Hz, outside 65.8 to 108 MHz");
        const regedit::Value* stereo = document.find(StationTable::stereoValue(slot));
        if (stereo && stereo->kind != regedit::ValueKind::Dword)
            throw PresetFileError(StationTable::stereoValue(slot) + " is not a dword");
        // A missing stereo value means mono, and any dword other than 0 means stereo.
        stations.push_back({slot, name->text, freq->dword, stereo && stereo->dword != 0});
    }
    return stations;
}

}  // namespace

std::string presetsCsv(const StationTable& stations) {
    std::string text = std::string(kPresetCsvHeader) + "\n";
    for (int i = 1; i <= StationTable::kSlots; ++i) {
        const StationSlot& s = stations.slot(i);
        // Unused slots get no line, so the slot numbers in the file may have gaps.
        if (!s.Used) continue;
        text += std::to_string(i) + "," + csvField(s.Name) + "," + megahertz(s.Frequency) + "," +
                (s.Stereo ? "1" : "0") + "\n";
    }
    return text;
}

std::vector<ImportedStation> readPresetFile(std::string_view bytes) {
    // The bytes FF FE are the UTF-16 little-endian mark, and such a file goes to the registry
    // reader whatever follows.
    const bool utf16 = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                       static_cast<unsigned char>(bytes[1]) == 0xFE;
    // 40 bytes are enough for the 3-byte UTF-8 mark and the 36-character signature. The mark is
    // skipped for the comparison alone; the chosen reader gets the bytes whole.
    std::string_view start = bytes.substr(0, 40);
    if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
    if (utf16 || start.substr(0, 8) == "REGEDIT4" ||
        start.substr(0, 36) == "Windows Registry Editor Version 5.00")
        return readRegistryExport(bytes);
    return readCsv(bytes);
}

std::vector<ImportedStation> readPresetFileAt(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw PresetFileError("cannot read " + path + ": " + std::strerror(errno));
    std::string bytes;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, n);
        // Checked after each block, so a huge file picked by mistake is given up soon after 1 MiB
        // instead of being read to its end.
        if (bytes.size() > (size_t(1) << 20)) {
            std::fclose(file);
            throw PresetFileError(path + " is larger than a list of 20 stations can be");
        }
    }
    const bool failed = std::ferror(file) != 0;
    // errno is saved first, since fclose() may change it before the message is made.
    const int error = errno;
    std::fclose(file);
    if (failed) throw PresetFileError("cannot read " + path + ": " + std::strerror(error));
    try {
        return readPresetFile(bytes);
    } catch (const PresetFileError& e) {
        throw PresetFileError(path + ", " + e.what());
    }
}

void writePresetsCsvTo(const StationTable& stations, const std::string& path) {
    const std::string text = presetsCsv(stations);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw PresetFileError("cannot write " + path + ": " + std::strerror(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int error = errno;
    // fclose() stands first so that the file is closed even after a failed write. It also flushes
    // the buffer, so a full disk may show up only here; errno is then the one fclose() set,
    // otherwise the one saved after fwrite().
    if (std::fclose(file) != 0 || !written)
        throw PresetFileError("cannot write " + path + ": " +
                              std::strerror(written ? errno : error));
}

ImportPlan planImport(const StationTable& stations, const std::vector<ImportedStation>& file,
                      ImportMode mode) {
    // In Replace mode an empty list would otherwise plan to clear every used slot.
    if (file.empty()) throw PresetFileError("the file holds no stations");
    ImportPlan plan;
    if (mode == ImportMode::Replace) {
        bool given[StationTable::kSlots + 1] = {};
        for (const ImportedStation& s : file) given[s.slot] = true;
        // Used slots the file does not mention are cleared; those it does mention are simply
        // overwritten, so they are not listed in clear.
        for (int i = 1; i <= StationTable::kSlots; ++i)
            if (!given[i] && stations.slot(i).Used) plan.clear.push_back(i);
        plan.write = file;
        return plan;
    }
    // Outside Replace mode the table's stations stay, and the slot numbers in the file are
    // ignored: new stations fill the free slots in ascending order.
    std::vector<int> free;
    for (int i = 1; i <= StationTable::kSlots; ++i)
        if (!stations.slot(i).Used) free.push_back(i);
    size_t next = 0;
    for (const ImportedStation& s : file) {
        bool stored = false;
        for (int i = 1; i <= StationTable::kSlots; ++i) {
            const StationSlot& had = stations.slot(i);
            // Frequency and name together identify a station. The same name on another frequency
            // is new, while a different stereo setting alone is not.
            if (had.Used && had.Frequency == s.frequency && had.Name == s.name) stored = true;
        }
        if (stored) {
            ++plan.skipped;
            continue;
        }
        // Throwing here discards the partly filled plan, so the caller has nothing to apply.
        if (next == free.size())
            throw PresetFileError(std::to_string(free.size()) +
                                  " slots are free, too few for the " +
                                  std::to_string(file.size() - size_t(plan.skipped)) +
                                  " new stations of the file: nothing was imported");
        ImportedStation placed = s;
        // With slots 3 and 7 free, the file's first new station goes to 3 and its second to 7.
        placed.slot = free[next++];
        plan.write.push_back(placed);
    }
    return plan;
}

// Two stations written and one skipped read "imported 2 stations into slots 3, 7; 1 already
// stored, left out". Parts with a zero count are left out, except for the number imported.
std::string importSummary(const ImportPlan& plan) {
    std::string text = "imported " + std::to_string(plan.write.size()) +
                       (plan.write.size() == 1 ? " station" : " stations");
    if (!plan.write.empty()) {
        text += plan.write.size() == 1 ? " into slot " : " into slots ";
        for (size_t i = 0; i < plan.write.size(); ++i)
            text += (i ? ", " : "") + std::to_string(plan.write[i].slot);
    }
    if (!plan.clear.empty()) text += "; " + std::to_string(plan.clear.size()) + " emptied";
    if (plan.skipped) text += "; " + std::to_string(plan.skipped) + " already stored, left out";
    return text;
}

}  // namespace kelvari

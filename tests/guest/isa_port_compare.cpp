// Compares the kernel's ISA radio drivers with this program's card families, port write for port
// write, for scripts/test-isa-guest. The kernel's side is the emulator's trace of the guest's
// port accesses, cut into operations by the marker the guest's driver program writes before each;
// our side is `kelvarictl --trace` on the dry bus for the same operations. Both are decoded the
// same way into words (a clocked tuner word becomes one token saying what it tunes), and each
// difference must be one of the known departures, which rewrite the kernel's words into ours.
// A departure that no longer applies fails too, so the list stays true.
//
// Usage: isa_port_compare KELVARICTL OPERATIONS DEPARTURES TRACE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Access {
    bool write;
    uint16_t offset;
    uint8_t value;
};
using Accesses = std::vector<Access>;

struct Operation {
    bool setup = false;
    std::string kernelLine;  // as the guest runs it
    std::string ourCommand;  // kelvarictl's words; empty: none on our side
    std::string kind;        // tune, mute, unmute, volume, mono
    std::string level;       // our volume level
    std::string steps;       // how far ours moves from the level set before
};

struct Driver {
    std::string module;
    uint16_t port = 0;
    std::vector<std::string> families;
    std::vector<Operation> operations;
};

struct Departure {
    std::string family, kind;
    std::regex pattern;
    std::string patternText, replacement, reason;
    int used = 0;
};

[[noreturn]] void die(const std::string& message) {
    std::cerr << "isa_port_compare: " << message << '\n';
    std::exit(2);
}

std::string hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02x", v & 0xFFu);
    return b;
}

// --- the words -------------------------------------------------------------------------------

// A run of tokens repeated back to back is written once with its count: "(58 d8)x16", "00x2".
std::string joinCompressed(const std::vector<std::string>& t) {
    std::string out;
    size_t i = 0;
    while (i < t.size()) {
        size_t bestGroup = 1, bestCount = 1;
        for (size_t g = 1; g <= 3 && i + g <= t.size(); ++g) {
            size_t count = 1;
            while (i + (count + 1) * g <= t.size() &&
                   std::equal(t.begin() + long(i), t.begin() + long(i + g),
                              t.begin() + long(i + count * g)))
                ++count;
            if (count > 1 && count * g > bestCount * bestGroup) bestGroup = g, bestCount = count;
        }
        if (!out.empty()) out += ' ';
        std::string group;
        for (size_t k = 0; k < bestGroup; ++k) group += (k ? " " : "") + t[i + k];
        if (bestCount > 1)
            out += (bestGroup > 1 ? "(" + group + ")" : group) + "x" + std::to_string(bestCount);
        else
            out += group;
        i += bestGroup * bestCount;
    }
    return out;
}

std::string megahertz(int64_t hertz) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", double(hertz) / 1e6);
    return b;
}

// The 24-bit word of the tuner the Aztech and both AIMSLab cards carry: a count in bits 0 to 13
// above -10.7 MHz, the reference step in bits 20 to 22 (100, 50 or 25 kHz), bit 23 set for FM.
std::string tunerWord24(uint32_t w) {
    static const std::map<uint32_t, int> steps = {{0, 100000}, {1, 50000}, {2, 25000}};
    const uint32_t ref = (w >> 20) & 7u;
    std::string s = "word24(";
    if (const auto step = steps.find(ref); step != steps.end())
        s += megahertz(int64_t(w & 0x3FFFu) * step->second - 10700000) + "MHz step" +
             std::to_string(step->second / 1000) + "k";
    else
        s += "ref" + std::to_string(ref);
    s += " bits14-19=" + hex2((w >> 14) & 0x3Fu) + " fm=" + std::to_string(w >> 23) + ")";
    return s;
}

// Clocked serial transfers on PINS (enable, clock, data), bit 0 first, become one token with
// the word, the writes per bit and the byte's other bits held throughout.
std::vector<std::string> decodeSerial24(const Accesses& a, uint8_t enable, uint8_t clock,
                                        uint8_t data) {
    std::vector<std::string> t;
    size_t i = 0;
    uint8_t last = 0;
    while (i < a.size()) {
        if (!a[i].write) {
            t.push_back("in+" + std::to_string(a[i].offset));
            ++i;
            continue;
        }
        if (a[i].offset != 0 || !(a[i].value & enable)) {
            t.push_back((a[i].offset ? "out+" + std::to_string(a[i].offset) + ":" : "") +
                        hex2(a[i].value));
            if (a[i].offset == 0) last = a[i].value;
            ++i;
            continue;
        }
        uint32_t word = 0;
        int bits = 0;
        size_t writes = 0;
        unsigned heldOr = 0, heldAnd = 0xFF;
        const uint8_t pins = enable | clock | data;
        while (i < a.size() && a[i].write && a[i].offset == 0 && (a[i].value & enable)) {
            const uint8_t v = a[i].value;
            if ((v & clock) && !(last & clock)) {
                if (bits < 32 && (v & data)) word |= 1u << bits;
                ++bits;
            }
            heldOr |= v & ~pins;
            heldAnd &= v & ~pins;
            last = v;
            ++writes;
            ++i;
        }
        std::string s = bits == 24 ? tunerWord24(word) : "bits" + std::to_string(bits);
        s += " wpb=" + (bits ? std::to_string(double(writes) / bits).substr(0, 4) : "-");
        s += " held=" + (heldOr == heldAnd ? hex2(heldOr) : "varies");
        t.push_back("[" + s + "]");
    }
    return t;
}

// Three writes a bit, the bit on 0x04, the clock 0x02 rising and falling in the middle write,
// 0x01 held: the RadioTrack II's word, most significant bit first.
std::vector<std::string> decodeRadioTrack2(const Accesses& a) {
    std::vector<std::string> t;
    size_t i = 0;
    auto bitAt = [&](size_t k) -> int {
        if (k + 2 >= a.size()) return -1;
        for (size_t n = 0; n < 3; ++n)
            if (!a[k + n].write || a[k + n].offset != 0) return -1;
        const uint8_t x = a[k].value, y = a[k + 1].value, z = a[k + 2].value;
        if (x == 0x01 && y == 0x03 && z == 0x01) return 0;
        if (x == 0x05 && y == 0x07 && z == 0x05) return 1;
        return -1;
    };
    while (i < a.size()) {
        if (bitAt(i) >= 0) {
            uint32_t word = 0;
            int bits = 0;
            for (int b; (b = bitAt(i)) >= 0; i += 3, ++bits) word = (word << 1) | uint32_t(b);
            std::string s = "[word" + std::to_string(bits) + "(";
            if (bits == 25)
                s += megahertz(int64_t(word & 0x7FFFu) * 12500 - 10700000) +
                     "MHz high=" + std::to_string(word >> 15);
            else
                s += hex2(word);
            t.push_back(s + ")]");
            continue;
        }
        t.push_back(a[i].write ? hex2(a[i].value) : "in+" + std::to_string(a[i].offset));
        ++i;
    }
    return t;
}

// Triples 80 00 80 (a 1) and c0 40 c0 (a 0), most significant bit first: the Zoltrix's 45 bits
// of a 64-bit word, the count's two bytes at bits 47 and 38, counted as the kernel's driver
// does (the frequency plus 10.7 MHz in 5 kHz).
std::vector<std::string> decodeZoltrix(const Accesses& a) {
    std::vector<std::string> t;
    size_t i = 0;
    auto bitAt = [&](size_t k) -> int {
        if (k + 2 >= a.size()) return -1;
        for (size_t n = 0; n < 3; ++n)
            if (!a[k + n].write || a[k + n].offset != 0) return -1;
        const uint8_t x = a[k].value, y = a[k + 1].value, z = a[k + 2].value;
        if (x == 0x80 && y == 0x00 && z == 0x80) return 1;
        if (x == 0xC0 && y == 0x40 && z == 0xC0) return 0;
        return -1;
    };
    while (i < a.size()) {
        if (bitAt(i) >= 0) {
            uint64_t word = 0;
            int bits = 0;
            for (int b; (b = bitAt(i)) >= 0; i += 3, ++bits) word = (word << 1) | uint64_t(b);
            std::string s = "[word" + std::to_string(bits);
            if (bits == 45) {
                const uint64_t w = word << 19;
                const uint32_t f = uint32_t((w >> 47) & 0xFF) | uint32_t(((w >> 38) & 0xFF) << 8);
                const uint64_t fixed = w & ~((0xFFull << 47) | (0xFFull << 38));
                char b[24];
                std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(fixed));
                s += "(" + megahertz(int64_t(f) * 5000 - 10700000) + "MHz fixed=" + b + ")";
            }
            t.push_back(s + "]");
            continue;
        }
        t.push_back(a[i].write ? hex2(a[i].value) : "in+" + std::to_string(a[i].offset));
        ++i;
    }
    return t;
}

std::string decode(const std::string& family, const Accesses& a) {
    std::vector<std::string> t;
    if (family == "aztech")
        t = decodeSerial24(a, 0x02, 0x40, 0x80);
    else if (family == "radiotrack" || family == "radioreveal")
        t = decodeSerial24(a, 0x01, 0x02, 0x04);
    else if (family == "radiotrack2")
        t = decodeRadioTrack2(a);
    else if (family == "zoltrix")
        t = decodeZoltrix(a);
    else
        die("no decoder for " + family);
    return t.empty() ? "(nothing)" : joinCompressed(t);
}

// --- the inputs ------------------------------------------------------------------------------

std::vector<Driver> readOperations(const std::string& path) {
    std::ifstream in(path);
    if (!in) die("cannot read " + path);
    std::vector<Driver> drivers;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "driver") {
            Driver d;
            std::string port, family;
            words >> d.module >> port;
            d.port = uint16_t(std::stoul(port, nullptr, 0));
            while (words >> family) d.families.push_back(family);
            drivers.push_back(d);
            continue;
        }
        if (drivers.empty()) die(path + ": an operation before the first driver line");
        Operation op;
        op.kernelLine = line;
        if (first == "setup") {
            op.setup = true;
            words >> first;
        }
        op.kind = first;
        if (first == "tune") {
            std::string hz;
            words >> hz;
            op.ourCommand = "tune " + hz;
        } else if (first == "mute" || first == "unmute") {
            op.ourCommand = first;
        } else if (first == "volume") {
            std::string kernelLevel;
            words >> kernelLevel >> op.level;
            if (op.level.empty()) die(path + ": " + line + ": no level of ours");
            op.ourCommand = "volume " + op.level;
        } else if (first != "mono") {
            die(path + ": unknown operation: " + line);
        }
        if (op.kind == "volume") {
            for (auto it = drivers.back().operations.rbegin();
                 it != drivers.back().operations.rend(); ++it)
                if (it->kind == "volume") {
                    op.steps = std::to_string(std::abs(std::stoi(op.level) - std::stoi(it->level)));
                    break;
                }
        }
        drivers.back().operations.push_back(op);
    }
    return drivers;
}

// FAMILY KIND: PATTERN => REPLACEMENT -- REASON   (FAMILY and KIND may be *; in REPLACEMENT,
// {level} is our volume level and {steps} how far it is from the one set before)
std::vector<Departure> readDepartures(const std::string& path) {
    std::ifstream in(path);
    if (!in) die("cannot read " + path);
    std::vector<Departure> list;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t colon = line.find(": "), arrow = line.find(" => "), dashes = line.find(" -- ");
        if (colon == std::string::npos || arrow == std::string::npos ||
            dashes == std::string::npos || !(colon < arrow && arrow < dashes))
            die(path + ": not FAMILY KIND: PATTERN => REPLACEMENT -- REASON: " + line);
        Departure d;
        std::istringstream head(line.substr(0, colon));
        head >> d.family >> d.kind;
        d.patternText = line.substr(colon + 2, arrow - colon - 2);
        d.pattern = std::regex(d.patternText);
        d.replacement = line.substr(arrow + 4, dashes - arrow - 4);
        if (d.replacement == "(nothing)") d.replacement.clear();
        d.reason = line.substr(dashes + 4);
        list.push_back(std::move(d));
    }
    return list;
}

// The guest's accesses in [port, port + 8), one list per run of its driver program and per
// operation: runs[r][n] holds operation n + 1 of run r.
std::vector<std::map<unsigned, Accesses>> readTrace(const std::string& path,
                                                    const std::vector<Driver>& drivers,
                                                    uint16_t marker) {
    std::ifstream in(path);
    if (!in) die("cannot read " + path);
    const std::regex access(
        R"(memory_region_ops_(read|write) .* addr 0x([0-9a-f]+) value 0x([0-9a-f]+) size 1 )");
    std::vector<std::map<unsigned, Accesses>> runs;
    unsigned current = 0;  // the operation under way; 0 between them
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.find("memory_region_ops_") == std::string::npos) continue;
        if (!std::regex_search(line, m, access)) continue;
        const bool write = m[1] == "write";
        const unsigned addr = unsigned(std::stoul(m[2], nullptr, 16));
        const unsigned value = unsigned(std::stoul(m[3], nullptr, 16));
        if (addr == marker && write) {
            if (value == 1) runs.emplace_back();
            current = value;
            continue;
        }
        if (current == 0 || runs.empty() || runs.size() > drivers.size()) continue;
        const uint16_t base = drivers[runs.size() - 1].port;
        if (addr < base || addr >= base + 8u) continue;
        runs.back()[current].push_back({write, uint16_t(addr - base), uint8_t(value)});
    }
    return runs;
}

// kelvarictl's trace of COMMANDS, as accesses relative to PORT (pauses left out).
Accesses ourTrace(const std::string& kelvarictl, const std::string& family, uint16_t port,
                  const std::vector<std::string>& commands) {
    std::string cmd =
        "'" + kelvarictl + "' --trace --card " + family + " --port " + std::to_string(port);
    for (const auto& c : commands) cmd += " " + c;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) die("cannot run " + cmd);
    Accesses out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) {
        char dir[8];
        unsigned addr = 0, value = 0;
        if (std::sscanf(buf, "%7s %x %x", dir, &addr, &value) != 3) continue;
        const std::string d = dir;
        if (d != "out" && d != "in") continue;
        out.push_back({d == "out", uint16_t(addr - port), uint8_t(value)});
    }
    if (pclose(p) != 0) die("failed: " + cmd);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: isa_port_compare KELVARICTL OPERATIONS DEPARTURES TRACE\n";
        return 2;
    }
    const std::string kelvarictl = argv[1];
    const auto drivers = readOperations(argv[2]);
    auto departures = readDepartures(argv[3]);
    const auto runs = readTrace(argv[4], drivers, 0x4F0);
    if (runs.size() != drivers.size())
        die("the trace holds " + std::to_string(runs.size()) +
            " runs of the guest's driver "
            "program, not " +
            std::to_string(drivers.size()));

    int compared = 0, same = 0, explained = 0, unexplained = 0;
    for (size_t r = 0; r < drivers.size(); ++r) {
        const Driver& d = drivers[r];
        for (const std::string& family : d.families) {
            std::cout << "== " << d.module << " at 0x" << std::hex << d.port << std::dec
                      << " beside " << family << '\n';
            std::vector<std::string> commands;
            for (size_t n = 0; n < d.operations.size(); ++n) {
                const Operation& op = d.operations[n];
                if (op.ourCommand.empty()) continue;
                // Our side of this operation: what it adds to the trace of those before it.
                const Accesses before =
                    commands.empty() ? Accesses{} : ourTrace(kelvarictl, family, d.port, commands);
                commands.push_back(op.ourCommand);
                if (op.setup) continue;
                Accesses ours = ourTrace(kelvarictl, family, d.port, commands);
                ours.erase(ours.begin(), ours.begin() + long(before.size()));
                const auto found = runs[r].find(unsigned(n + 1));
                const std::string kernel =
                    decode(family, found == runs[r].end() ? Accesses{} : found->second);
                const std::string our = decode(family, ours);
                ++compared;
                std::cout << op.ourCommand << "\n  kernel: " << kernel << "\n  ours:   " << our
                          << '\n';
                if (kernel == our) {
                    ++same;
                    continue;
                }
                std::string rewritten = kernel;
                std::vector<std::string> reasons;
                for (Departure& dep : departures) {
                    if ((dep.family != "*" && dep.family != family) ||
                        (dep.kind != "*" && dep.kind != op.kind))
                        continue;
                    std::string replacement =
                        std::regex_replace(dep.replacement, std::regex(R"(\{level\})"), op.level);
                    replacement =
                        std::regex_replace(replacement, std::regex(R"(\{steps\})"), op.steps);
                    std::string next = std::regex_replace(rewritten, dep.pattern, replacement);
                    // A group once is written without its count, as joinCompressed does.
                    next = std::regex_replace(next, std::regex(R"(\(([^()]*)\)x1\b)"), "$1");
                    if (next == rewritten) continue;
                    rewritten = next.empty() ? "(nothing)" : next;
                    ++dep.used;
                    reasons.push_back(dep.reason);
                }
                if (rewritten == our) {
                    ++explained;
                    for (const auto& why : reasons) std::cout << "  known: " << why << '\n';
                } else {
                    ++unexplained;
                    std::cout << "  DIFFERENT (the known departures make the kernel's " << rewritten
                              << ")\n";
                }
            }
        }
    }
    int unused = 0;
    for (const Departure& dep : departures) {
        if (dep.used) continue;
        ++unused;
        std::cout << "NO LONGER NEEDED: " << dep.family << ' ' << dep.kind << ": "
                  << dep.patternText << " (" << dep.reason << ")\n";
    }
    std::cout << "isa_port_compare: " << compared << " operations compared, " << same
              << " the same, " << explained << " known departures, " << unexplained
              << " different; " << unused << " listed departures unused\n";
    return unexplained == 0 && unused == 0 ? 0 : 1;
}

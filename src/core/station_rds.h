#pragma once
// What a station sends over RDS, as the window shows it beside the station editor: its name,
// its programme type, the traffic flags, its clock and its radio text, each only once it came.
#include <cstdint>
#include <optional>
#include <string>

#include "core/alarm_schedule.h"

namespace kelvari {

struct StationRds {
    std::string name;           // the service name without its padding
    std::string programmeType;  // by the region's table; empty for none
    std::optional<bool> trafficProgramme, trafficAnnouncement;
    std::optional<UnixTime> clock;  // the station's time, where it sends it
    std::string radioText;          // the last whole text, without its padding
    bool empty() const { return *this == StationRds{}; }
    bool operator==(const StationRds&) const = default;
};

// The lines of the window's RDS box.
struct RdsBoxLines {
    std::string name;   // the service name, or kNoRdsYet
    std::string clock;  // "21:05" in the local zone; empty when none was sent
    std::string kind;   // the programme type
    std::string text;   // the radio text
    // TP and TA as a car radio shows them: whether the station carries traffic news at all
    // (sent: shown, lit when it does), and whether one is on now.
    bool trafficSent = false;
    bool traffic = false;
    bool announcing = false;
    bool operator==(const RdsBoxLines&) const = default;
};

RdsBoxLines rdsBoxLines(const StationRds& rds, const TimeZone& zone = systemTimeZone());

// What the name line says while the station has sent nothing.
inline constexpr const char* kNoRdsYet = "No RDS";

}  // namespace kelvari

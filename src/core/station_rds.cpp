#include "core/station_rds.h"

#include <cstdio>

namespace kelvari {

RdsBoxLines rdsBoxLines(const StationRds& rds, const TimeZone& zone) {
    RdsBoxLines lines;
    lines.name = rds.name.empty() ? kNoRdsYet : rds.name;
    if (rds.clock) {
        const LocalTime local = toLocal(zone, *rds.clock);
        char text[8];
        std::snprintf(text, sizeof text, "%02d:%02d", local.hour, local.minute);
        lines.clock = text;
    }
    lines.kind = rds.programmeType;
    lines.text = rds.radioText;
    lines.trafficSent = rds.trafficProgramme.has_value();
    lines.traffic = rds.trafficProgramme.value_or(false);
    // TA without TP is another station's announcement this one points to (EON), not its own.
    lines.announcing = lines.traffic && rds.trafficAnnouncement.value_or(false);
    return lines;
}

}  // namespace kelvari

#pragma once
// The Linux radio device family as the program uses it: the device chosen, its one message
// for the user, the devices present for the card choice, and the RDS service name. On Linux it
// is a RadioDevice handed to the dispatch plus an RDS monitor; elsewhere there is none.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/dispatch.h"
#include "core/scan/station_finder.h"
#include "core/signal_meter.h"
#include "core/station_rds.h"

namespace kelvari {

struct RadioDeviceEntry {
    std::string path;          // /dev/radio0
    std::string card;          // what it calls itself; empty when it could not be opened
    std::string problem = {};  // why it could not be opened; empty when it could
};

// What the device choice says in its place when no device present can be used: "No radio
// device found:", a line break and why (no driver loaded, no rights to a node, or what the
// node said), short enough for the choice's place. Empty when one can be used.
std::string noRadioDeviceText(const std::vector<RadioDeviceEntry>& devices);

class RadioDeviceSession {
  public:
    virtual ~RadioDeviceSession() = default;
    // The radio devices present, listed afresh.
    virtual std::vector<RadioDeviceEntry> devices() = 0;
    // Drives path from now on (also when it cannot be opened yet: it is tried again). False,
    // with error() set, when it cannot be used now.
    virtual bool use(const std::string& path) = 0;
    // Lets go of the device: another family was chosen.
    virtual void release() = 0;
    virtual const std::string& path() const = 0;
    // Empty while the device works; errorGeneration() counts the changes.
    virtual std::string error() const = 0;
    virtual uint32_t errorGeneration() const = 0;
    // The station's RDS service name as sent (8 characters, often padded), empty when none;
    // rdsGeneration() counts the changes.
    virtual std::string serviceName() const = 0;
    // The service name once it is a stable one (sent whole twice, not scrolling through
    // fragments): what may be offered as a preset's name. Empty otherwise.
    virtual std::string stableServiceName() const = 0;
    // The radio text as sent (up to 64 characters, often padded), empty when none; counted in
    // rdsGeneration() too.
    virtual std::string radioText() const = 0;
    virtual uint32_t rdsGeneration() const = 0;
    // What RadioText+ tags of the radio text: the song's artist and title (empty: none);
    // counted in rdsGeneration() too.
    virtual std::pair<std::string, std::string> song() const = 0;
    // All the window shows of the station's RDS (the programme type by the region's table);
    // counted in rdsGeneration() too.
    virtual StationRds stationRds() const = 0;
    // A new frequency: the old station's RDS no longer holds.
    virtual void stationChanged() = 0;
    // One pass over the band of the device in use, each station named from its RDS (a stable
    // name, waited for a bounded time); holds the calling thread for the pass. cancelled: the
    // user stopped it.
    virtual FindReport findStations(const std::function<bool()>& cancelled) = 0;
    // The next station up or down on the device in use: the tuner's seek where it moves, else
    // the quick scan on the band's grid; holds the calling thread meanwhile.
    virtual FindReport seek(bool up, const std::function<bool()>& cancelled) = 0;
    // The signal and stereo now; the device answers at most four times a second (the tray's
    // stereo picture shares the reading). None when the device cannot be read.
    virtual std::optional<SignalReading> readSignal() = 0;
    // The region whose band seek and find-all cover; its de-emphasis goes to the device where
    // it has the control (now, and each time it is opened).
    virtual void setRegion(Region region) = 0;
    // What the device in use reports of its range and bands; none while none is open.
    virtual std::optional<RadioDeviceInfo> deviceInfo() = 0;
};

class RadioSystemCalls;

// The system's radio devices for dispatch; null where there are none (not Linux). system: the
// devices' system calls, null for the real ones.
std::unique_ptr<RadioDeviceSession> makeRadioDeviceSession(CardDispatch& dispatch,
                                                           RadioSystemCalls* system = nullptr);

// The service name as the tray and the name box show it, and the radio text as players show
// it: without the padding.
std::string trimmedServiceName(const std::string& name);

}  // namespace kelvari

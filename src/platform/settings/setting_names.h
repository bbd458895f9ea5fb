#pragma once
// The top-level values' names as stored; every reader and writer takes them from here (the
// start-up port grant reads FMRadioPort before the settings are read).
namespace kelvari {

inline constexpr const char* kFMSystem = "FMSystem";
inline constexpr const char* kLastFrequency = "LastFrequency";
inline constexpr const char* kLastStantion = "LastStantion";
inline constexpr const char* kTuneOnStartup = "TuneOnStartup";
inline constexpr const char* kFreqInNames = "FreqInNames";
inline constexpr const char* kAnimTray = "AnimTray";
inline constexpr const char* kMuteOnExit = "MuteOnExit";
inline constexpr const char* kFMRadioPort = "FMRadioPort";
inline constexpr const char* kRadioVolume = "RadioVolume";
// The device path of the Linux radio device family (Card 5); absent in older files.
inline constexpr const char* kRadioDevice = "RadioDevice";
// The sound choices (strings, absent in older files); what they hold: core/radio_sound.h.
inline constexpr const char* kAudioSource = "AudioSource";
inline constexpr const char* kAudioOutput = "AudioOutput";
inline constexpr const char* kRecordFormat = "RecordFormat";
// How a radio device finds stations (absent until the user changes them): the region's key
// (europe, americas, japan, oirt, wide) and the sensitivity in percent.
inline constexpr const char* kRegion = "Region";
inline constexpr const char* kStationSensitivity = "StationSensitivity";

}  // namespace kelvari

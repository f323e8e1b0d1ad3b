// Settings records that a user record owns: the stored alarm settings
// (TAlarmSettingsDB, record type 35) and the snippet settings
// (TSnippetConfig, record type 39). Neither has version gates.
#pragma once

#include <cstdint>
#include <string>

#include "core/Streams.h"
#include "core/records/RecordTags.h"

struct TAlarmSettingsDB {
  static constexpr uint16_t Tag = rtAlarmSettings;
  static constexpr int32_t DefaultPeriodMs = 3600000;

  std::string WaveFile;              // the task reminder's wave file path
  std::string Message;               // the task reminder's text
  double AlarmTime = 0;              // the task reminder's time of day; 0 = none
  uint8_t Periodic = 0;              // the time reminder is on
  int32_t Period = DefaultPeriodMs;  // the time reminder's interval, milliseconds
  double AlarmDate = 0;              // the day the alarm was set

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TAlarmSettingsDB& source) { *this = source; }
  // The same settings, whatever day the alarm was set on.
  bool Equals(const TAlarmSettingsDB& other) const;
  friend bool operator==(const TAlarmSettingsDB&, const TAlarmSettingsDB&) = default;
};

struct TSnippetConfig {
  static constexpr uint16_t Tag = rtSnippetConfig;
  static constexpr int32_t DefaultWarningSize = 10;

  int32_t WarningSize = DefaultWarningSize;  // a stored 0 reads as the default
  uint8_t AnnotatePrompt = 0;
  uint8_t DeactivateImageLinks = 0;

  void SaveToStream(TStream& s, uint16_t version) const;
  void LoadFromStream(TStream& s, uint16_t version);
  void Assign(const TSnippetConfig& source) { *this = source; }
  friend bool operator==(const TSnippetConfig&, const TSnippetConfig&) = default;
};

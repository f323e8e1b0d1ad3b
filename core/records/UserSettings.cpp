/*
 * Stores a user's alarm and snippet settings as plain field sequences, read back in the order they
 * were written.
 */
#include "core/records/UserSettings.h"

#include "core/records/RecordIO.h"

using namespace recio;

void TAlarmSettingsDB::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, WaveFile);
  Put(s, Message);
  Put(s, AlarmTime);
  Put(s, Periodic);
  Put(s, Period);
  Put(s, AlarmDate);
}

void TAlarmSettingsDB::ReadFromStream(TStream& s, uint16_t version) {
  Get(s, WaveFile);
  Get(s, Message);
  Get(s, AlarmTime);
  Get(s, Periodic);
  Get(s, Period);
  Get(s, AlarmDate);
}

// Two alarms that differ only in AlarmDate are equal here but differ under operator==, which
// compares every field.
bool TAlarmSettingsDB::Equals(const TAlarmSettingsDB& other) const {
  return WaveFile == other.WaveFile && Message == other.Message && AlarmTime == other.AlarmTime &&
         Periodic == other.Periodic && Period == other.Period;
}

void TSnippetConfig::SaveToStream(TStream& s, uint16_t version) const {
  Put(s, WarningSize);
  Put(s, AnnotatePrompt);
  Put(s, DeactivateImageLinks);
}

void TSnippetConfig::LoadFromStream(TStream& s, uint16_t version) {
  Get(s, WarningSize);
  Get(s, AnnotatePrompt);
  Get(s, DeactivateImageLinks);
  // A stored 0 becomes 10 here, and a later save writes 10.
  if (WarningSize == 0) WarningSize = DefaultWarningSize;
}

#include "core/records/UserSettings.h"

#include "core/records/RecordIO.h"

using namespace recio;

void TAlarmSettingsDB::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, ReminderText);
  Put(s, SecondReminderText);
  Put(s, AlarmTime);
  Put(s, PeriodicOn);
  Put(s, PeriodMs);
  Put(s, AlarmSetDate);
}

void TAlarmSettingsDB::ReadFromStream(TStream& s, uint16_t version) {
  Get(s, ReminderText);
  Get(s, SecondReminderText);
  Get(s, AlarmTime);
  Get(s, PeriodicOn);
  Get(s, PeriodMs);
  Get(s, AlarmSetDate);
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
  if (WarningSize == 0) WarningSize = DefaultWarningSize;
}

// The dialog "Alarm Settings for %s": the task reminder (a message at a
// time of day) and the time reminder (a sound every so many minutes) of the
// logged-on user. OK checks the fields, keeps the dialog open on the first
// refusal, and otherwise applies them to the live settings; the owner then
// stores the result when Changed() says the settings differ (the day an
// alarm was set on does not count).
//
// The wave-file controls stay hidden: the reminders always play the
// program's two sound events.
#pragma once

#include <string>

#include "core/TimeUtils.h"
#include "core/records/UserSettings.h"
#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TAlarmSettings;

class TAlarmSettingsForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr THelpContext kHelpContext = kHelpAlarmSettings;

  // nowLocal: the current local date-time.
  explicit TAlarmSettingsForm(QWidget* owner = nullptr, TClock nowLocal = {});
  ~TAlarmSettingsForm() override;

  // The live settings the dialog shows and, on OK, changes (not owned).
  void SetSettings(TAlarmSettings* settings);
  void SetUserName(const std::string& fullName);
  bool Changed() const { return fChanged; }
  const TAlarmSettingsDB& Result() const { return fResult; }

  QCheckBox* chkbTaskRemindAt;
  QLineEdit* editReminderTime;
  QToolButton* udReminderTimeUp;
  QToolButton* udReminderTimeDown;
  QLineEdit* editDisplayMesg;
  QLineEdit* editPlayWave;
  QPushButton* btnBrowse;
  QCheckBox* chkbBeepEvery;
  QLineEdit* editBeepInterval;
  QToolButton* udBeepIntervalUp;
  QToolButton* udBeepIntervalDown;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  void done(int result) override;

 private:
  void BuildControls();
  void UpdateEnabled();
  void StepTime(int minutes);
  void StepInterval(int minutes);
  // The entered time of day in minutes; -1 when it is no time.
  int EnteredMinutes() const;
  bool Check();
  void Apply();

  TClock fNow;
  TAlarmSettings* fSettings = nullptr;
  std::string fWavePath;  // the full path of a chosen wave file
  bool fChanged = false;
  TAlarmSettingsDB fResult;
  QLabel* fTimeLabel;
  QLabel* fMessageLabel;
  QLabel* fWaveLabel;
  QLabel* fMinutesLabel;
};

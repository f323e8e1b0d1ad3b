/*
 * Lets the user edit one TAlarmSettings: a reminder at a time of day with a message or sound, and
 * a sound repeated every few minutes. The constructor builds the controls and SetSettings fills
 * them from an object the form only points to, which must therefore live until the dialog closes.
 * Accepting goes through done, which runs Check and then Apply; that order matters, because Apply
 * relies on the entered time being valid. Apply writes to the settings object, keeps a saved copy
 * in fResult and records in fChanged whether anything differs.
 */
#include "collab/FAlarmSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "collab/AlarmSettings.h"
#include "ui/forms/DialogButtons.h"

namespace {

// The tool tips in BuildControls spell out 10 minutes, so change them together with this value.
constexpr int kStepMinutes = 10;
constexpr int kMinutesPerDay = 24 * 60;
// Shown in the wave field when there is no file. Check and Apply compare the field with this same
// text, so that it is never taken for a file name.
constexpr const char* kNoWave = "(none)";

void Refuse(const char* text, QWidget* field) {
  MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok);
  field->setFocus();
}

// Expects minutes within one day: 605 gives "10:05".
QString HoursMinutes(int minutes) {
  return QString::asprintf("%02d:%02d", minutes / 60, minutes % 60);
}

// Takes the time from the fraction of a date counted in days: .75 gives 1080, which is 18:00.
// Rounding can reach 1440 just before midnight (.9999 of a day is 1439.86 minutes), and the last
// remainder turns that into 0.
int MinutesOfDay(double dateTime) {
  return static_cast<int>(std::round((dateTime - std::floor(dateTime)) * kMinutesPerDay)) % kMinutesPerDay;
}

QToolButton* Arrow(QWidget* parent, const char* name, Qt::ArrowType type, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setArrowType(type);
  button->setToolTip(hint);
  return button;
}

}  // namespace

// An empty clock is replaced by TAlarmSettings::LocalNow, so fNow can be called without a test in
// SetSettings, Check and Apply.
TAlarmSettingsForm::TAlarmSettingsForm(QWidget* owner, TClock nowLocal)
    : TBaseForm(owner), fNow(nowLocal ? std::move(nowLocal) : TClock(TAlarmSettings::LocalNow)) {
  SetHelpContext(kHelpContext);
  setToolTip("Use this dialog to remind yourself of project time limits or project billing time");
  BuildControls();
}

TAlarmSettingsForm::~TAlarmSettingsForm() = default;

void TAlarmSettingsForm::BuildControls() {
  const char* timeHint = "Set the time for this task reminder - up/down buttons increment by 10 minutes";
  const char* intervalHint =
      "Set an interval period for the time reminder - up/down buttons increment by 10 minutes";
  auto* task = new QGroupBox("Task Reminder", this);
  chkbTaskRemindAt = new QCheckBox("&At", task);
  chkbTaskRemindAt->setObjectName("chkbTaskRemindAt");
  chkbTaskRemindAt->setToolTip("Tick to enable display of a task reminder message at the specified time");
  editReminderTime = new QLineEdit(task);
  editReminderTime->setObjectName("editReminderTime");
  // The mask limits typing to digits around a fixed colon but not their range: 25:70 fits it.
  // EnteredMinutes does the range check.
  editReminderTime->setInputMask("99:99");
  editReminderTime->setMaxLength(5);
  editReminderTime->setToolTip(timeHint);
  udReminderTimeUp = Arrow(task, "udReminderTimeUp", Qt::UpArrow, timeHint);
  udReminderTimeDown = Arrow(task, "udReminderTimeDown", Qt::DownArrow, timeHint);
  fTimeLabel = new QLabel("(hh:mm)", task);
  editDisplayMesg = new QLineEdit(task);
  editDisplayMesg->setObjectName("editDisplayMesg");
  editDisplayMesg->setPlaceholderText("(Your reminder message here)");
  editDisplayMesg->setToolTip("Type the text of your task reminder here");
  fMessageLabel = new QLabel("s&how message", task);
  fMessageLabel->setBuddy(editDisplayMesg);
  editPlayWave = new QLineEdit(task);
  editPlayWave->setObjectName("editPlayWave");
  editPlayWave->setToolTip("Specify a .wav sound file (if required)");
  btnBrowse = new QPushButton("...", task);
  btnBrowse->setObjectName("btnBrowse");
  btnBrowse->setToolTip("Click to locate and select a .wav sound file");
  fWaveLabel = new QLabel("and &play wave file", task);
  fWaveLabel->setBuddy(editPlayWave);
  // Hidden but still working: SetSettings fills the wave field, and Check and Apply read it, so a
  // sound file already in the settings survives an edit.
  for (QWidget* hidden : std::initializer_list<QWidget*>{editPlayWave, btnBrowse, fWaveLabel}) hidden->hide();
  auto* taskGrid = new QGridLayout(task);
  taskGrid->addWidget(chkbTaskRemindAt, 0, 0);
  taskGrid->addWidget(editReminderTime, 0, 1);
  taskGrid->addWidget(udReminderTimeUp, 0, 2);
  taskGrid->addWidget(udReminderTimeDown, 0, 3);
  taskGrid->addWidget(fTimeLabel, 0, 4);
  taskGrid->addWidget(fMessageLabel, 1, 0);
  taskGrid->addWidget(editDisplayMesg, 1, 1, 1, 4);
  taskGrid->addWidget(fWaveLabel, 2, 0);
  taskGrid->addWidget(editPlayWave, 2, 1, 1, 3);
  taskGrid->addWidget(btnBrowse, 2, 4);

  auto* time = new QGroupBox("Time Reminder", this);
  chkbBeepEvery = new QCheckBox("&Sound every ", time);
  chkbBeepEvery->setObjectName("chkbBeepEvery");
  chkbBeepEvery->setToolTip("Tick to sound a time reminder at the specified time interval");
  editBeepInterval = new QLineEdit(time);
  editBeepInterval->setObjectName("editBeepInterval");
  editBeepInterval->setToolTip(intervalHint);
  udBeepIntervalUp = Arrow(time, "udBeepIntervalUp", Qt::UpArrow, intervalHint);
  udBeepIntervalDown = Arrow(time, "udBeepIntervalDown", Qt::DownArrow, intervalHint);
  fMinutesLabel = new QLabel("&minutes", time);
  fMinutesLabel->setBuddy(editBeepInterval);
  auto* timeRow = new QHBoxLayout(time);
  for (QWidget* w : std::initializer_list<QWidget*>{chkbBeepEvery, editBeepInterval, udBeepIntervalUp,
                                                    udBeepIntervalDown, fMinutesLabel})
    timeRow->addWidget(w);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(task);
  layout->addWidget(time);
  QHBoxLayout* buttons = NewOkCancelRow(this, btnOk, btnCancel);
  btnHelp = NewHelpButton();
  buttons->addWidget(btnHelp);
  layout->addLayout(buttons);

  connect(chkbTaskRemindAt, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
  connect(chkbBeepEvery, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
  connect(udReminderTimeUp, &QToolButton::clicked, this, [this] { StepTime(kStepMinutes); });
  connect(udReminderTimeDown, &QToolButton::clicked, this, [this] { StepTime(-kStepMinutes); });
  connect(udBeepIntervalUp, &QToolButton::clicked, this, [this] { StepInterval(kStepMinutes); });
  connect(udBeepIntervalDown, &QToolButton::clicked, this, [this] { StepInterval(-kStepMinutes); });
  // Typing a wave file forgets the one chosen.
  connect(editPlayWave, &QLineEdit::textEdited, this, [this] { fWavePath.clear(); });
  // Both boxes start unticked, so this first call greys their fields.
  UpdateEnabled();
}

void TAlarmSettingsForm::SetUserName(const std::string& fullName) {
  setWindowTitle(QString("Alarm Settings for %1").arg(QString::fromStdString(fullName)));
}

void TAlarmSettingsForm::SetSettings(TAlarmSettings* settings) {
  fSettings = settings;
  // Null is allowed: the controls keep what they show, and done skips Apply.
  if (!settings) return;
  const bool armed = settings->AlarmTime > 0;
  chkbTaskRemindAt->setChecked(armed);
  // With no alarm set the field starts at the current time, which gives the arrows a valid value
  // to step from.
  editReminderTime->setText(HoursMinutes(MinutesOfDay(armed ? settings->AlarmTime : fNow())));
  editDisplayMesg->setText(QString::fromStdString(settings->Message));
  fWavePath = settings->WaveFile;
  // The field shows only the file name while fWavePath keeps the full path. The two must not be
  // confused when saving, which is why Apply looks at the path first.
  editPlayWave->setText(fWavePath.empty() ? QString(kNoWave)
                                          : QFileInfo(QString::fromStdString(fWavePath)).fileName());
  // Period is in milliseconds and the field in whole minutes: 600000 shows as 10, and 90000 as 1.
  editBeepInterval->setText(QString::number(settings->Period / 60000));
  chkbBeepEvery->setChecked(settings->Periodic);
  UpdateEnabled();
}

void TAlarmSettingsForm::UpdateEnabled() {
  const bool task = chkbTaskRemindAt->isChecked(), time = chkbBeepEvery->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{editReminderTime, udReminderTimeUp, udReminderTimeDown, fTimeLabel,
                                                    fMessageLabel, editDisplayMesg, fWaveLabel, editPlayWave, btnBrowse})
    w->setEnabled(task);
  for (QWidget* w : std::initializer_list<QWidget*>{editBeepInterval, udBeepIntervalUp, udBeepIntervalDown, fMinutesLabel})
    w->setEnabled(time);
}

// Minutes since midnight, or -1 if the field holds no valid time: "09:30" gives 570, while "24:00"
// and a half-filled field give -1.
int TAlarmSettingsForm::EnteredMinutes() const {
  const QStringList parts = editReminderTime->text().split(':');
  if (parts.size() != 2) return -1;
  bool hoursOk = false, minutesOk = false;
  const int hours = parts[0].trimmed().toInt(&hoursOk), minutes = parts[1].trimmed().toInt(&minutesOk);
  if (!hoursOk || !minutesOk || hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return -1;
  return hours * 60 + minutes;
}

// Adding a day before the second remainder is needed because % keeps the sign in C++. From 23:55 a
// step up gives 1445, hence 5 and "00:05"; from 00:05 a step down gives -5, hence 1435 and
// "23:55". An invalid time is left alone.
void TAlarmSettingsForm::StepTime(int minutes) {
  const int entered = EnteredMinutes();
  if (entered < 0) return;
  // The hour wraps within the day in both directions.
  editReminderTime->setText(HoursMinutes(((entered + minutes) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay));
}

void TAlarmSettingsForm::StepInterval(int minutes) {
  bool ok = false;
  const int interval = editBeepInterval->text().trimmed().toInt(&ok);
  // A step that would reach zero or less is ignored: 15 goes down to 5 and then stays there.
  if (ok && interval + minutes > 0) editBeepInterval->setText(QString::number(interval + minutes));
}

// Tests only the reminders that are ticked and stops at the first problem, naming it and moving
// the focus to its field. Unticked parts may hold anything.
bool TAlarmSettingsForm::Check() {
  if (chkbTaskRemindAt->isChecked()) {
    const int entered = EnteredMinutes();
    const double now = fNow();
    const double nowMinutes = (now - std::floor(now)) * kMinutesPerDay;
    // The alarm is always for today, so the time must still lie ahead. nowMinutes keeps its
    // seconds as a fraction: at 10:05:30 it is 605.5, so 10:05 is refused and 10:06 accepted.
    if (entered < 0 || entered <= nowMinutes) {
      Refuse("Task reminder time must be later than current time", editReminderTime);
      return false;
    }
    const QString wave = editPlayWave->text().trimmed();
    const bool noWave = wave.isEmpty() || wave == kNoWave;
    // Only a typed name is looked for on disk; a path held in fWavePath is taken as it is. A
    // relative name is sought in the current directory, the same one Apply resolves it against.
    if (fWavePath.empty() && !noWave && !QFileInfo(wave).isFile()) {
      Refuse("Specified wave file not found", editPlayWave);
      return false;
    }
    // A reminder with neither text nor sound would have nothing to present.
    if (noWave && fWavePath.empty() && editDisplayMesg->text().isEmpty()) {
      Refuse("Specify a message and/or wave file", editDisplayMesg);
      return false;
    }
  }
  if (chkbBeepEvery->isChecked()) {
    bool ok = false;
    const int interval = editBeepInterval->text().trimmed().toInt(&ok);
    // Also false for an empty field and for a number too large for an int.
    if (!ok) {
      Refuse("Time reminder interval must be a valid number", editBeepInterval);
      return false;
    }
    if (interval <= 0) {
      Refuse("Time reminder interval must be 1 minute or greater", editBeepInterval);
      return false;
    }
  }
  return true;
}

void TAlarmSettingsForm::Apply() {
  TAlarmSettingsDB before;
  // Saved before Clear wipes the object: the old period may be needed below, and fChanged compares
  // against this copy.
  fSettings->SaveTo(before);
  bool intervalOk = false;
  const int interval = editBeepInterval->text().trimmed().toInt(&intervalOk);
  fSettings->Clear();
  const QString wave = editPlayWave->text().trimmed();
  // The stored path wins over the field, which may show just its file name. Typed text counts only
  // once typing has emptied fWavePath, and a relative name is made absolute so that it does not
  // depend on a later current directory.
  if (!fWavePath.empty())
    fSettings->SetWaveFile(fWavePath);
  else if (wave != kNoWave && !wave.isEmpty())
    fSettings->SetWaveFile(QFileInfo(wave).isRelative() ? QDir::current().filePath(wave).toStdString()
                                                        : wave.toStdString());
  fSettings->SetMessage(editDisplayMesg->text().toStdString());
  // Today's day number plus the part of the day: 18:00 adds 1080 / 1440 = .75. When unticked, the
  // alarm time stays as Clear left it.
  if (chkbTaskRemindAt->isChecked())
    fSettings->SetAlarmTime(std::floor(fNow()) + EnteredMinutes() / double(kMinutesPerDay));
  // With the box unticked Check has not looked at the interval, so an unusable entry falls back to
  // the earlier period instead of spoiling it.
  fSettings->Period = intervalOk && interval > 0 ? interval * 60000 : before.Period;
  fSettings->SetPeriodic(chkbBeepEvery->isChecked());
  fSettings->SaveTo(fResult);
  // Comparing the two saved forms means that accepting the dialog without real edits does not
  // count as a change.
  fChanged = !fResult.Equals(before);
}

// Both accepting and rejecting a QDialog end here. Returning without the base call keeps the
// dialog open after a failed Check; cancelling goes straight to the base and leaves the settings
// untouched.
void TAlarmSettingsForm::done(int result) {
  if (result == QDialog::Accepted) {
    if (!Check()) return;
    if (fSettings) Apply();
  }
  TBaseForm::done(result);
}

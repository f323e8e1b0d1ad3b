// The alarm settings dialog run modally at a set local time: fields typed
// and arrows clicked, OK pressed with the mouse, refusals read from the
// error boxes, and the settings it leaves behind.
#include "collab/FAlarmSettings.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "collab/AlarmSettings.h"

namespace {

// Dates are counted in days with the time of day as the fraction, so a minute is 1/1440; 12 * 60
// of them make 0.5, which is noon.
constexpr double kMinuteOfDay = 1.0 / (24 * 60);
constexpr double kToday = 46370;

class AlarmSettingsDialog : public testing::Test {
 protected:
  // Answers are registered through a free function and not in the fixture, so one left over from a
  // failed test would otherwise be given to the next test's dialog.
  ~AlarmSettingsDialog() override { ClearModalAnswers(); }

  // What one press of OK left behind: the texts of the error boxes, the object name of the widget
  // with the focus, and whether the dialog had gone by then. All are read while the modal run is
  // still in progress.
  struct TRun {
    std::vector<std::string> Boxes;
    std::string Focused;
    bool Closed = false;
  };
  // Opens the dialog on the settings at `now`, lets `fill` type, presses OK.
  TRun PressOk(double now, const std::function<void(TAlarmSettingsForm&)>& fill) {
    TRun run;
    TAlarmSettingsForm form(nullptr, [now] { return now; });
    form.SetUserName("Ann Able");
    form.SetSettings(&Settings);
    // Registered before RunModal, which does not return until the dialog ends. The inner answer is
    // registered from inside the outer one and before the click, because the click itself blocks
    // for as long as an error box is open.
    AnswerNextModal([&](QDialog& dialog) {
      if (fill) fill(form);
      AnswerNextModal([&](QDialog& box) {
        run.Boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
        return static_cast<int>(QMessageBox::Ok);
      });
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      run.Closed = !dialog.isVisible();
      // With no error box the inner answer is still waiting; it refers to the local run and would
      // be given to some later dialog.
      if (run.Boxes.empty()) ClearModalAnswers();
      if (QWidget* focused = dialog.focusWidget()) run.Focused = focused->objectName().toStdString();
      return static_cast<int>(QDialog::Rejected);
    });
    RunModal(&form);
    // The return value of RunModal is ignored, as the lambda above answers Rejected either way;
    // the outcome is taken from the form itself.
    Changed = form.Changed();
    Result = form.Result();
    return run;
  }
  // Goes through key events, so whatever the field does with typed input applies. The cursor is
  // put at the start so that the digits fill the field from its first position: "1330" typed here
  // is shown as "13:30" later on.
  static void Retype(QLineEdit* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, text);
  }
  // A click toggles, so this unticks a box that is already ticked. The point near the corner hits
  // the box itself, where the default, the middle of the widget, may fall beside its label.
  static void Tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4)); }

  TManualTimerClock Clock;
  // The settings read this member at each call, so a test moves the time by assigning it. Clock
  // and Now stand before Settings because Settings refers to both.
  double Now = kToday + 12 * 60 * kMinuteOfDay;
  TAlarmSettings Settings{&Clock, [this] { return Now; }};
  bool Changed = false;
  TAlarmSettingsDB Result;
};

// The cases share one Settings object. A refusal must store nothing, or the next dialog would open
// with a box already ticked and Tick would clear it.
TEST_F(AlarmSettingsDialog, RefusesBadEntriesAndKeepsTheDialogOpen) {
  struct Case {
    const char* Name;
    std::function<void(TAlarmSettingsForm&)> Fill;
    const char* Box;
    const char* Focus;
  };
  const Case cases[] = {
      {"time not later than now",
       [](TAlarmSettingsForm& f) {
         // 12:00 is exactly the current time, 46370.5, so this case shows that an equal time is
         // refused too, not just an earlier one.
         Tick(f.chkbTaskRemindAt);
         Retype(f.editReminderTime, "1200");
         Retype(f.editDisplayMesg, "Lunch");
       },
       "Task reminder time must be later than current time", "editReminderTime"},
      {"midnight",
       [](TAlarmSettingsForm& f) {
         Tick(f.chkbTaskRemindAt);
         Retype(f.editReminderTime, "0000");
         Retype(f.editDisplayMesg, "Lunch");
       },
       "Task reminder time must be later than current time", "editReminderTime"},
      {"no message and no wave",
       [](TAlarmSettingsForm& f) {
         // 13:00 is a valid time, which leaves the missing message as the one reason to refuse.
         Tick(f.chkbTaskRemindAt);
         Retype(f.editReminderTime, "1300");
       },
       "Specify a message and/or wave file", "editDisplayMesg"},
      {"interval not a number",
       [](TAlarmSettingsForm& f) {
         Tick(f.chkbBeepEvery);
         Retype(f.editBeepInterval, "x");
       },
       "Time reminder interval must be a valid number", "editBeepInterval"},
      {"interval 0",
       [](TAlarmSettingsForm& f) {
         Tick(f.chkbBeepEvery);
         Retype(f.editBeepInterval, "0");
       },
       "Time reminder interval must be 1 minute or greater", "editBeepInterval"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun run = PressOk(Now, c.Fill);
    EXPECT_EQ(run.Boxes, std::vector<std::string>{c.Box});
    EXPECT_EQ(run.Focused, c.Focus);
    EXPECT_FALSE(run.Closed);
    EXPECT_FALSE(Settings.AlarmArmed());
  }
}

TEST_F(AlarmSettingsDialog, ArrowsStepByTenMinutesAndWrap) {
  struct Case {
    const char* Start;
    bool Up;
    const char* Expected;
  };
  // The step adds to the time without rounding to full tens: 10:55 gives 11:05, carrying into the
  // hour, and 23:50 + 10 minutes passes midnight to 00:00.
  const Case times[] = {{"23:50", true, "00:00"}, {"00:00", false, "23:50"}, {"10:55", true, "11:05"},
                        {"11:05", false, "10:55"}};
  TAlarmSettingsForm form(nullptr, [this] { return Now; });
  form.SetSettings(&Settings);
  form.show();
  Tick(form.chkbTaskRemindAt);
  Tick(form.chkbBeepEvery);
  for (const Case& c : times) {
    SCOPED_TRACE(c.Start);
    form.editReminderTime->setText(c.Start);
    QTest::mouseClick(c.Up ? form.udReminderTimeUp : form.udReminderTimeDown, Qt::LeftButton);
    EXPECT_EQ(form.editReminderTime->text().toStdString(), c.Expected);
  }
  // One step down from 10 would give 0, an interval OK refuses, so the field stays at 10 and the
  // next step up gives 20.
  form.editBeepInterval->setText("10");
  QTest::mouseClick(form.udBeepIntervalDown, Qt::LeftButton);
  EXPECT_EQ(form.editBeepInterval->text().toStdString(), "10") << "0 is never written";
  QTest::mouseClick(form.udBeepIntervalUp, Qt::LeftButton);
  EXPECT_EQ(form.editBeepInterval->text().toStdString(), "20");
  form.hide();
}

TEST_F(AlarmSettingsDialog, OkArmsTheRemindersAndTellsWhetherAnythingChanged) {
  const TRun first = PressOk(Now, [](TAlarmSettingsForm& f) {
    Tick(f.chkbTaskRemindAt);
    Retype(f.editReminderTime, "1330");
    Retype(f.editDisplayMesg, "Call the printer");
    Tick(f.chkbBeepEvery);
    Retype(f.editBeepInterval, "60");
  });
  EXPECT_TRUE(first.Boxes.empty());
  EXPECT_TRUE(first.Closed);
  EXPECT_TRUE(Changed);
  EXPECT_EQ(Result.Message, "Call the printer");
  EXPECT_EQ(Result.Periodic, 1);
  EXPECT_EQ(Result.Period, 3600000);
  EXPECT_EQ(Result.AlarmDate, kToday);
  EXPECT_TRUE(Settings.AlarmArmed());
  // From 12:00 to 13:30 is 90 minutes; the typed period of 60 minutes is held as 60 * 60000 =
  // 3600000 ms.
  EXPECT_EQ(Settings.AlarmIntervalMs(), 90 * 60000);
  EXPECT_EQ(Settings.PeriodicIntervalMs(), 3600000);

  // The next morning the same settings again: the day alone is no change.
  Now = kToday + 1 + 9 * 60 * kMinuteOfDay;
  // Without a fill the fields go back exactly as they were loaded. At 09:00 the stored 13:30 is
  // still ahead, so OK has nothing to refuse and just moves the date on by a day.
  const TRun again = PressOk(Now, nullptr);
  EXPECT_TRUE(again.Closed);
  EXPECT_FALSE(Changed);
  EXPECT_EQ(Result.AlarmDate, kToday + 1);

  // The dialog shows what the settings hold.
  TAlarmSettingsForm form(nullptr, [this] { return Now; });
  form.SetUserName("Ann Able");
  form.SetSettings(&Settings);
  EXPECT_EQ(form.windowTitle().toStdString(), "Alarm Settings for Ann Able");
  EXPECT_TRUE(form.chkbTaskRemindAt->isChecked());
  EXPECT_EQ(form.editReminderTime->text().toStdString(), "13:30");
  EXPECT_EQ(form.editBeepInterval->text().toStdString(), "60");
  EXPECT_TRUE(form.chkbBeepEvery->isChecked());
  // This form is never shown, so isVisible would be false for any field; isVisibleTo tells whether
  // the field would appear along with the form.
  EXPECT_FALSE(form.editPlayWave->isVisibleTo(&form));
}

// A reminder loaded at logon that will not come any more (set on an earlier
// day, or for a time already past today) shows unticked: changing only the
// time reminder is accepted and neither refuses OK nor arms the old time
// again.
TEST_F(AlarmSettingsDialog, AnAlarmThatHasPassedShowsUnsetAndIsNotWrittenBack) {
  struct Case {
    const char* Name;
    double AlarmDate;
    int AlarmMinute;
  };
  // Now is 12:00. The 13:00 of yesterday would look as if still to come if the time of day alone
  // were compared, so the date has to count as well.
  const Case cases[] = {{"yesterday, earlier time of day", kToday - 1, 11 * 60},
                        {"yesterday, later time of day", kToday - 1, 13 * 60},
                        {"today, already past", kToday, 11 * 60 + 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TAlarmSettingsDB stored;
    stored.Message = "Call the printer";
    stored.AlarmTime = c.AlarmMinute * kMinuteOfDay;
    stored.AlarmDate = c.AlarmDate;
    // The case before left a 15 minute time reminder; without clearing it the box would open
    // ticked and the Tick below would turn it off.
    Settings.Clear();
    Settings.LoadFrom(stored);
    // Starts as the wrong answer, so the check fails if the fill never runs.
    bool ticked = true;
    std::string shownTime;
    const TRun run = PressOk(Now, [&](TAlarmSettingsForm& f) {
      ticked = f.chkbTaskRemindAt->isChecked();
      shownTime = f.editReminderTime->text().toStdString();
      Tick(f.chkbBeepEvery);
      Retype(f.editBeepInterval, "15");
    });
    EXPECT_FALSE(ticked);
    EXPECT_EQ(shownTime, "12:00") << "the current time, as for no alarm";
    // The streamed text is evaluated only when the expectation fails, and then Boxes has a first
    // element.
    EXPECT_TRUE(run.Boxes.empty()) << run.Boxes.front();
    EXPECT_TRUE(run.Closed);
    EXPECT_TRUE(Changed);
    EXPECT_EQ(Result.AlarmTime, 0);
    EXPECT_EQ(Result.Message, "Call the printer");
    EXPECT_EQ(Result.Period, 15 * 60000);
    EXPECT_FALSE(Settings.AlarmArmed());
  }
}

}  // namespace

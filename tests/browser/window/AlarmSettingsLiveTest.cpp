// The alarm settings of the whole main window on its own server: opened
// from the Tools menu and from the control bar's clock, stored on the server
// on OK, and armed again from the user record at the next logon.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "LoggedOnWindowTest.h"
#include "ToDoLiveSupport.h"
#include "browser/chrome/FControlBar.h"
#include "browser/session/SessionClock.h"
#include "browser/session/flogonuser.h"
#include "browser/window/WindowChrome.h"
#include "collab/AlarmSettings.h"
#include "collab/FAlarmSettings.h"
#include "core/records/UserSettings.h"
#include "ui/controls/CPassEdit.h"

namespace {

class AlarmSettingsLive : public TLoggedOnWindowTest {
 protected:
  AlarmSettingsLive() : TLoggedOnWindowTest("alarm-settings-live") {}
  TWindowChrome& Chrome() { return *Window->Chrome(); }
};

TEST_F(AlarmSettingsLive, MenuAndClockOpenTheDialogAndTheSettingsComeBackAtTheNextLogon) {
  OpenLoggedOnWindow();
  const std::string fullName = Window->Client()->User.FullName;
  ASSERT_NE(Chrome().Alarms(), nullptr);
  EXPECT_FALSE(Chrome().Alarms()->PeriodicRunning());

  std::string title;
  bool closed = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TAlarmSettingsForm&>(dialog);
    title = form.windowTitle().toStdString();
    QTest::mouseClick(form.chkbBeepEvery, Qt::LeftButton, {}, QPoint(4, 4));
    form.editBeepInterval->setFocus();
    form.editBeepInterval->selectAll();
    QTest::keyClicks(form.editBeepInterval, "15");
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    closed = !dialog.isVisible();
    return static_cast<int>(QDialog::Rejected);
  });
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_TRUE(ChooseFromMenuBar("miTools", "miViewAlarmSettings"));
  ASSERT_TRUE(RunUntil([&] { return !title.empty(); }));
  EXPECT_EQ(title, "Alarm Settings for " + fullName);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Chrome().Alarms()->PeriodicRunning());
  EXPECT_EQ(Chrome().Alarms()->PeriodicIntervalMs(), 15 * 60000);

  // Stored on the server (operation 43).
  TEnumUser stored;
  ASSERT_TRUE(RunUntil([&] {
    stored = UserRecordAtNextLogon(Address(), "admin", "secret");
    return stored.AlarmSettings.Periodic == 1;
  }));
  EXPECT_EQ(stored.AlarmSettings.Period, 15 * 60000);

  // The clock opens the same dialog; Cancel sends nothing.
  std::string again;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TAlarmSettingsForm&>(dialog);
    again = form.windowTitle().toStdString();
    EXPECT_TRUE(form.chkbBeepEvery->isChecked());
    EXPECT_EQ(form.editBeepInterval->text().toStdString(), "15");
    return static_cast<int>(QDialog::Rejected);
  });
  QWidget* clock = Chrome().ControlBar().SessionClock();
  QTest::mouseClick(clock, Qt::LeftButton, {}, clock->rect().center());
  ASSERT_TRUE(RunUntil([&] { return !again.empty(); }));
  EXPECT_EQ(again, "Alarm Settings for " + fullName);

  // The live settings emptied here come back from the user record at the next logon.
  Chrome().Alarms()->Clear();
  EXPECT_FALSE(Chrome().Alarms()->PeriodicRunning());
  AnswerNextModal([](QDialog& dialog) {
    auto* form = qobject_cast<TLogonForm*>(&dialog);
    if (!form) return static_cast<int>(QDialog::Rejected);
    form->SetLocal(true);
    form->SetUserName("admin");
    form->editPassword->setText("secret");
    return static_cast<int>(QDialog::Accepted);
  });
  AnswerAfterLogonWizard();
  Window->ConnectionStep(crChangeLogon, 0, {});
  ASSERT_TRUE(RunUntil([&] { return State() == csLoggedOn && Chrome().Alarms()->PeriodicRunning(); }));
  EXPECT_EQ(Chrome().Alarms()->PeriodicIntervalMs(), 15 * 60000);
}

}  // namespace

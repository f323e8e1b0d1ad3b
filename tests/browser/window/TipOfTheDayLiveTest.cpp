// The tip of the day at start-up, in the whole window on its own server: the
// first project of the run brings it up while "Show Tips at Startup" is on;
// the user's untick is kept, and later projects of the run show no tip.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "LoggedOnWindowTest.h"
#include "browser/chrome/TipOfTheDay.h"
#include "core/OSettings.h"
#include "platform/Registry.h"
#include "testsupport/LiveClient.h"

namespace {

class TipOfTheDayLive : public TLoggedOnWindowTest {
 protected:
  TipOfTheDayLive() : TLoggedOnWindowTest("tip-of-day") {}

  // The answer to the tip: what it was, its check box unticked with a
  // click, closed with a click on OK.
  void AnswerTip() {
    AnswerNextModal([this](QDialog& dialog) {
      auto* tip = qobject_cast<TTipOfTheDayForm*>(&dialog);
      Shown.push_back(tip ? "tip" : dialog.windowTitle().toStdString());
      if (!tip) return static_cast<int>(QDialog::Rejected);
      StartupTicked = tip->StartupBox()->isChecked();
      QTest::mouseClick(tip->StartupBox(), Qt::LeftButton, {}, QPoint(4, tip->StartupBox()->height() / 2));
      for (QPushButton* button : tip->findChildren<QPushButton*>())
        if (button->text() == "OK") QTest::mouseClick(button, Qt::LeftButton);
      return static_cast<int>(QDialog::Accepted);
    });
  }

  std::vector<std::string> Shown;
  bool StartupTicked = false;
};

TEST_F(TipOfTheDayLive, TheFirstProjectOfTheRunShowsTheTipWhileTheSettingAsks) {
  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true) && reg.WriteBool("ShowTipOfDayOnStartup", true));
  }
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow([this](TBrowserForm&) { AnswerTip(); }));
  ASSERT_TRUE(RunUntil([&] { return !Shown.empty(); })) << "the tip shows with the first project";
  EXPECT_EQ(Shown, std::vector<std::string>{"tip"});
  EXPECT_TRUE(StartupTicked) << "it shows the setting that brought it up";
  EXPECT_FALSE(Window->Settings().ShowTipOfDayOnStartup) << "the untick is kept";

  // Another project of the same run opens without a tip.
  testsupport::TLiveClient other;
  ASSERT_TRUE(other.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t project = other.NewProject("Second");
  ASSERT_GT(project, 0);
  Window->Settings().ShowTipOfDayOnStartup = true;
  ASSERT_TRUE(OpenProject(project));
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

TEST_F(TipOfTheDayLive, WithTheSettingOffTheFirstProjectOpensWithoutIt) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow([this](TBrowserForm&) { AnswerTip(); }));
  ASSERT_TRUE(SyncWindow());
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(ClearModalAnswers(), 1u) << "the answer for a tip was left unused";
}

}  // namespace

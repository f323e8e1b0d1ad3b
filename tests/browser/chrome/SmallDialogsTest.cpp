/*
 * Checks the title rules of the new snapshot dialog and the way the tip of the day picks, shows
 * and stores its tips. Modal dialogs are driven by callbacks: AnswerNextModal must be called
 * before the code that opens the dialog, and the callback then acts on the dialog and returns its
 * result. The tip tests write their own tips file and read the outcome from the settings object,
 * which carries the index of the next tip from one showing to another.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>

#include "browser/chrome/TipOfTheDay.h"
#include "browser/viewer/FNewSnapshot.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/ohooks.h"
#include "ui/controls/CURLRichEdit.h"

namespace {

// Returns the folder and not the file, because the tips dialog is given a folder. The file is
// opened without text translation, so a "\r\n" in the test data reaches the disk unchanged, and it
// is closed when the function returns, before anything reads it. The home variable must be set in
// the environment.
std::string WriteTipsFile(const std::string& name, const std::string& text) {
  const std::string folder = std::string(std::getenv("CORVALLUMEN_HOME")) + "/" + name;
  QDir().mkpath(QString::fromStdString(folder));
  QFile file(QString::fromStdString(folder + "/" + kTipsFileName));
  file.open(QIODevice::WriteOnly);
  file.write(text.data(), static_cast<qint64>(text.size()));
  return folder;
}

// Shows the tips from the file and records the tips seen: the first, and
// then one per "Next Tip".
std::vector<std::string> SeenTips(TSettings& settings, const std::string& folder, int nextClicks) {
  std::vector<std::string> seen;
  AnswerNextModal([&](QDialog& form) {
    auto& tips = static_cast<TTipOfTheDayForm&>(form);
    seen.push_back(tips.TipText());
    // The first tip is recorded before any click, so 0 clicks give one entry and 2 clicks give
    // three.
    for (int i = 0; i < nextClicks; ++i) {
      tips.NextButton()->click();
      seen.push_back(tips.TipText());
    }
    return static_cast<int>(QDialog::Accepted);
  });
  ShowTipOfTheDay(settings, folder);
  return seen;
}

}  // namespace

TEST(SnapshotTitle, BlanksAreRefusedWithAnErrorAndTheTitleIsTrimmedAndCapped) {
  TNewSnapshotForm form;
  form.SetTitle("   ");
  std::string message;
  // Queued before accept(), which opens the error box for a blank title and waits for its answer.
  AnswerNextModal([&](QDialog& box) {
    message = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::Ok);
  });
  form.show();
  form.accept();
  EXPECT_EQ(message, "Enter a title for the new snapshot");
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Rejected);

  form.SetTitle("  News Sites ");
  form.accept();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.GetTitle(), "News Sites");
  // No answer may be left over: the one queued above was used by the error box, and the valid
  // title asked for nothing.
  EXPECT_EQ(ClearModalAnswers(), 0u);

  form.TitleEdit()->clear();
  form.TitleEdit()->insert(QString(50, 'x'));
  // 50 characters go in and 40 come back.
  EXPECT_EQ(form.GetTitle().size(), 40u);
}

TEST(TipOfTheDay, OnlyEmptyLinesGiveNoTip) {
  TSettings settings;
  const std::string folder = WriteTipsFile("empty-tips", "\n\r\n\n");
  EXPECT_EQ(SeenTips(settings, folder, 1), (std::vector<std::string>{"No tip for today", "No tip for today"}));
  // With no tips to step through, Next must not move the stored index.
  EXPECT_EQ(settings.TipOfDayIndex, 0);
  // No file at all reads the same.
  EXPECT_EQ(SeenTips(settings, folder + "/none", 0), std::vector<std::string>{"No tip for today"});
}

TEST(TipOfTheDay, IndexPastTheEndStartsAtTheFirstAndWrapsAndBreaksLines) {
  TSettings settings;
  settings.TipOfDayIndex = 7;
  // Holds five tips: blank lines are skipped, the "\r" before a line end is dropped, and the two
  // characters "^M" become a line break inside the tip.
  const std::string folder = WriteTipsFile("five-tips", "one^Mline two\r\n\ntwo\nthree\n\nfour\nfive\n");
  EXPECT_EQ(SeenTips(settings, folder, 0), std::vector<std::string>{"one\nline two"});
  EXPECT_EQ(settings.TipOfDayIndex, 1);
  settings.TipOfDayIndex = 3;
  // The index counts from 0, so 3 starts at "four". Two clicks pass "five" and wrap to the first
  // tip, and the stored index is then 1, the tip after the last one shown.
  EXPECT_EQ(SeenTips(settings, folder, 2), (std::vector<std::string>{"four", "five", "one\nline two"}));
  EXPECT_EQ(settings.TipOfDayIndex, 1);
  settings.TipOfDayIndex = -2;
  EXPECT_EQ(SeenTips(settings, folder, 0), std::vector<std::string>{"one\nline two"});
}

TEST(TipOfTheDay, TheCheckBoxIsStoredOnOkOnly) {
  TSettings settings;
  settings.ShowTipOfDayOnStartup = true;
  const std::string folder = WriteTipsFile("flag-tips", "a\n");
  AnswerNextModal([](QDialog& form) {
    static_cast<TTipOfTheDayForm&>(form).StartupBox()->setChecked(false);
    // The box is already unchecked at this point, so only the rejection keeps the setting true.
    return static_cast<int>(QDialog::Rejected);
  });
  ShowTipOfTheDay(settings, folder);
  EXPECT_TRUE(settings.ShowTipOfDayOnStartup);
  AnswerNextModal([](QDialog& form) {
    auto& tips = static_cast<TTipOfTheDayForm&>(form);
    tips.StartupBox()->setChecked(false);
    tips.accept();
    return static_cast<int>(QDialog::Accepted);
  });
  ShowTipOfTheDay(settings, folder);
  EXPECT_FALSE(settings.ShowTipOfDayOnStartup);
}

TEST(TipOfTheDay, ALinkInATipOpensInANewTab) {
  THooks hub(MainHubFirst, MainHubLast);
  std::vector<std::pair<intptr_t, std::string>> opened;
  const char tag = 0;
  hub.AddHook(hkOpenURL, MakeHookFn(&opened, &tag, [&](int32_t, intptr_t data, const std::string& text) {
                opened.emplace_back(data, text);
              }));
  TTipOfTheDayForm form(nullptr, &hub);
  auto* tip = form.findChild<TURLRichEdit*>("richTip");
  ASSERT_NE(tip, nullptr);
  ASSERT_TRUE(tip->OnHyperlinkClicked);
  tip->OnHyperlinkClicked(tip, 0, 18, QStringLiteral("http://127.0.0.1/"));
  // Lets queued events run before the hook's record is counted.
  QCoreApplication::processEvents();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, 1);
  EXPECT_EQ(opened[0].second, "http://127.0.0.1/");
}

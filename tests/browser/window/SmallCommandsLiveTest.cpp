// Small commands of the assembled main window as a user reaches them,
// logged on to its own server: a click on the status bar's collaboration
// icon opens the collaboration window; View > "Select Skin..." tiles the
// windows with the picture chosen (Cancel takes the skin away); the Help
// buttons of the Project Manager and of the to-do dialogs show help.
#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/window/WindowChrome.h"
#include "collab/FAlarmSettings.h"
#include "collab/FUserCollab.h"
#include "platform/Paths.h"
#include "ui/forms/FileDialogs.h"
#include "ui/pictures/OSkin.h"
#include "workspace/FProjects.h"

namespace {

class SmallCommandsLive : public TLoggedOnWindowTest {
 protected:
  SmallCommandsLive() : TLoggedOnWindowTest("small-commands") { Engine = &FakeEngine; }
  void TearDown() override {
    SetSkin(nullptr);
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }
  // The text of the box a click on the button shows (the help pages are
  // not installed beside the test program: the box says where they were
  // looked for).
  std::string BoxOfClick(QAbstractButton* button) {
    std::string text;
    AnswerNextModal([&text](QDialog& form) {
      if (auto* box = qobject_cast<QMessageBox*>(&form)) text = box->text().toStdString();
      return int(QMessageBox::Ok);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    RunUntil([&] { return !text.empty(); });
    ClearModalAnswers();
    return text;
  }
  TFakeEngine FakeEngine;  // TearDown frees the window before it
};

}  // namespace

TEST_F(SmallCommandsLive, AClickOnTheCollaborationIconOpensTheCollaborationWindow) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  TWindowChrome& chrome = *Window->Chrome();
  TWebStatusBar& bar = chrome.StatusBar();
  ASSERT_TRUE(RunUntil([&] {
    bar.repaint();
    return !chrome.Panels().CollabPanelRect().isEmpty();
  })) << "the collaboration panel is drawn";
  ASSERT_FALSE(Window->CollabWindow().Form() && Window->CollabWindow().Form()->isVisible());
  QTest::mouseClick(&bar, Qt::LeftButton, {}, chrome.Panels().CollabPanelRect().center());
  EXPECT_TRUE(RunUntil([&] { return Window->CollabWindow().Form() && Window->CollabWindow().Form()->isVisible(); }));
}

TEST_F(SmallCommandsLive, SelectSkinTilesThePictureChosenAndCancelTakesTheSkinAway) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  const std::string picture = DataDir() + "/walk-skin.bmp";
  QImage tile(16, 16, QImage::Format_RGB32);
  tile.fill(QColor(20, 140, 60));
  ASSERT_TRUE(tile.save(QString::fromStdString(picture), "BMP"));

  std::string caption;
  AnswerNextModal([&caption, picture](QDialog& dialog) {
    caption = dialog.windowTitle().toStdString();
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miHelpSkin"));
  ASSERT_TRUE(RunUntil([&] { return !caption.empty(); }));
  EXPECT_EQ(caption, "Select 16 or 256 color skin graphic");
  EXPECT_EQ(Skin(), nullptr);

  AnswerNextFileDialog(picture);
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miHelpSkin"));
  ASSERT_TRUE(RunUntil([&] { return Skin() != nullptr; }));
  EXPECT_EQ(Skin()->Bitmap().toImage().pixelColor(3, 3), QColor(20, 140, 60));

  // Cancel: the skin goes.
  AnswerNextModal(QDialog::Rejected);
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miHelpSkin"));
  EXPECT_TRUE(RunUntil([&] { return Skin() == nullptr; }));
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

TEST_F(SmallCommandsLive, HelpButtonsOfTheProjectManagerAndTheAlarmSettingsShowHelp) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  const std::string missing = "The help pages are not installed";
  QTest::keyClick(Window.get(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(RunUntil([&] { return Window->ProjectsWindow().Form() && Window->ProjectsWindow().Form()->isVisible(); }));
  EXPECT_EQ(BoxOfClick(Window->ProjectsWindow().Form()->btnHelp).rfind(missing, 0), 0u);

  // The alarm settings' Help, inside the dialog.
  std::string shown;
  AnswerNextModal([&](QDialog& dialog) {
    auto* help = dialog.findChild<QPushButton*>("btnHelp");
    if (help) shown = BoxOfClick(help);
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(ChooseFromMenuBar("miTools", "miViewAlarmSettings"));
  EXPECT_TRUE(RunUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown.rfind(missing, 0), 0u) << shown;
}

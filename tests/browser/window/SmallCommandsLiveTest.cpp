// Small commands of the assembled main window as a user reaches them,
// logged on to its own server: a click on the status bar's collaboration
// icon opens the collaboration window; View > "Select Skin..." tiles the
// windows with the picture chosen (Cancel takes the skin away; a file that
// is no picture takes it away too, and says why).
#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <fstream>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/window/WindowChrome.h"
#include "collab/FUserCollab.h"
#include "platform/Paths.h"
#include "ui/forms/FileDialogs.h"
#include "ui/pictures/OSkin.h"

namespace {

// The skin is reached through free functions and not through the window, so it would outlast a
// test; the teardown takes it away so that each test starts without one.
class SmallCommandsLive : public TLoggedOnWindowTest {
 protected:
  // The body runs once FakeEngine is built, and before a test opens the window that is to use it.
  SmallCommandsLive() : TLoggedOnWindowTest("small-commands") { Engine = &FakeEngine; }
  void TearDown() override {
    SetSkin(nullptr);
    // Window is null when a test failed before opening it.
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }
  TFakeEngine FakeEngine;  // TearDown frees the window before it
};

}  // namespace

TEST_F(SmallCommandsLive, AClickOnTheCollaborationIconOpensTheCollaborationWindow) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  TWindowChrome& chrome = *Window->Chrome();
  TWebStatusBar& bar = chrome.StatusBar();
  // The panel's rectangle stays empty until the bar has been painted, so each poll forces a paint
  // at once; the click below needs the rectangle for its position.
  ASSERT_TRUE(RunUntil([&] {
    bar.repaint();
    return !chrome.Panels().CollabPanelRect().isEmpty();
  })) << "the collaboration panel is drawn";
  // With the window already up, the wait at the end would pass without the click doing anything.
  ASSERT_FALSE(Window->CollabWindow().Form() && Window->CollabWindow().Form()->isVisible());
  QTest::mouseClick(&bar, Qt::LeftButton, {}, chrome.Panels().CollabPanelRect().center());
  EXPECT_TRUE(RunUntil([&] { return Window->CollabWindow().Form() && Window->CollabWindow().Form()->isVisible(); }));
}

TEST_F(SmallCommandsLive, SelectSkinTilesThePictureChosenAndCancelTakesTheSkinAway) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  const std::string picture = DataDir() + "/walk-skin.bmp";
  // One colour throughout, stored without loss as BMP: any pixel, such as (3, 3) below, must come
  // back as exactly (20, 140, 60).
  QImage tile(16, 16, QImage::Format_RGB32);
  tile.fill(QColor(20, 140, 60));
  ASSERT_TRUE(tile.save(QString::fromStdString(picture), "BMP"));

  std::string caption;
  // The answer is set before the menu is chosen, since the dialog is modal. This one only reads
  // the title and cancels; a caption that is no longer empty tells the wait below that the dialog
  // came.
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
  // A skin is set at this point, so its absence afterwards comes from this Cancel.
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miHelpSkin"));
  EXPECT_TRUE(RunUntil([&] { return Skin() == nullptr; }));
  // No answer is left over, so every dialog expected did open.
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

TEST_F(SmallCommandsLive, SelectSkinOfAFileThatIsNoPictureSaysSoAndLeavesNoSkin) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  const std::string picture = DataDir() + "/walk-skin.bmp";
  QImage tile(16, 16, QImage::Format_RGB32);
  tile.fill(QColor(20, 140, 60));
  ASSERT_TRUE(tile.save(QString::fromStdString(picture), "BMP"));
  // A good skin comes first; without it, finding none at the end would not show that the bad file
  // took it away.
  AnswerNextFileDialog(picture);
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miHelpSkin"));
  ASSERT_TRUE(RunUntil([&] { return Skin() != nullptr; }));

  const std::string notAPicture = DataDir() + "/notes.gif";
  // The unnamed stream closes at the end of the statement, so the words are on disk before the
  // file is chosen.
  std::ofstream(notAPicture) << "plain words, no picture";
  AnswerNextFileDialog(notAPicture);
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miHelpSkin"));
  const std::string told = "Cannot load the skin " + notAPicture;
  ASSERT_TRUE(RunUntil([&] { return Window->LastShownBox().Text.find(told) != std::string::npos; }))
      << "the failure is told; the last box: " << Window->LastShownBox().Text;
  EXPECT_EQ(Skin(), nullptr);
  EXPECT_EQ(ClearModalAnswers(), 0u);
  QMessageBox* box = Window->LastBoxWidget();
  ASSERT_NE(box, nullptr);
  // No modal answer was set for this box, so the test presses OK itself and waits until the window
  // no longer holds it.
  QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return Window->LastBoxWidget() == nullptr; }));
}

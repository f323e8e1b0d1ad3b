// The snippet box on the assembled main window's toolbar, logged on to the
// project server in this process: clicked, its popup menu, the snippet
// options from the Tools menu, and the project events it follows.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/viewer/tab/OBrowserTab.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowSeams.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Paths.h"
#include "snippets/SnippetBox.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetOptionsForm.h"

namespace {

class SnippetBoxLive : public TLoggedOnWindowTest {
 protected:
  SnippetBoxLive() : TLoggedOnWindowTest("snippet-box") { Engine = &FakeEngine; }
  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    TFakeFrame page;
    page.Title = "Optics";
    page.Text = "Lasers focus light.";
    FakeEngine.AddPage(kPage, page);
    seam::SetSeamRecorder([this](const std::string& name) { Seams.push_back(name); });
  }
  void TearDown() override {
    seam::SetSeamRecorder({});
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }
  TZTWSnippetBox& Box() { return *Window->SnippetBox(); }
  // The box's toolbar shows with a browser tab.
  void ShowPage() {
    Window->Viewer()->GoUrl(kPage, kGoCurrent);
    ASSERT_TRUE(RunUntil([&] { return Box().isVisible(); }));
  }

  static constexpr const char* kPage = "http://fake.test/optics";
  TFakeEngine FakeEngine;  // TearDown frees the window before it
  std::vector<std::string> Seams;
};

TEST_F(SnippetBoxLive, AClickOnTheToolbarBoxShowsTheSnippetTab) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_NO_FATAL_FAILURE(ShowPage());
  EXPECT_EQ(Box().parentWidget(), &Window->Viewer()->Toolbar());
  EXPECT_EQ(Box().size(), QSize(20, 20));
  const QPoint centre(10, 10);
  QTest::mouseMove(&Box(), centre);
  ASSERT_TRUE(RunUntil([&] { return Box().Hot(); }));
  THtmlViewerFrame& frame = *Window->Viewer();
  TBrowserTabSheet* page = frame.CurrentBrowserTab();
  QTest::mouseClick(&Box(), Qt::LeftButton, {}, centre);
  ASSERT_TRUE(RunUntil([&] { return frame.SnippetTab && frame.CurrentBrowserTab() == frame.SnippetTab; }));
  TBrowserTabSheet* snippets = frame.SnippetTab;
  EXPECT_NE(snippets, page);
  ASSERT_TRUE(frame.ActivateTab(page));

  // The right button opens the box's own menu.
  QContextMenuEvent menuKey(QContextMenuEvent::Mouse, centre, Box().mapToGlobal(centre));
  QCoreApplication::sendEvent(&Box(), &menuKey);
  QMenu* menu = Box().Menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(RunUntil([&] { return menu->isVisible(); }));
  std::vector<std::string> captions;
  for (QAction* item : menu->actions()) captions.push_back(item->text().toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"&View Snippets", "&Add Note...", "&Snippets Options..."}));
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[0]).center());
  ASSERT_TRUE(RunUntil([&] { return frame.CurrentBrowserTab() == snippets; }));
  EXPECT_EQ(frame.SnippetTab, snippets);
}

TEST_F(SnippetBoxLive, TheOptionsFromTheToolsMenuReachTheServerAndTheBox) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  EXPECT_EQ(Box().WarningThreshold, Window->Client()->User.SnippetConfig.WarningSize);
  std::string caption;
  AnswerNextModal([&](QDialog& form) {
    caption = form.windowTitle().toStdString();
    auto* edit = form.findChild<QLineEdit*>("editWarningSize");
    if (!edit) return int(QDialog::Rejected);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "40");
    QTest::mouseClick(form.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    return form.result();
  });
  ASSERT_TRUE(Window->MainMenu().Item("miViewSnippetOptions")->isEnabled());
  ASSERT_TRUE(ChooseFromMenuBar("miTools", "miViewSnippetOptions"));
  ASSERT_TRUE(RunUntil([&] { return ClearModalAnswers() == 0 && Box().WarningThreshold == 40; }));
  EXPECT_EQ(caption, "Snippet Options");
  // The server keeps the user's new setting: it comes back with the next logon's user record.
  ASSERT_TRUE(RunUntil([&] { return Window->Client()->User.SnippetConfig.WarningSize == 40; }));
}

TEST_F(SnippetBoxLive, AProjectChangeWritesTheViewFolderAnew) {
  OpenLoggedOnWindow();
  TSnippetManager* manager = Box().SnippetManager();
  ASSERT_NE(manager, nullptr);
  const std::string frameset = manager->FramesetFileName();
  ASSERT_TRUE(FileExists(frameset));
  ASSERT_TRUE(std::remove(frameset.c_str()) == 0);
  Window->Hooks().Fire(hkProjectChanged, 0, {});
  EXPECT_TRUE(FileExists(frameset)) << "hub 133 rebuilt the pages";
}

}  // namespace

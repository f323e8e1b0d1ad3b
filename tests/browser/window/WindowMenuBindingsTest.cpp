// What the main window binds to its menus without a server: the control
// bar's titles and buttons run the window's commands, the page font size
// goes through the user's GUI record to the view frame, and the Edit menu
// follows the focused control.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "WindowTestSupport.h"
#include "browser/chrome/FControlBar.h"
#include "browser/chrome/MainMenu.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/WindowChrome.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/forms/FBase.h"

TEST(WindowMenuBindings, TheControlBarsTitlesAndButtonsRunTheWindowsCommands) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  TSeamLog seams;
  TControlBarFrame& bar = window.Form->Chrome()->ControlBar();
  bar.ProjectTitle()->setEnabled(true);
  bar.ProjectTitle()->click();
  EXPECT_FALSE(seams.Has("Command frmHtmlViewerbtnProjectPropertiesClick")) << "the window's own command";
  EXPECT_EQ(window.Form->ProjectsWindow().Form(), nullptr) << "not the Project Manager";
  // Without a project there is no history window: the Roamrecorder command
  // runs and finds nothing to show.
  bar.TrailButton(0)->click();
  EXPECT_FALSE(seams.Has("Command miViewHistoryClick")) << "the Roamrecorder is the window's own command";
  EXPECT_FALSE(bar.TrailButton(0)->isChecked());
  bar.UserTitle()->setEnabled(true);
  bar.UserTitle()->click();
  // "Login..." feeds 0x81A3 into the connection once the click has returned.
  EXPECT_TRUE(ProcessMessagesUntil([&] { return !window.Calls.empty(); }, 2000));
  EXPECT_EQ(window.Calls, (std::vector<std::string>{"Step 0x81a3 0 "}));
}

TEST(WindowMenuBindings, TextSizeItemsSetTheUsersPageFontAndTheFrameFollows) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  TBrowserForm& form = *window.Form;
  EXPECT_EQ(form.Viewer()->TextSize(), 2) << "medium from start-up";
  const std::pair<const char*, int> sizes[] = {
      {"miViewFontLargest", 4}, {"miViewFontSmallest", 0}, {"miViewFontLarger", 3}, {"miViewFontMedium", 2}};
  for (const auto& [item, size] : sizes) {
    form.MainMenu().Item(item)->trigger();
    EXPECT_EQ(form.Client()->GUIConfig.FontSize(), size) << item;
    EXPECT_EQ(form.Viewer()->TextSize(), size) << item;
  }
}

TEST(WindowMenuBindings, TheEditMenuFollowsTheFocusedControl) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  TBrowserForm& form = *window.Form;
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QLineEdit* address = form.Viewer()->UrlBox().lineEdit();
  ASSERT_NE(address, nullptr);
  auto* other = new QLineEdit(&form);
  other->setReadOnly(true);
  other->show();

  address->setText("http://127.0.0.1:9/");
  address->selectAll();
  QWidget* box = &form.Viewer()->UrlBox();
  box->setFocus();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return QApplication::focusWidget() == box; }, 2000))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
  TMainMenu& menu = form.MainMenu();
  EXPECT_TRUE(menu.Item("miEditCopy")->isEnabled());
  EXPECT_TRUE(menu.Item("miEditCut")->isEnabled());
  EXPECT_TRUE(menu.Item("miEditSelectAll")->isEnabled());

  other->setFocus();  // read-only, nothing selected
  ASSERT_TRUE(ProcessMessagesUntil([&] { return QApplication::focusWidget() == other; }, 2000));
  EXPECT_FALSE(menu.Item("miEditCopy")->isEnabled());
  EXPECT_FALSE(menu.Item("miEditCut")->isEnabled());
  EXPECT_FALSE(menu.Item("miEditPaste")->isEnabled());
  EXPECT_TRUE(menu.Item("miEditSelectAll")->isEnabled());
}

// The user's picture before the title and the names themselves answer a
// click of the mouse: the picture logs on, the project's name starts the
// project wizard and the user's name opens the configuration. (The project's
// picture opens the Project Manager, which needs a logon: ProjectControlsLive.)
TEST(WindowMenuBindings, TheControlBarsUserPictureAndNamesAnswerAClick) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  TBrowserForm& form = *window.Form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TControlBarFrame& bar = form.Chrome()->ControlBar();
  bar.SetProjectName("Lenses", "/tmp/Lenses", 0);
  bar.SetUserName("alice");

  window.Calls.clear();
  QTest::mouseClick(bar.UserHotspot(), Qt::LeftButton);
  auto loggingOn = [&] {
    return std::find(window.Calls.begin(), window.Calls.end(), "Step 0x81a3 0 ") != window.Calls.end();
  };
  EXPECT_TRUE(ProcessMessagesUntil(loggingOn, 2000)) << "the user picture logs on";

  const struct {
    QWidget* name;
    const char* dialog;
  } names[] = {{bar.ProjectLabel(), "TNewProjectWizForm"}, {bar.UserLabel(), "TConfigForm"}};
  for (const auto& [name, dialog] : names) {
    std::string shown;
    AnswerNextModal([&shown](QDialog& box) {
      shown = box.metaObject()->className();
      return int(QDialog::Rejected);
    });
    QTest::mouseClick(name, Qt::LeftButton);
    EXPECT_TRUE(ProcessMessagesUntil([&] { return !shown.empty(); }, 5000)) << dialog;
    EXPECT_EQ(shown, dialog);
    ClearModalAnswers();
  }
}

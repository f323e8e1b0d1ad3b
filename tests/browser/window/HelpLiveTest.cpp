// Help as a user reaches it in the assembled main window, logged on to its
// own server, with the help book installed beside the test program: F1 opens
// the page of the focused control (found up its parents), in the main window
// and in a dialog; Help buttons open their window's page; Help > Help Topics
// opens the contents; Help > About... shows one About window with the
// program's version.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "browser/chrome/FSplash.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "collab/FAlarmSettings.h"
#include "core/FileUtils.h"
#include "web/tab/OBrowserTab.h"
#include "workspace/FProjects.h"

namespace {

class HelpLive : public TLoggedOnWindowTest {
 protected:
  HelpLive() : TLoggedOnWindowTest("help-live") { Engine = &FakeEngine; }
  void TearDown() override {
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }
  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  // The browser tabs showing the help page (for example "12000.html").
  int HelpTabs(const std::string& page) {
    const std::string suffix = "/help/" + page;
    int count = 0;
    for (int i = 0; i < Frame().TabCount(); ++i) {
      auto* tab = dynamic_cast<TBrowserTabSheet*>(Frame().TabAtIndex(i));
      if (tab && tab->URL().size() >= suffix.size() &&
          tab->URL().compare(tab->URL().size() - suffix.size(), suffix.size(), suffix) == 0)
        ++count;
    }
    return count;
  }
  bool Current(const std::string& page) {
    TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
    const std::string suffix = "/help/" + page;
    return tab && Frame().CurrentTab() == tab && tab->URL().size() >= suffix.size() &&
           tab->URL().compare(tab->URL().size() - suffix.size(), suffix.size(), suffix) == 0;
  }
  // Makes the window active and waits until it is.
  bool Activate(QWidget* window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return RunUntil([&] { return QApplication::activeWindow() == window; });
  }
  TFakeEngine FakeEngine;  // TearDown frees the window before it
};

}  // namespace

TEST_F(HelpLive, F1AndTheHelpButtonOfTheProjectManagerOpenItsPage) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  QTest::keyClick(Window.get(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(RunUntil([&] { return Window->ProjectsWindow().Form() && Window->ProjectsWindow().Form()->isVisible(); }));
  TProjectsForm* manager = Window->ProjectsWindow().Form();

  QTest::mouseClick(manager->btnHelp, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return Current("12000.html"); }));

  // F1 to the control that has the focus in the Project Manager.
  ASSERT_TRUE(Activate(manager));
  QWidget* focus = manager->focusWidget() ? manager->focusWidget() : manager;
  QTest::keyClick(focus, Qt::Key_F1);
  EXPECT_TRUE(RunUntil([&] { return HelpTabs("12000.html") == 2; })) << HelpTabs("12000.html");
}

TEST_F(HelpLive, F1InTheMainWindowOpensThePageOfTheFocusedPart) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  // The Project Organizer's tab, then its Project Bookmarks section, by clicks.
  THtmlTabStrip& strip = Frame().Strip();
  QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.tabRect(0).center());
  ASSERT_TRUE(RunUntil([&] { return Frame().CurrentTab() == Frame().FirstPageTab(); }));
  auto* lookOut = Frame().FirstPage().findChild<QListWidget*>("obExtras");
  ASSERT_NE(lookOut, nullptr);
  const int bookmarks = kSectionBookmarks - 1;
  QTest::mouseClick(lookOut->viewport(), Qt::LeftButton, {}, lookOut->visualItemRect(lookOut->item(bookmarks)).center());
  ASSERT_TRUE(RunUntil([&] { return Frame().FirstPage().Section() == kSectionBookmarks; }));
  QWidget* section = Frame().FirstPage().SectionPage(kSectionBookmarks);
  QAbstractItemView* list = nullptr;
  for (auto* view : section->findChildren<QAbstractItemView*>())
    if (view->isVisible() && !list) list = view;
  ASSERT_NE(list, nullptr) << "the bookmarks section shows a list";
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 5));
  ASSERT_TRUE(RunUntil([&] { return section->isAncestorOf(QApplication::focusWidget()); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  ASSERT_TRUE(RunUntil([&] { return Current("2100.html"); }));

  // Now a browser tab (the help page itself) has the focus: the browser tab's page.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Window.get(), Qt::Key_F1);
  EXPECT_TRUE(RunUntil([&] { return Current("1100.html"); }));
}

TEST_F(HelpLive, F1AndHelpInADialogOpenItsPageAndHelpTopicsTheContents) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  bool pressed = false;
  AnswerNextModal([&](QDialog& dialog) {
    EXPECT_NE(qobject_cast<TAlarmSettingsForm*>(&dialog), nullptr);
    EXPECT_TRUE(Activate(&dialog));
    QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_F1);
    EXPECT_TRUE(RunUntil([&] { return HelpTabs("22100.html") == 1; }));
    auto* help = dialog.findChild<QPushButton*>("btnHelp");
    EXPECT_NE(help, nullptr);
    if (help) QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_TRUE(RunUntil([&] { return HelpTabs("22100.html") == 2; }));
    pressed = true;
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(ChooseFromMenuBar("miTools", "miViewAlarmSettings"));
  ASSERT_TRUE(RunUntil([&] { return pressed; }));

  ASSERT_TRUE(ChooseFromMenuBar("miHelp", "miHelpContents"));
  EXPECT_TRUE(RunUntil([&] { return Current("index.html"); }));
}

TEST_F(HelpLive, AboutShowsOneWindowWithTheVersion) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  auto abouts = [&] {
    QList<TSplashForm*> shown;
    for (TSplashForm* form : Window->findChildren<TSplashForm*>())
      if (form->isVisible()) shown << form;
    return shown;
  };
  ASSERT_TRUE(ChooseFromMenuBar("miHelp", "miHelpAbout"));
  ASSERT_TRUE(RunUntil([&] { return abouts().size() == 1; }));
  TSplashForm* about = abouts().front();
  auto* version = about->findChild<QLabel*>("lblVersion");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text().toStdString(), "Issue: " + ProgramVersionText());
  EXPECT_TRUE(version->text().startsWith("Issue: v")) << version->text().toStdString();

  // A second click brings the same window forward.
  ASSERT_TRUE(Activate(Window.get()));
  ASSERT_TRUE(ChooseFromMenuBar("miHelp", "miHelpAbout"));
  EXPECT_TRUE(RunUntil([&] { return QApplication::activeWindow() == about; }));
  EXPECT_EQ(abouts(), QList<TSplashForm*>{about});
}

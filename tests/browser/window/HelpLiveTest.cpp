// Help as a user reaches it in the assembled main window, logged on to its
// own server, with the help book installed beside the test program: F1 opens
// the page of the focused control (found up its parents), in the main window,
// in a dialog and in the side windows (the Roamrecorder, Pathferret's find
// window); Help buttons open their window's page; Help > Help Topics opens
// the contents; every help page shows in one help tab, however often F1 is
// pressed; help pages and the questions page are no research of the open
// project (no page hit, no history entry, no tab reopened at the next visit);
// Help > About... shows one About window with the program's version.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QMessageBox>
#include <QTest>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "analysis/FFind.h"
#include "analysis/UserPerfStats.h"
#include "browser/chrome/FSplash.h"
#include "browser/ports/HistoryWindowPort.h"
#include "browser/ports/KeywordWindowPort.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/OpenTabs.h"
#include "browser/window/WindowResearchStats.h"
#include "collab/FAlarmSettings.h"
#include "core/FileUtils.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"
#include "workspace/FHistory.h"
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
  // The browser tabs showing any page of the help book.
  std::vector<TBrowserTabSheet*> AllHelpTabs() {
    std::vector<TBrowserTabSheet*> tabs;
    for (int i = 0; i < Frame().TabCount(); ++i) {
      auto* tab = dynamic_cast<TBrowserTabSheet*>(Frame().TabAtIndex(i));
      if (tab && IsHelpOrQuestions(tab->URL())) tabs.push_back(tab);
    }
    return tabs;
  }
  static bool IsHelpOrQuestions(const std::string& url) {
    return url.find("/help/") != std::string::npos || url.find("faqkvr.htm") != std::string::npos;
  }
  // How many pages the one help tab has shown (its history's length); 0
  // while there is none or more than one.
  int HelpPagesShown() {
    const std::vector<TBrowserTabSheet*> tabs = AllHelpTabs();
    if (tabs.size() != 1 || !tabs.front()->Browser()) return 0;
    std::vector<std::string> urls, titles;
    int current = 0;
    if (!tabs.front()->Browser()->Host().GetEntries(urls, titles, current)) return 0;
    return static_cast<int>(urls.size());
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
  // F1 to the control that has the focus in the window, once it is active.
  bool PressF1In(QWidget* window) {
    if (!Activate(window)) return false;
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_F1);
    return true;
  }
  THistoryForm* Roamrecorder() { return Window->Projects() ? Window->Projects()->History().Form() : nullptr; }
  TFindWordForm* FindWindow() { return Window->KeywordWindow().Form(); }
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

  // F1 to the control that has the focus in the Project Manager shows the
  // page once more, in the same tab.
  ASSERT_TRUE(PressF1In(manager));
  EXPECT_TRUE(RunUntil([&] { return HelpPagesShown() == 2; })) << HelpPagesShown();
  EXPECT_EQ(HelpTabs("12000.html"), 1);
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
    EXPECT_TRUE(RunUntil([&] { return HelpPagesShown() == 2; })) << HelpPagesShown();
    EXPECT_EQ(HelpTabs("22100.html"), 1);
    pressed = true;
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(ChooseFromMenuBar("miTools", "miViewAlarmSettings"));
  ASSERT_TRUE(RunUntil([&] { return pressed; }));

  ASSERT_TRUE(ChooseFromMenuBar("miHelp", "miHelpContents"));
  EXPECT_TRUE(RunUntil([&] { return Current("index.html"); }));
}

// F1 in the Encrypt Files chooser (Tools > Encrypt Files...) shows the page
// about encrypting files, not the contents.
TEST_F(HelpLive, F1InTheEncryptFilesChooserOpensItsPage) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  bool pressed = false;
  AnswerNextModal([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Select Files to Encrypt");
    EXPECT_TRUE(Activate(&dialog));
    QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_F1);
    EXPECT_TRUE(RunUntil([&] { return !AllHelpTabs().empty(); }));
    pressed = true;
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(ChooseFromMenuBar("miTools", "miProjectEncryptFiles"));
  ASSERT_TRUE(RunUntil([&] { return pressed; }));
  EXPECT_TRUE(RunUntil([&] { return Current("17100.html"); }));
  EXPECT_EQ(HelpTabs("17100.html"), 1);
}

// The side windows are windows of their own: F1 there shows the page of
// their focused control as in any other window, the contents where no
// control up the chain has a page.
TEST_F(HelpLive, F1InTheSideWindowsOpensTheirPage) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  struct TCase {
    const char* Menu;
    const char* Item;
    std::function<QWidget*()> Window;
    const char* Page;
  };
  const TCase cases[] = {
      {"miView", "miViewHistory", [this] { return static_cast<QWidget*>(Roamrecorder()); }, "14000.html"},
      {"miTools", "miToolsPathferret", [this] { return static_cast<QWidget*>(FindWindow()); }, "index.html"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Item);
    ASSERT_TRUE(Activate(Window.get()));
    ASSERT_TRUE(ChooseFromMenuBar(c.Menu, c.Item));
    ASSERT_TRUE(RunUntil([&] { return c.Window() && c.Window()->isVisible(); }));
    ASSERT_TRUE(PressF1In(c.Window()));
    EXPECT_TRUE(RunUntil([&] { return Current(c.Page); }));
    c.Window()->hide();
  }
  EXPECT_EQ(AllHelpTabs().size(), 1u);
}

// F1 pressed again and again shows its page in the one help tab: the strip
// never fills up to the question about replacing the oldest tab.
TEST_F(HelpLive, EveryF1ShowsItsPageInTheOneHelpTab) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  const int before = Frame().BrowserTabCount();
  bool asked = false;
  AnswerNextModal([&asked](QDialog&) {
    asked = true;
    return int(QDialog::Rejected);
  });
  for (int press = 1; press <= 12; ++press) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Window.get(), Qt::Key_F1);
    ASSERT_TRUE(RunUntil([&] { return HelpPagesShown() == press || asked; }))
        << "press " << press << ": " << AllHelpTabs().size() << " help tabs";
    ASSERT_FALSE(asked) << "press " << press;
  }
  EXPECT_EQ(ClearModalAnswers(), 1u) << "no box was asked";
  EXPECT_EQ(Frame().BrowserTabCount(), before + 1);
}

// Help pages and the questions page read in a project are not its research.
// A page becomes a visit when it is left: after research pages, help pages
// and the questions page were left, the project, closed and opened again,
// lists the research page alone among its new visits, its statistics count
// no more, and the tabs it reopens hold no help.
TEST_F(HelpLive, HelpPagesAreNoResearchOfTheOpenProject) {
  const std::string research = "http://127.0.0.1:9/help-free-research.html";
  const std::string further = "http://127.0.0.1:9/help-free-further.html";
  for (const std::string& url : {research, further}) {
    TFakeFrame page;
    page.Title = "Coating research";
    page.Text = "Anti-reflective coatings of lenses.";
    FakeEngine.AddPage(url, page);
  }
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  const int32_t project = Window->CurrentProjectId();
  const TProjectSwitcher& switcher = Session().Projects()->Switch;
  TUserPerfStats* perf = Window->ResearchStats()->PerfStats();
  ASSERT_TRUE(RunUntil([&] { return switcher.Lists().URLs && switcher.Lists().URLs->IsComplete(); }));
  std::set<int32_t> known;
  for (const auto& visit : switcher.Lists().URLs->Items()) known.insert(visit->Id);
  ASSERT_TRUE(RunUntil([&] { return perf->ProjectInfo.Pages == static_cast<int32_t>(known.size()); }))
      << perf->ProjectInfo.Pages << " page hits, " << known.size() << " visits";
  const auto shows = [&](TBrowserTabSheet* tab, const std::string& url) {
    return RunUntil([&] { return tab->URL() == url && !tab->Frames().empty() && !tab->Browser()->Host().Busy(); });
  };

  // A research page read and left for another.
  TBrowserTabSheet* tab = Frame().GoUrl(research, kGoNewTab);
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(shows(tab, research));
  Frame().GoUrl(further, kGoCurrent);
  ASSERT_TRUE(shows(tab, further));
  // Help by F1, then the contents, then the questions page, left for a research page.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Window.get(), Qt::Key_F1);
  ASSERT_TRUE(RunUntil([&] { return Current("1100.html") && !Frame().CurrentBrowserTab()->Frames().empty(); }));
  ASSERT_TRUE(ChooseFromMenuBar("miHelp", "miHelpContents"));
  ASSERT_TRUE(RunUntil([&] { return Current("index.html") && !Frame().CurrentBrowserTab()->Frames().empty(); }));
  AnswerNextModal(QMessageBox::No);  // "Check website for latest updates?"
  ASSERT_TRUE(ChooseFromMenuBar("miHelp", "miHelpLastestUpdatesandFAQ"));
  TBrowserTabSheet* questions = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    questions = Frame().CurrentBrowserTab();
    return questions && questions->URL().find("faqkvr.htm") != std::string::npos && !questions->Frames().empty();
  }));
  Frame().GoUrl(research, kGoCurrent);
  ASSERT_TRUE(shows(questions, research));

  ASSERT_TRUE(CloseProject());
  ASSERT_TRUE(OpenProject(project));
  ASSERT_TRUE(RunUntil([&] { return switcher.Lists().URLs && switcher.Lists().URLs->IsComplete(); }));
  std::vector<std::string> added;
  for (const auto& visit : switcher.Lists().URLs->Items())
    if (!known.count(visit->Id)) added.push_back(visit->Url);
  EXPECT_NE(std::find(added.begin(), added.end(), research), added.end()) << "the research page is a visit";
  for (const std::string& url : added) EXPECT_FALSE(IsHelpOrQuestions(url)) << url;
  const auto hits = static_cast<int32_t>(known.size() + added.size());
  EXPECT_TRUE(RunUntil([&] { return perf->ProjectInfo.Pages == hits; }))
      << perf->ProjectInfo.Pages << " page hits, " << hits << " visits";

  // The research pages come back; the help does not.
  ASSERT_TRUE(RunUntil([&] {
    int reopened = 0;
    for (int i = 0; i < Frame().TabCount(); ++i)
      if (auto* open = dynamic_cast<TBrowserTabSheet*>(Frame().TabAtIndex(i)))
        reopened += open->URL() == research || open->URL() == further;
    return reopened == 2 && !Frame().OpenTabs().Loading();
  }));
  EXPECT_TRUE(AllHelpTabs().empty()) << AllHelpTabs().front()->URL();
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

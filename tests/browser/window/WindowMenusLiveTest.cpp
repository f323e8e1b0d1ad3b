// The whole main window, logged on against its own server, driven through
// its real menu bar: commands reach the view frame, the Project menu's
// rules follow the current tab, and the Windows menu lists the tabs with
// stable Ctrl+digit shortcuts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "CommandWalk.h"
#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "browser/chrome/MainMenu.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/HtmlTabStrip.h"
#include "browser/viewer/SnapshotCommands.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowSession.h"
#include "platform/Paths.h"
#include "testsupport/LiveClient.h"
#include "web/tab/OBrowserTab.h"

namespace {

class WindowMenusLive : public TLoggedOnWindowTest {
 protected:
  WindowMenusLive() : TLoggedOnWindowTest("window-menus") { Engine = &FakeEngine; }

  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  TMainMenu& Menu() { return Window->MainMenu(); }
  // Runs a menu item as a click on it would.
  void Click(const char* name) {
    QAction* item = Menu().Item(name);
    ASSERT_NE(item, nullptr) << name;
    item->trigger();
  }
  // Opens a menu of the bar: its rules run as they do before it shows.
  void Open(const char* name) { Q_EMIT Menu().Menu(name)->aboutToShow(); }
  std::string CurrentUrl() {
    TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
    return tab ? tab->URL() : std::string();
  }
  QAction* Snapshots() { return Window->SnapshotCommands()->SnapshotsMenu()->menuAction(); }
  bool Shown(const char* name) { return Menu().Item(name)->isVisible(); }
  std::vector<QAction*> WindowItems() {
    std::vector<QAction*> items;
    for (QAction* item : Window->Chrome()->WindowsMenuWidget().actions())
      if (item->data().isValid()) items.push_back(item);
    return items;
  }
  void OpenNewProject() {
    testsupport::TLiveClient b;
    ASSERT_TRUE(b.ConnectAndLogon(Address(), "admin", "secret"));
    const int32_t project = b.NewProject("Menus");
    ASSERT_GT(project, 0);
    ASSERT_TRUE(TLoggedOnWindowTest::OpenProject(project));
    ASSERT_EQ(Window->CurrentProjectId(), project);
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
};

}  // namespace

TEST_F(WindowMenusLive, TheBarShowsTheMenusInOrderWithTheCornerBar) {
  OpenLoggedOnWindow();
  ASSERT_TRUE(CloseProject());
  std::vector<QString> titles;
  for (QAction* item : Window->menuBar()->actions())
    if (item->isVisible()) titles.push_back(item->text());
  EXPECT_EQ(titles, (std::vector<QString>{"&Project", "&Edit", "&View", "&Go", "&Tools", "&Windows", "&Help"}));
  QWidget* corner = Window->menuBar()->cornerWidget(Qt::TopRightCorner);
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner, Menu().CornerBar());
  for (const char* button : {"miFavoritesButton", "miLinksButton", "miOfficeButton", "miCloseButton"})
    EXPECT_NE(corner->findChild<QWidget*>(button), nullptr) << button;
  // The chrome's Windows menu took the table's place, the snapshot
  // commands' "Spotkeeper Snapshots" first; the snapshot icon pops up their copy.
  QMenu& windows = Window->Chrome()->WindowsMenuWidget();
  ASSERT_NE(Window->SnapshotCommands(), nullptr);
  ASSERT_FALSE(windows.actions().isEmpty());
  EXPECT_EQ(windows.actions().front(), Window->SnapshotCommands()->SnapshotsMenu()->menuAction());
  EXPECT_FALSE(windows.actions().contains(Menu().Item("miWindowsSnapshots")));
  EXPECT_FALSE(Snapshots()->isEnabled()) << "no project is open";
  auto* icon = corner->findChild<QToolButton*>("miSnapshotButton");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->defaultAction(), Window->SnapshotCommands()->IconMenu()->menuAction());
}

TEST_F(WindowMenusLive, MenuCommandsOpenBlankPagesAndNewTabs) {
  OpenLoggedOnWindow();
  const int tabsBefore = Frame().BrowserTabCount();
  Click("miProjectNewWindow");  // Ctrl+N
  ASSERT_TRUE(RunUntil([&] { return Frame().BrowserTabCount() == tabsBefore + 1; }));
  ASSERT_EQ(Frame().CurrentKind(), TViewerKind::Browser);

  Click("miGo2EmptyPage");
  ASSERT_TRUE(RunUntil([&] { return CurrentUrl() == "about:blank"; })) << CurrentUrl();

  // "&Close Window" closes the current browser tab.
  Click("miProjectCloseWindow");
  EXPECT_TRUE(RunUntil([&] { return Frame().BrowserTabCount() == tabsBefore; }));
  // Full Screen switches the window's hide mode both ways.
  Click("miViewFullscreen");
  EXPECT_TRUE(Window->HideMode());
  Click("miViewFullscreen");
  EXPECT_FALSE(Window->HideMode());
}

// Closing the tab shown takes no question: Ctrl+F4, Project > "Close
// Window" (chosen in the bar with a click and the keys) and the page menu's
// "Close this Window" close it at once. Only the cross on a tab asks
// "Close tab …?": No keeps the tab, Yes closes it.
TEST_F(WindowMenusLive, KeysAndMenusCloseAPageTabAtOnceOnlyItsCloseBoxAsks) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  constexpr const char* kPage = "http://fake.test/closing";
  TFakeFrame page;
  page.Title = "Closing page";
  page.Text = "A page whose tab is closed.";
  FakeEngine.AddPage(kPage, page);
  // A new current tab showing the page, loaded; null when it did not come.
  auto openPageTab = [&]() -> TBrowserTabSheet* {
    const int before = Frame().BrowserTabCount();
    if (!Frame().GoUrl(kPage, kGoNewTab)) return nullptr;
    if (!RunUntil([&] {
          TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
          return Frame().BrowserTabCount() == before + 1 && tab && tab->URL() == kPage &&
                 !tab->Browser()->Host().Busy() && Frame().Strip().tabText(Frame().IndexOfTab(tab)) == "Closing page";
        }))
      return nullptr;
    return Frame().CurrentBrowserTab();
  };
  ASSERT_NE(openPageTab(), nullptr) << "another page tab stays open throughout";

  struct TCase {
    const char* Way;
    std::function<bool()> Close;  // false: the command could not be given
  };
  const TCase cases[] = {
      {"Ctrl+F4", [&] { return QTest::keyClick(Window.get(), Qt::Key_F4, Qt::ControlModifier), true; }},
      {"Project > Close Window", [&] { return ChooseFromMenuBar("miProject", "miProjectCloseWindow"); }},
      {"the page menu's Close this Window",
       [&] {
         auto& host = dynamic_cast<TFakeHost&>(Frame().CurrentBrowserTab()->Browser()->Host());
         return walk::ChooseFromPopup([&] { host.SimulateRightClick(host.Frames()[0].Id); }, "miCloseWindow");
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Way);
    const QPointer<TBrowserTabSheet> tab = openPageTab();
    ASSERT_TRUE(tab);
    const int tabs = Frame().BrowserTabCount();
    std::vector<std::string> asked;
    AnswerWindowBox(asked, QMessageBox::No);  // what a question, were one asked, would hear
    ASSERT_TRUE(c.Close());
    EXPECT_TRUE(RunUntil([&] { return !asked.empty() || !tab || Frame().IndexOfTab(tab) < 0; }));
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_TRUE(!tab || Frame().IndexOfTab(tab) < 0) << "the tab closed";
    EXPECT_EQ(Frame().BrowserTabCount(), tabs - 1);
    EXPECT_EQ(ClearModalAnswers(), asked.empty() ? 1u : 0u);
  }

  // The cross on the tab asks first.
  const QPointer<TBrowserTabSheet> tab = openPageTab();
  ASSERT_TRUE(tab);
  const int tabs = Frame().BrowserTabCount();
  THtmlTabStrip& strip = Frame().Strip();
  for (int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
    SCOPED_TRACE(answer == QMessageBox::No ? "No" : "Yes");
    const QRect cross = strip.CloseRect(Frame().IndexOfTab(tab));
    ASSERT_FALSE(cross.isNull());
    std::vector<std::string> asked;
    AnswerWindowBox(asked, answer);
    QTest::mouseClick(&strip, Qt::LeftButton, {}, cross.center());
    ASSERT_TRUE(RunUntil([&] { return !asked.empty(); }));
    EXPECT_EQ(asked, std::vector<std::string>{"Close tab \"Closing page\"?"});
    if (answer == QMessageBox::No) {
      EXPECT_GE(Frame().IndexOfTab(tab), 0) << "No keeps the tab";
      EXPECT_EQ(Frame().BrowserTabCount(), tabs);
    } else {
      EXPECT_TRUE(RunUntil([&] { return !tab || Frame().IndexOfTab(tab) < 0; })) << "Yes closes it";
      EXPECT_EQ(Frame().BrowserTabCount(), tabs - 1);
    }
  }
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

// Ctrl+Tab and Ctrl+Shift+Tab (hidden items: the window's own shortcuts),
// typed into the shown window: away from the first page, or with the tab
// strip focused, they focus the strip and step its tabs, wrapping past
// either end; on the first page with the focus elsewhere they move the
// look-out bar to the next or previous section, wrapping the same way.
TEST_F(WindowMenusLive, CtrlTabStepsTheTabsOrTheFirstPagesSections) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  for (int n = 0; n < 2; ++n) {
    const int before = Frame().BrowserTabCount();
    Click("miProjectNewWindow");
    ASSERT_TRUE(RunUntil([&] { return Frame().BrowserTabCount() == before + 1; }));
  }
  auto* next = Window->findChild<QShortcut*>("miGoNextTabShortcut");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->key(), QKeySequence("Ctrl+Tab"));
  const int last = Frame().TabCount() - 1;
  ASSERT_EQ(Frame().IndexOfTab(Frame().CurrentTab()), last);
  TFirstPage& first = Frame().FirstPage();
  auto* lookOut = first.findChild<QListWidget*>("obExtras");
  ASSERT_NE(lookOut, nullptr);
  // A click on a look-out item: the section shows and the bar has the focus.
  auto clickSection = [&](int section) {
    QListWidgetItem* item = lookOut->item(section - 1);
    QTest::mouseClick(lookOut->viewport(), Qt::LeftButton, {}, lookOut->visualItemRect(item).center());
  };

  enum TFocus { Keep, LookOut };
  struct TStep {
    TFocus focus;
    int clickedSection;  // 0: none
    Qt::KeyboardModifiers keys;
    int tab;      // the current tab's index after the keys
    int section;  // the first page's section after the keys (0: not checked)
    bool stripFocused;  // on the first page
  };
  const Qt::KeyboardModifiers forward = Qt::ControlModifier, back = Qt::ControlModifier | Qt::ShiftModifier;
  const TStep steps[] = {
      {Keep, 0, forward, 0, 0, true},        // the last tab wraps to the first page
      {Keep, 0, back, last, 0, true},        // the strip has the focus: back to the last tab
      {Keep, 0, forward, 0, 0, true},        // and on again
      {Keep, 0, forward, 1, 0, true},        // the strip still focused: the first browser tab
      {Keep, 0, back, 0, 0, true},           // and back to the first page
      {LookOut, 3, forward, 0, 4, false},    // the focus in the look-out bar: its next section
      {Keep, 0, back, 0, 3, false},          // and the previous one
      {LookOut, 6, forward, 0, 1, false},    // after the last section comes the first
      {Keep, 0, back, 0, 6, false},          // and before the first the last
  };
  int row = 0;
  for (const TStep& step : steps) {
    SCOPED_TRACE(row++);
    if (step.focus == LookOut) {
      clickSection(step.clickedSection);
      ASSERT_TRUE(RunUntil([&] { return first.Section() == step.clickedSection && lookOut->hasFocus(); }));
    }
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : Window.get(), Qt::Key_Tab, step.keys);
    ASSERT_TRUE(RunUntil([&] { return Frame().IndexOfTab(Frame().CurrentTab()) == step.tab; }))
        << Frame().IndexOfTab(Frame().CurrentTab());
    if (step.section) {
      EXPECT_EQ(first.Section(), step.section);
      EXPECT_EQ(lookOut->currentRow(), step.section - 1);
    }
    // A browser tab made current takes the focus for its page.
    if (step.tab == 0) EXPECT_EQ(Frame().Strip().hasFocus(), step.stripFocused);
  }
}

TEST_F(WindowMenusLive, TheProjectMenusBookmarkGroupNeedsABrowserTabAndAProject) {
  OpenLoggedOnWindow();
  OpenNewProject();
  const char* group[] = {"miProjectAddToProjectBookmarks", "miProjectAddToTemporaryOtherBookmarks",
                         "miProjectBlockthisURL", "miProjectSaveAsResource"};
  Frame().ActivateTab(Frame().FirstPageTab());
  Open("miProject");
  for (const char* name : group) EXPECT_FALSE(Shown(name)) << name << " on the first page";
  Open("miView");
  EXPECT_FALSE(Menu().Item("miViewFont")->isEnabled()) << "no text size without a browser tab";

  Click("miProjectNewWindow");
  ASSERT_TRUE(RunUntil([&] { return Frame().CurrentKind() == TViewerKind::Browser; }));
  Open("miProject");
  for (const char* name : group) EXPECT_TRUE(Shown(name)) << name << " with a browser tab";
  Open("miView");
  EXPECT_TRUE(Menu().Item("miViewFont")->isEnabled());
  EXPECT_TRUE(Menu().Item("miViewFontMedium")->isChecked()) << "the start-up's medium page font";
  // Snapshots are offered once a project is open.
  EXPECT_TRUE(Snapshots()->isEnabled());
  EXPECT_EQ(Session().Projects()->Panes.Bookmarks().RatingMode(), 255) << "the bookmarks rate by user relevance";
}

TEST_F(WindowMenusLive, TheWindowsMenuListsEveryTabWithStableShortcuts) {
  OpenLoggedOnWindow();
  for (int n = 0; n < 2; ++n) {
    const int before = Frame().BrowserTabCount();
    Click("miProjectNewWindow");
    ASSERT_TRUE(RunUntil([&] { return Frame().BrowserTabCount() == before + 1; }));
  }
  // One item per browser tab; the first page is not listed.
  std::vector<QAction*> items = WindowItems();
  ASSERT_EQ(static_cast<int>(items.size()), Frame().BrowserTabCount());
  Q_EMIT Window->Chrome()->WindowsMenuWidget().aboutToShow();  // opening renumbers: nothing shifts
  items = WindowItems();
  ASSERT_EQ(static_cast<int>(items.size()), Frame().BrowserTabCount());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i]->shortcut(), QKeySequence(QString("Ctrl+%1").arg(i + 1))) << i;
    EXPECT_TRUE(items[i]->text().startsWith(QString("&%1 ").arg(i + 1))) << items[i]->text().toStdString();
  }

  // Ctrl+1 brings the first browser tab forward, Ctrl+2 the second.
  items[0]->trigger();
  EXPECT_EQ(Frame().CurrentTab(), Frame().TabAtIndex(1));
  items[1]->trigger();
  EXPECT_EQ(Frame().CurrentTab(), Frame().TabAtIndex(2));
  EXPECT_TRUE(items[1]->isChecked()) << "the current tab's item is checked";

  // A closed tab leaves the menu; the others are numbered again.
  Click("miProjectCloseWindow");
  ASSERT_TRUE(RunUntil([&] { return static_cast<int>(WindowItems().size()) == Frame().BrowserTabCount(); }));
  items = WindowItems();
  EXPECT_EQ(items.back()->shortcut(), QKeySequence(QString("Ctrl+%1").arg(items.size())));
}

TEST_F(WindowMenusLive, TheFolderMenusListTheDataFoldersFoldersBelowTheirOwnItems) {
  OpenLoggedOnWindow();
  const std::pair<const char*, const char*> folders[] = {
      {"miFavorites", "Favorites"}, {"miLinks", "Favorites/links"}, {"miOffice", "Office"}};
  for (const auto& [menuName, folder] : folders) {
    const std::string file = JoinPath(JoinPath(DataDir(), folder), std::string("Kept in ") + menuName + ".txt");
    QFile written(QString::fromStdString(file));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly) && written.write("x") == 1) << file;
    written.close();
    QMenu* menu = Menu().Menu(menuName);
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    QStringList texts;
    for (QAction* item : menu->actions()) texts << item->text();
    EXPECT_TRUE(texts.contains(QString("Kept in %1").arg(menuName))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.front().startsWith("&")) << "the menu's own items stay first: " << texts.front().toStdString();
  }
}

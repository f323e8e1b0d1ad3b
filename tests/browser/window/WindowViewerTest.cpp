// The window's side of the view frame: the user's security record applied at
// logon, the project switch's open-tabs and autosave steps, the chrome kept
// in step with the frame's tabs and page, and the drag-hover tick. A window
// without a server over the scripted fake engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QDateEdit>

#include "ViewerFrameSupport.h"
#include "WindowTestSupport.h"
#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/panes/WhatsNewSince.h"
#include "browser/ports/SiteItemsWindowPort.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/OpenTabs.h"
#include "browser/viewer/OpenTabsRecord.h"
#include "browser/viewer/SecuritySettings.h"
#include "browser/viewer/SnapshotCommands.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowViewer.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/ohooks.h"
#include "core/records/EnumSnippets.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/forms/WindowTimers.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"
#include "workspace/FSiteItems.h"

namespace {

class WindowViewerSide : public testing::Test {
 protected:
  void SetUp() override {
    TBrowserForm::TOptions options;
    options.Engine = &Engine;
    Window = std::make_unique<TTestBrowserWindow>(false, std::move(options));
    ASSERT_TRUE(Window->Start());
    ASSERT_NE(Form().Client(), nullptr);
    ASSERT_NE(Form().ViewerSide(), nullptr);
    // Start-up opened the start page; each test opens its own tabs.
    Frame().CloseBrowsers();
  }
  void TearDown() override {
    Window.reset();
    ProcessMessages();
  }
  TBrowserForm& Form() { return *Window->Form; }
  THtmlViewerFrame& Frame() { return *Form().Viewer(); }
  // Opens a published page in a new tab and waits for it.
  TBrowserTabSheet* OpenTab(const std::string& url, const TFakeFrame& page, uint8_t mode = kGoNewTab) {
    Engine.AddPage(url, page);
    TBrowserTabSheet* tab = Frame().GoUrl(url, mode);
    if (!tab || !ProcessMessagesUntil([&] { return !tab->Browser()->Host().Busy() && tab->URL() == url; }, 3000))
      return nullptr;
    return tab;
  }
  std::vector<QAction*> WindowItems() {
    std::vector<QAction*> items;
    for (QAction* item : Form().Chrome()->WindowsMenuWidget().actions())
      if (item->data().isValid()) items.push_back(item);
    return items;
  }

  TFakeEngine Engine;  // outlives the window
  std::unique_ptr<TTestBrowserWindow> Window;
};

TEST_F(WindowViewerSide, TheUsersSecurityRecordReachesTheFrameAndTheEngineWhenHisGuiRecordArrives) {
  EXPECT_FALSE(Engine.Admits("qdlhttp://page"));
  const struct {
    uint8_t UseEngine, Scripting, Block;
    bool Scripts, Refused;
  } cases[] = {
      {0, kUrlActionDisallow, 1, false, true},
      {0, kUrlActionAllow, 0, true, false},
      {1, kUrlActionDisallow, 1, true, false},  // the engine's own defaults
  };
  for (const auto& c : cases) {
    TSecuritySettings settings;
    settings.UseIESettings = c.UseEngine;
    settings.Scripting = c.Scripting;
    settings.BlockPopups = c.Block;
    std::string record;
    ASSERT_TRUE(SaveSecuritySettings(settings, record));
    Form().Client()->GUIConfig.SetSecuritySettings(record);
    Form().Hooks().Fire(chUserGUI, 0, std::string());
    EXPECT_EQ(Engine.ScriptsEnabled(), c.Scripts) << int(c.UseEngine) << int(c.Scripting);
    EXPECT_EQ(Frame().BlockPopups(), c.Refused) << int(c.UseEngine) << int(c.Block);
    // The security dialog edits the same settings the frame decides by.
    EXPECT_EQ(&Form().ViewerSide()->SecurityManager(), &Frame().Security().Settings());
  }
  // The decrypting namespaces come with the user (engine level 5.0).
  EXPECT_TRUE(Engine.Admits("qdlhttp://page"));
  EXPECT_TRUE(Engine.Admits("qdlfile://page"));

  // A damaged record changes nothing.
  Form().Client()->GUIConfig.SetSecuritySettings(std::string("\x78\x00\x13\x00", 4));
  Form().Hooks().Fire(chUserGUI, 0, std::string());
  EXPECT_EQ(Frame().Security().Settings().UseIESettings, 1);
  EXPECT_TRUE(Engine.ScriptsEnabled());
}

TEST_F(WindowViewerSide, TheProjectSwitchKeepsAndReopensTheOpenTabsAndRunsTheAutosave) {
  TFakeFrame page;
  page.Title = "P";
  for (const char* url : {"http://fake.test/a", "http://fake.test/b"}) ASSERT_NE(OpenTab(url, page), nullptr) << url;
  TWindowProjects projects(Form());
  const std::string record = projects.SaveAutoResumeUrls();
  std::vector<TOpenTabEntry> kept;
  ASSERT_TRUE(ReadOpenTabs(record, kept));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].URL, "http://fake.test/a");

  Frame().CloseBrowsers();
  projects.ResumeLastVisit(record);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !Frame().OpenTabs().Loading(); }, 5000));
  ASSERT_EQ(Frame().BrowserTabCount(), 2);
  ASSERT_TRUE(ProcessMessagesUntil(
      [&] { return static_cast<TBrowserTabSheet*>(Frame().TabAtIndex(2))->URL() == "http://fake.test/b"; }, 3000));

  const struct {
    int Interval;
    bool Running;
  } autosaves[] = {{10, true}, {0, false}};
  for (const auto& a : autosaves) {
    Form().Settings().AutosaveResumeInterval = a.Interval;
    projects.StartAutosaveResume();
    ASSERT_NE(Form().ViewerSide()->Snapshots(), nullptr);
    EXPECT_EQ(Form().ViewerSide()->Snapshots()->AutosaveRunning(), a.Running) << a.Interval;
    projects.StopAutosaveResume();
    EXPECT_FALSE(Form().ViewerSide()->Snapshots()->AutosaveRunning());
  }
}

// The project switch's what's-new calls reach the "New Since..." control:
// the choice, the completed caption, and the filter against the user's last
// access of the project as the client holds it.
TEST_F(WindowViewerSide, TheProjectSwitchSetsTheWhatsNewChoiceCaptionAndLastAccess) {
  TWindowProjects projects(Form());
  Form().Chrome()->EnableProjectCommands(true);  // as an opened project does: the pages take input
  TWhatsNewSince& since = projects.WhatsNewSince();
  for (bool lastAccess : {false, true}) {
    projects.SetNewSinceChoice(lastAccess);
    EXPECT_EQ(since.LastAccessButton().isChecked(), lastAccess);
    EXPECT_EQ(since.UserDateButton().isChecked(), !lastAccess);
    EXPECT_EQ(since.DatePicker().isEnabled(), !lastAccess);
  }
  projects.SetLastAccessCaption("last project access (na)");
  EXPECT_EQ(since.LastAccessButton().text(), "last project access (na)");

  Form().Client()->UserProject.ForumLastView = 46000.5;
  TEnumSnippet snippet;
  for (const auto& [modified, kept] : {std::pair{46000.25, false}, std::pair{46000.75, true}}) {
    snippet.Modified = modified;
    bool keep = !kept;
    since.IsNewItem(&snippet, keep);
    EXPECT_EQ(keep, kept) << modified;
  }

  // A refresh reloads through the pane once it has set the reload.
  int reloads = 0;
  since.Refill = [&reloads] { ++reloads; };
  projects.RefreshWhatsNew();
  EXPECT_EQ(reloads, 1);
}

TEST_F(WindowViewerSide, TheChromeFollowsTheFramesTabsAndCurrentPage) {
  TSeamLog seams;
  TFakeFrame plain, tagged;
  plain.Title = "Plain & simple";
  tagged.Title = "Tagged";
  tagged.Meta = {{"description", "Lens patents"}, {"keywords", "lens, optics"}};
  TBrowserTabSheet* first = OpenTab("http://fake.test/plain", plain);
  ASSERT_NE(first, nullptr);
  TBrowserTabSheet* second = OpenTab("http://fake.test/tagged", tagged);
  ASSERT_NE(second, nullptr);

  // The Windows menu: an item per tab, numbered, the tab's caption as text.
  QMenu& menu = Form().Chrome()->WindowsMenuWidget();
  Q_EMIT menu.aboutToShow();
  std::vector<QAction*> items = WindowItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->text(), "&1 Plain && simple");
  EXPECT_EQ(items[1]->text(), "&2 Tagged");
  EXPECT_EQ(items[1]->toolTip(), "http://fake.test/tagged");
  items[0]->trigger();
  EXPECT_EQ(Frame().CurrentTab(), first);

  // The META hint of status panel 4 follows the current page.
  auto hint = [&] {
    return Form().Chrome()->StatusBar().Panels().Items(TBrowserStatusPanels::kPageAge).Hint().toStdString();
  };
  EXPECT_EQ(hint().find("Auto-detected"), std::string::npos);
  Frame().ActivateTab(second);
  EXPECT_EQ(hint().rfind("Auto-detected meta tags on this web page:\r\ndescription: Lens patents\r\n"
                         "keywords: lens, optics",
                         0),
            0u)
      << hint();

  // The site-items window is given the address shown each time it changes
  // (plain, tagged, plain, tagged); none has items here.
  ASSERT_NE(Form().SiteItemsWindow().Form(), nullptr);
  EXPECT_EQ(Form().SiteItemsWindow().Form()->PageUrl(), "http://fake.test/tagged");
  EXPECT_EQ(Frame().Toolbar().SiteItemsGlyph(), TSiteItemsGlyph::kNoItems);
  EXPECT_FALSE(Form().Timers().IsSet(TBrowserForm::kTimerSiteItems));

  Frame().CloseWindow2(first, true);
  items = WindowItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->text(), "&1 Tagged");
}

// A drag held over a tab until the window's hover timer fires makes that tab
// current; over the organizer's tab it shows the Project Bookmarks pane.
TEST_F(WindowViewerSide, ADragHeldOverATabMakesItCurrentWhenTheHoverTimerFires) {
  TFakeFrame page;
  page.Title = "P";
  TBrowserTabSheet* first = OpenTab("http://fake.test/one", page);
  ASSERT_NE(OpenTab("http://fake.test/two", page), nullptr);
  Form().resize(1000, 700);
  Form().show();
  ProcessMessages();
  THtmlTabStrip& strip = Frame().Strip();
  ASSERT_TRUE(strip.rect().contains(strip.tabRect(2)));
  QMimeData link;
  link.setUrls({QUrl("http://fake.test/dropped")});
  auto hoverOver = [&](int index) { DragOverStripTab(strip, link, index); };

  // The mouse left the tab before the timer fired: nothing changes.
  hoverOver(1);
  EXPECT_TRUE(Form().Timers().IsSet(TBrowserForm::kTimerHoverTab));
  QCursor::setPos(strip.mapToGlobal(QPoint(-50, -50)));
  Form().TimerTick(TBrowserForm::kTimerHoverTab);
  EXPECT_FALSE(Form().Timers().IsSet(TBrowserForm::kTimerHoverTab));
  EXPECT_NE(Frame().CurrentTab(), first);

  hoverOver(1);
  QCursor::setPos(strip.mapToGlobal(strip.tabRect(1).center()));
  Form().TimerTick(TBrowserForm::kTimerHoverTab);
  EXPECT_EQ(Frame().CurrentTab(), first);

  hoverOver(0);
  QCursor::setPos(strip.mapToGlobal(strip.tabRect(0).center()));
  Form().TimerTick(TBrowserForm::kTimerHoverTab);
  EXPECT_EQ(Frame().CurrentTab(), Frame().FirstPageTab());
  EXPECT_EQ(Frame().FirstPage().Section(), kSectionBookmarks);
}

}  // namespace

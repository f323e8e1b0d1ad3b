// The first page's pane menus in the whole window on its own server: a
// right click on a pane's row opens the pane's menu with its items as the
// pane's state asks, an item's click (or its key with the pane focused)
// runs its command, the tours get the selection's sites at the server, and
// Import shows the resource dialog until an upload starts.
#include <gtest/gtest.h>

#include "analysis/StatsProxies.h"
#include "browser/window/WindowResearchStats.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <cstdlib>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QTest>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../LoggedOnWindowTest.h"
#include "../ScreenInk.h"
#include "RecordingPaneOperations.h"
#include "browser/panes/PaneMenuTable.h"
#include "browser/panes/PaneMenus.h"
#include "browser/panes/PaneUnbuiltItems.h"
#include "browser/panes/PaneViewSettings.h"
#include "browser/panes/ProjectPanes.h"
#include "browser/panes/WhatsNewSince.h"
#include <QDateEdit>
#include <QRadioButton>
#include "browser/services/ResourceServices.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/WindowServices.h"
#include "core/FileHeader.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumTours.h"
#include "core/records/Permissions.h"
#include "core/records/ResourceFields.h"
#include "server/CategoryTransfers.h"
#include "ui/pictures/images.h"
#include "server/OBrowserServer.h"
#include "server/ProjectProperties.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FColumnEditor.h"
#include "ui/forms/FileDialogs.h"
#include "workspace/FResourceProps.h"
#include "workspace/FTourProps.h"

namespace {

// Limit handed to the waits for a menu to show and for the statistics report to come in.
// RightClick and Choose drop the result of the wait, so a menu that stays away is caught by the
// next check of isVisible, in the test or at the start of Choose's next step.
constexpr int kMenuWaitMs = 10000;

// Every bookmark lands in category 1. The page flags matter for one caller only: "beta" gets 0x20,
// and the link summary's part of the menu test finds its snippet line by that exact value.
TEnumBookmark MenuTestBookmark(const std::string& url, const std::string& description, uint8_t pageFlags = 0) {
  TEnumBookmark bookmark;
  bookmark.Url = url;
  bookmark.Description = description;
  bookmark.CategoryId = 1;
  bookmark.PageFlags = pageFlags;
  return bookmark;
}

// A resource manager whose uploads start as the test says, noting each try.
class TScriptedUploads : public IResourceManager {
 public:
  std::vector<bool> Answers;  // one per try; none left: it starts
  // One entry per UploadFile call, refused ones included, as project id, file and description with
  // a space between.
  std::vector<std::string> Tries;
  // The try is noted before the answer is looked up, so a refused start counts too. Answers are
  // used up from the front: with {false} the first call returns false, the second finds the list
  // empty and returns true.
  bool UploadFile(int32_t projectId, const std::string& file, const std::string&, uint32_t,
                  const TEnumResource& resource, const std::string&, const std::string&) override {
    Tries.push_back(std::to_string(projectId) + " " + file + " " + resource.Description);
    if (Answers.empty()) return true;
    const bool started = Answers.front();
    Answers.erase(Answers.begin());
    return started;
  }
  // The other members do nothing or return false, so an upload can only start through UploadFile.
  bool GetURLFileType(const std::string&, TUrlFileType&) override { return false; }
  bool UploadURL(int32_t, const std::string&, const std::string&, const TEnumResource&, const std::string&, const std::string&) override {
    return false;
  }
  void ClearExtHandlers() override {}
  void RegisterExtHandler(const TExtHandlerRec&) override {}
};

// The fixture of all the tests here. OpenWithProject must run first, under
// ASSERT_NO_FATAL_FAILURE; after it the window's panes hold known rows, Ops notes the commands as
// text instead of a real command running, and Other acts as a second client at the same server.
// Tests then select rows with RightClick, walk the menu with Choose and compare item states,
// Ops.Calls or the server's data.
class PaneMenusLive : public TLoggedOnWindowTest {
 protected:
  PaneMenusLive() : TLoggedOnWindowTest("pane-menus") {}

  // These accessors dereference what the window and its session hand out without a null check, so
  // they are for use after OpenLoggedOnWindow has succeeded.
  TPaneMenus& Menus() { return *Session().PaneMenus(); }
  TProjectPanes& Panes() { return Session().Projects()->Panes; }
  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  TFirstPage& Page() { return Frame().FirstPage(); }
  TBrowserServer& Server() { return *Window->Server(); }
  // Changes only the build number the client holds for its server; the running server stays as it
  // is. Set it before the right click, as the item states are expected to follow it from the next
  // opening of a menu.
  void Protocol(uint32_t version) { Window->Client()->ServerInfo.Build = version; }

  // The window logged on with the recording operations, on a project
  // another client made with three bookmarks (the second links to a snippet
  // page), two snippets with links, three resources (one locked with a
  // link, one without a file name) and two visits (the first of a
  // bookmarked page).
  void OpenWithProject() {
    OpenLoggedOnWindow();
    // A failed ASSERT in a called function returns from that function alone. Without this check
    // the lines below would go on with a window that may not exist.
    if (HasFatalFailure()) return;
    Window->resize(1000, 700);
    Window->show();
    Menus().SetOperations(&Ops);
    // The lambda reads the fixture's member at each call, so a test plays the Shift key by setting
    // Shift and needs no real key state. It captures the fixture, which therefore has to outlive
    // its use by the menus.
    Menus().Deps().ShiftHeld = [this] { return Shift; };
    ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
    Project = Other.NewProject("Lasers");
    ASSERT_GT(Project, 0);
    ASSERT_TRUE(Other.AddBookmarks(Project, {MenuTestBookmark("http://127.0.0.1/a", "alpha"),
                                             MenuTestBookmark("http://127.0.0.1/b", "beta", 0x20),
                                             MenuTestBookmark("http://127.0.0.1/c", "gamma")}));
    // The resources and snippets are stored before the project is opened, so they are part of what
    // the opening brings. The visits come after it because they go through the window's own
    // client. The ids are kept to find the rows again later.
    Plain = StoreResource("plain", 0, "");
    Locked = StoreResource("locked", 0x20, "http://127.0.0.1/locked");
    NoFile = StoreResource("nofile", 0x40, "");
    StoreSnippets();
    ASSERT_TRUE(OpenProject(Project));
    AddVisits();
    // The items reach the panes while messages are processed, not at the call. The tests take raw
    // record pointers from the rows right afterwards, so the wait covers the fill and all four
    // counts: 3 bookmarks, 3 resources, 2 snippets and 2 visits.
    ASSERT_TRUE(RunUntil([&] {
      return Panes().Filled() && Panes().RowCount(TCountedPane::ProjectBookmarks) == 3 &&
             Panes().RowCount(TCountedPane::Resources) == 3 && Panes().RowCount(TCountedPane::Snippets) == 2 &&
             Panes().RowCount(TCountedPane::NavigationHistory) == 2;
    })) << "the project's items reach the panes";
  }

  // Puts a resource straight into the server's project, without the client. The file is stored
  // first; flags, lock holder and link are set on the record afterwards and reach the server with
  // SaveResource. The id is not chosen here: it is what the server calls leave in the record. If
  // the project cannot be held, the expectation fails and 0 comes back.
  int32_t StoreResource(const std::string& name, uint8_t flags, const std::string& link) {
    TEnumResource r;
    r.Description = name;
    r.CategoryId = 1;
    r.CreatorId = Window->Client()->User.Id;
    // The lock is taken before the project is held. Locals are destroyed in reverse order, so the
    // project is let go while the lock is still held.
    std::lock_guard guard(Server().ServerLock());
    THeldProject project(Server(), Project);
    EXPECT_TRUE(project);
    if (!project) return 0;
    TMemoryStream file;
    WriteFileHeader(file, kFileTypeResource, 120, 0);
    WriteBuffer(file, "x", 1);
    EXPECT_TRUE(Server().StoreResourceFile(*project, r.CreatorId, file, 0, {}, r));
    r.Flags = flags;
    // Flag 0x20 marks the locked resource, and its holder is the window's own user. That is why
    // the "Lock User" column can be compared with that user's full name, while a resource without
    // the flag shows "[na]".
    if (flags & 0x20) r.LockedBy = r.CreatorId;
    SetResourceSourceUrl(r, link);
    EXPECT_TRUE(Server().SaveResource(nullptr, Project, false, r));
    Server().SaveProject(*project, false);
    return r.Id;
  }
  void StoreSnippets() {
    TEnumSnippets list;
    for (const char* url : {"http://127.0.0.1/s1", "http://127.0.0.1/s2"}) {
      TEnumSnippet* snippet = list.AddNew();
      snippet->SourceUrl = url;
      snippet->CategoryId = 1;
    }
    // Both snippets go in with one call under the server's lock, and its result must be the number
    // of snippets given. Each has a source link, so the Copy Link test can tell one selected from
    // two selected by the count alone.
    std::lock_guard guard(Server().ServerLock());
    EXPECT_EQ(Server().AddSnippetBlock(Project, Window->Client()->User.Id, false, true, list), 2);
  }
  // Two visits through the client, as the window reports its pages.
  void AddVisits() {
    // The first address is that of the bookmark "alpha", the second belongs to no bookmark. The
    // tour test needs both: the first visit yields a site, the second must leave the tour greyed.
    TEnumURLs visits;
    for (const char* url : {"http://127.0.0.1/a", "http://127.0.0.1/unbookmarked"}) {
      TEnumUrl* visit = visits.AddNew();
      visit->Url = url;
      visit->Title = url;
    }
    TMemoryStream stream;
    ASSERT_TRUE(visits.SaveToStream(stream));
    Window->Client()->AddUrls(Project, stream.TakeData());
  }

  // The pane on the first page: its section, the research pages by tab.
  void ShowPane(TPaneKind pane) {
    Frame().ActivateTab(Frame().FirstPageTab());
    // These two panes are tabs of one section, so the section is shown first and then the tab is
    // picked. For the other panes the pane kind itself serves as the section number.
    if (pane == pkResearch || pane == pkWhatsNew) {
      Frame().ShowCorehallSection(kSectionResearch);
      Page().ResearchTabs().setCurrentWidget(pane == pkResearch ? &Page().LinkSummaryPage() : &Page().NewSincePage());
    } else {
      Frame().ShowCorehallSection(pane);
    }
    ProcessMessages();
  }
  // A null result is not expected: callers use the view at once. The statistics summary is a text
  // edit and no report view, so its test works on the widget directly.
  TReportView* View(TPaneKind pane) { return PaneAdapter(Panes(), pane)->View(); }
  // The pane's records in display order.
  std::vector<const void*> Rows(TPaneKind pane) { return PaneAdapter(Panes(), pane)->Model().Enumerate(); }
  // The rows are untyped, and the cast takes the caller's word for it: R has to be the record type
  // that this pane's rows hold. The first match in display order is returned, or null when there
  // is none, so callers assert the result before using it.
  template <class R>
  const void* RowWhere(TPaneKind pane, const std::function<bool(const R&)>& match) {
    for (const void* rec : Rows(pane))
      if (match(*static_cast<const R*>(rec))) return rec;
    return nullptr;
  }
  // The rows selected (the first current), then a right click on the first
  // of them, or below the rows when none; the pane's menu once it shows.
  QMenu* RightClick(TPaneKind pane, const std::vector<const void*>& selected) {
    // The pane has to be shown before the click point is worked out, since the point depends on
    // the size of the viewport and on where the row lies in it.
    ShowPane(pane);
    TReportView* view = View(pane);
    view->ClearSelection();
    // With nothing selected the click goes 5 pixels in from the left and 5 up from the bottom
    // edge. That misses the rows as long as they do not fill the viewport, which holds for the few
    // rows stored here.
    QPoint at(5, view->viewport()->height() - 5);
    if (!selected.empty()) {
      // The record is brought into view before its rectangle is read, because scrolling would move
      // the rectangle. The records must be rows of this very pane; the same page in another pane
      // is a different record.
      view->ShowRecord(selected.front());
      view->SelectRecords(selected);
      at = view->visualRect(view->ReportModel()->IndexOf(selected.front())).center();
    }
    QMenu* menu = Menus().Menu(pane);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    // A click made by QTest does not always bring the context menu event that follows a real right
    // click. It is then sent by hand, with the same point in viewport and global coordinates. The
    // check keeps a menu that is already open from being asked for twice.
    if (!menu->isVisible()) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
      QApplication::sendEvent(view->viewport(), &event);
    }
    ProcessMessagesUntil([menu] { return menu->isVisible(); }, kMenuWaitMs);
    return menu;
  }
  // Clicks through the items by name, each submenu opened by its item.
  void Choose(QMenu* menu, const std::vector<std::string>& path) {
    // Each step clicks an item at its place in the open menu, after checking that a user could
    // click it. If the item has a submenu, that becomes the menu for the next step; for a plain
    // item menu() is null and the path must end there. So {DisplayModes, RatingMode,
    // RatingProximity} opens two submenus and triggers the third item. A path that ends on a
    // submenu's item leaves that submenu open, which the tour test relies on.
    for (const std::string& name : path) {
      ASSERT_TRUE(menu && menu->isVisible()) << name;
      QAction* item = Menus().Item(name);
      ASSERT_TRUE(item && item->isVisible() && item->isEnabled()) << name;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
      menu = item->menu();
      if (menu) ProcessMessagesUntil([menu] { return menu->isVisible(); }, kMenuWaitMs);
    }
    ProcessMessages();
  }
  static void CloseMenu(QMenu* menu) {
    // Messages are processed after closing so that the menu is down before the next RightClick
    // asks whether it is visible.
    menu->close();
    ProcessMessages();
  }
  // The key with the pane focused in the active window.
  void PressInPane(TPaneKind pane, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    ShowPane(pane);
    // Key handling depends on the focus, and a widget gets the focus only in the active window,
    // hence the activation and the wait before setFocus. The selection is left alone, so a test
    // that needs one makes it before calling this.
    QApplication::setActiveWindow(Window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    View(pane)->setFocus();
    QTest::keyClick(View(pane), key, modifiers);
    ProcessMessages();
  }
  // Reads the action as it stands now. The states are set when the menu opens, so ask after
  // RightClick and not straight after a change of protocol or selection.
  bool Enabled(const char* name) { return Menus().Item(name)->isEnabled(); }
  // What the user sees of an item the rules allow: an item whose window the
  // program does not have yet stays greyed.
  static bool Unbuilt(const std::string& name) {
    // Exact comparison with the names in the program's own list of greyed items, so the tests need
    // no list of their own.
    for (const TGreyedMenuItem& item : PaneUnbuiltItems())
      if (name == item.Name) return true;
    return false;
  }
  // The expected state when the rules say "allowed". For a name on the unbuilt list Usable(true,
  // name) is false; once the name leaves the list the same call gives true, and the tests ask for
  // an enabled item without being edited.
  static bool Usable(bool allowed, const char* name) { return allowed && !Unbuilt(name); }
  bool Shown(const char* name) { return Menus().Item(name)->isVisible(); }

  // Calls holds one line of text per operation asked for. Tests clear it before an action and
  // compare the whole list, so an extra operation fails them as surely as a missing one.
  TRecordingPaneOperations Ops;
  testsupport::TLiveClient Other;
  // Ids given by the server; 0 until OpenWithProject has stored the items.
  int32_t Project = 0, Plain = 0, Locked = 0, NoFile = 0;
  // Stands for the Shift key through the ShiftHeld lambda. Tests that set it put it back to false
  // for the steps that follow.
  bool Shift = false;
};

// Holds only for rows whose record is a bookmark; the cast is unchecked, so a row of another kind
// must not be passed.
const TEnumBookmark& Bookmark(const void* rec) { return *static_cast<const TEnumBookmark*>(rec); }

}  // namespace

TEST_F(PaneMenusLive, MenusOpenWithTheItemsThePaneStateAllows) {
  // The record pointers read below stay in use for the whole test, which is why nothing in it adds
  // or removes project items.
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  const std::vector<const void*> bookmarks = Rows(pkBookmarks);
  ASSERT_EQ(bookmarks.size(), 3u);

  // Bookmarks by protocol version.
  const struct {
    uint32_t Protocol;
    bool TransferEnabled, DeleteOldShown;
  } versions[] = {{12, false, false}, {13, true, false}, {19, true, false}, {20, true, true}};
  // The versions lie on both sides of two limits: from 12 to 13 the transfer to a project becomes
  // usable, from 19 to 20 the items for old bookmarks appear. The loop ends with protocol 20 set,
  // and the bookmark checks after it run with that.
  for (const auto& v : versions) {
    Protocol(v.Protocol);
    QMenu* menu = RightClick(pkBookmarks, {bookmarks[0]});
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(Enabled("miProjectBookmarksTransfertoProject"), Usable(v.TransferEnabled, "miProjectBookmarksTransfertoProject"))
        << v.Protocol;
    EXPECT_EQ(Shown("miProjectBookmarksDeleteOld"), v.DeleteOldShown) << v.Protocol;
    CloseMenu(menu);
    menu = RightClick(pkResearch, {Rows(pkResearch).front()});
    EXPECT_EQ(Shown("miResearchDeleteOld"), v.DeleteOldShown) << "research, " << v.Protocol;
    CloseMenu(menu);
  }

  // Selection: the project bookmarks without one; the tours are not rebuilt.
  QMenu* tours = Menus().Item("miProjectBookmarksAddToTour")->menu();
  // The submenu gets a marker of its own. If the menu opened without a selection left the tours
  // alone, "stale" is still the only action; the later opening with two rows must replace it by a
  // list that ends in "New Tour...".
  tours->clear();
  tours->addAction("stale");
  QMenu* menu = RightClick(pkBookmarks, {});
  for (const char* item : {"miProjectBookmarksCopy", "miProjectBookmarksDelete", "miProjectBookmarksAddToTour"})
    EXPECT_FALSE(Enabled(item)) << item << " without a selection";
  ASSERT_EQ(tours->actions().size(), 1) << "the tours are not rebuilt";
  EXPECT_EQ(tours->actions().front()->text(), "stale");
  EXPECT_TRUE(Enabled("miProjectBookmarksSelectAll")) << "the list has bookmarks";
  CloseMenu(menu);
  menu = RightClick(pkBookmarks, {bookmarks[0], bookmarks[2]});
  EXPECT_TRUE(Enabled("miProjectBookmarksAddToTour"));
  ASSERT_FALSE(tours->actions().isEmpty());
  EXPECT_EQ(tours->actions().back()->text(), "New Tour...") << "rebuilt with a selection";
  {
    // The new items of the tours and of the categories show the menus' picture of a new item.
    const QImage newItem = MenuImages().Icon(18).pixmap(16, 16).toImage();
    // Two null images compare equal, so without this check a missing picture would let the
    // comparisons below pass.
    ASSERT_FALSE(newItem.isNull());
    EXPECT_EQ(tours->actions().back()->icon().pixmap(16, 16).toImage(), newItem) << "New Tour...";
    QMenu* categories = Menus().Item("miProjectBookmarksTransfer")->menu();
    ASSERT_NE(categories, nullptr);
    ASSERT_FALSE(categories->actions().isEmpty());
    EXPECT_EQ(categories->actions().back()->text(), "New category");
    EXPECT_EQ(categories->actions().back()->icon().pixmap(16, 16).toImage(), newItem) << "New category";
  }
  CloseMenu(menu);
  // The Scrapbook: Copy wants a selection, Delete and Select All a list.
  menu = RightClick(pkScrapbook, {});
  EXPECT_FALSE(Enabled("miTempBookmarksCopy"));
  // The fixture puts nothing into the Scrapbook, and its contents are not taken for granted: the
  // expected states are derived from the rows it has at this moment.
  const bool scrapbookEmpty = Rows(pkScrapbook).empty();
  EXPECT_EQ(Enabled("miTempBookmarksDelete"), !scrapbookEmpty);
  EXPECT_EQ(Enabled("miTempBookmarksSelectAll"), !scrapbookEmpty);
  CloseMenu(menu);

  // Navigation: Shift swaps the delete items.
  const struct {
    bool Shift;
    uint32_t Protocol;
    bool OldShown, SelectedShown;
  } shifts[] = {{false, 8, false, false}, {false, 9, true, false}, {true, 16, false, false}, {true, 17, false, true}};
  // Each pair straddles one limit. Without Shift the item for old URLs is hidden at 8 and shown at
  // 9; with Shift the item for the selected URLs is hidden at 16 and shown at 17. At 17 with Shift
  // the old item is gone, so the two are not on show together.
  for (const auto& s : shifts) {
    Shift = s.Shift;
    Protocol(s.Protocol);
    menu = RightClick(pkNavigation, {Rows(pkNavigation).front()});
    EXPECT_EQ(Shown("miNavHistDeleteUrls"), s.OldShown) << s.Shift << " " << s.Protocol;
    EXPECT_EQ(Shown("miNavHistDeleteSelectedUrls"), s.SelectedShown) << s.Shift << " " << s.Protocol;
    CloseMenu(menu);
  }
  // Back to the plain state with all items available, as the checks below are about the selection
  // only.
  Shift = false;
  Protocol(20);

  // The link summary's line to a snippet page hides the add, task and block items.
  const void* snippetLink = RowWhere<TEnumBookmark>(pkResearch, [](const TEnumBookmark& b) { return b.PageFlags == 0x20; });
  const void* plainLink = RowWhere<TEnumBookmark>(pkResearch, [](const TEnumBookmark& b) { return b.Description == "alpha"; });
  ASSERT_TRUE(snippetLink && plainLink);
  const char* group[] = {"miResearchAddToProjectBookmarks", "miResearchAddToTemporaryOtherBookmarks",
                         "miResearchAddToDoItem", "miResearchBlockthisURL"};
  menu = RightClick(pkResearch, {snippetLink});
  EXPECT_FALSE(Shown("miResearchSep1"));
  for (const char* item : group) EXPECT_FALSE(Shown(item)) << item;
  CloseMenu(menu);
  menu = RightClick(pkResearch, {plainLink});
  // An item must be visible in any case, but enabled only if it is not on the unbuilt list: for a
  // listed one Usable(true, item) is false and the greyed state is the right one.
  for (const char* item : group) EXPECT_TRUE(Shown(item) && Enabled(item) == Usable(true, item)) << item << " with a current line";
  CloseMenu(menu);

  // Resources: Lock, Unlock, Save Target As and Open With, Copy Link.
  const void* plain = RowWhere<TEnumResource>(pkResources, [&](const TEnumResource& r) { return r.Id == Plain; });
  const void* locked = RowWhere<TEnumResource>(pkResources, [&](const TEnumResource& r) { return r.Id == Locked; });
  const void* noFile = RowWhere<TEnumResource>(pkResources, [&](const TEnumResource& r) { return r.Id == NoFile; });
  ASSERT_TRUE(plain && locked && noFile);
  const struct {
    const char* Case;
    std::vector<const void*> Selected;
    bool Lock, Unlock, SaveAs, CopyLink;
  } resources[] = {{"none", {}, false, false, false, false},
                   {"one unlocked", {plain}, true, false, true, false},
                   {"one locked with a link", {locked}, false, true, true, true},
                   {"one without a file", {noFile}, true, false, false, false},
                   {"two", {plain, locked}, true, true, false, false}};
  // Lock and Unlock ask whether some selected resource can be locked or unlocked: "two" holds one
  // of each, so both are enabled. Saving and copying the link want exactly one resource, and it
  // needs a file or a link respectively. The one without a file can therefore still be locked, but
  // not saved.
  for (const auto& r : resources) {
    menu = RightClick(pkResources, r.Selected);
    EXPECT_EQ(Enabled("miProjectResourcesLock"), r.Lock) << r.Case;
    EXPECT_EQ(Enabled("miProjectResourcesUnlock"), r.Unlock) << r.Case;
    EXPECT_EQ(Enabled("miProjectResourcesSaveAs"), Usable(r.SaveAs, "miProjectResourcesSaveAs")) << r.Case;
    // Open With needs one resource with a file, as saving it does.
    EXPECT_EQ(Enabled("miProjectResourcesOpenWith"), Usable(r.SaveAs, "miProjectResourcesOpenWith")) << r.Case;
    EXPECT_EQ(Enabled("miProjectResourcesCopyLink"), r.CopyLink) << r.Case;
    CloseMenu(menu);
  }

  // Snippets: Copy Link for one with a link, not for two.
  menu = RightClick(pkSnippets, {Rows(pkSnippets).front()});
  EXPECT_TRUE(Enabled("miProjectSnippetsCopyLink"));
  CloseMenu(menu);
  // Both snippets have a link, so the greyed item can only come from there being two of them.
  menu = RightClick(pkSnippets, Rows(pkSnippets));
  EXPECT_FALSE(Enabled("miProjectSnippetsCopyLink")) << "two selected";
  CloseMenu(menu);

  // The rating mode of user relevance checks only its item.
  Panes().Bookmarks().SetRatingMode(kRatingUserRelevance);
  // The mode was set on the pane's adapter and not through the menu. Opening the menu has to carry
  // it over to the check marks.
  menu = RightClick(pkBookmarks, {bookmarks[0]});
  for (const char* item : {"miProjectBookmarksRatingFrequency", "miProjectBookmarksRatingProximity",
                           "miProjectBookmarksRatingMatches", "miProjectBookmarksRatingDensity",
                           "miProjectBookmarksRatingAutoRank"})
    EXPECT_FALSE(Menus().Item(item)->isChecked()) << item;
  EXPECT_TRUE(Menus().Item("miProjectBookmarksRatingUserRelevance")->isChecked());
  CloseMenu(menu);
}

TEST_F(PaneMenusLive, NewSinceOpensBookmarksOnlyInNewWindows) {
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  // Everything is new since a day before the project was made.
  ShowPane(pkWhatsNew);
  TWhatsNewSince& since = Session().Projects()->WhatsNewSince();
  // The date picker is used together with the user's own date, so that choice is made before the
  // date is set and the list refreshed.
  QTest::mouseClick(&since.UserDateButton(), Qt::LeftButton);
  since.DatePicker().setDate(QDate::currentDate().addDays(-2));
  Session().Projects()->RefreshWhatsNew();
  ASSERT_TRUE(RunUntil([&] { return Rows(pkWhatsNew).size() >= 5; })) << "bookmarks, resources and snippets";
  const std::vector<const void*> rows = Rows(pkWhatsNew);
  const void* resource = nullptr;
  const void* bookmark = nullptr;
  // The rows of this pane are of mixed kinds, so a record pointer alone does not tell its type.
  // RowRecord gives a variant to ask; the last row of each kind is kept.
  for (const void* rec : rows) {
    const TProjectRecord line = Panes().WhatsNew().RowRecord(rec);
    if (std::holds_alternative<const TEnumResource*>(line)) resource = rec;
    if (std::holds_alternative<const TEnumBookmark*>(line)) bookmark = rec;
  }
  ASSERT_TRUE(resource && bookmark);
  QMenu* menu = RightClick(pkWhatsNew, {resource});
  EXPECT_FALSE(Enabled("miWhatsNewOpenInNewWin"));
  EXPECT_FALSE(Enabled("miWhatsNewSendtoNewWindow"));
  CloseMenu(menu);
  menu = RightClick(pkWhatsNew, {bookmark});
  ASSERT_TRUE(Enabled("miWhatsNewSendtoNewWindow"));
  Choose(menu, {"miWhatsNewSendtoNewWindow"});
  ASSERT_FALSE(Ops.Calls.empty());
  // rfind with position 0 tests for a prefix, which leaves the bookmark's id open. The 2 is the
  // same mode number that "Send to New Window" records for the bookmarks pane.
  EXPECT_EQ(Ops.Calls.back().rfind("OpenNewSinceInNewWindow 2 bookmark ", 0), 0u) << Ops.Calls.back();
}

// The "User" columns name the users from the client's list: the creator of
// the items, and who holds a resource's lock.
TEST_F(PaneMenusLive, TheUserColumnsNameTheUsers) {
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  const std::string name = Window->Client()->User.FullName;
  // An empty name would let the comparisons pass against empty cells.
  ASSERT_FALSE(name.empty());
  // Finds the column by its header text, then reads the record's cell as the model gives it for
  // display. A missing column yields a text such as "(no column User)", so the failed comparison
  // says what was wrong.
  auto shown = [&](TPaneKind pane, const void* rec, const char* column) {
    ShowPane(pane);
    const QAbstractItemModel* model = View(pane)->model();
    for (int c = 0; c < model->columnCount(); ++c)
      if (model->headerData(c, Qt::Horizontal).toString() == column) {
        const QModelIndex at = PaneAdapter(Panes(), pane)->Model().IndexOf(rec, c);
        return model->data(at).toString().toStdString();
      }
    return std::string("(no column ") + column + ")";
  };
  EXPECT_EQ(shown(pkBookmarks, Rows(pkBookmarks).front(), "User"), name);
  const void* locked = RowWhere<TEnumResource>(pkResources, [&](const TEnumResource& r) { return r.Id == Locked; });
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(shown(pkResources, locked, "Lock User"), name);
  const void* plain = RowWhere<TEnumResource>(pkResources, [&](const TEnumResource& r) { return r.Id == Plain; });
  EXPECT_EQ(shown(pkResources, plain, "Lock User"), "[na]") << "nobody holds its lock";
}

TEST_F(PaneMenusLive, ModesColumnsAndCopyActOnThePane) {
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  // A mode item writes its tag into the pane's adapter.
  QMenu* menu = RightClick(pkBookmarks, {Rows(pkBookmarks).front()});
  Choose(menu, {"miProjectBookmarksDisplayModes", "miProjectBookmarksRatingMode", "miProjectBookmarksRatingProximity"});
  // The expected numbers are the tags of the clicked items: Proximity is 1, Matches 2 and Density
  // 3 among the rating modes, and the last user is 1 among the user modes.
  EXPECT_EQ(Panes().Bookmarks().RatingMode(), 1);
  menu = RightClick(pkNavigation, {Rows(pkNavigation).front()});
  Choose(menu, {"miNavHistDisplayModes", "miNavHistRatingMode", "miNavHistRatingDensity"});
  EXPECT_EQ(Panes().Navigation().RatingMode(), 3);
  menu = RightClick(pkResources, {Rows(pkResources).front()});
  Choose(menu, {"miProjectResourcesDisplayModes", "miProjectResourcesUserMode", "miProjectResourcesUserLastUser"});
  EXPECT_EQ(Panes().Resources().UserMode(), 1);
  // The snippets' rating mode, checked in the menu the next time it opens.
  menu = RightClick(pkSnippets, {Rows(pkSnippets).front()});
  Choose(menu, {"miProjectSnippetsDisplayModes", "miProjectSnippetsRatingMode", "miProjectSnippetsRatingMatches"});
  EXPECT_EQ(Panes().Snippets().RatingMode(), 2);
  // The menu is opened a second time because the check marks are brought up to date on opening,
  // not by the click that chose the mode.
  menu = RightClick(pkSnippets, {Rows(pkSnippets).front()});
  EXPECT_TRUE(Menus().Item("miProjectSnippetsRatingMatches")->isChecked());
  EXPECT_FALSE(Menus().Item("miProjectSnippetsRatingFrequency")->isChecked());
  CloseMenu(menu);

  // Choose Columns: OK stores the layout in the pane's slot of the GUI record.
  const struct {
    TPaneKind Pane;
    const char* Item;
    int Text;
  } columns[] = {{pkBookmarks, "miProjectBookmarksChooseColumns", 0},
                 {pkResources, "miProjectResourcesChooseColumns", 1},
                 {pkNavigation, "miNavHistChooseColumns", 2},
                 {pkResearch, "miResearchChooseColumns", 3},
                 {pkScrapbook, "miTempBookmarksChooseColumns", 4},
                 {pkWhatsNew, "miWhatsNewDisplayModesChooseColumns", 10},
                 {pkSnippets, "miProjectSnippetsChooseColumns", 13}};
  TUserGUI& gui = Window->Client()->GUIConfig;
  for (const auto& c : columns) {
    // The slot is emptied first, so any text found in it afterwards was put there by the dialog's
    // OK.
    gui.SetText(c.Text, {});
    bool asked = false;
    // The answer has to be queued before the click, as the modal dialog runs inside it and Choose
    // returns only once it is closed. The handler accepts whatever dialog comes and notes whether
    // it was the column editor.
    AnswerNextModal([&asked](QDialog& dialog) {
      asked = dynamic_cast<TColumnEditorForm*>(&dialog) != nullptr;
      return static_cast<int>(QDialog::Accepted);
    });
    menu = RightClick(c.Pane, {});
    // The submenu's name is the pane's prefix with "DisplayModes" after it, for the bookmarks
    // "miProjectBookmarksDisplayModes". One table row per pane is thus enough to spell the whole
    // path.
    Choose(menu, {std::string(PaneMenuPrefix(c.Pane)) + "DisplayModes", c.Item});
    EXPECT_TRUE(asked) << c.Item;
    TColumnListProps stored;
    ASSERT_FALSE(gui.GetText(c.Text).empty()) << c.Item;
    ASSERT_TRUE(LoadColumnProps(gui.GetText(c.Text), stored)) << c.Item;
    // Read back from its text, the stored layout must equal the columns the pane holds now.
    EXPECT_TRUE(stored.IsEqual(PaneAdapter(Panes(), c.Pane)->Columns)) << c.Item;
  }

  // Ctrl+C in the focused pane: its selection's text on the clipboard.
  const std::vector<const void*> rows = Rows(pkBookmarks);
  ShowPane(pkBookmarks);
  View(pkBookmarks)->SelectRecords({rows[0], rows[2]});
  // A known text is put on the clipboard first, so text left over from earlier cannot pass for the
  // copy.
  QGuiApplication::clipboard()->setText("before");
  ASSERT_NO_FATAL_FAILURE(PressInPane(pkBookmarks, Qt::Key_C, Qt::ControlModifier));
  const std::string expected = Panes().Bookmarks().GetSelectionText();
  // Guards the comparison below: an empty selection text would otherwise say little about the
  // copy.
  EXPECT_NE(expected.find("gamma"), std::string::npos);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
}

TEST_F(PaneMenusLive, ItemsReachTheOperationsAndTheDeleteKeyGoesToTheMenuFirst) {
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  Protocol(20);
  const void* alpha = RowWhere<TEnumBookmark>(pkBookmarks, [](const TEnumBookmark& b) { return b.Description == "alpha"; });
  const void* gamma = RowWhere<TEnumBookmark>(pkBookmarks, [](const TEnumBookmark& b) { return b.Description == "gamma"; });
  ASSERT_TRUE(alpha && gamma);
  const std::string alphaId = std::to_string(Bookmark(alpha).Id), gammaId = std::to_string(Bookmark(gamma).Id);
  const std::string locked = std::to_string(Locked);
  const void* lockedRow = RowWhere<TEnumResource>(pkResources, [&](const TEnumResource& r) { return r.Id == Locked; });
  const struct {
    TPaneKind Pane;
    std::vector<const void*> Selected;
    std::vector<std::string> Path;
    std::string Expected;
  } cases[] = {
      {pkBookmarks, {alpha, gamma}, {"miProjectBookmarksDelete"}, "DeleteBookmarks Lasers " + alphaId + " " + gammaId},
      {pkBookmarks, {gamma}, {"miProjectBookmarksSendToNewWindow"}, "OpenBookmark 2 " + gammaId},
      {pkBookmarks, {alpha}, {"miProjectBookmarksDeleteOld"}, "DeleteOldBookmarks"},
      {pkBookmarks, {alpha}, {"miProjectBookmarksProperties"}, "EditBookmarkProperties " + std::to_string(Project) + " Current Project " + alphaId},
      {pkResources, {lockedRow}, {"miProjectResourcesUnlock"}, "UnlockResource " + locked},
      {pkResources, {lockedRow}, {"miProjectResourcesView"}, "ViewResource " + locked},
      {pkNavigation, {}, {"miNavHistDeleteUrls"}, "DeleteOldUrls"},
      {pkResearch, {alpha}, {"miResearchOpenInNewWindow"}, "OpenUrlInMode 1 http://127.0.0.1/a " + std::to_string(Bookmark(alpha).PageFlags)},
  };
  Ops.Current = Session().Projects()->Switch.Lists().Project;
  // The list is compared as a whole, so each click must cause exactly one operation with exactly
  // these arguments. The first case also pins the order of the ids: alpha before gamma, as
  // selected.
  for (const auto& c : cases) {
    Ops.Calls.clear();
    std::vector<const void*> selected = c.Selected;
    if (c.Pane == pkResearch)  // the link summary's row of the same page
      selected = {RowWhere<TEnumBookmark>(pkResearch, [](const TEnumBookmark& b) { return b.Description == "alpha"; })};
    QMenu* menu = RightClick(c.Pane, selected);
    ASSERT_NO_FATAL_FAILURE(Choose(menu, c.Path)) << c.Expected;
    EXPECT_EQ(Ops.Calls, std::vector<std::string>{c.Expected});
  }
  // Items whose window the program does not have yet are greyed and say why.
  for (const TGreyedMenuItem& unbuilt : PaneUnbuiltItems()) {
    QAction* item = Menus().Item(unbuilt.Name);
    ASSERT_NE(item, nullptr) << unbuilt.Name;
    EXPECT_FALSE(item->isEnabled()) << unbuilt.Name;
    EXPECT_EQ(item->statusTip().toStdString(), unbuilt.Hint);
  }
  // Every pane's Expand All and Collapse All say what they do.
  for (const TPaneMenuItem& row : PaneMenuTable()) {
    // Only the rows of the table with this command are checked; the name then leads to the action
    // in the built menu.
    if (row.Command != TPaneCommand::ExpandAll) continue;
    EXPECT_EQ(Menus().Item(row.Name)->statusTip(), "Click to expand/collapse category views") << row.Name;
  }

  // A double click on a row opens it in the current tab.
  Ops.Calls.clear();
  ShowPane(pkBookmarks);
  TReportView* view = View(pkBookmarks);
  // What a widget gets of a double click: press, release, double click, release.
  const QPoint onGamma = view->visualRect(view->ReportModel()->IndexOf(gamma)).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onGamma);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, onGamma);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onGamma);
  ProcessMessages();
  // One call only: the single click at the start of the sequence must not open the bookmark as
  // well. Mode 0 is the current tab here, against 2 for a new window in the cases above.
  EXPECT_EQ(Ops.Calls, std::vector<std::string>{"OpenBookmark 0 " + gammaId});

  // The statistics summary's "Re&calculate..." shows only with Shift held.
  Frame().ShowCorehallSection(kSectionResearch);
  QTextEdit& stats = Page().StatsSummary();
  // The tab page is not asked for by name; it is the text edit's parent widget.
  Page().ResearchTabs().setCurrentWidget(stats.parentWidget());
  ProcessMessages();
  // Shown, the summary asks for the latest statistics: the report is in
  // before the menu is asked for.
  const TProjectStatsProxy* summary = Window->ResearchStats()->Summary();
  ASSERT_TRUE(ProcessMessagesUntil([summary] { return summary->Stats.Pending == 0; }, kMenuWaitMs));
  // Without Shift only the hidden item is checked and the menu is closed by hand. With Shift the
  // item is clicked, which also ends the menu.
  for (const bool shift : {false, true}) {
    Shift = shift;
    Ops.Calls.clear();
    QMenu* menu = Menus().Menu(pkStats);
    const QPoint at(10, 10);
    QTest::mouseClick(stats.viewport(), Qt::RightButton, {}, at);
    if (!menu->isVisible()) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, stats.viewport()->mapToGlobal(at));
      QApplication::sendEvent(stats.viewport(), &event);
    }
    ASSERT_TRUE(ProcessMessagesUntil([menu] { return menu->isVisible(); }, kMenuWaitMs));
    EXPECT_EQ(Shown("miResearchStatsRecalc"), shift);
    if (!shift) {
      CloseMenu(menu);
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(Choose(menu, {"miResearchStatsRecalc"}));
    EXPECT_EQ(Ops.Calls, std::vector<std::string>{"RecalculateStatistics"});
  }
  Shift = false;

  // Del: the menu's enabled item wins over the pane keys.
  Ops.Calls.clear();
  ShowPane(pkBookmarks);
  // Selection and current row are set here because PressInPane only shows and focuses the pane.
  View(pkBookmarks)->ShowRecord(alpha);
  View(pkBookmarks)->SelectRecords({alpha});
  ASSERT_NO_FATAL_FAILURE(PressInPane(pkBookmarks, Qt::Key_Delete));
  EXPECT_EQ(Ops.Calls, std::vector<std::string>{"DeleteBookmarks Lasers " + alphaId});
  Ops.Calls.clear();
  // No visit is selected for this one. At protocol 20 without Shift the item for old URLs is
  // shown, and its command works on the old ones rather than on a selection.
  ASSERT_NO_FATAL_FAILURE(PressInPane(pkNavigation, Qt::Key_Delete));
  EXPECT_EQ(Ops.Calls, std::vector<std::string>{"DeleteOldUrls"}) << "\"Delete old URLs...\" shown";
  // Against a protocol without it the pane keys ask to mark the visit.
  Protocol(8);
  // Protocol 8 lies below the 9 from which the item for old URLs is shown. With no menu item to
  // take it, the key falls through to the pane's own handling, which asks first.
  Ops.Calls.clear();
  ShowPane(pkNavigation);
  View(pkNavigation)->ShowRecord(Rows(pkNavigation).front());
  View(pkNavigation)->SelectRecords({Rows(pkNavigation).front()});
  std::string asked;
  // Cancel keeps the visit in place, so the recorder must stay empty. If some other dialog came,
  // the text would stay empty and the last check would fail.
  AnswerNextModal([&asked](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) asked = box->text().toStdString();
    return static_cast<int>(QMessageBox::Cancel);
  });
  ASSERT_NO_FATAL_FAILURE(PressInPane(pkNavigation, Qt::Key_Delete));
  EXPECT_TRUE(Ops.Calls.empty());
  // The 1 is the number of selected visits.
  EXPECT_EQ(asked, "Permanently delete 1 url(s) ?") << "the administrator's question";
}

TEST_F(PaneMenusLive, ToursGetTheSelectionsSitesAtTheServer) {
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  const void* alpha = RowWhere<TEnumBookmark>(pkBookmarks, [](const TEnumBookmark& b) { return b.Description == "alpha"; });
  const void* gamma = RowWhere<TEnumBookmark>(pkBookmarks, [](const TEnumBookmark& b) { return b.Description == "gamma"; });
  ASSERT_TRUE(alpha && gamma);
  // "New Tour..." over two bookmarks: the tour with both, in selection order.
  AnswerNextModal([](QDialog& dialog) {
    // Any other dialog is rejected. No tour is then made, and the wait for the client's first tour
    // fails instead of the test filling in the wrong form.
    auto* props = dynamic_cast<TTourPropsForm*>(&dialog);
    if (!props) return static_cast<int>(QDialog::Rejected);
    props->editName->setText("Reading");
    props->memoDesc->setPlainText("Papers to read");
    return static_cast<int>(QDialog::Accepted);
  });
  // Gamma is chosen before alpha, against the order in which they were added, so the order of the
  // sites shows that the selection's order was kept.
  QMenu* menu = RightClick(pkBookmarks, {gamma, alpha});
  QMenu* tours = Menus().Item("miProjectBookmarksAddToTour")->menu();
  // The path ends on the submenu's item, so the tours stay open. Their actions are looked up by
  // their text and clicked at their place, since the list is rebuilt each time.
  ASSERT_NO_FATAL_FAILURE(Choose(menu, {"miProjectBookmarksAddToTour"}));
  QAction* newTour = nullptr;
  for (QAction* item : tours->actions())
    if (item->text() == "New Tour...") newTour = item;
  ASSERT_NE(newTour, nullptr);
  QTest::mouseClick(tours, Qt::LeftButton, {}, tours->actionGeometry(newTour).center());
  // The tour is made at the server and comes back to the client's list as messages are processed,
  // so it is waited for.
  ASSERT_TRUE(RunUntil([&] { return Window->Client()->Tours.Count() == 1; })) << "op 99 made the tour";
  const int32_t tourId = Window->Client()->Tours.GetItem(0)->Id;
  // Reads the sites from the server's own data, not from the client's copy, as pairs of item kind
  // and item id. The lock is taken for each call and released on return, so the lambda can be
  // polled inside RunUntil.
  const auto serverSites = [&] {
    TEnumTour tour;
    std::lock_guard guard(Server().ServerLock());
    EXPECT_TRUE(Server().FindTour(Project, tourId, tour));
    std::vector<std::pair<int, int32_t>> sites;
    for (const auto& site : tour.Sites) sites.push_back({site->ItemKind, static_cast<int32_t>(site->ItemId)});
    return sites;
  };
  using TSites = std::vector<std::pair<int, int32_t>>;
  // Kind 1 stands for a bookmark in these pairs.
  EXPECT_EQ(serverSites(), (TSites{{1, Bookmark(gamma).Id}, {1, Bookmark(alpha).Id}}));
  EXPECT_EQ(Window->Client()->Tours.GetItem(0)->Name, "Reading");

  // A visit adds its page's bookmark; for a page that is no bookmark the
  // tours are greyed and nothing is sent.
  bool readingGreyed = false;
  // The ASSERT macros need a function that returns void, so the result goes out through
  // readingGreyed instead of a return value.
  const auto chooseTour = [&](const void* visit) {
    QMenu* navMenu = RightClick(pkNavigation, {visit});
    QMenu* navTours = Menus().Item("miNavHistAddToTour")->menu();
    ASSERT_NO_FATAL_FAILURE(Choose(navMenu, {"miNavHistAddToTour"}));
    QAction* reading = nullptr;
    for (QAction* item : navTours->actions())
      if (item->text() == "Reading") reading = item;
    ASSERT_NE(reading, nullptr);
    readingGreyed = !reading->isEnabled();
    if (readingGreyed) {
      // Closes the open menus from the innermost outwards, one per round. The count of 5 ends the
      // loop even if a popup refuses to close.
      for (int guard = 0; guard < 5 && QApplication::activePopupWidget(); ++guard) {
        QApplication::activePopupWidget()->close();
        ProcessMessages();
      }
      return;
    }
    QTest::mouseClick(navTours, Qt::LeftButton, {}, navTours->actionGeometry(reading).center());
    ProcessMessages();
  };
  const void* unbookmarked = RowWhere<TEnumUrl>(pkNavigation, [](const TEnumUrl& u) { return u.Url == "http://127.0.0.1/unbookmarked"; });
  const void* bookmarkedVisit = RowWhere<TEnumUrl>(pkNavigation, [](const TEnumUrl& u) { return u.Url == "http://127.0.0.1/a"; });
  ASSERT_TRUE(unbookmarked && bookmarkedVisit);
  ASSERT_NO_FATAL_FAILURE(chooseTour(unbookmarked));
  EXPECT_TRUE(readingGreyed) << "a page that is no bookmark joins no tour";
  ASSERT_TRUE(Other.Sync());
  EXPECT_EQ(serverSites().size(), 2u) << "no site, nothing sent";
  // The visit to the page of "alpha" adds that bookmark although the tour already has it. The
  // sites are then gamma, alpha, alpha: a duplicate is kept as a third site.
  ASSERT_NO_FATAL_FAILURE(chooseTour(bookmarkedVisit));
  EXPECT_TRUE(RunUntil([&] { return serverSites().size() == 3u; })) << "op 101 with the visit's bookmark";
  EXPECT_EQ(serverSites().back(), (std::pair<int, int32_t>{1, Bookmark(alpha).Id}));
}

TEST_F(PaneMenusLive, ImportAsksForTheRightAndShowsTheDialogAgainUntilTheUploadStarts) {
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  TScriptedUploads uploads;
  // One refusal, after which the list is empty and the second try starts.
  uploads.Answers = {false};
  Window->Services().SetResourcePorts(nullptr, &uploads);
  const std::string file = testsupport::NewTempFolder("import") + "/notes.txt";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("notes", f);
    std::fclose(f);
  }
  ShowPane(pkResources);
  // The answers for the file dialog and for both showings of the resource dialog are queued before
  // the click, because the dialogs run inside it.
  AnswerNextFileDialog(file);
  std::vector<std::string> shownDescriptions;
  for (int shown = 0; shown < 2; ++shown)
    AnswerNextModal([&shownDescriptions, shown](QDialog& dialog) {
      // The description is noted before anything is typed, so the list shows what each dialog
      // opened with: first the file's name, then the text entered the first time. Only the first
      // showing types; the second accepts what it finds. The round number is captured by value,
      // since the handlers run after the loop is over.
      auto* props = dynamic_cast<TResourcePropertiesForm*>(&dialog);
      if (!props) return static_cast<int>(QDialog::Rejected);
      shownDescriptions.push_back(props->editDescription->text().toStdString());
      if (shown == 0) {
        props->editDescription->setText("Lab notes");
        props->cbCategory->setEditText("Lab");
      }
      return static_cast<int>(QDialog::Accepted);
    });
  QTest::mouseClick(Page().ResourceButton("Import"), Qt::LeftButton);
  ProcessMessages();
  EXPECT_EQ(shownDescriptions, (std::vector<std::string>{"notes.txt", "Lab notes"}))
      << "the failed start shows the dialog again with what was entered";
  ASSERT_EQ(uploads.Tries.size(), 2u);
  EXPECT_EQ(uploads.Tries[1], std::to_string(Project) + " " + file + " Lab notes");
  // Nothing left over means that both queued answers were taken.
  EXPECT_EQ(ClearModalAnswers(), 0u);
  // Taken back before uploads goes out of scope, so the window is not left with a pointer to a
  // destroyed object.
  Window->Services().SetResourcePorts(nullptr, nullptr);
}

TEST_F(PaneMenusLive, AResourceCategoryEventShowsItsFirstResource) {
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  Frame().ShowCorehallSection(kSectionBookmarks);
  // The test starts in another section and without a selection, so both the section and the
  // current resource seen below must come from the event.
  View(pkResources)->ClearSelection();
  // Hub 207 with sub-code 0x80 names the category.
  Window->Hooks().Fire(hkShowResource | (0x80 << 8), 1, {});
  ProcessMessages();
  EXPECT_EQ(Page().Section(), kSectionResources);
  const auto* current = static_cast<const TEnumResource*>(Panes().Resources().GetSelectedRecord());
  ASSERT_NE(current, nullptr) << "a resource of the category is current";
  // Pointers are compared: it must be the very record of the pane's first row. All three resources
  // are in category 1, so the category's first is also the first row.
  EXPECT_EQ(current, Rows(pkResources).front()) << "the category's first";
  EXPECT_EQ(current->CategoryId, 1);
}

TEST_F(PaneMenusLive, ImportWithoutTheAddRightShowsNoDialog) {
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  TScriptedUploads uploads;
  Window->Services().SetResourcePorts(nullptr, &uploads);
  // The project's resources only viewable for the user, and the right scripted
  // away: the client no longer knows the user as an administrator.
  const int32_t user = Window->Client()->User.Id;
  // The other client narrows the right at the server for the user the window is logged on as; the
  // window learns of it only when the change arrives.
  ASSERT_TRUE(Other.Grant(user, Project, pcResources, prView));
  TPermissions& permissions = Window->Client()->Permissions;
  // The pointer is kept so that it can be put back after the click. Setting it to null affects
  // only this client's view of the user's groups.
  TPermUserGroups* groups = permissions.Groups;
  permissions.Groups = nullptr;
  // The click must wait for this: until the change has arrived, the client may still allow the
  // import and show the file dialog.
  ASSERT_TRUE(RunUntil([&] { return !permissions.CanAdd(user, Project, pcResources); }))
      << "the narrowed grant arrives";
  ShowPane(pkResources);
  AnswerNextModal(QDialog::Rejected);  // a dialog shown would take it
  QTest::mouseClick(Page().ResourceButton("Import"), Qt::LeftButton);
  ProcessMessages();
  permissions.Groups = groups;
  // The queued rejection is still there, which proves that nothing took it. It is also cleared, so
  // it cannot answer a dialog of a later test.
  EXPECT_EQ(ClearModalAnswers(), 1u) << "neither the file dialog nor the resource dialog showed";
  EXPECT_TRUE(uploads.Tries.empty());
  // The refusal is looked for in the last message box: its number, then the sentence with the
  // right and the project's name.
  EXPECT_NE(Window->LastShownBox().Text.find("6000"), std::string::npos) << Window->LastShownBox().Text;
  EXPECT_NE(Window->LastShownBox().Text.find("Resource [add] privilege required for project 'Lasers'"),
            std::string::npos)
      << Window->LastShownBox().Text;
  Window->Services().SetResourcePorts(nullptr, nullptr);
}

namespace {

// The same window on a real X display (xvfb-run, label "xvfb").
class OrganizerOnDisplay : public PaneMenusLive {};

// Both variables must be set; their values do not matter, as getenv gives null only for a missing
// one.
bool OrganizerShotsOnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

}  // namespace

TEST_F(OrganizerOnDisplay, TheBookmarksSectionWithItsMenuOpen) {
  // The skip returns before the window is opened, so a run without a display does no work here.
  if (!OrganizerShotsOnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  Window->move(0, 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  QMenu* menu = RightClick(pkBookmarks, {Rows(pkBookmarks).front()});
  ASSERT_TRUE(menu->isVisible());
  QTest::qWait(500);  // painted
  // Window 0 stands for the whole screen. The menu is a top-level window of its own and would be
  // absent from a picture of the main window alone.
  const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  EXPECT_TRUE(picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/organizer-bookmarks-menu.png"), "PNG"));
  // The menu's items, the bookmark row and the look-out bar are drawn.
  const QRect menuRect = menu->geometry();
  // The rectangle is drawn in by 4 pixels on each side to leave out the menu's frame. The rest is
  // measured against the menu's background colour, so what counts are the captions and pictures.
  EXPECT_GT(InkOnScreenBand(picture, menuRect.adjusted(4, 4, -4, -4), menu->palette().color(QPalette::Window).rgb()), 200)
      << "the menu's captions";
  TReportView* view = View(pkBookmarks);
  const QRect row = view->visualRect(view->ReportModel()->IndexOf(Rows(pkBookmarks).front()));
  // The row's rectangle is in the viewport's coordinates, while the picture is in those of the
  // screen, so the corner is mapped and the size kept.
  const QRect rowOnScreen(view->viewport()->mapToGlobal(row.topLeft()), row.size());
  // The open menu may cover part of the row. The cut keeps the columns left of it: with the menu's
  // left edge at 300, those from 0 to 299. Otherwise the menu's own drawing could pass for the
  // row's text.
  EXPECT_GT(InkOnScreenBand(picture, rowOnScreen.intersected(QRect(0, 0, menuRect.left(), picture.height())),
                            view->palette().color(QPalette::Base).rgb()),
            40)
      << "the bookmark row left of the menu";
  CloseMenu(menu);
}

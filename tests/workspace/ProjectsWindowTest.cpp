// The project manager window on a client whose folder tree, users and
// rights are a fixture (no server: what the server answers is fed to the
// hub as it would arrive), the preview on the fake engine, the status
// delay on a manual clock. The tree and lists are driven by clicks.
// The window against a live server is tested with the main window
// (tests/browser/window/ProjectsWindowLiveTest.cpp).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeBrowserEngine.h"
#include "IdleLinkChecker.h"
#include "core/ColumnListProps.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/BriefcaseList.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectRecords.h"
#include "core/records/RecordCollection.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "server/ServerErrors.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "ui/adapters/ReportView.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/forms/FBase.h"
#include "ui/forms/FColumnEditor.h"
#include "ui/forms/WindowTimers.h"
#include "web/tab/CWebBrowser2.h"
#include "workspace/FProjects.h"
#include "workspace/ProjectsSeams.h"

namespace projectswindow {
namespace {

constexpr int32_t kMe = 5, kBob = 6;

// The fixture tree: (id, kind, parent, owner, name).
struct TNode {
  int32_t Id;
  uint8_t Kind;
  int32_t Parent;
  int32_t Owner;
  const char* Name;
};
const TNode kTree[] = {
    {1, fkTop0, 0, 0, "Work"},
    {2, fkTop1, 0, 0, "Users"},
    {3, fkCommunity, 1, 0, "Community"},
    {10, fkFolder, 1, 0, "Research"},
    {11, fkProject, 10, kMe, "Beam"},
    {12, fkProject, 10, kBob, "Optics"},
    {13, fkFolder, 1, 0, "R&D"},
    {14, fkProject, 13, 0, "Lens"},
    {20, fkUserHome, 2, kMe, "ann"},
    {21, fkBriefcase, 20, kMe, "Briefcase"},
    {22, fkSearchResults, 20, kMe, "Search Results"},
    {23, fkScrapbook, 20, kMe, "My Scrapbook"},
    {24, fkPersonal, 20, kMe, "Personal"},
    {25, fkProject, 24, kMe, "Diary"},
    {30, fkUserHome, 2, kBob, "bob"},
    {31, fkScrapbook, 30, kBob, "My Scrapbook"},
    {32, fkSearchResults, 30, kBob, "Search Results"},
    {33, fkPersonal, 30, kBob, "Personal"},
};


class TProjectsWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallLinkChecker(&Checker);
    SetMainHub(&Hub);
    Client.SetHub(&Hub);
    Client.User.Id = kMe;
    Client.User.ScrapbookFolderId = 23;
    Client.User.SearchFolderId = 22;
    Client.ServerInfo.Build = 29;
    for (auto [id, name] : {std::pair{kMe, "Ann Admin"}, std::pair{kBob, "Bob Brown"}}) {
      auto user = std::make_unique<TEnumUser>();
      user->Id = id;
      user->UserName = name;
      user->FullName = name;
      Client.Users.Merge(std::move(user));
    }
    for (const TNode& n : kTree) {
      auto node = std::make_unique<TEnumFolder>();
      node->Id = n.Id;
      node->Kind = n.Kind;
      node->ParentId = n.Parent;
      node->OwnerId = n.Owner;
      node->Name = n.Name;
      node->Modified = 46001.5;
      Client.Folders.Merge(std::move(node));
    }
    for (const auto& node : Client.Folders.Items())
      if (node->ParentId != 0)
        if (TEnumFolder* parent = Client.Folders.FindById(node->ParentId)) parent->AddChild(node->Id);
    // Rights: see "Research" and "R&D"; change "Beam", only see "Optics";
    // Beam's bookmarks, snippets and resources.
    for (TPermissionRec r : std::vector<TPermissionRec>{{kMe, 10, 0, prView},
                                                        {kMe, 11, 0, prView | prModify},
                                                        {kMe, 12, 0, prView},
                                                        {kMe, 13, 0, prView},
                                                        {kMe, 11, 2, prView},
                                                        {kMe, 11, 3, prView},
                                                        {kMe, 11, 4, prView},
                                                        {kMe, 22, 2, prView},
                                                        {kMe, 23, 2, prView}})
      Client.Permissions.Merge(r);
  }
  void TearDown() override {
    Form.reset();
    ClearModalAnswers();
    SetMainHub(nullptr);
    WithdrawLinkChecker(&Checker);
  }
  TIdleLinkChecker Checker;

  TProjectsForm& NewForm() {
    TProjectsFormDeps deps;
    deps.Client = &Client;
    deps.Engine = &Engine;
    deps.Hub = &Hub;
    deps.Clock = &Clock;
    Form = std::make_unique<TProjectsForm>(deps);
    Form->show();
    Form->tvProjects->expandAll();
    QCoreApplication::processEvents();
    return *Form;
  }
  void Pump(int ms = 50) { QTest::qWait(ms); }
  bool PumpUntil(const std::function<bool()>& done) { return ProcessMessagesUntil(done, 5000); }
  // A click on the node's line in the tree.
  void ClickNode(int32_t id) {
    QTreeWidgetItem* item = Form->TreeProxy()->FindNode(id);
    ASSERT_NE(item, nullptr) << id;
    Form->tvProjects->scrollToItem(item);
    QTest::mouseClick(Form->tvProjects->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Form->tvProjects->visualItemRect(item).center());
    ASSERT_EQ(Form->SelectedId(), id);
  }
  // The status delay passes: the window asks and fills its node list.
  void StatusDelayPasses() { Clock.Advance(TProjectsForm::kStatusDelayMs); }
  // What the server answers to a status request, as the hub delivers it.
  void StatusReply(uint32_t requestId, const std::string& text, int32_t subCode = 0) {
    Hub.Fire(chFolderStatus | (subCode << 8), static_cast<int32_t>(requestId), text);
  }
  std::string StatusText(const TEnumProjectStatus& status) {
    std::string out;
    SaveBlockToStr(kRecordVersion, TEnumProjectStatus::Tag, [&](TStream& s, uint16_t v) { status.WriteToStream(s, v); },
                   out);
    return out;
  }
  bool PageShows(const std::string& text) {
    return PumpUntil([&] { return Form->WaitingPage().empty() && Form->ShownPage().find(text) != std::string::npos; });
  }
  // The line of a record in a report view, clicked.
  void ClickRecord(TReportView* view, const void* record) {
    ASSERT_TRUE(view->ShowRecord(record));
    const QModelIndex current = view->currentIndex();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(current).center());
  }
  // Beam's bookmark list as the window acquired it, filled with one page.
  TEnumBookmark* AddBeamBookmark(const std::string& title) {
    TEnumBookmarks2* list = Form->NodeBookmarks();
    if (!list) return nullptr;
    auto bm = std::make_unique<TEnumBookmark>();
    bm->Id = 100 + list->Count();
    bm->Status = 0x01;
    bm->CategoryId = 1;
    bm->Description = title;
    bm->Url = "http://127.0.0.1/" + std::to_string(bm->Id);
    bm->CreatorId = kBob;
    TEnumBookmark* kept = nullptr;
    list->Merge(std::move(bm), &kept);
    return kept;
  }

  THooks Hub{MainHubFirst, MainHubLast};
  TBrowserClient Client;
  TFakeEngine Engine;
  TManualTimerClock Clock;
  std::unique_ptr<TProjectsForm> Form;
};

TEST_F(TProjectsWindowTest, TheWindowIsTheProjectManager) {
  TProjectsForm& f = NewForm();
  EXPECT_EQ(f.windowTitle().toStdString(), "Project Manager");
  EXPECT_EQ(f.HelpContext(), 12000);
  EXPECT_EQ(f.minimumSize(), QSize(600, 375));
  EXPECT_EQ(f.size(), QSize(600, 423));
  EXPECT_EQ(f.PTSplitter1->sizes().front(), 205);
  EXPECT_FALSE(f.btnSearchStop->isVisible());
  EXPECT_TRUE(f.btnSearch->isVisible());
  EXPECT_EQ(f.SelectedId(), 23) << "the user's scrapbook is selected at first";
}

// The access filter, node by node (1 selectable, 2 grey, 0 only as a carrier).
TEST_F(TProjectsWindowTest, AccessFilterFollowsTheBranchAndTheRights) {
  TProjectsForm& f = NewForm();
  const std::pair<int32_t, int32_t> expected[] = {
      {1, 2},  {2, 2},   // the two roots: grey
      {3, 0},            // the community project: never
      {10, 1},           // a shared topic folder with the view right
      {11, 1},           // a shared project with the modify right
      {12, 0},           // a shared project seen but not changeable
      {13, 1}, {14, 0},  // a folder seen; a project without rights
      {20, 0},           // one's own home
      {21, 1}, {22, 2}, {23, 1}, {24, 1}, {25, 1},  // one's own branch: selectable, search results grey
      {30, 0}, {31, 0}, {32, 0}, {33, 0},           // another's home: never
  };
  for (const auto& [id, state] : expected) {
    SCOPED_TRACE(id);
    const TEnumFolder* node = Client.Folders.FindById(id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(f.AccessFilter(*node), state);
  }
  // The tree shows what the filter says: a carrier without a shown child not at all.
  EXPECT_EQ(f.TreeProxy()->StateOf(12), -1);
  EXPECT_EQ(f.TreeProxy()->StateOf(11), 1);
  EXPECT_EQ(f.TreeProxy()->StateOf(22), 2);
  // Open follows a selectable project or scrapbook only.
  const std::pair<int32_t, bool> opens[] = {{11, true}, {23, true}, {10, false}, {25, true}, {21, false}};
  for (const auto& [id, enabled] : opens) {
    SCOPED_TRACE(id);
    ClickNode(id);
    EXPECT_EQ(f.btnOpen->isEnabled(), enabled);
    EXPECT_EQ(f.btnSend->isEnabled(), enabled);
    EXPECT_EQ(f.miProjectOpen->isEnabled(), enabled);
  }
}

// A selection asks for the node's status only after 2000 ms of quiet, then
// fills the node list from the replicas the user may see.
TEST_F(TProjectsWindowTest, SelectionWaitsThenLoadsTheNodesContents) {
  TProjectsForm& f = NewForm();
  ClickNode(11);
  const uint32_t request = f.StatusRequestId();
  EXPECT_NE(request, 0u);
  EXPECT_TRUE(f.Timers().IsSet(TProjectsForm::kStatusTimer));
  EXPECT_EQ(f.Timers().Interval(TProjectsForm::kStatusTimer), 2000);
  Clock.Advance(1999);
  EXPECT_EQ(f.NodeBookmarks(), nullptr) << "nothing before the delay";
  Clock.Advance(1);
  EXPECT_FALSE(f.Timers().IsSet(TProjectsForm::kStatusTimer));
  EXPECT_NE(f.NodeCategories(), nullptr);
  EXPECT_NE(f.NodeBookmarks(), nullptr);
  EXPECT_NE(f.NodeSnippets(), nullptr);
  EXPECT_NE(f.NodeResources(), nullptr);
  EXPECT_EQ(Client.Bookmarks.References(11), 1);
  EXPECT_EQ(f.txtProject->Caption().toStdString(), "Work\\Research\\Beam");
  // A new selection gives the replicas back; a folder loads nothing.
  ClickNode(10);
  EXPECT_NE(f.StatusRequestId(), request);
  StatusDelayPasses();
  EXPECT_EQ(f.NodeBookmarks(), nullptr);
  EXPECT_EQ(Client.Bookmarks.References(11), 0);
  EXPECT_EQ(f.txtProject->Caption().toStdString(), "");
  // Without the view right, a project's lists stay away.
  ClickNode(25);
  StatusDelayPasses();
  EXPECT_NE(f.NodeCategories(), nullptr);
  EXPECT_EQ(f.NodeBookmarks(), nullptr);
  EXPECT_EQ(f.NodeSnippets(), nullptr);
}

// The status reply: only the current request, only from a server that
// answers them; an error's text, a project's status or the folder's page.
TEST_F(TProjectsWindowTest, StatusRepliesShowTheirPage) {
  TProjectsForm& f = NewForm();
  ClickNode(11);
  StatusDelayPasses();
  const uint32_t request = f.StatusRequestId();
  TEnumProjectStatus status;
  status.StatusText1 = "Beam";
  status.OwnerId = kMe;
  status.Flags = 8 | 16;
  status.EditorId = kBob;
  status.TemplateId = 12;
  StatusReply(request + 1, StatusText(status));
  Pump();
  EXPECT_TRUE(f.ShownPage().empty()) << "another request's reply";
  Client.ServerInfo.Build = 7;
  StatusReply(request, StatusText(status));
  Pump();
  EXPECT_TRUE(f.ShownPage().empty()) << "a server without status replies";
  Client.ServerInfo.Build = 29;
  StatusReply(request, ErrorRecToStr(TDoErrorRec{7402, 0, "Folder <7> not found"}), 0x0B);
  EXPECT_TRUE(PageShows("Folder &lt;7&gt; not found"));
  // A shown page resets the request: a new selection asks anew.
  ClickNode(11);
  StatusDelayPasses();
  StatusReply(f.StatusRequestId(), StatusText(status));
  EXPECT_TRUE(PageShows("Project Status"));
  EXPECT_NE(f.ShownPage().find(">Imported<"), std::string::npos);
  EXPECT_NE(f.ShownPage().find(">Bob Brown<"), std::string::npos);
  EXPECT_NE(f.ShownPage().find(">Template<"), std::string::npos);
  EXPECT_NE(f.ShownPage().find(">Optics<"), std::string::npos);
  ClickNode(10);
  StatusDelayPasses();
  StatusReply(f.StatusRequestId(), {});
  EXPECT_TRUE(PageShows("Folder Topic Status"));
  EXPECT_NE(f.ShownPage().find(">Research<"), std::string::npos);
  // The preview host got the page.
  ASSERT_NE(f.WebBrowser1, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return f.WebBrowser1->Host().URL() == f.WebBrowser1->DisplayUrl(); }));
}

// A refused status request shows the server's words as text: a message
// written as HTML without its tags, any other as written; never as markup.
TEST_F(TProjectsWindowTest, AStatusRefusalShowsTheServersWordsAsText) {
  struct TCase {
    std::string Message;
    std::string Shown;  // the page's text, escaped
  };
  const TCase cases[] = {
      {srverr::kFolderStatusNotFoundText, "Error locating status for project/folder"},
      {"<HTML><BODY>Tom &amp; Jerry&#39;s <b>folder</b> is gone</BODY></HTML>", "Tom &amp; Jerry&#39;s folder is gone"},
      {" <!DOCTYPE html><html><body>&lt;script&gt;x()&lt;/script&gt;</body></html>", "&lt;script&gt;x()&lt;/script&gt;"},
      {"Folder <7> is <b>gone</b>", "Folder &lt;7&gt; is &lt;b&gt;gone&lt;/b&gt;"},
  };
  TProjectsForm& f = NewForm();
  Client.ServerInfo.Build = 29;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    ClickNode(11);
    StatusDelayPasses();
    StatusReply(f.StatusRequestId(), ErrorRecToStr(TDoErrorRec{srverr::kFolderStatusNotFound, 0, c.Message}), 0x0B);
    EXPECT_TRUE(PageShows("size=\"2\">" + c.Shown + "</BODY>")) << f.ShownPage();
  }
}

// Two pages before the posted show: the first is shown, the second dropped.
TEST_F(TProjectsWindowTest, TheFirstOfTwoWaitingPagesShows) {
  TProjectsForm& f = NewForm();
  f.ShowPage("<HTML>first</HTML>");
  f.ShowPage("<HTML>second</HTML>");
  EXPECT_EQ(f.WaitingPage(), "<HTML>first</HTML>");
  EXPECT_TRUE(PageShows("first"));
  f.ShowPage("<HTML>third</HTML>");
  EXPECT_TRUE(PageShows("third")) << "once shown, the next page waits again";
}

// An item clicked before the delay has passed: the item's page shows, and
// the node's status still replaces it (the request then carries 0).
TEST_F(TProjectsWindowTest, AnItemClickedWithinTheDelayGivesWayToTheNodeStatus) {
  TProjectsForm& f = NewForm();
  ClickNode(11);
  StatusDelayPasses();
  TEnumBookmark* bm = AddBeamBookmark("<b>x</b>");
  ASSERT_NE(bm, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return f.rvProjects->ShowRecord(bm); }));
  ClickNode(10);
  ClickNode(11);
  Clock.Advance(500);
  ClickRecord(f.rvProjects, bm);
  // The list of the earlier load still shows until the delay passes.
  EXPECT_TRUE(PageShows("Bookmark Status"));
  EXPECT_NE(f.ShownPage().find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(f.StatusRequestId(), 0u);
  Clock.Advance(1500);
  StatusReply(0, {});  // the delayed request carried 0
  EXPECT_TRUE(PageShows("Folder Topic Status"));
}

// The remembered item's page follows its record; its deletion brings the
// node's status back.
TEST_F(TProjectsWindowTest, TheItemPageFollowsItsRecord) {
  TProjectsForm& f = NewForm();
  ClickNode(11);
  StatusDelayPasses();
  TEnumBookmark* bm = AddBeamBookmark("Laser patents");
  ASSERT_TRUE(PumpUntil([&] { return f.rvProjects->ShowRecord(bm); }));
  ClickRecord(f.rvProjects, bm);
  ASSERT_TRUE(PageShows("Laser patents"));
  auto changed = std::make_unique<TEnumBookmark>();
  changed->Assign(*bm);
  changed->Description = "Laser patents, 2026";
  changed->LastModified = bm->LastModified + 1;
  f.NodeBookmarks()->Merge(std::move(changed));
  EXPECT_TRUE(PageShows("Laser patents, 2026"));
  const int32_t id = bm->Id;
  f.NodeBookmarks()->DeleteId(id);
  EXPECT_TRUE(f.Timers().IsSet(TProjectsForm::kStatusTimer)) << "the selection is made again";
}

// The search results node switches the node list to search-result mode;
// any other node switches it back.
TEST_F(TProjectsWindowTest, SearchResultsNodeSwitchesTheListMode) {
  TProjectsForm& f = NewForm();
  ClickNode(22);
  EXPECT_TRUE(f.NodeList()->ShowUnbookmarked);
  f.menuProjectsPopup();
  EXPECT_TRUE(f.miOpenSourceProject->isVisible());
  ClickNode(11);
  EXPECT_FALSE(f.NodeList()->ShowUnbookmarked);
  EXPECT_FALSE(f.miOpenSourceProject->isVisible());
}

// Event 133: the open-project list follows the client's open project, and
// its buttons need one.
TEST_F(TProjectsWindowTest, TheOpenProjectListFollowsTheOpenProject) {
  TProjectsForm& f = NewForm();
  EXPECT_FALSE(f.btnAdd->isEnabled());
  EXPECT_FALSE(f.btnDelete->isEnabled());
  EXPECT_FALSE(f.btnVerify->isEnabled());
  EXPECT_FALSE(f.rvOpenProject->isEnabled());
  TEnumBookmarks2* bookmarks = nullptr;
  TProjectCategories2* categories = nullptr;
  Client.Bookmarks.Acquire(13, bookmarks);
  Client.Categories.Acquire(13, categories);
  Client.CurrentProjectId = 13;
  Hub.Fire(hkProjectChanged, 13);
  EXPECT_TRUE(f.btnAdd->isEnabled());
  EXPECT_TRUE(f.btnDelete->isEnabled());
  EXPECT_TRUE(f.btnVerify->isEnabled());
  EXPECT_TRUE(f.rvOpenProject->isEnabled());
  auto bm = std::make_unique<TEnumBookmark>();
  bm->Id = 1;
  bm->Status = 1;
  bm->CategoryId = 1;
  bm->Description = "Open one";
  TEnumBookmark* added = nullptr;
  bookmarks->Merge(std::move(bm), &added);
  EXPECT_TRUE(PumpUntil([&] { return f.rvOpenProject->ShowRecord(added); })) << "rebound to the open project's list";
  // "R&D" shows its ampersand in both labels.
  EXPECT_EQ(f.txtOpenProject->Caption().toStdString(), "Work\\R&&D");
  ClickNode(13);
  StatusDelayPasses();
  f.grab();
  EXPECT_EQ(f.txtProject->DrawnText().toStdString(), "");  // a folder shows no path
  Client.CurrentProjectId = 0;
  Hub.Fire(hkProjectChanged, 0);
  EXPECT_FALSE(f.btnAdd->isEnabled());
  EXPECT_FALSE(f.rvOpenProject->isEnabled());
  Client.Bookmarks.Release(bookmarks);
  Client.Categories.Release(categories);
}

// A folder named "R&D" is shown with its ampersand in both path labels.
TEST_F(TProjectsWindowTest, AmpersandsInPathsAreShownAsTyped) {
  auto node = std::make_unique<TEnumFolder>();
  node->Id = 15;
  node->Kind = fkProject;
  node->ParentId = 13;
  node->Name = "Q&A";
  Client.Folders.Merge(std::move(node));
  Client.Permissions.Merge({kMe, 15, 0, prView | prModify});
  TProjectsForm& f = NewForm();
  Client.CurrentProjectId = 15;
  Hub.Fire(hkProjectChanged, 15);
  ClickNode(15);
  StatusDelayPasses();
  // The labels show accelerators, so each "&" is doubled: they paint as a
  // label showing the typed path as it is.
  for (TEllipsisLabel* label : {f.txtProject, f.txtOpenProject}) {
    EXPECT_EQ(label->Caption().toStdString(), "Work\\R&&D\\Q&&A");
    EXPECT_TRUE(label->ShowAccelChar);
    TEllipsisLabel typed(label->parentWidget());
    typed.ShowAccelChar = false;
    typed.setPalette(label->palette());
    typed.setGeometry(label->geometry());
    typed.SetCaption("Work\\R&D\\Q&A");
    typed.show();
    EXPECT_EQ(label->grab().toImage().convertToFormat(QImage::Format_RGB32),
              typed.grab().toImage().convertToFormat(QImage::Format_RGB32));
  }
}

// Open on a project or scrapbook posts hub 14 (0x82) with its id; on other nodes nothing.
TEST_F(TProjectsWindowTest, OpenAsksTheMainWindowThroughTheHub) {
  std::vector<std::pair<int32_t, intptr_t>> posted;
  static const char kTag = 0;
  Hub.AddHook(chProjectOpen, MakeHookFn(this, &kTag, [&](int32_t code, intptr_t data, const std::string&) {
                posted.emplace_back(code, data);
              }));
  TProjectsForm& f = NewForm();
  const std::pair<int32_t, bool> cases[] = {{11, true}, {23, true}, {10, false}};
  for (const auto& [id, opens] : cases) {
    SCOPED_TRACE(id);
    posted.clear();
    ClickNode(id);
    f.btnOpen->setEnabled(true);  // the rule is the handler's too
    QTest::mouseClick(f.btnOpen, Qt::LeftButton);
    Pump();
    if (opens) {
      ASSERT_EQ(posted.size(), 1u);
      EXPECT_EQ(posted[0].first, 0x820E);
      EXPECT_EQ(posted[0].second, id);
    } else {
      EXPECT_TRUE(posted.empty());
    }
  }
  // A double click on the node does the same.
  posted.clear();
  QTreeWidgetItem* beam = f.TreeProxy()->FindNode(11);
  const QPoint at = f.tvProjects->visualItemRect(beam).center();
  QTest::mouseClick(f.tvProjects->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(f.tvProjects->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  Pump();
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.back().second, 11);
  Hub.RemoveHook(MakeHookFn(this, &kTag, nullptr).Key);
}

// Display modes: the checked items follow the list's mode; a click sets it.
// "Choose Columns..." stores the layout as GUI text 7 (node list) or 8.
TEST_F(TProjectsWindowTest, DisplayModesAndColumnsPerList) {
  TProjectsForm& f = NewForm();
  EXPECT_EQ(f.miProjectsKeywordPage->data().toInt(), 1);
  EXPECT_EQ(f.miProjectsKeywordAutoRank->data().toInt(), 0);
  EXPECT_EQ(f.miProjectsKeywordBoth->data().toInt(), 2);
  EXPECT_EQ(f.miProjectsUserPioneer->data().toInt(), 0);
  EXPECT_EQ(f.miProjectsUserLast->data().toInt(), 1);
  f.menuProjectsPopup();
  EXPECT_TRUE(f.miProjectsKeywordAutoRank->isChecked());
  EXPECT_TRUE(f.miProjectsUserPioneer->isChecked());
  f.miProjectsKeywordBoth->trigger();
  f.miOpenProjectsUserLast->trigger();
  EXPECT_EQ(f.NodeList()->KeywordMode(), 2);
  EXPECT_EQ(f.OpenProjectList()->UserMode(), 1);
  EXPECT_EQ(f.NodeList()->UserMode(), 0) << "each menu sets its own list";
  f.menuOpenProjectsPopup();
  EXPECT_TRUE(f.miOpenProjectsUserLast->isChecked());
  EXPECT_TRUE(f.miOpenProjectsKeywordAutoRank->isChecked());
  for (bool openList : {false, true}) {
    SCOPED_TRACE(openList);
    AnswerNextModal([](QDialog& dialog) {
      auto& editor = static_cast<TColumnEditorForm&>(dialog);
      if (editor.cbColumns->count() > 1) editor.cbColumns->item(1)->setCheckState(Qt::Unchecked);
      return static_cast<int>(QDialog::Accepted);
    });
    (openList ? f.miOpenProjectsChooseColumns : f.miProjectsChooseColumns)->trigger();
    const std::string stored = Client.GUIConfig.GetText(openList ? 8 : 7);
    ASSERT_FALSE(stored.empty());
    TColumnListProps read;
    EXPECT_TRUE(LoadBlockFromStr(stored, rtColumnListProps, [&](TStream& s, uint16_t v) { read.LoadFromStream(s, v); }));
    TProjectSearchRVProxy* list = openList ? f.OpenProjectList() : f.NodeList();
    EXPECT_TRUE(read.IsEqual(list->Columns));
    EXPECT_GT(read.Count(), 1);
    EXPECT_FALSE(read.Items(1)->Visible);
  }
  // Cancel stores nothing new.
  Client.GUIConfig.SetText(7, "");
  AnswerNextModal(QDialog::Rejected);
  f.miProjectsChooseColumns->trigger();
  EXPECT_TRUE(Client.GUIConfig.GetText(7).empty());
}

// The selected project deleted (144 0x02 or the briefcase's 0x200): the
// scrapbook is selected. An update asks for the status at once.
TEST_F(TProjectsWindowTest, DeletedOrChangedSelectedProject) {
  TProjectsForm& f = NewForm();
  ClickNode(11);
  StatusDelayPasses();
  const uint32_t before = f.StatusRequestId();
  Hub.Fire(hidProjects | 0x0100, 11);
  EXPECT_NE(f.StatusRequestId(), before) << "re-requested";
  Hub.Fire(hidProjects | 0x0200, 12);
  EXPECT_EQ(f.SelectedId(), 11) << "another project's deletion";
  Hub.Fire(hidProjects | 0x0200, 11);
  EXPECT_EQ(f.SelectedId(), 23);
  ClickNode(21);
  TBriefcaseItem item;
  item.Id = 21;
  Hub.FireFrom(&Client.Briefcase, hidBriefcase | ccDelete, reinterpret_cast<intptr_t>(&item));
  EXPECT_EQ(f.SelectedId(), 23);
  ClickNode(21);
  item.Id = 99;
  Hub.FireFrom(&Client.Briefcase, hidBriefcase | ccDelete, reinterpret_cast<intptr_t>(&item));
  EXPECT_EQ(f.SelectedId(), 21);
}

// Hub 24 zooms the preview to the user's step; 161 hides and restores.
TEST_F(TProjectsWindowTest, ZoomAndMinimise) {
  TProjectsForm& f = NewForm();
  Client.GUIConfig.SetFontSize(3);
  Hub.Fire(chUserGUI | 0x8000);
  EXPECT_EQ(f.ZoomLevel(), 3);
  EXPECT_EQ(static_cast<TFakeHost&>(f.WebBrowser1->Host()).ZoomLevel(), 3);
  Hub.Fire(hkAppMinimize | 0x8000);
  EXPECT_FALSE(f.isVisible());
  Hub.Fire(hkAppMinimize | 0x8100);
  EXPECT_TRUE(f.isVisible());
  f.hide();
  Hub.Fire(hkAppMinimize | 0x8000);
  Hub.Fire(hkAppMinimize | 0x8100);
  EXPECT_FALSE(f.isVisible()) << "hidden before, hidden after";
}

// The preview spans both columns and back; Tab leaves it.
TEST_F(TProjectsWindowTest, PreviewExpandsCollapsesAndTabLeavesIt) {
  TProjectsForm& f = NewForm();
  const int narrow = f.WebBrowser1->width();
  QTest::mouseClick(f.btnBrowserExpand, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.PreviewExpanded());
  EXPECT_FALSE(f.rvOpenProject->isVisible());
  EXPECT_FALSE(f.btnAdd->isVisible());
  EXPECT_TRUE(f.btnClose->isVisible());
  EXPECT_TRUE(f.btnBrowserCollapse->isVisible());
  EXPECT_GT(f.WebBrowser1->width(), narrow + 100);
  QTest::mouseClick(f.btnBrowserCollapse, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(f.PreviewExpanded());
  EXPECT_TRUE(f.rvOpenProject->isVisible());
  EXPECT_EQ(f.WebBrowser1->width(), narrow);
  // A right click in the preview opens no menu.
  QWidget* page = f.WebBrowser1->Host().Widget();
  QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(5, 5), page->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(page, &menuAsked);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  // Tab in the preview moves the focus out of it.
  QWidget* inner = f.WebBrowser1->Host().Widget();
  inner->setFocusPolicy(Qt::StrongFocus);
  QApplication::setActiveWindow(&f);
  inner->setFocus();
  ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == inner; }));
  QTest::keyClick(inner, Qt::Key_Tab);
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  EXPECT_FALSE(f.WebBrowser1->isAncestorOf(focused)) << focused->objectName().toStdString();
  EXPECT_EQ(focused->window(), &f);
}

}  // namespace
}  // namespace projectswindow

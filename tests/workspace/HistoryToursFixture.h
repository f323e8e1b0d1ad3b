// The history window's Tours tab over a live project: the server in this
// process on a loopback port, client A (the administrator) showing the
// window offscreen, client B ("bob", all rights on the project) the other
// user. B made two bookmarks, a snippet and two tours:
//   Patents   - "Laser patents", "Optics overview", the snippet "Quote"
//   Suppliers - "Optics overview"
// Tests work the window by real clicks and keys and read the outcome on
// the server (its tour records) and in the tree.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "BookmarkLiveFixture.h"
#include "HistoryLiveServer.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowTimers.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryTours.h"
#include "workspace/HistoryWindowPort.h"
#include "workspace/ItemTree.h"
#include "workspace/ToursMenu.h"
#include "workspace/ToursTVProxy.h"

namespace tourstest {

using historylive::TProjectReplicas;
using testsupport::Pump;
using testsupport::TLiveClient;

// What the window asked of the main window.
class TRecordingPort : public IHistoryWindowPort {
 public:
  void ToggleHistoryWindow() override {}
  bool EditBookmarkProperties(int32_t, const TEnumBookmark& bookmark, bool, bool, const std::string&) override {
    Calls.push_back("bookmark " + bookmark.Description);
    return false;
  }
  bool EditSnippetProperties(const TEnumSnippet& snippet) override {
    Calls.push_back("snippet " + snippet.Caption);
    return false;
  }
  int32_t ToursAutoCycleSeconds() override { return CycleSeconds; }
  bool EditResourceProperties(int32_t, TEnumResource& resource, bool, std::string&) override {
    Calls.push_back("resource " + resource.Description);
    return false;
  }
  void DownloadAndView(int32_t, const TEnumResource& resource) override {
    Calls.push_back("view " + resource.Description);
  }

  int32_t CycleSeconds = 15;
  std::vector<std::string> Calls;
};

// Hub events A's window sent (open requests and snippet boxes).
class TOpenRecorder {
 public:
  struct TOpen {
    int32_t Code;
    intptr_t Data;
    std::string Text;
  };
  explicit TOpenRecorder(THooks& hub) : fHub(hub) {
    for (int32_t number : {hkOpenURL, hkSnippetBox})
      fHub.AddHook(number, MakeHookFn(this, &kTag, [this](int32_t code, intptr_t data, const std::string& text) {
                     Opens.push_back({code, data, text});
                   }));
  }
  ~TOpenRecorder() { fHub.RemoveHook(MakeHookFn(this, &kTag, nullptr).Key); }
  std::vector<std::string> Urls() const {
    std::vector<std::string> out;
    for (const TOpen& o : Opens) out.push_back(o.Text);
    return out;
  }
  std::vector<TOpen> Opens;

 private:
  static inline const char kTag = 0;
  THooks& fHub;
};

// Counts the close requests the window receives.
class TCloseCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) ++Closes;
    return false;
  }
  int Closes = 0;
};


// Answers the next message box with `button`, keeping its text.
using bookmarklive::AnswerBox;

class THistoryToursTest : public historylive::THistoryLiveServer {
 protected:
  // Each suite has a server of its own, without accounts at first.
  static void SetUpTestSuite() {
    THistoryLiveServer::SetUpTestSuite();
    fAccountsMade = false;
  }
  void SetUp() override {
    // The accounts are made by the suite's first test; later ones log on.
    if (!fAccountsMade) {
      ASSERT_TRUE(a.ConnectAndCreateAdministrator(Address(), "admin", "secret"));
      ASSERT_TRUE(a.NewAccount("bob", "bobpw"));
      fAccountsMade = true;
    } else {
      ASSERT_TRUE(a.ConnectAndLogon(Address(), "admin", "secret"));
    }
    ASSERT_TRUE(b.ConnectAndLogon(Address(), "bob", "bobpw"));
    project = a.NewProject("Tours " + std::to_string(++fRun));
    ASSERT_GT(project, 0);
    for (uint8_t category : {pcProjectAccess, pcBookmarks, pcSnippets, pcResources})
      ASSERT_TRUE(a.Grant(b.UserId, project, category, prAll));
    Lists = std::make_unique<TProjectReplicas>(a, project);
    a.Api.Folders.SetActive(true);
    a.Api.Memberships.SetActive(true);
    a.Api.Permissions.SetActive(true);
    a.Api.OpenProject(project, 0x02);
    TEnumProject* record = nullptr;
    a.Api.Projects.Acquire(project, record);
    ASSERT_TRUE(Pump([&] { return Lists->Complete() && a.Api.IsAdministrator() && a.Api.Folders.FindById(project); }));

    historylive::TResearcher bob{b, project};
    ASSERT_TRUE(bob.VisitsThreePages() && bob.BookmarksTwoPages() && bob.KeepsASnippet());
    ASSERT_TRUE(Pump([&] {
      return Lists->BookmarkId("Laser patents") && Lists->BookmarkId("Optics overview") && SnippetId() > 0;
    }));
    laser = Lists->BookmarkId("Laser patents");
    optics = Lists->BookmarkId("Optics overview");
    quote = SnippetId();

    MakeTour(b, "Patents", {{1, laser}, {1, optics}, {3, quote}});
    MakeTour(b, "Suppliers", {{1, optics}});
    ASSERT_TRUE(Pump([&] { return SiteCount("Patents") == 3 && SiteCount("Suppliers") == 1; }));

    patents = TourId("Patents");
    suppliers = TourId("Suppliers");

    form = std::make_unique<THistoryForm>(a.Api, &port);
    form->resize(400, 500);
    form->SetTours(&Lists->Tours);
    // Entries open their items' dialogs through the window's own collections.
    form->SetContents(&Lists->Bookmarks, &Lists->Snippets, &Lists->Categories, &Lists->Resources);
    form->SelectTab(THistoryForm::tabTours);
    if (!form->ToursTree()) {
      // Until the window makes its own adapter: the one it would make.
      ownTours = std::make_unique<TToursTVProxy>(form->tvTours, nullptr);
      ownTours->SetKind(pkToursTree);
      ownTours->Users = &a.Api.Users;
      ownTours->SetTours(&Lists->Tours);
      form->Tours().ToursAdapterChanged(ownTours.get(), &Lists->Tours);
    }
    form->show();
    form->pnlTours->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(Pump([&] { return Tree().Nodes().ItemCount() == 4; }));
    Tree().FullExpand();
  }
  void TearDown() override {
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used";
    for (QMenu* menu : {Tours().menuTours, Tours().menuTourMoveCopy})
      if (menu) menu->hide();
    if (ownTours) {
      form->Tours().ToursAdapterChanged(nullptr);
      ownTours.reset();
    }
    form.reset();
    Lists.reset();
  }

  THistoryTours& Tours() { return form->Tours(); }
  TToursTVProxy& Tree() { return form->ToursTree() ? *form->ToursTree() : *ownTours; }
  QWidget* Viewport() { return form->tvTours->viewport(); }

  int32_t SnippetId() const {
    for (const auto& s : Lists->Snippets.Items())
      if (s->Caption == "Quote") return s->Id;
    return 0;
  }
  void MakeTour(TLiveClient& who, const std::string& name, const std::vector<std::pair<uint8_t, int32_t>>& entries) {
    TEnumTour tour;
    tour.Name = name;
    tour.Description = name + " to see";
    who.Api.ToursUpdate(project, historylive::TourHeaderText(tour), historylive::TourSitesText(entries));
    ASSERT_TRUE(who.Sync());
  }
  int32_t TourId(const std::string& name) const {
    const TEnumTour* tour = Lists->Tours.FindByName(name);
    return tour ? tour->Id : 0;
  }
  int SiteCount(const std::string& name) const {
    const TEnumTour* tour = Lists->Tours.FindByName(name);
    return tour ? static_cast<int>(tour->Sites.size()) : -1;
  }

  // ---- the server's own records
  bool ServerTour(int32_t id, TEnumTour& tour) { return fServer->FindTour(project, id, tour); }
  // The server's entries of the tour as (kind, item id); empty when it has no such tour.
  std::vector<std::pair<int, int32_t>> ServerEntries(int32_t id) {
    TEnumTour tour;
    std::vector<std::pair<int, int32_t>> out;
    if (!ServerTour(id, tour)) return out;
    for (const auto& site : tour.Sites) out.emplace_back(site->ItemKind, static_cast<int32_t>(site->ItemId));
    return out;
  }
  // Both clients' requests so far are handled and A has their echoes.
  bool Settle() { return a.Sync() && b.Sync() && a.Sync(); }

  // ---- the tree
  QTreeWidgetItem* TourNode(int32_t tourId) {
    QTreeWidget* tree = form->tvTours;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (const TNodeFolder* folder = TItemTree::FolderOf(tree->topLevelItem(i)); folder && folder->Key == tourId)
        return tree->topLevelItem(i);
    return nullptr;
  }
  QTreeWidgetItem* EntryNode(int32_t tourId, int index) {
    QTreeWidgetItem* tour = TourNode(tourId);
    return tour && index < tour->childCount() ? tour->child(index) : nullptr;
  }
  std::vector<std::string> EntryCaptions(int32_t tourId) {
    std::vector<std::string> out;
    if (QTreeWidgetItem* tour = TourNode(tourId))
      for (int i = 0; i < tour->childCount(); ++i) out.push_back(tour->child(i)->text(0).toStdString());
    return out;
  }
  QPoint PointOf(QTreeWidgetItem* node) {
    form->tvTours->scrollToItem(node);
    return form->tvTours->visualItemRect(node).center();
  }
  // A left click on the node, as the user selects it.
  void Click(QTreeWidgetItem* node) {
    ASSERT_NE(node, nullptr);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, PointOf(node));
    ASSERT_EQ(Tree().Nodes().Selected(), node);
  }
  // A right click on the node (null: on no node); the popup it opened.
  QMenu* RightClick(QTreeWidgetItem* node) {
    const QPoint at = node ? PointOf(node) : QPoint(5, Viewport()->height() - 5);
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, at);
    // What the platform sends after a right click (QTest's clicks go to the widget straight).
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, Viewport()->mapToGlobal(at));
    QApplication::sendEvent(Viewport(), &request);
    Pump([&] { return Tours().menuTours->isVisible(); }, 5000);
    return Tours().menuTours;
  }
  // Clicks the menu's item (it must be shown, visible and enabled).
  static void ClickItem(QMenu* menu, QAction* item) {
    ASSERT_TRUE(menu->isVisible());
    ASSERT_TRUE(item->isVisible() && item->isEnabled()) << item->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  }

  TLiveClient a, b;
  int32_t project = 0;
  int32_t laser = 0, optics = 0, quote = 0;
  int32_t patents = 0, suppliers = 0;
  std::unique_ptr<TProjectReplicas> Lists;
  TRecordingPort port;
  std::unique_ptr<THistoryForm> form;
  std::unique_ptr<TToursTVProxy> ownTours;

 private:
  static inline int fRun = 0;
  static inline bool fAccountsMade = false;
};

}  // namespace tourstest

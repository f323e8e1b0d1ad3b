// The history window of client A ("admin") over A's live copies of a
// project in which client B ("bob") has spent an afternoon: three visits on
// two sites, the bookmarks "Laser patents" (category "Lasers") and "Optics
// overview" ("Optics"), the snippet "Quote", the resource "Spectra table"
// and the tour "Patents". The server runs in the test process on a free
// loopback port. The window gets its collections as the main window gives
// them (URLs, tours, contents) and talks to a port that records the calls.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "HistoryLiveServer.h"
#include "core/FileHeader.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "server/ProjectProperties.h"
#include "server/ResourceFiles.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryTabBar.h"
#include "workspace/HistoryWindowPort.h"
#include "workspace/ItemTree.h"
#include "workspace/ItemsTVProxy.h"

namespace historywindow {

using testsupport::Pump;
using testsupport::TLiveClient;

// The main window's side as the tests see it: every call recorded.
class TRecordingPort : public IHistoryWindowPort {
 public:
  int32_t ToursAutoCycleSeconds() override { return 0; }  // the default interval
  std::vector<std::string> Calls;
  // What the window looked like when the owner's toggle ran.
  int TabAtToggle = -1;
  std::function<void()> OnToggle;

  void ToggleHistoryWindow() override {
    Calls.push_back("toggle");
    if (OnToggle) OnToggle();
  }
  bool EditBookmarkProperties(int32_t, const TEnumBookmark&, bool, bool, const std::string&) override {
    Calls.push_back("bookmark");
    return false;
  }
  bool EditSnippetProperties(const TEnumSnippet&) override {
    Calls.push_back("snippet");
    return false;
  }
};

// The data of hub events fired with one number, in order.
class THubRecorder {
 public:
  THubRecorder(THooks& hub, int32_t number) : fHub(hub) {
    fHub.AddHook(number, MakeHookFn(this, &fTag, [this](int32_t, intptr_t data, const std::string&) {
                   Data.push_back(data);
                 }));
  }
  ~THubRecorder() { fHub.RemoveHook(MakeHookFn(this, &fTag, nullptr).Key); }
  std::vector<intptr_t> Data;

 private:
  static inline const char fTag = 0;
  THooks& fHub;
};

class THistoryWindowLive : public historylive::THistoryLiveServer {
 protected:
  // Each suite has a server of its own, without accounts.
  static void SetUpTestSuite() {
    THistoryLiveServer::SetUpTestSuite();
    fAccountsMade = false;
  }
  void SetUp() override {
    project = NewProjectWithGuest();
    ASSERT_GT(project, 0);
    Lists = std::make_unique<historylive::TProjectReplicas>(a, project);
    ASSERT_TRUE(Pump([&] { return Lists->Complete(); }));
    historylive::TResearcher researcher{b, project};
    ASSERT_TRUE(researcher.VisitsThreePages());
    ASSERT_TRUE(researcher.BookmarksTwoPages());
    ASSERT_TRUE(researcher.KeepsASnippet());
    ASSERT_GT(StoreResource(project, b.UserId, "Spectra table", "spectra.csv", "Optics"), 0);
    ASSERT_TRUE(Pump([&] {
      return Lists->Urls.Count() == 3 && Lists->BookmarkId("Laser patents") && Lists->BookmarkId("Optics overview") &&
             Lists->Snippets.Count() == 1 &&
             Lists->Resources.Count() == 1;
    })) << Lists->Urls.Count() << " " << Lists->Bookmarks.Count() << " " << Lists->Snippets.Count() << " "
        << Lists->Resources.Count();
    laserId = Lists->BookmarkId("Laser patents");
    opticsId = Lists->BookmarkId("Optics overview");
    ASSERT_TRUE(laserId && opticsId);
    ASSERT_TRUE(researcher.MakesATour(laserId, opticsId));
    ASSERT_TRUE(Pump([&] { return Lists->Tours.Count() == 1; }));
    Form = NewWindow();
  }
  void TearDown() override {
    Form.reset();
    Lists.reset();
  }

  // The suite's server keeps its accounts: the first test makes "admin" and
  // "bob", each test a project of its own that bob may work in.
  int32_t NewProjectWithGuest() {
    static int made = 0;
    const std::string name = "Research " + std::to_string(++made);
    if (!fAccountsMade) {
      fAccountsMade = true;
      return AdminAndGuest(a, b, name, {pcProjectAccess, pcProjectProperties, pcBookmarks, pcSnippets});
    }
    if (!a.ConnectAndLogon(Address(), "admin", "secret")) return 0;
    const int32_t id = a.NewProject(name);
    if (id <= 0 || !b.ConnectAndLogon(Address(), "bob", "bobpw")) return 0;
    for (uint8_t category : {pcProjectAccess, pcProjectProperties, pcBookmarks, pcSnippets})
      if (!a.Grant(b.UserId, id, category, prAll)) return 0;
    return id;
  }

  // A window given the project as the main window gives it.
  std::unique_ptr<THistoryForm> NewWindow(bool withCategories = true) {
    auto form = std::make_unique<THistoryForm>(a.Api, &Port);
    form->SetUrls(&Lists->Urls);
    form->SetTours(&Lists->Tours);
    form->SetContents(&Lists->Bookmarks, &Lists->Snippets, withCategories ? &Lists->Categories : nullptr,
                      &Lists->Resources);
    form->resize(420, 480);
    return form;
  }
  void Show(THistoryForm& form) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  // Clicks the tab's caption.
  static void ClickTab(THistoryForm& form, int tab) {
    const QRect r = form.tabHistory->tabRect(tab);
    QTest::mouseClick(form.tabHistory, Qt::LeftButton, {}, QPoint(r.left() + 30, r.center().y()));
  }
  // The node of the Contents tree showing the text, null when none.
  static QTreeWidgetItem* NodeWithText(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
  }
  // Clicks the node (its folder expanded first, so it can be seen).
  static void ClickNode(QTreeWidget* tree, QTreeWidgetItem* node) {
    ASSERT_NE(node, nullptr);
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
    tree->scrollToItem(node);
    const QRect r = tree->visualItemRect(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
  }


  static inline bool fAccountsMade = false;
  TLiveClient a, b;
  int32_t project = 0;
  int32_t laserId = 0, opticsId = 0;
  TRecordingPort Port;
  std::unique_ptr<historylive::TProjectReplicas> Lists;
  std::unique_ptr<THistoryForm> Form;
};

}  // namespace historywindow

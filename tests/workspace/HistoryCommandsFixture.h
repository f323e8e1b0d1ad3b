// The history window's commands over a real server in the test process.
// Set up once per suite: the administrator ("admin") and "bob", the project
// "Survey" where bob visited three pages, bookmarked two ("Laser patents"
// in "Lasers", "Optics overview" in "Optics"), kept the snippet "Quote"
// and stored the resource "Spectra table"; the author-locked project
// "Locked" with one bookmark of each user; the project "Archive" to
// transfer to. Each test opens a window as one of the users on one of the
// projects, with a port that records what the window asks of the main
// window, and a recorder of the hub events the window fires.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BookmarkLiveFixture.h"
#include "HistoryLiveServer.h"
#include "HubEventLog.h"
#include "HistoryWindowFixture.h"
#include "core/HookIds.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "ui/forms/FBase.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryCommands.h"
#include "workspace/HistoryTabBar.h"
#include "workspace/HistoryWindowPort.h"

namespace historycommands {

using testsupport::Pump;
using testsupport::TLiveClient;

// The main window's side: every call recorded; the dialogs answer as set.
class TCommandsPort : public IHistoryWindowPort {
 public:
  int32_t ToursAutoCycleSeconds() override { return 0; }  // the default interval
  struct TBookmarkCall {
    int32_t ProjectId = 0;
    TEnumBookmark Bookmark;
    bool IsNew = false, ProjectChoice = false;
    std::string Caption;
  };
  std::vector<std::string> Calls;
  std::vector<TBookmarkCall> BookmarkCalls;

  // The dialogs' answers.
  std::string ResourceDescription = "Spectra (edited)";
  TTransferChoice Transfer;
  std::string BlockedContent = "*.exe";
  std::string Extension = ".html";
  bool TypeKnown = true;
  int32_t UploadResult = 0;
  TEnumResource NewResource;  // what the new-resource dialog got
  std::string UploadedUrl;

  void ToggleHistoryWindow() override { Calls.push_back("toggle"); }
  bool EditBookmarkProperties(int32_t projectId, const TEnumBookmark& bookmark, bool isNew, bool choice,
                              const std::string& caption) override {
    Calls.push_back("bookmark");
    BookmarkCalls.push_back({projectId, bookmark, isNew, choice, caption});
    return false;
  }
  bool EditSnippetProperties(const TEnumSnippet& snippet) override {
    Calls.push_back("snippet " + snippet.Caption);
    return false;
  }
  void DownloadAndView(int32_t, const TEnumResource& resource) override {
    Calls.push_back("view " + resource.Description);
  }
  bool EditResourceProperties(int32_t, TEnumResource& resource, bool fileNameEditable,
                              std::string& categoryText) override {
    Calls.push_back(std::string("resource ") + (fileNameEditable ? "editable" : "fixed"));
    resource.Description = ResourceDescription;
    categoryText = "Optics";
    return true;
  }
  bool ChooseTransfer(const std::string& kindName, int32_t kindCode, int32_t, int32_t,
                      TTransferChoice& choice) override {
    Calls.push_back("transfer " + kindName + " " + std::to_string(kindCode));
    choice = Transfer;
    return true;
  }
  void AddToDoTask(QWidget*, int32_t projectId, const std::string& url) override {
    Calls.push_back("task " + std::to_string(projectId) + " " + url);
  }
  bool ChooseBlockedUrl(std::string& url, std::string& content) override {
    Calls.push_back("block " + url);
    content = BlockedContent;
    return true;
  }
  bool UrlFileType(const std::string& url, std::string& contentType, std::string& extension) override {
    Calls.push_back("type " + url);
    contentType = "text/html";
    extension = Extension;
    return TypeKnown;
  }
  bool EditNewResource(int32_t&, TEnumResource& resource, std::string& typeText, int32_t& categoryId,
                       std::string& categoryName, std::string&) override {
    NewResource = resource;
    typeText = "HTML page";
    categoryId = -1;
    categoryName = "Saved pages";
    return true;
  }
  int32_t UploadUrl(int32_t, const std::string& url, const std::string&, const TEnumResource& resource,
                    const std::string& categoryName, const std::string&) override {
    Calls.push_back("upload " + url + " " + resource.FileName + " " + categoryName);
    UploadedUrl = url;
    return UploadResult;
  }
};

struct TSuiteData {
  int32_t Survey = 0, Locked = 0, Archive = 0, Readonly = 0;
  int32_t BobId = 0, AdminId = 0;
  bool Ready = false;
};

class THistoryCommandsLive : public historylive::THistoryLiveServer {
 protected:
  static void SetUpTestSuite() {
    THistoryLiveServer::SetUpTestSuite();
    TLiveClient a, b;
    TSuiteData& d = Data();
    d.Survey = AdminAndGuest(a, b, "Survey", {pcProjectAccess, pcBookmarks, pcSnippets, pcResources});
    if (d.Survey <= 0) return;
    d.AdminId = a.UserId;
    d.BobId = b.UserId;
    historylive::TResearcher researcher{b, d.Survey};
    if (!researcher.VisitsThreePages() || !researcher.BookmarksTwoPages() || !researcher.KeepsASnippet()) return;
    if (StoreResource(d.Survey, b.UserId, "Spectra table", "spectra.csv", "Optics") <= 0) return;
    TEnumBookmark laser, optics;
    if (!bookmarklive::StoredBookmark(b, d.Survey, "http://127.0.0.1/lasers", laser) ||
        !bookmarklive::StoredBookmark(b, d.Survey, "http://localhost/optics", optics) ||
        !researcher.MakesATour(laser.Id, optics.Id))
      return;
    // Bob's further visits: the snippet page, a file whose title is its
    // URL, a title with dots.
    TEnumURLs visited;
    const std::tuple<const char*, const char*, uint8_t> pages[] = {
        {"http://127.0.0.1/snippet-page", "Snippet page", kEntrySnippetPage},
        {"http://127.0.0.1/docs/report.pdf", "http://127.0.0.1/docs/report.pdf", 0},
        {"http://127.0.0.1/notes", "Release v1.2 notes", 0}};
    double time = 46100;
    for (const auto& [url, title, flags] : pages) {
      TEnumUrl* entry = visited.AddNew();
      entry->Url = url;
      entry->Title = title;
      entry->Flags = flags;
      entry->Time = (time += 0.1);
    }
    b.Api.AddUrls(d.Survey, testsupport::ListText(visited));
    if (!b.Sync()) return;
    d.Locked = bookmarklive::NewProjectWithKeywords(a, "Locked", "", pfAuthorLock);
    d.Archive = a.NewProject("Archive");
    for (int32_t project : {d.Locked, d.Archive})
      for (uint8_t category : {pcProjectAccess, pcBookmarks, pcSnippets, pcResources})
        if (project <= 0 || !a.Grant(b.UserId, project, category, prAll)) return;
    if (!AddBookmark(a, d.Locked, "http://127.0.0.1/admin-note", "Admin note", "Notes") ||
        !AddBookmark(b, d.Locked, "http://127.0.0.1/bob-note", "Bob note", "Notes"))
      return;
    // "Readonly": bob may only look at its bookmarks, snippets and resources.
    d.Readonly = a.NewProject("Readonly");
    if (d.Readonly <= 0 || !AddBookmark(a, d.Readonly, "http://127.0.0.1/fixed", "Fixed page", "Notes")) return;
    TEnumSnippet snippet;
    snippet.Caption = "Fixed quote";
    snippet.SourceUrl = "http://127.0.0.1/fixed";
    a.Api.SnippetUpdate(d.Readonly, RecordText(snippet), "Notes");
    if (!a.Sync() || StoreResource(d.Readonly, a.UserId, "Fixed table", "fixed.csv", "Notes") <= 0) return;
    for (uint8_t category : {pcProjectAccess, pcBookmarks, pcSnippets, pcResources})
      if (!a.Grant(b.UserId, d.Readonly, category, prView)) return;
    d.Ready = true;
  }

  static TSuiteData& Data() {
    static TSuiteData data;
    return data;
  }

  // A resource stored by the server itself, as the window's tests store one.
  static int32_t StoreResource(int32_t project, int32_t creator, const std::string& description,
                               const std::string& fileName, const std::string& category) {
    struct TStorer : historywindow::THistoryWindowLive {
      using THistoryWindowLive::StoreResource;
    };
    return TStorer::StoreResource(project, creator, description, fileName, category);
  }

  void TearDown() override {
    ClearModalAnswers();
    Form.reset();
    Lists.reset();
  }

  // The window of the user on the project, shown, its views filled.
  void OpenWindow(const std::string& user, const std::string& password, int32_t project) {
    ASSERT_TRUE(Data().Ready);
    ASSERT_TRUE(A.ConnectAndLogon(Address(), user, password));
    A.Api.User = bookmarklive::LoggedOnUser(A);
    A.Api.User.Id = A.UserId;
    SetMainHub(&A.Hub());
    A.Api.Folders.SetActive(true);
    A.Api.Memberships.SetActive(true);
    A.Api.Permissions.SetActive(true);
    A.Api.OpenProject(project, 0x02);
    TEnumProject* record = nullptr;
    A.Api.Projects.Acquire(project, record);
    Lists = std::make_unique<historylive::TProjectReplicas>(A, project);
    ASSERT_TRUE(Pump([&] {
      return Lists->Complete() &&
             (project != Data().Survey || (Lists->Urls.Count() == 6 && Lists->Tours.Count() == 1)) &&
             A.Api.Projects.FindProject(project) && A.Api.Users.FindById(A.UserId) &&
             (A.Api.IsAdministrator() || A.Api.Permissions.HasRight(A.UserId, project, pcBookmarks, prView));
    }));
    ASSERT_TRUE(A.Sync());
    Form = std::make_unique<THistoryForm>(A.Api, &Port);
    Form->SetUrls(&Lists->Urls);
    Form->SetTours(&Lists->Tours);
    Form->SetContents(&Lists->Bookmarks, &Lists->Snippets, &Lists->Categories, &Lists->Resources);
    Form->resize(420, 520);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Settle();
  }

  THistoryCommands& Commands() { return Form->Commands(); }

  void ClickTab(int tab) {
    const QRect r = Form->tabHistory->tabRect(tab);
    QTest::mouseClick(Form->tabHistory, Qt::LeftButton, {}, QPoint(r.left() + 30, r.center().y()));
    Settle();
  }
  // The panels shown have their places before a click goes to their rows.
  static void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }

  // The node of a tree showing the text (its folders expanded), clicked.
  void ClickNode(QTreeWidget* tree, const std::string& text) {
    Settle();
    const auto found = tree->findItems(QString::fromStdString(text), Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << text;
    QTreeWidgetItem* node = found.first();
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
  }
  // The row of a list whose text holds `text`, clicked.
  void ClickRow(QListView* list, const std::string& text) {
    Settle();
    QAbstractItemModel* model = list->model();
    ASSERT_NE(model, nullptr);
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row, 0);
      if (model->data(index).toString().contains(QString::fromStdString(text))) {
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        return;
      }
    }
    FAIL() << "no row " << text;
  }

  // A right click on the view's selected row (or its top corner when none
  // is selected): its menu pops up.
  QMenu* RightClick(QAbstractScrollArea* view, QMenu* menu) {
    QPoint at(5, 5);
    if (auto* items = qobject_cast<QAbstractItemView*>(view); items && items->currentIndex().isValid())
      at = items->visualRect(items->currentIndex()).center();
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    if (!menu->isVisible()) {
      // Some platforms raise the context menu from the system's event only.
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
      QApplication::sendEvent(view->viewport(), &event);
    }
    Pump([menu] { return menu->isVisible(); });
    return menu;
  }
  // Clicks the menu's item (the menu is showing).
  static void ClickItem(QMenu* menu, QAction* item) {
    ASSERT_TRUE(menu->isVisible());
    ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  }
  static void CloseMenu(QMenu* menu) {
    if (menu->isVisible()) QTest::keyClick(menu, Qt::Key_Escape);
  }

  TLiveClient A;
  TCommandsPort Port;
  std::unique_ptr<historylive::TProjectReplicas> Lists;
  std::unique_ptr<THistoryForm> Form;
};

}  // namespace historycommands

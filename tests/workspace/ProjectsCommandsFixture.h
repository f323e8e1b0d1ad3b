// The projects window's commands over a real server in the test process.
// Set up once per suite: the administrator ("admin") and "bob"; the
// project "Optics" holding three pages about lasers, a snippet and a
// resource about them; "Beam", empty, where items are added; the
// author-locked "Locked" with two bookmarks of the administrator and one of
// bob's; "Bulk" with sixty pages about masers (more than a search step
// takes); the topic folder "R&D" under Work. Bob has every right on them
// but export. Each test opens the window as one of the users with one of
// the projects open, services scripted and a manual clock for its timers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BookmarkLiveFixture.h"
#include "HistoryLiveServer.h"
#include "HubEventLog.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/SearchBlob.h"
#include "server/ProjectProperties.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "ui/adapters/ReportView.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowTimers.h"
#include "workspace/FProjects.h"
#include "workspace/ProjectsSeams.h"

namespace projectscommands {

using testsupport::Pump;
using testsupport::TLiveClient;

// A drive search the test drives by hand.
class TScriptedDriveSearch : public IDriveSearch {
 public:
  bool Start(const std::string& settings) override {
    StartedWith = settings;
    return true;
  }
  std::string TakeResults() override { return std::exchange(Results, {}); }
  std::string StartedWith;
  std::string Results;  // a bookmark list block
};

// The services the window calls, recorded, answering as set.
class TScriptedServices : public IProjectsServices {
 public:
  bool EditSearchSettings(QWidget* owner, TBrowserClient& client, std::string& settings) override {
    Calls.push_back("search dialog");
    if (RealSearchDialog) {
      if (!IProjectsServices::EditSearchSettings(owner, client, settings)) return false;
    } else {
      if (!SearchOk) return false;
      settings = SearchSettings;
    }
    Given = settings;
    return true;
  }
  std::unique_ptr<IDriveSearch> NewDriveSearch(THooks&, int maxItems) override {
    DriveMaxItems = maxItems;
    if (!WithDriveSearch) return nullptr;
    auto drive = std::make_unique<TScriptedDriveSearch>();
    Drive = drive.get();
    return drive;
  }
  bool EditExport(QWidget*, TBrowserClient&, int32_t projectId, const std::string&, TExportAnswers& answers) override {
    Calls.push_back("export dialog " + std::to_string(projectId));
    answers = Export;
    return ExportOk;
  }
  bool ExportProjectToEmail(TBrowserClient&, int32_t projectId, uint32_t flags, double,
                            const std::string& password) override {
    Calls.push_back("email " + std::to_string(projectId) + " " + std::to_string(flags) + " " + password);
    return true;
  }
  bool ExportProjectToFile(TBrowserClient&, int32_t projectId, uint32_t flags, const std::string& fileName, double,
                           const std::string& password) override {
    Calls.push_back("file " + std::to_string(projectId) + " " + std::to_string(flags) + " " + fileName + " " +
                    password);
    return true;
  }
  void DownloadAndView(TBrowserClient&, int32_t projectId, const TEnumResource& resource, int32_t mode,
                       int32_t flags) override {
    Calls.push_back("view " + std::to_string(projectId) + " " + resource.Description + " " + std::to_string(mode) +
                    " " + std::to_string(flags));
  }
  void DownloadToFile(TBrowserClient&, int32_t projectId, const TEnumResource& resource,
                      const std::string& fileName) override {
    Calls.push_back("save " + std::to_string(projectId) + " " + resource.Description + " " + fileName);
  }

  std::vector<std::string> Calls;
  std::string SearchSettings;
  bool SearchOk = true;
  // The program's own search dialog, driven by the test, instead of the
  // settings above.
  bool RealSearchDialog = false;
  std::string Given;  // the settings of the last OK
  bool WithDriveSearch = false;
  int DriveMaxItems = 0;
  TScriptedDriveSearch* Drive = nullptr;  // the last one made (owned by the window)
  TExportAnswers Export;
  bool ExportOk = true;
};

struct TSuiteData {
  int32_t Optics = 0, Beam = 0, Locked = 0, Bulk = 0, Folder = 0;
  int32_t AdminId = 0, BobId = 0;
  bool Ready = false;
};

// The search settings of a search for the words.
inline std::string SearchSettingsFor(const std::string& words) {
  TSearchBlob blob;
  blob.SearchText = words;
  std::string out;
  blob.SaveToStr(out);
  return out;
}

inline std::string CaptionFor(const std::string& words) {
  TSearchBlob blob;
  blob.SearchText = words;
  return "\"" + words + "\" (" + blob.MatchModeText() + ")";
}

class TProjectsCommandsLive : public historylive::THistoryLiveServer {
 protected:
  static void SetUpTestSuite() {
    THistoryLiveServer::SetUpTestSuite();
    TLiveClient a, b;
    TSuiteData& d = Data();
    const std::initializer_list<uint8_t> categories = {pcProjectAccess, pcProjectProperties, pcBookmarks,
                                                       pcResources, pcSnippets};
    d.Optics = AdminAndGuest(a, b, "Optics", categories);
    if (d.Optics <= 0) return;
    d.AdminId = a.UserId;
    d.BobId = b.UserId;
    for (const auto& [url, name] : {std::pair{"http://127.0.0.1/lasers", "Laser patents"},
                                    std::pair{"http://127.0.0.1/safety", "Laser safety"},
                                    std::pair{"http://127.0.0.1/pulsed", "Pulsed laser"}})
      if (!AddBookmark(a, d.Optics, url, name, "Lasers")) return;
    TEnumSnippet snippet;
    snippet.Caption = "Laser quote";
    snippet.SourceUrl = "http://127.0.0.1/quote";
    snippet.Content = "A laser is light.";
    a.Api.SnippetUpdate(d.Optics, RecordText(snippet), "Lasers");
    if (!a.Sync() || StoreResource(d.Optics, a.UserId, "Laser table", "laser.csv", "Lasers") <= 0) return;
    d.Beam = a.NewProject("Beam");
    d.Locked = bookmarklive::NewProjectWithKeywords(a, "Locked", "", pfAuthorLock);
    d.Bulk = a.NewProject("Bulk");
    for (int32_t project : {d.Beam, d.Locked, d.Bulk})
      for (uint8_t category : categories)
        if (project <= 0 || !a.Grant(b.UserId, project, category, prAll)) return;
    if (!AddBookmark(a, d.Locked, "http://127.0.0.1/admin-1", "Admin one", "Notes") ||
        !AddBookmark(a, d.Locked, "http://127.0.0.1/admin-2", "Admin two", "Notes") ||
        !AddBookmark(b, d.Locked, "http://127.0.0.1/bob-1", "Bob one", "Notes"))
      return;
    std::vector<TEnumBookmark> masers;
    for (int i = 0; i < 60; ++i) {
      TEnumBookmark bm;
      bm.Url = "http://127.0.0.1/maser/" + std::to_string(i);
      bm.Description = "Maser page " + std::to_string(i);
      bm.Status = kBookmarked;
      bm.CategoryId = 1;
      masers.push_back(bm);
    }
    if (!a.AddBookmarks(d.Bulk, masers)) return;
    TEnumFolder folder;
    folder.Name = "R&D";
    folder.ParentId = testsupport::kWorkFolder;
    folder.Kind = fkFolder;
    a.Api.FolderUpdate(RecordText(folder), 0, 0);
    if (!a.Sync()) return;
    d.Folder = FolderNamed("R&D");
    d.Ready = d.Folder > 0;
  }

  static TSuiteData& Data() {
    static TSuiteData data;
    return data;
  }

  // The id of the live folder of that name, read at the server (0: none).
  static int32_t FolderNamed(const std::string& name) {
    return fServer->RunInThread([&]() -> int32_t {
      for (int32_t id = 1; id < 200; ++id) {
        TEnumFolder* folder = nullptr;
        if (!fServer->GetFolder(id, folder) || !folder) continue;
        const bool match = folder->Name == name && !folder->IsDeleted() && folder->Kind == fkFolder;
        fServer->ReleaseFolder(folder);
        if (match) return id;
      }
      return 0;
    });
  }
  // The folder as the server holds it.
  static bool ServerFolder(int32_t id, TEnumFolder& out) {
    return fServer->RunInThread([&]() -> int {
      TEnumFolder* folder = nullptr;
      if (!fServer->GetFolder(id, folder) || !folder) return 0;
      out.Assign(*folder);
      fServer->ReleaseFolder(folder);
      return 1;
    }) == 1;
  }
  // The project's categories as the server holds them.
  static std::vector<TProjectCategoryRec> ServerCategories(int32_t project) {
    std::vector<TProjectCategoryRec> out;
    fServer->RunInThread([&] {
      THeldProject held(*fServer, project);
      if (held)
        for (const auto& category : held->Categories.Items()) out.push_back(*category);
      return 0;
    });
    return out;
  }
  static uint32_t ServerBookmarkCount(int32_t project) {
    uint32_t count = 0;
    for (const TProjectCategoryRec& category : ServerCategories(project)) count += category.BookmarkCount;
    return count;
  }
  static const TProjectCategoryRec* CategoryNamed(const std::vector<TProjectCategoryRec>& list,
                                                  const std::string& name) {
    for (const TProjectCategoryRec& category : list)
      if (category.Name == name) return &category;
    return nullptr;
  }

  static int32_t StoreResource(int32_t project, int32_t creator, const std::string& description,
                               const std::string& fileName, const std::string& category) {
    return THistoryLiveServer::StoreResource(project, creator, description, fileName, category);
  }

  void SetUp() override { SetProjectsServices(&Services); }
  void TearDown() override {
    ClearModalAnswers();
    Form.reset();
    ReleaseOpenLists();
    SetProjectsServices(nullptr);
    SetMainHub(nullptr);
  }

  // The window of the user with the project open, shown.
  void OpenWindow(const std::string& user, const std::string& password, int32_t project) {
    ASSERT_TRUE(Data().Ready);
    ASSERT_TRUE(A.ConnectAndLogon(Address(), user, password));
    A.Api.User = bookmarklive::LoggedOnUser(A);
    A.Api.User.Id = A.UserId;
    SetMainHub(&A.Hub());
    A.Api.Folders.SetActive(true);
    A.Api.Users.SetActive(true);
    A.Api.Memberships.SetActive(true);
    A.Api.Permissions.SetActive(true);
    if (project > 0) {
      A.Api.OpenProject(project, 0x02);
      A.Api.CurrentProjectId = project;
      TEnumProject* record = nullptr;
      A.Api.Projects.Acquire(project, record);
      A.Api.Categories.Acquire(project, fOpenCategories);
      A.Api.Bookmarks.Acquire(project, fOpenBookmarks);
      A.Api.Snippets.Acquire(project, 0, fOpenSnippets);
      A.Api.Resources.Acquire(project, fOpenResources);
    }
    ASSERT_TRUE(Pump([&] {
      return A.Api.Folders.FindById(Data().Folder) && A.Api.Users.FindById(A.UserId) &&
             A.Api.Folders.FindById(A.Api.User.SearchFolderId) &&
             (project <= 0 || (A.Api.Projects.FindProject(project) && fOpenBookmarks->IsComplete() &&
                               fOpenSnippets->IsComplete() && fOpenResources->IsComplete())) &&
             (A.Api.IsAdministrator() || A.Api.Permissions.HasRight(A.UserId, Data().Optics, pcBookmarks, prView));
    }));
    ASSERT_TRUE(A.Sync());
    TProjectsFormDeps deps;
    deps.Client = &A.Api;
    deps.Hub = &A.Hub();
    deps.Clock = &Clock;
    Form = std::make_unique<TProjectsForm>(deps);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Settle();
  }
  void ReleaseOpenLists() {
    if (fOpenCategories) A.Api.Categories.Release(fOpenCategories);
    if (fOpenBookmarks) A.Api.Bookmarks.Release(fOpenBookmarks);
    if (fOpenSnippets) A.Api.Snippets.Release(fOpenSnippets);
    if (fOpenResources) A.Api.Resources.Release(fOpenResources);
  }

  static void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }

  // The tree's node of that id, its parents opened.
  QTreeWidgetItem* NodeItem(int32_t id) {
    QTreeWidgetItem* item = Form->TreeProxy()->FindNode(id);
    for (QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent()) p->setExpanded(true);
    return item;
  }
  // Clicks the node; after the window's delay its contents load.
  void ClickNode(int32_t id) {
    Settle();
    QTreeWidgetItem* item = NodeItem(id);
    ASSERT_NE(item, nullptr) << id;
    Form->tvProjects->scrollToItem(item);
    QTest::mouseClick(Form->tvProjects->viewport(), Qt::LeftButton, {}, Form->tvProjects->visualItemRect(item).center());
    ASSERT_EQ(Form->SelectedId(), id);
    Clock.Advance(TProjectsForm::kStatusDelayMs);
    Settle();
  }
  // Clicks the node and waits until its list shows `rows` records.
  void ShowNode(int32_t id, size_t rows) {
    ClickNode(id);
    ASSERT_TRUE(Pump([&] {
      Settle();
      return Form->NodeBookmarks() && Form->NodeBookmarks()->IsComplete() && RecordsOf(*Form->rvProjects) >= rows;
    })) << RecordsOf(*Form->rvProjects);
  }
  static size_t RecordsOf(TReportView& view) {
    view.selectAll();
    const size_t n = view.SelectedRecords().size();
    view.clearSelection();
    return n;
  }
  // Selects the rows whose first field starts with one of the names, with
  // clicks (Ctrl held after the first). Each row is waited for: a record
  // another session just added can be counted in the list before its row
  // shows its text.
  void SelectRows(TReportView* view, const std::vector<std::string>& names) {
    QAbstractItemModel* model = view->model();
    bool first = true;
    for (const std::string& name : names) {
      QModelIndex found;
      std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent) && !found.isValid(); ++row) {
          const QModelIndex index = model->index(row, 0, parent);
          for (int column = 0; column < model->columnCount(parent) && !found.isValid(); ++column) {
            const QModelIndex cell = model->index(row, column, parent);
            if (model->data(cell).toString().startsWith(QString::fromStdString(name))) found = cell;
          }
          walk(index);
        }
      };
      ASSERT_TRUE(Pump([&] {
        Settle();
        view->expandAll();
        Settle();
        walk({});
        return found.isValid();
      })) << name;
      view->scrollTo(found);
      QTest::mouseClick(view->viewport(), Qt::LeftButton, first ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                        view->visualRect(found).center());
      first = false;
    }
    Settle();
  }
  // Right-clicks the view (on its current line) until its menu shows.
  void OpenMenu(QAbstractItemView* view, QMenu* menu) {
    QPoint at(5, 5);
    if (view->currentIndex().isValid()) at = view->visualRect(view->currentIndex()).center();
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    if (!menu->isVisible()) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
      QApplication::sendEvent(view->viewport(), &event);
    }
    ASSERT_TRUE(Pump([menu] { return menu->isVisible(); }));
  }
  // Right-clicks the view and clicks the menu's item.
  void MenuItem(QAbstractItemView* view, QMenu* menu, QAction* item) {
    ASSERT_NE(item, nullptr);
    OpenMenu(view, menu);
    ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
    const QRect r = menu->actionGeometry(item);
    QTest::mouseClick(menu, Qt::LeftButton, {}, r.center());
    Settle();
  }
  // Right-clicks the tree's selected node and clicks the item of its menu
  // (through "&New" for the items of that sub-menu).
  void TreeMenuItem(QAction* item) {
    ASSERT_NE(item, nullptr);
    OpenMenu(Form->tvProjects, Form->menuProjectTreeview);
    QMenu* menu = Form->menuProjectTreeview;
    if (!menu->actions().contains(item)) {
      QMenu* sub = Form->miProjectNew;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(sub->menuAction()).center());
      ASSERT_TRUE(Pump([sub] { return sub->isVisible(); }));
      menu = sub;
    }
    ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    Settle();
  }
  // Presses the key in the tree as its user would: the window active and the
  // tree holding the focus. Its Delete is a shortcut of the tree, and a menu
  // just closed may still have the activation on its way.
  void PressInTree(Qt::Key key) {
    Settle();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Form->tvProjects->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() == Form->tvProjects; }));
    QTest::keyClick(Form->tvProjects, key);
  }
  std::string StatusText() const { return Form->statusBar->currentMessage().toStdString(); }

  TScriptedServices Services;
  TManualTimerClock Clock;
  TLiveClient A;
  std::unique_ptr<TProjectsForm> Form;

 private:
  TProjectCategories2* fOpenCategories = nullptr;
  TEnumBookmarks2* fOpenBookmarks = nullptr;
  TEnumSnippets2* fOpenSnippets = nullptr;
  TEnumResources2* fOpenResources = nullptr;
};

// The fixture of the command tests: refusals and message boxes recorded.
class ProjectsCommandsLive : public TProjectsCommandsLive {
 protected:
  void SetUp() override {
    TProjectsCommandsLive::SetUp();
    SetThreadErrorHandler([this](const TDoErrorRec& rec) { Reported.push_back(rec); });
  }
  void TearDown() override {
    SetThreadErrorHandler(nullptr);
    TProjectsCommandsLive::TearDown();
  }
  // The next message box: its text kept, answered with the button.
  void AnswerBox(int button) {
    AnswerNextModal([this, button](QDialog& box) {
      Boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return button;
    });
  }
  // Categories chosen in the transfer dialog: a new one named so.
  void ChooseNewCategory(const std::string& name) {
    Form->Dialogs().TransferCategory = [this, name](QWidget*, int32_t project, int32_t& id, std::string& text) {
      TransferAsked.push_back(project);
      id = -1;
      text = "  " + name + " ";
      return true;
    };
  }
  // The bookmarks of the project at the server, by URL.
  TEnumBookmark Stored(int32_t project, const std::string& url) {
    TEnumBookmark found;
    bookmarklive::StoredBookmark(A, project, url, found);
    return found;
  }

  std::vector<TDoErrorRec> Reported;
  std::vector<std::string> Boxes;
  std::vector<int32_t> TransferAsked;
};

}  // namespace projectscommands

// One user's afternoon with projects, driven through the assembled main
// window by real keys and clicks and checked on the window's own server and
// on another user's replica: admin makes "Beam" in a new folder from the
// Project menu, finds it in the Project Manager, locks it and opens it to the
// workgroup "Research"; bob, a member, works in it and admin sees his
// bookmarks arrive unasked; admin opens "Beam", copies two rows of "Optics"
// into it under a new category and comments on bob's page in the browser
// tab, and bob's replica holds all of it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ProjectsWindowLive.h"
#include "browser/chrome/MainMenu.h"
#include "browser/services/ResourceServices.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowServices.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/TimeUtils.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "rpc/EnumBookmarks2.h"
#include "server/OBrowserServer.h"
#include "server/ProjectExport.h"
#include "server/ProjectProperties.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/forms/FileDialogs.h"
#include "workspace/FBmComments.h"
#include "workspace/FCreateFolder.h"
#include "workspace/FImportProject.h"
#include "workspace/ProjectsSeams.h"
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include "workspace/FNewProject.h"
#include "workspace/FProjectCategories.h"
#include "workspace/FProjectProps.h"
#include "workspace/LittleHorzTabs.h"

namespace projectslive {
namespace {

constexpr const char* kMarkedUrl = "http://fake.test/beam/x";
constexpr const char* kPlainUrl = "http://fake.test/beam/y";

class ProjectsLive : public TProjectsWindowLive {
 protected:
  ProjectsLive() : TProjectsWindowLive("projects-live") {}

  void SetUp() override {
    TProjectsWindowLive::SetUp();
    TFakeFrame page;
    page.Title = "Bob's page";
    page.Text = "A page bob bookmarked.";
    FakeEngine.AddPage(kMarkedUrl, page);
  }
  void TearDown() override {
    BReplica.reset();
    TProjectsWindowLive::TearDown();
  }

  TBrowserServer& Server() { return *Window->Server(); }

  // Admin's other client makes bob, the workgroup "Research" with bob in it,
  // and the project "Optics" holding two pages.
  void MakeTheTeam() {
    ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
    ASSERT_TRUE(Other.NewAccount("bob", "bobpw"));
    Other.Api.GroupsUpdate(1, GroupRecToStr({0, "Research", 0, "people who research"}));
    ASSERT_TRUE(Other.Sync());
    Research = Server().RunInThread([this] {
      const int index = Server().Workgroups->IndexOfName("Research");
      return index < 0 ? 0 : Server().Workgroups->GetItem(index)->Id;
    });
    ASSERT_NE(Research, 0);
    ASSERT_TRUE(Bob.ConnectAndLogon(Address(), "bob", "bobpw"));
    TMemoryStream ids;
    WriteI32(ids, Research);
    Other.Api.UserGroupsUpdate(1, PermUserGroupRecToStr({Bob.UserId, ids.TakeData()}));
    ASSERT_TRUE(Other.Sync());
    // Bob follows his rights as his own window does.
    Bob.Api.User.Id = Bob.UserId;
    Bob.Api.Memberships.SetActive(true);
    Bob.Api.Permissions.SetActive(true);
    Optics = Other.NewProject("Optics");
    ASSERT_GT(Optics, 0);
    std::vector<TEnumBookmark> pages(2);
    pages[0].Url = "http://127.0.0.1/optics/lens";
    pages[0].Description = "Lens maker's formula";
    pages[1].Url = "http://127.0.0.1/optics/prism";
    pages[1].Description = "Prism dispersion";
    for (TEnumBookmark& page : pages) {
      page.Status = kBookmarked;
      page.CategoryId = -1;
    }
    ASSERT_TRUE(Other.AddBookmarks(Optics, pages));
  }

  void ShowWindow() {
    Window->resize(1000, 700);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Window->activateWindow();
    QApplication::setActiveWindow(Window.get());
  }
  // The bookmark of the Manager's node list with the URL, once it is there.
  const TEnumBookmark* NodeMark(const std::string& url) {
    const TEnumBookmark* mark = nullptr;
    RunUntil([&] {
      if (TEnumBookmarks2* list = Manager()->NodeBookmarks())
        for (const auto& bm : list->Items())
          if (bm->Url == url) mark = bm.get();
      return mark != nullptr;
    });
    return mark;
  }
  // Clicks the rows of the Manager's node list showing the bookmarks (Ctrl
  // held after the first).
  void ClickRows(const std::vector<std::string>& urls) {
    TReportView& view = *Manager()->rvProjects;
    std::vector<QModelIndex> rows;
    for (const std::string& url : urls) {
      const TEnumBookmark* mark = NodeMark(url);
      ASSERT_NE(mark, nullptr) << url;
      ASSERT_TRUE(RunUntil([&] { return view.ShowRecord(mark); })) << url;
      rows.push_back(view.currentIndex());
    }
    view.clearSelection();
    bool first = true;
    for (const QModelIndex& row : rows) {
      view.scrollTo(row);
      QTest::mouseClick(view.viewport(), Qt::LeftButton, first ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                        view.visualRect(row).center());
      first = false;
    }
    ASSERT_EQ(view.SelectedRecords().size(), urls.size());
  }
  // The server's child of the folder with the name (0: none).
  int32_t ServerChild(int32_t parent, const std::string& name) {
    return Server().RunInThread([&] {
      TEnumFolder* folder = nullptr;
      if (!Server().GetFolder(parent, folder)) return 0;
      const std::vector<int32_t> children(folder->Children.begin(), folder->Children.end());
      Server().ReleaseFolder(folder);
      for (int32_t id : children) {
        TEnumFolder* child = nullptr;
        if (!Server().GetFolder(id, child)) continue;
        const bool match = child->Name == name && !child->IsDeleted();
        Server().ReleaseFolder(child);
        if (match) return id;
      }
      return 0;
    });
  }
  // Bob's bookmark in his replica of "Beam".
  const TEnumBookmark* InBobsReplica(const std::string& url) {
    const int index = BReplica->IndexOfURL(url);
    return index >= 0 ? BReplica->GetItem(index) : nullptr;
  }
  // Bob's bookmarks in his replica filed in the category.
  int InBobsCategory(int32_t category) {
    int n = 0;
    for (const auto& bm : BReplica->Items()) n += bm->CategoryId == category ? 1 : 0;
    return n;
  }

  int32_t Research = 0, Optics = 0;
  std::unique_ptr<TEnumBookmarks2> BReplica;
};

TEST_F(ProjectsLive, AnAfternoonWithProjectsReachesTheServerAndAnotherUsersReplica) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakeTheTeam());
  ASSERT_NO_FATAL_FAILURE(ShowWindow());
  TBrowserClient& client = *Window->Client();
  constexpr int32_t kWork = 1;

  // Project menu, "New...": a new folder "Lasers" made from the dialog is
  // selected once the server's answer comes; the project "Beam" goes in it.
  int32_t lasersSelected = 0;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = dynamic_cast<TNewProjectForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    QTreeWidgetItem* work = form->WorkTree().FindNode(kWork);
    if (!work) return int(QDialog::Rejected);
    QTest::mouseClick(form->tvWorkFolders->viewport(), Qt::LeftButton, {},
                      form->tvWorkFolders->visualItemRect(work).center());
    AnswerNextModal([&](QDialog& inner) {
      auto& create = dynamic_cast<TCreateFolderForm&>(inner);
      QTest::keyClicks(create.editName, "Lasers");
      QTest::mouseClick(create.btnOk, Qt::LeftButton);
      return int(QDialog::Rejected);
    });
    QTest::mouseClick(form->btnNewFolder, Qt::LeftButton);
    RunUntil([&] {
      const TEnumFolder* node = client.Folders.FindChildByName(kWork, "Lasers");
      return node && form->WorkTree().GetSelectedId() == node->Id;
    });
    lasersSelected = form->WorkTree().GetSelectedId();
    QTest::keyClicks(form->edtTitle, "Beam");
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectNew"));
  EXPECT_EQ(ClearModalAnswers(), 0u) << "the dialog came";
  const int32_t lasers = ServerChild(kWork, "Lasers");
  ASSERT_GT(lasers, 0) << "the folder is on the server";
  EXPECT_EQ(lasersSelected, lasers) << "selected on the server's answer";
  ASSERT_TRUE(RunUntil([&] { return (Project = ServerChild(lasers, "Beam")) != 0; })) << "the project is on the server";
  TEnumProject made;
  ASSERT_TRUE(Server().RunInThread([&] {
    THeldProject held(Server(), Project);
    if (held) made.Assign(*held);
    return held ? 1 : 0;
  }));
  EXPECT_EQ(made.Kind, fkProject);
  EXPECT_EQ(made.OwnerId, client.GetUserId());
  EXPECT_EQ(made.TemplateId, 0) << "the project's own block alone, no template";

  // Ctrl+O: the Project Manager; "Beam" clicked shows the server's status of it.
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  TProjectsForm& f = *Manager();
  ASSERT_NO_FATAL_FAILURE(ClickNode(Project));
  ASSERT_TRUE(PageShows("Project Status")) << f.ShownPage();
  EXPECT_NE(f.ShownPage().find(">Beam<"), std::string::npos);

  // "Properties..." of the tree's menu: a description, keywords, the author
  // lock, Research ticked.
  std::string keywordsHeard;
  static const char kTag = 0;
  Window->Hooks().AddHook(hkProjectKeywords, MakeHookFn(this, &kTag, [&](int32_t, intptr_t, const std::string& text) {
                            keywordsHeard = text;
                          }));
  bool accessShown = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = dynamic_cast<TProjectPropertiesForm&>(dialog);
    RunUntil([&] { return form.btnOk->isEnabled(); });
    // A project made by "New..." has no description yet; the dialog asks for one.
    form.editDescription->setFocus();
    form.editDescription->selectAll();
    QTest::keyClicks(form.editDescription, "Beam shaping");
    form.memoKeywords->setFocus();
    form.memoKeywords->selectAll();
    QTest::keyClicks(form.memoKeywords, "laser, optics");
    QTest::mouseClick(form.chkAuthorLock, Qt::LeftButton, {}, QPoint(6, form.chkAuthorLock->height() / 2));
    accessShown = form.clbGroups->isVisible();
    for (int i = 0; i < form.clbGroups->count(); ++i)
      if (form.clbGroups->item(i)->text() == "Research") {
        form.clbGroups->setCurrentRow(i);
        QTest::keyClick(form.clbGroups, Qt::Key_Space);
      }
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return form.result();
  });
  ASSERT_NO_FATAL_FAILURE(ContextItem(f.tvProjects, f.menuProjectTreeview, f.miProjectProperties));
  EXPECT_EQ(ClearModalAnswers(), 0u) << "the dialog came";
  EXPECT_TRUE(accessShown);
  ASSERT_TRUE(RunUntil([&] { return !keywordsHeard.empty(); }));
  Window->Hooks().RemoveHook(MakeHookFn(this, &kTag, nullptr).Key);
  EXPECT_EQ(keywordsHeard, "laser, optics");
  ASSERT_TRUE(RunUntil([&] { return Server().RunInThread([&] { return int(Server().Permissions->HasEntry(Research, Project)); }) == 1; }))
      << "the workgroup's access is on the server";
  std::string keywords;
  uint8_t flags = 0;
  Server().RunInThread([&] {
    THeldProject held(Server(), Project);
    if (held) {
      keywords = held->Keywords;
      flags = held->Flags;
    }
    return 0;
  });
  EXPECT_EQ(keywords, "laser, optics");
  EXPECT_NE(flags & pfAuthorLock, 0);

  // Bob, a member of Research, now sees "Beam" and works in it.
  ASSERT_TRUE(RunUntil([&] { return Bob.Api.Permissions.CanView(Bob.UserId, Project, pcProjectAccess); }));
  BReplica = std::make_unique<TEnumBookmarks2>(TReplicaContext{&Bob.Api, &Bob.Hub(), nullptr, nullptr});
  Bob.Api.OpenProject(Project, 0x02);
  BReplica->SetProject(Project, {});
  {
    TEnumBookmark marked;
    marked.Url = kMarkedUrl;
    marked.Description = "<b>x</b>";
    marked.Status = kBookmarked;
    marked.CategoryId = -1;
    TBookmarkCommentRec comment;
    comment.Text = "bob's note";
    comment.UserId = static_cast<uint32_t>(Bob.UserId);
    comment.Flags = bcfNew;
    comment.Time = NowUTC();
    marked.Comments.push_back(comment);
    Bob.Api.BookmarkProps(Project, RecordText(marked), "Lasers", {});
    TEnumBookmark plain;
    plain.Url = kPlainUrl;
    plain.Description = "Plain";
    plain.Status = kBookmarked;
    plain.CategoryId = -1;
    Bob.Api.BookmarkProps(Project, RecordText(plain), "Lasers", {});
  }
  ASSERT_TRUE(Bob.Sync());
  ASSERT_TRUE(Bob.Errors().empty()) << Bob.Errors().front();
  // Admin's node list shows them without being asked; a click shows the title as text.
  ASSERT_NE(NodeMark(kPlainUrl), nullptr) << "bob's bookmarks arrive in the node list";
  ASSERT_NO_FATAL_FAILURE(ClickRows({kMarkedUrl}));
  ASSERT_TRUE(PageShows("Bookmark Status")) << f.ShownPage();
  EXPECT_NE(f.ShownPage().find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos) << f.ShownPage();

  // "Open": the main window switches to "Beam".
  ASSERT_NO_FATAL_FAILURE(ClickNode(Project));
  ASSERT_TRUE(f.btnOpen->isEnabled());
  QTest::mouseClick(f.btnOpen, Qt::LeftButton);
  ASSERT_TRUE(ShowsProject(Project));

  // Two rows of "Optics" added to the open project in a category typed anew.
  ASSERT_NO_FATAL_FAILURE(ClickNode(Optics));
  ASSERT_NO_FATAL_FAILURE(ClickRows({"http://127.0.0.1/optics/lens", "http://127.0.0.1/optics/prism"}));
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = dynamic_cast<TTransferToCategoryForm&>(dialog);
    QLineEdit* edit = form.cbCategory->lineEdit();
    if (!edit) return int(QDialog::Rejected);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "Prior art");
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return form.result();
  });
  ASSERT_NO_FATAL_FAILURE(ContextItem(f.rvProjects, f.menuProjects, f.miProjectsAddToOpenProject));
  EXPECT_EQ(ClearModalAnswers(), 0u) << "the category dialog came";
  int32_t prior = 0;
  uint32_t priorCount = 0;
  ASSERT_TRUE(RunUntil([&] {
    Server().RunInThread([&] {
      THeldProject held(Server(), Project);
      if (held)
        for (const auto& category : held->Categories.Items())
          if (category->Name == "Prior art") {
            prior = category->Id;
            priorCount = category->BookmarkCount;
          }
      return 0;
    });
    return prior != 0 && priorCount == 2;
  })) << "the server's category \"Prior art\" holds the two rows (" << priorCount << ")";
  ASSERT_TRUE(RunUntil([&] { return InBobsCategory(prior) == 2; })) << "bob's replica has them in \"Prior art\"";

  // Admin's tab on bob's page: the comments frame shows bob's comment and
  // takes admin's on "+".
  f.hide();
  ShowWindow();
  ASSERT_NE(Window->Viewer()->GoUrl(kMarkedUrl, kGoNewTab), nullptr);
  TBookmarkComments* frame = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    frame = Window->Chrome()->Comments();
    return frame && frame->isVisible() && frame->HasBookmark();
  })) << "the comments frame shows the page's bookmark";
  ILittleHorzTabs& tabs = *frame->tabsComments;
  std::vector<std::string> captions;
  for (int i = 0; i < tabs.NumItems(); ++i) captions.push_back(tabs.ItemCaption(i));
  EXPECT_EQ(captions, (std::vector<std::string>{"1", "+"}));
  for (int guard = 0; guard < 20 && tabs.CursorItem() != tabs.NumItems() - 1; ++guard)
    QTest::keyClick(tabs.Widget(), Qt::Key_Right);
  TURLRichEdit* field = frame->edtComments;
  QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(RunUntil([&] { return field->hasFocus(); }));
  QTest::keyClicks(field, "admin agrees");
  QTest::keyClick(field, Qt::Key_Tab);
  ASSERT_TRUE(RunUntil([&] {
    const TEnumBookmark* mark = InBobsReplica(kMarkedUrl);
    return mark && mark->Comments.size() == 2;
  })) << "bob's replica holds the new comment";
  const TEnumBookmark& held = *InBobsReplica(kMarkedUrl);
  EXPECT_EQ(held.Comments[1].Text, "admin agrees");
  EXPECT_EQ(held.Comments[1].UserId, static_cast<uint32_t>(client.GetUserId()));
  EXPECT_EQ(held.Description, "<b>x</b>") << "only the comment was sent";
}

// Project > Import Project... in the assembled window: the wizard opens at
// the default import folder; a file chosen with Browse is read, and the
// next wizard's file dialog starts in that file's folder.
TEST_F(ProjectsLive, TheProjectMenuOpensTheImportWizardWhichRemembersTheFolder) {
  OpenLoggedOnWindow();
  ShowWindow();
  const std::string folder = NewTempFileName("impwin");
  ::unlink(folder.c_str());
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + "/carried.kwx";
  {
    TExportProjectInfo info;
    info.Title = "Carried";
    TMemoryStream body(std::string(50, 'b')), out;
    ASSERT_TRUE(WriteExportContainer(out, 46000, info, body, kDefaultExportKeyText, ""));
    std::ofstream(path, std::ios::binary) << out.TakeData();
  }
  struct TSeen {
    bool Shown = false;
    std::string File, InitialFolder, Title;
  };
  auto answer = [&path](TSeen& seen, bool browse) {
    AnswerNextModal([&seen, &path, browse](QDialog& dialog) {
      auto* wizard = qobject_cast<TImportProjectForm*>(&dialog);
      if (!wizard) return int(QDialog::Rejected);
      seen.Shown = true;
      seen.File = wizard->ImportFile();
      seen.InitialFolder = wizard->InitialFolder;
      if (browse) {
        AnswerNextFileDialog(path);
        QTest::mouseClick(wizard->btnBrowse, Qt::LeftButton);
      }
      seen.Title = wizard->editProjectTitle->text().toStdString();
      return int(QDialog::Rejected);
    });
  };
  // Nothing reaches the import jobs from a cancelled wizard.
  struct TImportRecorder : IProjectsServices {
    bool ImportFile(TBrowserClient&, const TImportFileRequest& request) override {
      Imports.push_back(request);
      return true;
    }
    std::vector<TImportFileRequest> Imports;
  } recorder;
  SetProjectsServices(&recorder);
  TSeen first;
  answer(first, true);
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectImport"));
  ASSERT_TRUE(RunUntil([&] { return first.Shown; }));
  EXPECT_EQ(first.File, DefaultImportFolder());
  EXPECT_EQ(first.Title, "Carried") << "the chosen file was read";
  EXPECT_EQ(Window->Services().ImportFolder(), folder + "/");

  TSeen second;
  answer(second, false);
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectImport"));
  ASSERT_TRUE(RunUntil([&] { return second.Shown; }));
  EXPECT_EQ(second.InitialFolder, folder + "/");
  EXPECT_TRUE(recorder.Imports.empty());
  SetProjectsServices(nullptr);
}

}  // namespace
}  // namespace projectslive

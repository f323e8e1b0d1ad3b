// The project page commands in the whole window against the in-process
// server: "Proje&ct Page" makes the project's first document from the
// shipped template, shows it read-only and closes it again; "&Document
// Editor" turns it into the editor holding the lock a second client ("bob")
// then cannot take; and the refusals of the author lock and of missing
// rights, seen by a window logged on as ann.
#include <fmt/printf.h>

#include <QFile>

#include "DocTabLive.h"
#include "browser/services/ProjectDocuments.h"
#include "browser/window/WindowServices.h"

using namespace doctablive;

namespace {

constexpr const char* kNoDocumentQuestion = "Project '%s' has no project document - create one?";

class ProjectPageLive : public DocTabLive {
 protected:
  bool ChooseProjectPage() { return ChooseFromMenuBar("miView", "miViewProjectPage"); }
  bool ChooseDocumentEditor() { return ChooseFromMenuBar("miEdit", "miEditDocumentEditor"); }
  const TEnumProject* OpenProjectRecord() { return Window->Client()->Projects.Peek(Window->CurrentProjectId()); }
  std::vector<int32_t> DocumentIds() {
    const TEnumProject* project = OpenProjectRecord();
    return project ? ProjectDocumentIds(*project) : std::vector<int32_t>{};
  }
  // The open project's document tabs.
  std::vector<TDocTabSheet*> ProjectTabs() { return Window->Services().ProjectDocuments().ProjectDocumentTabs(); }
  bool ProjectTabShown() {
    return RunUntil([&] {
      const std::vector<TDocTabSheet*> tabs = ProjectTabs();
      return tabs.size() == 1 && tabs[0]->Viewer() && !tabs[0]->FileName().empty();
    });
  }
  static std::string Formatted(const char* format, const std::string& name) { return fmt::sprintf(format, name); }
};

std::string FileBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

}  // namespace

TEST_F(ProjectPageLive, FirstDocumentIsMadeFromTheTemplateShownClosedAndEditedUnderLock) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  // The user's start page is not the project document: only the commands open it.
  Window->Client()->User.OpeningTab = 0;
  ShowActiveWindow();
  ASSERT_TRUE(DocumentIds().empty());

  // No document yet: asked, Yes uploads the template as the project's document.
  AnswerBox(QMessageBox::Yes);
  ASSERT_TRUE(ChooseProjectPage());
  ASSERT_TRUE(RunUntil([&] { return DocumentIds().size() == 1; }));
  ASSERT_EQ(Boxes, std::vector<std::string>{Formatted(kNoDocumentQuestion, "Optics")});
  const int32_t documentId = DocumentIds()[0];
  const TEnumResource stored = ServerResource(Project, documentId);
  EXPECT_EQ(stored.Description, "Project Document");
  EXPECT_EQ(AddedFileName(stored), "ProjectPage.txw");
  EXPECT_EQ(stored.Flags & 0xC0, 0xC0);
  EXPECT_EQ(stored.CreatorId, Window->Client()->GetUserId());
  const std::string shipped = FileBytes(ProjectDocumentTemplate());
  ASSERT_FALSE(shipped.empty()) << "the template ships beside the program";
  EXPECT_EQ(editrestest::PlainContent(editrestest::DownloadResource(Bob, Project, documentId)), shipped);
  // The new document opens in the editor; closed without keeping the
  // lock, its tab goes. "Proje&ct Page" then shows it read-only, and once
  // more closes it.
  ASSERT_TRUE(RunUntil([&] { return ProjectTabs().size() == 1 && ProjectTabs()[0]->Editor(); }));
  AnswerBox(QMessageBox::No);
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return ProjectTabs().empty(); }));
  ASSERT_TRUE(ChooseProjectPage());
  ASSERT_TRUE(ProjectTabShown());
  TDocTabSheet* page = ProjectTabs()[0];
  EXPECT_TRUE(page->Editor() == nullptr && page->ReadOnly);
  EXPECT_EQ(page->Caption(), "Project Document");
  ASSERT_TRUE(ChooseProjectPage());
  ASSERT_TRUE(RunUntil([&] { return ProjectTabs().empty(); }));
  EXPECT_EQ(DocumentIds().size(), 1u) << "closing keeps the document";

  // Shown again and sent to the editor: the same tab edits, the lock is ours.
  ASSERT_TRUE(ChooseProjectPage());
  ASSERT_TRUE(ProjectTabShown());
  page = ProjectTabs()[0];
  ASSERT_TRUE(Window->Viewer()->ActivateTab(page));
  ASSERT_TRUE(ChooseDocumentEditor());
  ASSERT_TRUE(RunUntil([&] { return page->Editor() && !page->FileName().empty(); }));
  EXPECT_EQ(page->Caption(), "Project Document [edit]");
  ASSERT_TRUE(RunUntil([&] {
    const TEnumResources2* list = Window->Client()->Resources.Peek(Project);
    const TEnumResource* record = list ? list->FindById(documentId, 0) : nullptr;
    return record && record->LockedBy == Window->Client()->GetUserId();
  }));
  QStringList menus;
  for (QAction* item : Window->menuBar()->actions()) menus << item->text();
  EXPECT_TRUE(menus.contains("&Table")) << "the editor's menu is in the bar: " << menus.join(',').toStdString();

  // Bob sees the lock and is refused it.
  Bob.Api.OpenProject(Project, 0x02);
  Bob.Api.ResourceLock(Project, documentId, 1);
  ASSERT_TRUE(Bob.Sync());
  const std::vector<int32_t> refused = Bob.Errors();
  EXPECT_NE(std::find(refused.begin(), refused.end(), int32_t(srverr::kResourceLockedByOther)), refused.end());
  EXPECT_EQ(ServerResource(Project, documentId).LockedBy, Window->Client()->GetUserId());

  // The editor leaves without keeping the lock.
  AnswerBox(QMessageBox::No);
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return ServerResource(Project, documentId).LockedBy == 0; }));
}

// A user whose start page is the project page gets it once the project's
// resources are in, also where the project does not open its document
// itself.
TEST_F(ProjectPageLive, AtStartPageOneTheProjectDocumentOpensOnceTheResourcesAreIn) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  ASSERT_NO_FATAL_FAILURE(MakePeople());
  const int32_t project = NewProject(Admin, "Prisms", Bob, prView);
  ASSERT_GT(project, 0);
  Admin.Api.OpenProject(project, 0x02);
  Admin.Api.ProjectPageCreate(project, 0);
  ASSERT_TRUE(Admin.Sync());
  TBrowserServer& server = *Window->Server();
  ASSERT_EQ(server.RunInThread([&]() -> int32_t {
              THeldProject held(server, project);
              if (!held) return 0;
              held->Flags &= ~pfLoadDocument;  // the project does not show its document by itself
              return server.SaveProject(*held, true) ? 1 : 0;
            }),
            1);
  // The user's start page, stored at the server: the project page.
  TEnumUser me = Window->Client()->User;
  me.OpeningTab = 1;
  Admin.Api.UserUpdate(RecordText(me), {}, IdText(kAdministrationGroup));
  ASSERT_TRUE(Admin.Sync());
  ASSERT_TRUE(RunUntil([&] { return Window->Client()->User.OpeningTab == 1; }));
  ASSERT_TRUE(OpenLoaded(project));
  ASSERT_FALSE(DocumentIds().empty());
  EXPECT_TRUE(ProjectTabShown()) << "the project document opened";
}

// What each command says when the author lock or a missing right stops it;
// nothing changes on the server then.
class ProjectPageRefusals : public ProjectPageLive {
 protected:
  // Bob's author-locked "Lasers" (all rights for ann), "Glass" (ann may
  // only view its resources) and "Closed" (no resource right for ann), each
  // with a project document of bob's but "Closed"; "Lasers" also holds a
  // document of bob's and one of ann's. The window is ann's.
  void MakeProjects() {
    ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
    ASSERT_NO_FATAL_FAILURE(MakePeople());
    Lasers = NewProject(Bob, "Lasers", Ann, prAll);
    Glass = NewProject(Bob, "Glass", Ann, prView, prView);
    Closed = NewProject(Bob, "Closed", Ann, prView, 0);
    ASSERT_TRUE(Lasers > 0 && Glass > 0 && Closed > 0);
    for (const int32_t project : {Lasers, Glass}) {
      Bob.Api.OpenProject(project, 0x02);
      Bob.Api.ProjectPageCreate(project, 0);
      ASSERT_TRUE(Bob.Sync());
    }
    const QByteArray bytes = TxwHeaderBytes(TPageValues{}) + QByteArray("{\\rtf1\\ansi Beam notes\\par}");
    BobsNotes = editrestest::UploadResource(Bob, Lasers, "Bob's notes", "bob.txw", Compressed(bytes.toStdString()));
    AnnsNotes = editrestest::UploadResource(Ann, Lasers, "Ann's notes", "ann.txw", Compressed(bytes.toStdString()));
    ASSERT_TRUE(BobsNotes > 0 && AnnsNotes > 0);
    ASSERT_TRUE(LockProject(Lasers));
    ASSERT_NO_FATAL_FAILURE(LogOnAs("ann", "annpw", Ann.UserId));
    ShowActiveWindow();
  }
  // A resource of the open project viewed in a tab of its own, made current.
  TDocTabSheet* ViewResource(int32_t project, int32_t id) {
    const TEnumResources2* list = Window->Client()->Resources.Peek(project);
    const TEnumResource* record = list ? list->FindById(id, 0) : nullptr;
    if (!record) return nullptr;
    Jobs().DownloadAndView(project, record, 1, 0);
    TDocTabSheet* shown = nullptr;
    RunUntil([&] {
      THtmlViewerFrame& frame = *Window->Viewer();
      for (int i = 0; i < frame.TabCount(); ++i)
        if (auto* tab = dynamic_cast<TDocTabSheet*>(frame.TabAtIndex(i));
            tab && tab->Bound() && tab->ResourceRecord().Id == id && !tab->FileName().empty())
          shown = tab;
      return shown != nullptr;
    });
    if (shown) Window->Viewer()->ActivateTab(shown);
    return shown;
  }
  // The information box "&Document Editor" shows, answered.
  std::string Informed() {
    Boxes.clear();
    AnswerBox(QMessageBox::Ok);
    if (!ChooseDocumentEditor() || !RunUntil([&] { return !Boxes.empty(); })) return "(no box)";
    return Boxes[0];
  }

  int32_t Lasers = 0, Glass = 0, Closed = 0, BobsNotes = 0, AnnsNotes = 0;
};

TEST_F(ProjectPageRefusals, TheAuthorLockLeavesOnlyOnesOwnResourcesToEdit) {
  ASSERT_NO_FATAL_FAILURE(MakeProjects());
  // Author lock: bob's project document and bob's resource stay bob's;
  // ann's own resource goes to the editor.
  // A new project shows its document on opening.
  ASSERT_TRUE(OpenLoaded(Lasers));
  ASSERT_TRUE(ProjectTabShown());
  ASSERT_TRUE(Window->Viewer()->ActivateTab(ProjectTabs()[0]));
  EXPECT_EQ(Informed(), "You must be the project author to edit this resource");
  EXPECT_EQ(ProjectTabs()[0]->Editor(), nullptr);
  ASSERT_NE(ViewResource(Lasers, BobsNotes), nullptr);
  EXPECT_EQ(Informed(), "You must be the author of this resource to edit");
  EXPECT_EQ(ServerResource(Lasers, BobsNotes).LockedBy, 0);
  TDocTabSheet* own = ViewResource(Lasers, AnnsNotes);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(ChooseDocumentEditor());
  ASSERT_TRUE(RunUntil([&] { return own->Editor() != nullptr; })) << "the author edits her own resource";
  EXPECT_TRUE(RunUntil([&] { return ServerResource(Lasers, AnnsNotes).LockedBy == Ann.UserId; }));
  AnswerBox(QMessageBox::No);
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return ServerResource(Lasers, AnnsNotes).LockedBy == 0; }));
}

TEST_F(ProjectPageRefusals, MissingRightsAreReportedAndNothingChanges) {
  ASSERT_NO_FATAL_FAILURE(MakeProjects());
  const std::string rightText = "privilege required for project";

  // View right only: the document shows, editing it is refused (6005).
  ASSERT_TRUE(OpenLoaded(Glass));
  ASSERT_TRUE(ProjectTabShown());
  ASSERT_TRUE(Window->Viewer()->ActivateTab(ProjectTabs()[0]));
  ASSERT_TRUE(ChooseDocumentEditor());
  const std::string modify = ReportedError(6005);
  EXPECT_NE(modify.find("Resource [modify] " + rightText + " 'Glass'"), std::string::npos) << modify;

  // No resource right: no document to make (6004), then one that cannot be seen (6048).
  ASSERT_TRUE(OpenLoaded(Closed, false));
  AnswerBox(QMessageBox::Yes);
  ASSERT_TRUE(ChooseProjectPage());
  const std::string add = ReportedError(6004);
  EXPECT_NE(add.find("Resource [add] " + rightText + " 'Closed'"), std::string::npos) << add;
  EXPECT_EQ(Boxes, std::vector<std::string>{Formatted(kNoDocumentQuestion, "Closed")});
  EXPECT_TRUE(DocumentIds().empty()) << "nothing was made";
  Bob.Api.OpenProject(Closed, 0x02);
  Bob.Api.ProjectPageCreate(Closed, 0);
  ASSERT_TRUE(Bob.Sync());
  ASSERT_TRUE(RunUntil([&] { return DocumentIds().size() == 1; }));
  ASSERT_TRUE(ChooseProjectPage());
  const std::string view = ReportedError(6048);
  EXPECT_NE(view.find("Resource [view] " + rightText + " 'Closed'"), std::string::npos) << view;
  EXPECT_TRUE(ProjectTabs().empty());
}

// "&Document Editor" without a document tab offers a new document; No leaves everything as it was.
TEST_F(ProjectPageLive, DocumentEditorWithoutADocumentTabAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  ShowActiveWindow();
  AnswerBox(QMessageBox::No);
  ASSERT_TRUE(ChooseDocumentEditor());
  ASSERT_TRUE(RunUntil([&] { return !Boxes.empty(); }));
  EXPECT_EQ(Boxes[0], "A document tab has not been selected for editing - create a new document instead?");
  EXPECT_EQ(DocumentTabs(), 0);
}

// The project is marked deleted elsewhere while the editor's question is
// open: Yes makes no new document, and the window says once that it went.
TEST_F(ProjectPageLive, DocumentEditorsQuestionAnsweredAfterTheProjectWentMakesNoDocument) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  ShowActiveWindow();
  const TEnumFolders2& folders = Window->Client()->Folders;
  bool marked = false;
  AnswerNextModal([&](QDialog& dialog) {
    Boxes.push_back(static_cast<QMessageBox&>(dialog).text().toStdString());
    Admin.Api.FolderDelete(Project, 1);
    marked = Admin.Sync() && RunUntil([&] {
      const TEnumFolder* node = folders.FindById(Project);
      return !node || node->IsDeleted();
    });
    return int(QMessageBox::Yes);
  });
  AnswerBox(QMessageBox::Ok);
  ASSERT_TRUE(ChooseDocumentEditor());
  EXPECT_TRUE(RunUntil([&] { return Boxes.size() == 2 && Window->CurrentProjectId() != Project; }))
      << testing::PrintToString(Boxes);
  EXPECT_TRUE(marked) << "the mark reached the window while the question was open";
  EXPECT_EQ(Boxes, (std::vector<std::string>{"A document tab has not been selected for editing - create a new "
                                             "document instead?",
                                             "Project 'Optics' was deleted by another user"}));
  EXPECT_EQ(DocumentTabs(), 0);
}

// The document editor's "Save As" commands in the whole window, chosen from
// its menus, against the in-process server with bob as a second client: a
// new project resource the server copies and the tab then edits, the
// project's own document made (it then opens in an editor of its own) and
// refused while bob holds its lock, the default project document, and
// "Delete Project Page" with and without the right.
#include <QComboBox>
#include <QDialogButtonBox>
#include <cstring>
#include <QLineEdit>
#include <QPushButton>
#include <future>
#include <set>
#include <thread>

#include "DocTabLive.h"
#include "core/records/EnumProject.h"
#include "core/records/ResourceFields.h"
#include "platform/Paths.h"
#include "documents/wp/WpFiles.h"
#include "workspace/FResourceProps.h"

using namespace doctablive;

namespace {

class DocTabSaveAs : public DocTabLive {
 protected:
  // "Lens notes" (or `resource`) in the editor of its own tab, "Typed " put before its text.
  TDocTabSheet* EditTyped(const TEnumResource* resource = nullptr) {
    const int32_t id = resource ? resource->Id : ResourceId;
    Jobs().DownloadAndEdit(Project, resource ? resource : Record(), nullptr, 1, ejfLock);
    if (!RunUntil([&] { return EditorOf(id) && !EditorOf(id)->FileName().empty(); })) return nullptr;
    TDocTabSheet* tab = EditorOf(id);
    TTXTextControl* control = tab->GetTextControl();
    QApplication::setActiveWindow(Window.get());
    control->focusProxy()->setFocus();
    QTest::keyClicks(control->focusProxy(), "Typed ");
    return tab;
  }
  // The editor tab of the resource, null when none: a project opened
  // anew may show its project document in a viewer tab beside it.
  TDocTabSheet* EditorOf(int32_t id) {
    THtmlViewerFrame& frame = *Window->Viewer();
    for (int i = 0; i < frame.TabCount(); ++i)
      if (auto* tab = dynamic_cast<TDocTabSheet*>(frame.TabAtIndex(i));
          tab && tab->Editor() && tab->ResourceRecord().Id == id)
        return tab;
    return nullptr;
  }
  // The editor's File menu item (under "Save &As..." when `submenu`),
  // chosen with a click and the keys; false when it could not be reached.
  bool ChooseFileItem(TDocTabSheet& tab, const char* item, bool submenu) {
    return ChooseEditorItem(tab, submenu ? QStringList{"&File", "Save &As...", item} : QStringList{"&File", item});
  }
  bool ChooseSaveAs(TDocTabSheet& tab, const char* item) { return ChooseFileItem(tab, item, true); }
  // The next modal box's text, answered with `answer`.
  static void AnswerBox(std::string& text, int answer) {
    AnswerNextModal([&text, answer](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) text = box->text().toStdString();
      return answer;
    });
  }
  const TEnumResource* ResourceTitled(const std::string& title) const {
    const TEnumResources2* list = Window->Client()->Resources.Peek(Project);
    if (!list) return nullptr;
    for (int i = 0; i < list->Count(); ++i)
      if (list->GetItem(i)->Description == title) return list->GetItem(i);
    return nullptr;
  }
  const TEnumProject* OpenedProject() const { return Window->Client()->Projects.FindProject(Project); }
  // The default project document saved afresh from the tab, the question
  // about opening it in the editor answered with `answer`; its path.
  std::string SaveAsDefaultDocument(TDocTabSheet& tab, int answer) {
    const std::string path = JoinPath(DataDir(), "projkvr.txw");
    std::remove(path.c_str());
    std::string open;
    AnswerBox(open, answer);
    EXPECT_TRUE(ChooseSaveAs(tab, "Default Project Document"));
    EXPECT_EQ(open, "Open saved default project document in editor?");
    return path;
  }
};

// Keeps the in-process server from carrying out requests while it lives:
// a thread of its own holds the server's lock.
class THeldServer {
 public:
  explicit THeldServer(TBrowserServer& server) {
    std::promise<void> locked;
    fThread = std::thread([&server, &locked, released = fReleased.get_future()]() mutable {
      std::lock_guard<std::recursive_mutex> guard(server.ServerLock());
      locked.set_value();
      released.wait();
    });
    locked.get_future().wait();
  }
  ~THeldServer() {
    fReleased.set_value();
    fThread.join();
  }

 private:
  std::promise<void> fReleased;
  std::thread fThread;
};

}  // namespace

TEST_F(DocTabSaveAs, ANewProjectResourceIsCopiedAtTheServerAndTheTabGoesOnEditingIt) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  TDocTabSheet* tab = EditTyped();
  ASSERT_NE(tab, nullptr);
  const struct {
    const char* Typed;
    const char* Stored;  // ".txw" is added unless the name ends in exactly that
    const char* Title;
  } cases[] = {
      {"notes", "notes.txw", "Notes one"},
      {"REPORT.TXW", "REPORT.TXW.txw", "Notes two"},
      {"kept.txw", "kept.txw", "Notes three"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    const int32_t before = tab->ResourceRecord().Id;
    std::string caption;
    AnswerNextModal([&](QDialog& form) { return FillSaveAsDialog(form, c.Title, c.Typed, caption); });
    // The server is kept from answering until the second Save As was tried.
    auto held = std::make_unique<THeldServer>(Server());
    ASSERT_TRUE(ChooseSaveAs(*tab, "Project &Resource..."));
    EXPECT_EQ(caption, "Save As New Project Resource");
    ASSERT_NE(tab->PendingSaveAs(), 0) << "the server's answer is awaited";

    // A second Save As before the answer is refused, naming the document being copied.
    const std::string copied = tab->ResourceRecord().Description;
    std::string refused;
    AnswerBox(refused, QMessageBox::Ok);
    ASSERT_TRUE(ChooseSaveAs(*tab, "Project &Template..."));
    EXPECT_EQ(refused, "Save As of '" + copied + "' is still in progress");
    held.reset();

    // The answer moves the tab and its job to the copy and uploads the edited text there.
    ASSERT_TRUE(RunUntil([&] { return tab->PendingSaveAs() == 0 && tab->ResourceRecord().Id != before; }));
    const TEnumResource* copy = ResourceTitled(c.Title);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(tab->ResourceRecord().Id, copy->Id);
    EXPECT_EQ(AddedFileName(*copy), c.Stored);
    ASSERT_NE(tab->Job(), nullptr);
    EXPECT_EQ(tab->Job()->Resource.Id, copy->Id);
    EXPECT_EQ(tab->Caption(), std::string(c.Title) + " [edit]");
    // Bob reads the new resource with the typed text in it.
    ASSERT_TRUE(RunUntil([&] {
      return editrestest::PlainContent(editrestest::DownloadResource(Bob, Project, copy->Id)).find("Typed Focal") !=
             std::string::npos;
    }));
    // The tab's save of the copy is written behind the editor and then goes
    // up (the copy already had the text from the server): both end before
    // the next command, as the transfer window coming up takes the keyboard.
    FinishFileWrites();
    ASSERT_TRUE(RunUntil([&] { return !Window->Client()->Transfers.HasActiveTransfers(); }));
  }
  // The original stays as it was stored.
  EXPECT_EQ(StoredText().find("Typed"), std::string::npos);
  EXPECT_TRUE(RunUntil([&] { return Record() && Record()->LockedBy == 0; })) << "its lock was let go";
  AnswerNextModal([](QDialog&) { return int(QMessageBox::No); });  // keep the copy's lock? No
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return DocumentTabs() == 0; }));
}

TEST_F(DocTabSaveAs, AFirstProjectDocumentIsUploadedAndTheTabCloses) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  ASSERT_NE(OpenedProject(), nullptr);
  ASSERT_TRUE(OpenedProject()->ResourceList.empty());
  TDocTabSheet* tab = EditTyped();
  ASSERT_NE(tab, nullptr);

  // None yet: "ProjectPage.txw" goes up as the project's document and the
  // tab closes; its edit of "Lens notes" ends as any edit does.
  std::string asked;
  std::string keep;
  AnswerBox(asked, QMessageBox::Yes);
  AnswerBox(keep, QMessageBox::No);
  ASSERT_TRUE(ChooseSaveAs(*tab, "Project &Document"));
  ASSERT_TRUE(RunUntil([&] { return DocumentTabs() == 0; })) << "the tab closed once the upload started";
  EXPECT_EQ(asked, "Project 'Optics' has no project document - create one?");
  EXPECT_EQ(keep, "Keep resource 'Lens notes' locked to disable editing by others?");
  EXPECT_TRUE(RunUntil([&] { return Record() && Record()->LockedBy == 0; })) << "the lock of Lens notes went";
  ASSERT_TRUE(RunUntil([&] { return ResourceTitled("Project Document") && OpenedProject()->ResourceList.size() == 4; }));
  const TEnumResource document = *ResourceTitled("Project Document");
  EXPECT_EQ(AddedFileName(document), "ProjectPage.txw");
  EXPECT_EQ(document.Flags & 0xC0, 0xC0);
  int32_t listed = 0;
  std::memcpy(&listed, OpenedProject()->ResourceList.data(), 4);
  EXPECT_EQ(listed, document.Id);
  EXPECT_NE(editrestest::PlainContent(editrestest::DownloadResource(Bob, Project, document.Id)).find("Typed Focal"),
            std::string::npos);

  // The server's notice of the stored document opens it in an editor of
  // its own, under our lock: the text goes on as the project's document.
  ASSERT_TRUE(RunUntil([&] {
    TDocTabSheet* shown = DocumentTab();
    return shown && shown->Editor() && shown->Bound() && shown->ResourceRecord().Id == document.Id &&
           !shown->FileName().empty();
  }));
  TDocTabSheet* page = DocumentTab();
  EXPECT_EQ(page->Caption(), "Project Document [edit]");
  EXPECT_TRUE(ShownText(*page->GetTextControl()).contains("Typed Focal"));
  ASSERT_TRUE(RunUntil([&] {
    const TEnumResource* held = ResourceTitled("Project Document");
    return held && held->LockedBy == Window->Client()->GetUserId();
  }));
  std::string keepDocument;
  AnswerBox(keepDocument, QMessageBox::No);
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  EXPECT_EQ(keepDocument, "Keep resource 'Project Document' locked to disable editing by others?");
  EXPECT_TRUE(RunUntil([&] { return DocumentTabs() == 0; }));
  EXPECT_TRUE(RunUntil([&] {
    const TEnumResource* held = ResourceTitled("Project Document");
    return held && held->LockedBy == 0;
  }));
}

TEST_F(DocTabSaveAs, TheDefaultProjectDocumentIsWrittenToTheDataFolderAndEditedThere) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  TDocTabSheet* tab = EditTyped();
  ASSERT_NE(tab, nullptr);
  const uint32_t jobId = tab->Job()->Id;
  const std::string path = SaveAsDefaultDocument(*tab, QMessageBox::Yes);
  const std::string written = editrestest::FileText(path);
  EXPECT_EQ(SniffTxw(QByteArray::fromStdString(written.substr(0, 30))).Offset, 30) << "a document file";
  EXPECT_NE(written.find("Typed Focal"), std::string::npos);
  // The tab edits that file now, bound to no resource: the window names
  // the file by its path, the tab strip names it for what it is.
  EXPECT_EQ(tab->Caption(), path);
  EXPECT_EQ(StripText(tab), "Default Project Document [edit]");
  EXPECT_FALSE(tab->Bound());
  EXPECT_EQ(tab->Job(), nullptr);
  EXPECT_TRUE(RunUntil([&] { return Jobs().JobById(jobId) == nullptr; })) << "the job was let go";

  // Saved again from the File menu: the file is written anew, and the
  // resource the tab came from keeps its stored text.
  editrestest::PutFile(path, "stale");
  ASSERT_TRUE(ChooseFileItem(*tab, "&Save", false));
  const std::string again = editrestest::FileText(path);
  EXPECT_EQ(SniffTxw(QByteArray::fromStdString(again.substr(0, 30))).Offset, 30) << again.substr(0, 30);
  EXPECT_NE(again.find("Typed Focal"), std::string::npos);
  EXPECT_EQ(StoredText().find("Typed"), std::string::npos);

  // Once it exists, overwriting it is asked first; No leaves it.
  editrestest::PutFile(path, "kept");
  std::string overwrite;
  AnswerBox(overwrite, QMessageBox::No);
  ASSERT_TRUE(ChooseSaveAs(*tab, "Default Project Document"));
  EXPECT_EQ(overwrite, "\"" + path + "\" already exists - overwrite existing default project document?");
  EXPECT_EQ(editrestest::FileText(path), "kept");
}

// Kept off the editor ("No" to opening it), the default project document
// is only a copy: the resource's own changes are still unsaved, and
// closing asks about them.
TEST_F(DocTabSaveAs, TheDefaultProjectDocumentLeftAsACopyKeepsTheChangesUnsaved) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  TDocTabSheet* tab = EditTyped();
  ASSERT_NE(tab, nullptr);
  const std::string path = SaveAsDefaultDocument(*tab, QMessageBox::No);
  EXPECT_NE(editrestest::FileText(path).find("Typed Focal"), std::string::npos);
  EXPECT_TRUE(tab->Bound());
  std::string saveBack;
  AnswerBox(saveBack, QMessageBox::Yes);
  AnswerNextModal([](QDialog&) { return int(QMessageBox::No); });  // keep the lock? No
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return DocumentTabs() == 0; }));
  EXPECT_EQ(saveBack, "Save \"Lens notes\" back to project resources?");
  EXPECT_TRUE(RunUntil([&] { return StoredText().find("Typed") != std::string::npos; }));
}

TEST_F(DocTabSaveAs, ReplacingAProjectDocumentAnotherUserHoldsLockedIsRefused) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  // Bob makes the project's document and takes its lock.
  Bob.Api.OpenProject(Project, 0x02);
  Bob.Api.ProjectPageCreate(Project, 0);
  ASSERT_TRUE(Bob.Sync());
  ASSERT_TRUE(RunUntil([&] { return OpenedProject() && OpenedProject()->ResourceList.size() == 4; }));
  int32_t documentId = 0;
  std::memcpy(&documentId, OpenedProject()->ResourceList.data(), 4);
  Bob.Api.ResourceLock(Project, documentId, 1);
  ASSERT_TRUE(Bob.Sync());
  ASSERT_TRUE(Bob.Errors().empty()) << Bob.Errors()[0];
  const TEnumResources2* list = Window->Client()->Resources.Peek(Project);
  ASSERT_TRUE(RunUntil([&] {
    const TEnumResource* held = list ? list->FindById(documentId, 0) : nullptr;
    return held && held->LockedBy == Bob.UserId && (held->Flags & rfLocked);
  })) << "the window sees bob's lock";
  const std::string stored = editrestest::PlainContent(editrestest::DownloadResource(Bob, Project, documentId));

  TDocTabSheet* tab = EditTyped();
  ASSERT_NE(tab, nullptr);
  std::string asked;
  AnswerBox(asked, QMessageBox::Yes);
  ASSERT_TRUE(ChooseSaveAs(*tab, "Project &Document"));
  EXPECT_EQ(asked, "Project 'Optics' already has a project document -  replace?");
  const std::string lockedBy = "Project document is locked by " + Window->Client()->Users.FullNameOf(Bob.UserId);
  EXPECT_TRUE(RunUntil([&] { return Window->LastShownBox().Text == lockedBy; })) << Window->LastShownBox().Text;
  if (QMessageBox* box = Window->LastBoxWidget()) box->close();
  // Nothing changed: the tab still edits Lens notes, the document keeps its text.
  EXPECT_EQ(DocumentTab(), tab);
  EXPECT_EQ(tab->ResourceRecord().Id, ResourceId);
  EXPECT_EQ(editrestest::PlainContent(editrestest::DownloadResource(Bob, Project, documentId)), stored);
  AnswerNextModal([](QDialog&) { return int(QMessageBox::No); });  // save the changes back? No
  AnswerNextModal([](QDialog&) { return int(QMessageBox::No); });  // keep the lock? No
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return DocumentTabs() == 0; }));
}

// Replacing the document of an author-locked project follows the server's
// rule: the project's author and the document's creator may, others not.
// The document made by the server is locked by no one, as documents are.
class DocTabReplaceLocked : public DocTabSaveAs {
 protected:
  // The project's document, made by `maker`; the project then author-locked.
  void MakeLockedProjectDocument(testsupport::TLiveClient& maker) {
    maker.Api.OpenProject(Project, 0x02);
    maker.Api.ProjectPageCreate(Project, 0);
    ASSERT_TRUE(maker.Sync());
    ASSERT_TRUE(RunUntil([&] { return OpenedProject() && OpenedProject()->ResourceList.size() == 4; }));
    std::memcpy(&Document, OpenedProject()->ResourceList.data(), 4);
    TEnumProject locked;
    locked.Assign(*OpenedProject());
    locked.Flags |= pfAuthorLock;
    Admin.Api.ProjectUpdate(Project, RecordText(locked));
    ASSERT_TRUE(Admin.Sync());
    ASSERT_TRUE(Admin.Errors().empty()) << Admin.Errors()[0];
    ASSERT_TRUE(RunUntil([&] { return (OpenedProject()->Flags & pfAuthorLock) != 0; }));
    const TEnumResources2* list = Window->Client()->Resources.Peek(Project);
    ASSERT_TRUE(RunUntil([&] { return list && list->FindById(Document, 0); }));
    ASSERT_EQ(list->FindById(Document, 0)->LockedBy, 0);
    ASSERT_EQ(list->FindById(Document, 0)->CreatorId, maker.UserId);
  }
  // Save As > Project Document from the typed tab, "replace?" answered Yes.
  void ReplaceProjectDocument(TDocTabSheet& tab) {
    std::string asked;
    AnswerBox(asked, QMessageBox::Yes);
    ASSERT_TRUE(ChooseSaveAs(tab, "Project &Document"));
    EXPECT_EQ(asked, "Project 'Optics' already has a project document -  replace?");
  }
  std::string DocumentText() { return editrestest::PlainContent(editrestest::DownloadResource(Bob, Project, Document)); }
  // The editor of the resource closed with its tab, the lock let go.
  void CloseWithoutKeepingTheLock(int32_t id) {
    AnswerNextModal([](QDialog&) { return int(QMessageBox::No); });
    QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
    EXPECT_TRUE(RunUntil([&] { return EditorOf(id) == nullptr; }));
  }
  int32_t Document = 0;
};

TEST_F(DocTabReplaceLocked, TheOwnerReplacesADocumentBobMade) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  ASSERT_EQ(OpenedProject()->OwnerId, Window->Client()->GetUserId());
  ASSERT_NO_FATAL_FAILURE(MakeLockedProjectDocument(Bob));
  TDocTabSheet* tab = EditTyped();
  ASSERT_NE(tab, nullptr);
  ASSERT_NO_FATAL_FAILURE(ReplaceProjectDocument(*tab));
  // The tab edits the document now and its text went up there.
  ASSERT_TRUE(RunUntil([&] { return tab->ResourceRecord().Id == Document; })) << Window->LastShownBox().Text;
  ASSERT_TRUE(RunUntil([&] { return DocumentText().find("Typed Focal") != std::string::npos; }));
  EXPECT_EQ(Window->LastShownBox().Text.find("author"), std::string::npos) << Window->LastShownBox().Text;
  CloseWithoutKeepingTheLock(Document);
}

TEST_F(DocTabReplaceLocked, AnotherUserIsRefusedAndTheDocumentStays) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  ASSERT_NO_FATAL_FAILURE(MakeLockedProjectDocument(Admin));
  // Bob's own resource, edited in the window logged on as bob.
  const QByteArray bytes = TxwHeaderBytes(TPageValues{}) + QByteArray("{\\rtf1\\ansi Bob draft\\par}");
  const int32_t bobs =
      editrestest::UploadResource(Bob, Project, "Bob draft", "draft.txw", Compressed(bytes.toStdString()));
  ASSERT_GT(bobs, 0);
  const std::string stored = DocumentText();
  ASSERT_NO_FATAL_FAILURE(LogOnAs("bob", "bobpw", Bob.UserId));
  if (const int32_t last = Window->Client()->User.RecentProjects[0]; last > 0 && last != Project)
    ASSERT_TRUE(ShowsProject(last));
  ASSERT_TRUE(OpenLoaded(Project));
  const TEnumResources2* list = Window->Client()->Resources.Peek(Project);
  ASSERT_TRUE(RunUntil([&] { return list && list->FindById(bobs, 0); }));
  TDocTabSheet* tab = EditTyped(list->FindById(bobs, 0));
  ASSERT_NE(tab, nullptr);
  ASSERT_NO_FATAL_FAILURE(ReplaceProjectDocument(*tab));
  EXPECT_TRUE(RunUntil([&] { return Window->LastShownBox().Text == "You must be the author of project document to replace"; }))
      << Window->LastShownBox().Text;
  if (QMessageBox* box = Window->LastBoxWidget()) box->close();
  EXPECT_EQ(tab->ResourceRecord().Id, bobs) << "the tab still edits bob's draft";
  EXPECT_EQ(DocumentText(), stored);
  AnswerNextModal([](QDialog&) { return int(QMessageBox::No); });  // save the changes back? No
  CloseWithoutKeepingTheLock(bobs);
}

// "Delete Project Page" in the editor of a project document: with the right
// it asks, takes the document off the project and closes the tab; without
// it, it names the right missing and leaves the document.
class DocTabDeleteProjectPage : public DocTabSaveAs {
 protected:
  // The project's document (made by the server for `maker`) in the
  // window's editor; null when it did not get there.
  TDocTabSheet* EditProjectDocument(testsupport::TLiveClient& maker, int32_t project) {
    maker.Api.OpenProject(project, 0x02);
    maker.Api.ProjectPageCreate(project, 0);
    if (!maker.Sync()) return nullptr;
    const TEnumProject* record = nullptr;
    if (!RunUntil([&] {
          record = Window->Client()->Projects.FindProject(project);
          const TEnumResources2* list = Window->Client()->Resources.Peek(project);
          return record && record->ResourceList.size() == 4 && list && list->FindById(DocumentOf(*record), 0);
        }))
      return nullptr;
    Document = DocumentOf(*record);
    Jobs().DownloadAndEdit(project, Window->Client()->Resources.Peek(project)->FindById(Document, 0), nullptr, 1,
                           ejfLock);
    if (!RunUntil([&] { return DocumentTab() && DocumentTab()->Editor() && !DocumentTab()->FileName().empty(); }))
      return nullptr;
    return DocumentTab();
  }
  static int32_t DocumentOf(const TEnumProject& project) {
    int32_t id = 0;
    if (project.ResourceList.size() >= 4) std::memcpy(&id, project.ResourceList.data(), 4);
    return id;
  }
  int32_t Document = 0;
};

// Saving the project document as the project document while editing it is
// refused as a replacement, but what was typed is saved to the project.
TEST_F(DocTabDeleteProjectPage, SavingTheEditedDocumentAsItselfSavesItsText) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  TDocTabSheet* tab = EditProjectDocument(Bob, Project);
  ASSERT_NE(tab, nullptr);
  TTXTextControl* control = tab->GetTextControl();
  QApplication::setActiveWindow(Window.get());
  control->focusProxy()->setFocus();
  QTest::keyClicks(control->focusProxy(), "Typed ");
  ASSERT_TRUE(ChooseSaveAs(*tab, "Project &Document"));
  EXPECT_TRUE(RunUntil([&] { return Window->LastShownBox().Text == "You are currently editing the project document"; }))
      << Window->LastShownBox().Text;
  if (QMessageBox* box = Window->LastBoxWidget()) box->close();
  AnswerNextModal([](QDialog&) { return int(QMessageBox::No); });  // keep the lock? No
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return DocumentTabs() == 0; }));
  EXPECT_TRUE(RunUntil([&] {
    return editrestest::PlainContent(editrestest::DownloadResource(Bob, Project, Document)).find("Typed") !=
           std::string::npos;
  }));
}

TEST_F(DocTabDeleteProjectPage, WithTheRightTheDocumentGoesAndItsTabCloses) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  TDocTabSheet* tab = EditProjectDocument(Admin, Project);
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->IsProjectDocument());
  std::string asked;
  AnswerBox(asked, QMessageBox::Yes);
  ASSERT_TRUE(ChooseFileItem(*tab, "&Delete Project Page...", false));
  EXPECT_EQ(asked, "Project document will be deleted - continue?");
  ASSERT_TRUE(RunUntil([&] { return DocumentTabs() == 0; })) << "the tab closed without a further question";
  ASSERT_TRUE(RunUntil([&] { return OpenedProject()->ResourceList.empty(); }));
  EXPECT_EQ(ServerResource(Project, Document).LockedBy, 0) << "the document is no one's to edit any more";
}

TEST_F(DocTabDeleteProjectPage, WithoutTheRightItIsRefusedAndTheDocumentStays) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  // Ann may view, add and change the resources of "Prisms", not delete them.
  const int32_t prisms = NewProject(Admin, "Prisms", Ann, prView | prAdd | prModify);
  ASSERT_GT(prisms, 0);
  ASSERT_NO_FATAL_FAILURE(LogOnAs("ann", "annpw", Ann.UserId));
  // Ann's last project opens after her logon; ours is opened after it.
  if (const int32_t last = Window->Client()->User.RecentProjects[0]; last > 0) ASSERT_TRUE(ShowsProject(last));
  ASSERT_TRUE(OpenLoaded(prisms));
  TDocTabSheet* tab = EditProjectDocument(Admin, prisms);
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(tab->IsProjectDocument());
  ASSERT_TRUE(ChooseFileItem(*tab, "&Delete Project Page...", false));
  const std::string refused = ReportedError(6023);
  EXPECT_NE(refused.find("Resource [delete] privilege required for project 'Prisms'"), std::string::npos) << refused;
  EXPECT_EQ(DocumentTab(), tab) << "the editor stays";
  EXPECT_EQ(Window->Client()->Projects.FindProject(prisms)->ResourceList.size(), 4u) << "the document stays";
  AnswerNextModal([](QDialog&) { return int(QMessageBox::No); });  // keep the lock? No
  QTest::mouseClick(MenuBarButton("btnCloseDoc"), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return DocumentTabs() == 0; }));
}

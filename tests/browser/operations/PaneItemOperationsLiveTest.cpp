// The pane operations on resources and snippets, as ann in bob's
// author-locked project and in one where she may only look: what she is
// asked and told, and what the server stored afterwards.
#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <QTest>

#include "MailComposers.h"
#include "PaneOperationsLive.h"
#include "TransferDialogAnswer.h"
#include "browser/services/ResourceJobs.h"
#include "documents/exchange/OEditResource.h"
#include "platform/Paths.h"
#include "snippets/FSnippetNote.h"
#include "snippets/SnippetManager.h"
#include "ui/forms/FileDialogs.h"
#include "workspace/FProjectCategories.h"
#include "workspace/FResourceProps.h"

namespace {

class PaneItemOperationsLive : public TPaneOperationsLive {
 protected:
  // Bob's "Lasers" (author-locked) with one item of ann's and two of bob's
  // of each kind, and bob's "Closed", where ann may only look at bookmarks
  // and snippets and has no right on resources; the
  // window logged on as ann.
  void MakeProjects() {
    ASSERT_NO_FATAL_FAILURE(MakePeople());
    Lasers = NewProject(Bob, "Lasers", Ann, prAll);
    Closed = NewProject(Bob, "Closed", Ann, prView, 0);
    ASSERT_TRUE(Lasers > 0 && Closed > 0);
    ASSERT_GT(AddResource(Lasers, Ann.UserId, "Ann's spectrum"), 0);
    for (const char* name : {"Bob's spectrum", "Bob's beam"}) ASSERT_GT(AddResource(Lasers, Bob.UserId, name), 0);
    ASSERT_TRUE(AddSnippet(Ann, Lasers, "Ann's quote"));
    for (const char* name : {"Bob's quote", "Bob's note"}) ASSERT_TRUE(AddSnippet(Bob, Lasers, name));
    ClosedResource = AddResource(Closed, Bob.UserId, "Sealed");
    ASSERT_GT(ClosedResource, 0);
    ASSERT_TRUE(AddSnippet(Bob, Closed, "Sealed quote"));
    ASSERT_TRUE(LockProject(Lasers));
    ASSERT_NO_FATAL_FAILURE(LogOnAs("ann", "annpw", Ann.UserId));
  }

  int32_t Lasers = 0, Closed = 0, ClosedResource = 0;
};

}  // namespace

// Lock without a question; unlock only after a Yes; then a delete that the
// author lock cuts down to ann's own resource, told once per resource kept.
TEST_F(PaneItemOperationsLive, ResourcesLockUnlockAndDeleteUnderTheAuthorLock) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakeProjects());
  ASSERT_TRUE(OpenLoaded(Lasers));
  const TEnumResource* own = ResourceRecords({"Ann's spectrum"}).front();
  const int32_t ownId = own->Id;

  Ops().LockResource(own);
  ASSERT_TRUE(SyncWindow());
  EXPECT_TRUE(Boxes.empty());
  EXPECT_NE(ServerResource(Lasers, ownId).Flags & rfLocked, 0);
  const struct {
    int Answer;
    bool LockedAfter;
  } unlocks[] = {{QMessageBox::No, true}, {QMessageBox::Yes, false}};
  for (const auto& u : unlocks) {
    Boxes.clear();
    AnswerBox(u.Answer);
    Ops().UnlockResource(ResourceRecords({"Ann's spectrum"}).front());
    ASSERT_TRUE(SyncWindow());
    EXPECT_EQ(Boxes, std::vector<std::string>{"Unlock 'Ann's spectrum'?"});
    EXPECT_EQ((ServerResource(Lasers, ownId).Flags & rfLocked) != 0, u.LockedAfter);
  }
  Boxes.clear();
  AnswerBox(QMessageBox::Ok);
  Ops().LockResource(nullptr);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Select a resource to lock"});

  const TResourceList all = ResourceRecords({"Ann's spectrum", "Bob's spectrum", "Bob's beam"});
  std::vector<int32_t> ids;
  for (const TEnumResource* resource : all) ids.push_back(resource->Id);
  Boxes.clear();
  for (int i = 0; i < 3; ++i) AnswerBox(QMessageBox::Ok);
  Ops().DeleteResources(all);
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(Boxes, (std::vector<std::string>{"You must be the author of Bob's beam to delete",
                                             "You must be the author of Bob's spectrum to delete",
                                             "Delete 1 resource(s) from project?"}));
  EXPECT_NE(ServerResource(Lasers, ids[0]).Flags & rfMarked, 0) << "ann's own";
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ServerResource(Lasers, ids[i]).Flags & rfMarked, 0);
}

// Properties: the resource dialog stores what the user typed; without a
// line the categories dialog opens; without the modify right, 6010.
TEST_F(PaneItemOperationsLive, ResourcePropertiesAreStoredOrRefused) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakeProjects());
  ASSERT_TRUE(OpenLoaded(Lasers));
  const int32_t id = ResourceRecords({"Ann's spectrum"}).front()->Id;
  AnswerNextModal([](QDialog& dialog) {
    auto* form = qobject_cast<TResourcePropertiesForm*>(&dialog);
    if (!form) return static_cast<int>(QDialog::Rejected);
    EXPECT_FALSE(form->cbProjects->isEnabled()) << "the resource stays in its project";
    form->editDescription->selectAll();
    QTest::keyClicks(form->editDescription, "Ann's calibrated spectrum");
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return static_cast<int>(QDialog::Rejected);  // only when a check kept it open
  });
  Ops().EditResourceProperties(ResourceRecords({"Ann's spectrum"}).front());
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(ServerResource(Lasers, id).Description, "Ann's calibrated spectrum");

  bool categories = false;
  AnswerNextModal([&](QDialog& dialog) {
    categories = qobject_cast<TProjectCategoriesForm*>(&dialog) != nullptr;
    return static_cast<int>(QDialog::Rejected);
  });
  Ops().EditResourceProperties(nullptr);
  EXPECT_TRUE(categories);

  ASSERT_TRUE(OpenLoaded(Closed, false));
  const TEnumResource sealed = ServerResource(Closed, ClosedResource);
  Ops().EditResourceProperties(&sealed);
  EXPECT_EQ(ReportedError(6010),
            "Error 6010: Resource [modify] privilege required for project 'Closed'\r\n\r\nIf required, contact your "
            "Administrator with above details.");
  Ops().OpenNewSinceItem(&sealed);
  EXPECT_EQ(ReportedError(6011),
            "Error 6011: Resource [view] privilege required for project 'Closed'\r\n\r\nIf required, contact your "
            "Administrator with above details.");
  EXPECT_TRUE(ResourceJobs(Window->Client())->Jobs().empty()) << "nothing downloaded";
}

// Snippets: the lock lets ann's own through and tells of bob's; without the
// right, 6029 and nothing sent; properties honour the lock.
TEST_F(PaneItemOperationsLive, SnippetsDeleteAndPropertiesUnderTheAuthorLock) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakeProjects());
  ASSERT_TRUE(OpenLoaded(Lasers));
  const TSnippetList all = SnippetRecords({"Ann's quote", "Bob's quote", "Bob's note"});
  std::vector<int32_t> ids;
  for (const TEnumSnippet* snippet : all) ids.push_back(snippet->Id);

  // Properties first: bob's is locked against ann, hers opens the caption
  // and note of the snippet pages' manager (bound here to the open project
  // as the snippet box binds it).
  Window->SnippetManager()->SetData(Lists().Snippets, Lists().Categories);
  Seams.clear();
  AnswerBox(QMessageBox::Ok);
  Ops().EditSnippetProperties(Ops().CurrentProject(), all[1]);
  EXPECT_EQ(Boxes, std::vector<std::string>{"This item is author locked against changes by the project creator"});
  std::string noteTitle;
  AnswerNextModal([&](QDialog& dialog) {
    if (auto* note = qobject_cast<TSnippetNoteForm*>(&dialog)) noteTitle = note->GetTitle();
    return static_cast<int>(QDialog::Rejected);
  });
  Ops().EditSnippetProperties(Ops().CurrentProject(), all[0]);
  EXPECT_EQ(noteTitle, "Ann's quote");
  EXPECT_TRUE(Seams.empty());
  Window->SnippetManager()->SetData(nullptr, nullptr);
  bool categories = false;
  AnswerNextModal([&](QDialog& dialog) {
    categories = qobject_cast<TProjectCategoriesForm*>(&dialog) != nullptr;
    return static_cast<int>(QDialog::Rejected);
  });
  Ops().EditSnippetProperties(Ops().CurrentProject(), nullptr);
  EXPECT_TRUE(categories);

  Boxes.clear();
  AnswerBox(QMessageBox::Ok);
  AnswerBox(QMessageBox::Ok);
  Ops().DeleteSnippets(Ops().CurrentProject(), all);
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(Boxes, (std::vector<std::string>{
                       "Delete 3 snippet(s) ?",
                       "2 snippets are author locked - you must be the creator of these snippets to delete"}));
  EXPECT_NE(ServerSnippet(Lasers, ids[0]).Flags & sfDeletedPending, 0) << "ann's own";
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ServerSnippet(Lasers, ids[i]).Flags & sfDeletedPending, 0);

  ASSERT_TRUE(OpenLoaded(Closed, false));
  Boxes.clear();
  const TSnippetList sealed = SnippetRecords({"Sealed quote"});
  Ops().DeleteSnippets(Ops().CurrentProject(), sealed);
  EXPECT_EQ(ReportedError(6029),
            "Error 6029: Snippet [delete] privilege required for project 'Closed'\r\n\r\nIf required, contact your "
            "Administrator with above details.");
  ASSERT_TRUE(SyncWindow());
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(ServerSnippet(Closed, sealed.front()->Id).Flags & sfDeletedPending, 0);
}

// A transfer to another project is set up for the kind and asks through the
// copy/move dialog named for the items (Cancel sends nothing). Given a
// choice, the server copies the items.
TEST_F(PaneItemOperationsLive, TransfersToAnotherProjectAreSetUpByKind) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakeProjects());
  const int32_t target = Ann.NewProject("Target");
  ASSERT_GT(target, 0);
  ASSERT_TRUE(OpenLoaded(Lasers));
  std::vector<std::string> captions;
  for (int i = 0; i < 2; ++i)
    AnswerNextModal([&](QDialog& dialog) {
      captions.push_back(dialog.windowTitle().toStdString());
      return int(QDialog::Rejected);
    });
  Ops().TransferResourcesToProject(Ops().CurrentProject(), ResourceRecords({"Ann's spectrum"}));
  Ops().TransferSnippetsToProject(Ops().CurrentProject(), SnippetRecords({"Ann's quote"}));
  EXPECT_EQ(captions, (std::vector<std::string>{"Copy or Move Resources", "Copy or Move Snippets"}));
  EXPECT_EQ(ClearModalAnswers(), 0u);

  // The user chooses the target, types a new category and copies.
  ASSERT_TRUE(RunUntil([&] { return Window->Client()->Folders.FindById(target) != nullptr; }));
  const TSnippetList snippets = SnippetRecords({"Ann's quote"});
  const TResourceList resources = ResourceRecords({"Ann's spectrum"});
  const auto snippetDialog = AnswerTransferDialog(target, " Copied ", true);
  Ops().TransferSnippetsToProject(Ops().CurrentProject(), snippets);
  const auto resourceDialog = AnswerTransferDialog(target, " Copied ", true);
  Ops().TransferResourcesToProject(Ops().CurrentProject(), resources);
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_EQ(snippetDialog->Caption, "Copy or Move Snippets");
  EXPECT_EQ(snippetDialog->SourceShown, Lasers) << "the dialog starts at the items' project";
  EXPECT_EQ(resourceDialog->Caption, "Copy or Move Resources");
  EXPECT_TRUE(resourceDialog->CopyEnabled);
  std::vector<TEnumSnippet> copied;
  Server().RunInThread([&]() -> int32_t {
    TTableHold table = Server().Table(TServerTable::Snippets, target);
    if (!table) return 0;
    for (table->First(); !table->Eof(); table->Next()) {
      TEnumSnippet row;
      if (Server().ContentStore().ReadSnippetRow(table.Get(), row)) copied.push_back(row);
    }
    return 1;
  });
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0].Caption, "Ann's quote");
  // The originals stay (a copy).
  EXPECT_EQ(ServerSnippet(Lasers, snippets.front()->Id).Caption, "Ann's quote");

  Boxes.clear();
  AnswerBox(QMessageBox::Ok);
  Ops().TransferSnippetsToProject(Ops().CurrentProject(), {});
  EXPECT_EQ(Boxes, std::vector<std::string>{"Select snippets to transfer"});
}

// Viewing, editing, saving and mailing a resource: rights and the author
// lock are checked here; what passes reaches the resource jobs and mail,
// which later windows bring.
TEST_F(PaneItemOperationsLive, ResourceOpensAreCheckedBeforeTheJobsTakeThem) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakeProjects());
  ASSERT_TRUE(OpenLoaded(Lasers));
  const TEnumResource* own = ResourceRecords({"Ann's spectrum"}).front();
  const TEnumResource* bobs = ResourceRecords({"Bob's beam"}).front();
  const std::string saved = JoinPath(DataDir(), "spectrum.csv");
  // The resource manager asks before it hands a copy to an outside
  // application (Cancel here), tells of a saved file, and mails a copy.
  const std::string savedText = "Resource \"Ann's spectrum\" has been saved to file \"" + saved + "\"";
  MailThroughOwnComposer(*Window);
  const struct {
    const char* What;
    std::function<void()> Call;
    std::vector<std::string> Told;  // the boxes' first words
    std::vector<std::string> Reached;
    int Answer;
    std::string Shown;  // a message shown afterwards
  } cases[] = {
      {"view", [&] { Ops().ViewResource(own); }, {"View 'Ann's spectrum' (READ ONLY) with the application"}, {},
       QMessageBox::Cancel, {}},
      {"edit own", [&] { Ops().EditResource(own); }, {"Edit 'Ann's spectrum' with the application"}, {}, QMessageBox::Cancel, {}},
      {"edit bob's", [&] { Ops().EditResource(bobs); }, {"You must be the author of this resource to edit"}, {},
       QMessageBox::Ok, {}},
      {"save", [&] { Ops().SaveResourceAs(own); }, {}, {}, QMessageBox::Ok, savedText},
      {"mail", [&] { Ops().EmailResource(own); }, {}, {}, QMessageBox::Ok, {}},
      {"view none", [&] { Ops().ViewResource(nullptr); }, {"A resource must be selected first"}, {}, QMessageBox::Ok, {}},
      {"save none", [&] { Ops().SaveResourceAs(nullptr); }, {"Select a resource to save"}, {}, QMessageBox::Ok, {}},
      {"mail none", [&] { Ops().EmailResource(nullptr); }, {"Select a resource to email"}, {}, QMessageBox::Ok, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Boxes.clear();
    Seams.clear();
    for (size_t i = 0; i < c.Told.size(); ++i) AnswerBox(c.Answer);
    if (std::string(c.What) == "save") AnswerNextFileDialog(saved);
    c.Call();
    ASSERT_EQ(Boxes.size(), c.Told.size());
    for (size_t i = 0; i < c.Told.size(); ++i) EXPECT_EQ(Boxes[i].rfind(c.Told[i], 0), 0u) << Boxes[i];
    EXPECT_TRUE(RunUntil([&] { return Seams == c.Reached; })) << (Seams.empty() ? "" : Seams[0]);
    if (!c.Shown.empty()) {
      EXPECT_TRUE(RunUntil([&] { return Window->LastShownBox().Text == c.Shown; })) << Window->LastShownBox().Text;
      if (QMessageBox* box = Window->LastBoxWidget()) box->close();
    }
    EXPECT_TRUE(RunUntil([&] { return ResourceJobs(Window->Client())->Jobs().empty(); })) << "no job left";
    if (std::string(c.What) == "mail") {
      EXPECT_TRUE(RunUntil([&] { return OpenComposers(*Window).size() == 1; })) << "the copy goes to the composer";
      if (!OpenComposers(*Window).empty()) EXPECT_EQ(ComposerAttachments(*OpenComposers(*Window)[0]).size(), 1u);
      FreeComposers(*Window);
    }
    EXPECT_TRUE(OpenComposers(*Window).empty());
  }
  std::ifstream file(saved, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "wavelength,intensity\n");

  // Where ann holds no right on resources: 6006 and 6007, nothing reached.
  ASSERT_TRUE(OpenLoaded(Closed, false));
  const TEnumResource sealed = ServerResource(Closed, ClosedResource);
  Seams.clear();
  Ops().ViewResource(&sealed);
  EXPECT_NE(ReportedError(6006).find("Resource [view] privilege required for project 'Closed'"), std::string::npos);
  Ops().EditResource(&sealed);
  EXPECT_NE(ReportedError(6007).find("Resource [modify] privilege required for project 'Closed'"), std::string::npos);
  EXPECT_TRUE(Seams.empty());
}

// The snippet pages' picture commands at a project server in the test
// process: rights, the author lock, both delete questions, the caption and
// note, and a category page by e-mail.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../SnippetLiveServer.h"
#include "core/HookIds.h"
#include "core/OCmdLine.h"
#include "core/SendFileParams.h"
#include "core/records/EnumProject.h"
#include "core/records/Permissions.h"
#include "platform/Paths.h"
#include "rpc/ReplicasCached.h"
#include "server/RecordBlobs.h"
#include "snippets/FSnippetNote.h"
#include "snippets/SnippetFields.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPageCommands.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FBase.h"

namespace {

using testsupport::Pump;

// Runs two clients against one project, each with its own replicas, page manager and commands.
// Commands run on one side, and the tests check their effect on the other side's replicas, which
// shows that a change really went through the server.
class SnippetPageCommandsLive : public TSnippetLiveServer {
 protected:
  void SetUp() override {
    // A is the administrator, B an account of A's making.
    ASSERT_TRUE(LogonAdministrator(A));
    // A short account name per test.
    static int accounts = 0;
    // The counter is static, so it keeps rising from test to test and neither the account nor the
    // project name is used twice in one run.
    const std::string name = "reader" + std::to_string(++accounts);
    ASSERT_TRUE(A.NewAccount(name, "pw"));
    ASSERT_TRUE(B.ConnectAndLogon(Address(), name, "pw"));
    B.Api.User.Id = B.UserId;
    Project = NewProject(A, "Optics lab " + name, "");
    ASSERT_GT(Project, 0);
    ASSERT_TRUE(A.Grant(B.UserId, Project, pcProjectAccess, prAll));
    // B starts with view and add only. Tests that need to modify or delete grant prAll themselves
    // and wait for it to arrive.
    ASSERT_TRUE(A.Grant(B.UserId, Project, pcSnippets, prView | prAdd));
    for (testsupport::TLiveClient* client : {&A, &B}) {
      client->Api.Memberships.SetActive(true);
      client->Api.Permissions.SetActive(true);
    }
    SetMainHub(&A.Hub());
    for (testsupport::TLiveClient* client : {&A, &B}) {
      client->Api.OpenProject(Project, 0x02);
      ASSERT_TRUE(client->Sync());
    }
    // The rights reach the clients on their own time, so setup waits until each side sees its own
    // before going on.
    ASSERT_TRUE(Pump([&] { return A.Api.IsAdministrator() && B.Api.Permissions.CanAdd(B.UserId, Project, pcSnippets); }));
    for (auto* side : {&ASide, &BSide}) {
      testsupport::TLiveClient& client = side == &ASide ? A : B;
      side->Snippets = std::make_unique<TEnumSnippets2>(client.Api.ReplicaContext());
      side->Snippets->Flags = kSnippetsDeleted;
      side->Snippets->SetProject(Project, {});
      side->Categories = std::make_unique<TProjectCategories2>(client.Api.ReplicaContext());
      side->Categories->SetProject(Project);
      // The record is lent by the Projects collection and filled later, which is why the wait
      // below looks at its Id. TearDown releases it through the same pointer.
      client.Api.Projects.Acquire(Project, side->Record);
      side->Manager = std::make_unique<TSnippetManager>(testsupport::NewTempFolder("snippet-pages"), &client.Api,
                                                        snippet_pages::TPageContext{});
      // Manager and client are fetched through functions at each use. The client reference names
      // the member A or B itself, so it stays valid after this pass of the loop.
      side->Commands = std::make_unique<TSnippetPageCommands>([side] { return side->Manager.get(); },
                                                              [&client] { return &client.Api; });
      side->Commands->Hub = &client.Hub();
      side->Commands->HomeSiteBase = [] { return std::string("http://127.0.0.1/home/"); };
      // Errors are kept as the code, a blank and the text, so a test can compare both in one
      // string.
      side->Commands->Error = [side](uint16_t code, const std::string& text) {
        side->Errors.push_back(std::to_string(code) + " " + text);
      };
    }
    // Both sides must hold the snippets, the project record and category 1 before the managers are
    // given the collections.
    ASSERT_TRUE(Pump([&] {
      return ASide.Snippets->IsComplete() && BSide.Snippets->IsComplete() && ASide.Record->Id == Project &&
             BSide.Record->Id == Project && BSide.Categories->ItemById(1) && ASide.Categories->ItemById(1);
    }));
    for (auto* side : {&ASide, &BSide}) side->Manager->SetData(side->Snippets.get(), side->Categories.get());
  }
  void TearDown() override {
    // The managers go first because they hold plain pointers to the collections that are emptied
    // next.
    for (auto* side : {&ASide, &BSide}) {
      side->Manager.reset();
      side->Snippets->SetProject(0, {});
      side->Categories->SetProject(0);
    }
    A.Api.Projects.Release(ASide.Record);
    B.Api.Projects.Release(BSide.Record);
    SetMainHub(nullptr);
    // An answer left over means that a box or dialog the test expected never opened.
    EXPECT_EQ(ClearModalAnswers(), 0u);
  }

  // A snippet added by the side's user in "Inbox"; its id once both sides hold it.
  int32_t Add(bool byA, const std::string& title, const std::string& source = {}) {
    (byA ? ASide : BSide).Manager->AddSnippet(Project, -1, "Inbox", title, source, "<P>" + title + "</P>", "",
                                               kSnippetWhite, 5);
    (byA ? A : B).Sync();
    int32_t id = 0;
    // The snippet is found by its caption, so captions must differ within a test. If it never
    // reaches both sides the result is 0, which callers have to check.
    Pump([&] {
      for (const auto& s : ASide.Snippets->Items())
        if (s->Caption == title && BSide.Snippets->FindById(s->Id)) id = s->Id;
      return id != 0;
    });
    return id;
  }
  // Builds the command a page picture sends, category first: snippet 12 in category 3 gives
  // "snippet:delete?3,12" for delete. The snippet must still be in A's collection, as the lookup
  // is used without a null check.
  std::string Picture(const char* verb, int32_t id) {
    return std::string("snippet:") + verb + "?" + std::to_string(ASide.Snippets->FindById(id)->CategoryId) + "," +
           std::to_string(id);
  }
  // The text is written only when the box opens, so the caller's string has to live until then.
  void Answer(QMessageBox::StandardButton button, std::string& text) {
    AnswerNextModal([&text, button](QDialog& box) {
      text = static_cast<QMessageBox&>(box).text().toStdString();
      return static_cast<int>(button);
    });
  }

  struct TSide {
    std::unique_ptr<TEnumSnippets2> Snippets;
    std::unique_ptr<TProjectCategories2> Categories;
    TEnumProject* Record = nullptr;
    std::unique_ptr<TSnippetManager> Manager;
    std::unique_ptr<TSnippetPageCommands> Commands;
    std::vector<std::string> Errors;
  };

  // The clients are declared before the sides and so are destroyed after them; the sides'
  // collections were made from the clients' contexts.
  testsupport::TLiveClient A, B;
  int32_t Project = 0;
  TSide ASide, BSide;
};

TEST_F(SnippetPageCommandsLive, MissingRightsAndTheAuthorLockStopTheCommands) {
  const int32_t bobs = Add(false, "Bob's quote");
  const int32_t anns = Add(true, "Ann's quote");
  ASSERT_TRUE(bobs && anns);
  // The three refusals share this ending and differ in the code and the right they name.
  const std::string tail = " privilege required for project '" + BSide.Record->Name +
                           "'\r\n\r\nIf required, contact your Administrator with above details.";
  BSide.Commands->Run(Picture("delete", bobs));
  BSide.Commands->Run(Picture("move", bobs));
  BSide.Commands->Run(Picture("annotate", bobs));
  // Missing rights are reported through the Error function, in the order the commands ran, with no
  // box to answer.
  EXPECT_EQ(BSide.Errors, (std::vector<std::string>{"6024 Snippet [delete]" + tail, "6025 Snippet [modify]" + tail,
                                                    "6026 Snippet [modify]" + tail}));

  // With every right granted, only the author lock can stop B from here on. The lock is set in B's
  // own copy of the project record and is not sent to the server.
  ASSERT_TRUE(A.Grant(B.UserId, Project, pcSnippets, prAll));
  ASSERT_TRUE(Pump([&] { return B.Api.Permissions.CanDelete(B.UserId, Project, pcSnippets); }));
  // Locked by its author: only the snippet's author and the project's creator.
  BSide.Record->Flags |= pfAuthorLock;
  std::string text;
  Answer(QMessageBox::Ok, text);
  BSide.Commands->Run(Picture("delete", anns));
  EXPECT_EQ(text, kAuthorLocked);
  Answer(QMessageBox::Ok, text);
  BSide.Commands->Run(Picture("annotate", anns));
  EXPECT_EQ(text, kAuthorLocked);
  // Bob's own snippet: not an administrator, a work project.
  Answer(QMessageBox::Yes, text);
  // For B, who is no administrator, Yes only marks the snippet: it stays in A's collection with
  // the pending flag.
  BSide.Commands->Run(Picture("delete", bobs));
  EXPECT_EQ(text, "Delete snippet ?");
  ASSERT_TRUE(Pump([&] {
    const TEnumSnippet* seen = ASide.Snippets->FindById(bobs);
    return seen && (seen->Flags & sfDeletedPending);
  })) << "marked, not gone";
  // The refused delete must have left the other user's snippet without a mark.
  ASSERT_NE(ASide.Snippets->FindById(anns), nullptr);
  EXPECT_FALSE(ASide.Snippets->FindById(anns)->Flags & sfDeletedPending);

  // The administrator deletes for good; No sends nothing.
  Answer(QMessageBox::No, text);
  // Answering No first and then Yes to the same command shows that the snippet was still there to
  // be deleted.
  ASide.Commands->Run(Picture("delete", anns));
  EXPECT_EQ(text, "Permanently delete snippet ?");
  Answer(QMessageBox::Yes, text);
  ASide.Commands->Run(Picture("delete", anns));
  ASSERT_TRUE(Pump([&] { return BSide.Snippets->FindById(anns) == nullptr; }));
  // The three errors are those from the missing rights; nothing after them added another.
  EXPECT_TRUE(BSide.Errors.size() == 3 && ASide.Errors.empty());
}

TEST_F(SnippetPageCommandsLive, TheCaptionAndNoteReachTheServerAnEmptyTitleTakesTheSource) {
  ASSERT_TRUE(A.Grant(B.UserId, Project, pcSnippets, prAll));
  ASSERT_TRUE(Pump([&] { return B.Api.Permissions.CanModify(B.UserId, Project, pcSnippets); }));
  const int32_t id = Add(false, "Beam", "http://127.0.0.1/beam.htm");
  ASSERT_TRUE(id);
  std::string shownTitle;
  // The answer fills in the form directly and closes it as OK would, so the command takes its
  // values from the form.
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TSnippetNoteForm&>(dialog);
    shownTitle = form.GetTitle();
    // A title of blanks counts as empty, and the snippet's source address becomes the caption.
    form.SetTitle("   ");
    form.SetNote("checked twice");
    return static_cast<int>(QDialog::Accepted);
  });
  EXPECT_TRUE(BSide.Commands->EditSnippetProperties(*BSide.Snippets->FindById(id)));
  EXPECT_EQ(shownTitle, "Beam");
  ASSERT_TRUE(Pump([&] {
    const TEnumSnippet* seen = ASide.Snippets->FindById(id);
    return seen && seen->Caption == "http://127.0.0.1/beam.htm";
  }));
  // Only the words are looked for, so the test does not depend on how the note is wrapped.
  EXPECT_NE(ASide.Snippets->FindById(id)->NoteText.find("checked twice"), std::string::npos);
  // Cancel sends nothing.
  AnswerNextModal([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
  EXPECT_FALSE(BSide.Commands->EditSnippetProperties(*BSide.Snippets->FindById(id)));
}

TEST_F(SnippetPageCommandsLive, ACategoryPageIsMailedWithoutItsPicturesInAnOwnerOnlyFile) {
  const int32_t id = Add(false, "Lens");
  ASSERT_TRUE(id);
  struct TSeen {
    std::string Kind, Subject, Text, Display, Page;
    std::filesystem::perms Mode{};
  } seen;
  // The data argument carries a pointer to the mail's parameters. Everything needed is copied out
  // here, the attached file's contents included, so the checks below do not depend on the file or
  // the parameters lasting.
  B.Hub().AddHook(hkSendEmail, MakeHookFn(&seen, nullptr, [&seen](int32_t, intptr_t data, const std::string& kind) {
    auto* mail = reinterpret_cast<TSendFileParams*>(data);
    seen.Kind = kind;
    seen.Subject = mail->Subject;
    seen.Text = mail->Text;
    // With any other number of attachments the page fields stay empty and the checks on them fail.
    if (mail->Attachments().size() != 1) return;
    seen.Display = mail->Attachments()[0].DisplayName;
    std::ifstream in(mail->Attachments()[0].Path, std::ios::binary);
    std::ostringstream page;
    page << in.rdbuf();
    seen.Page = page.str();
    seen.Mode = std::filesystem::status(mail->Attachments()[0].Path).permissions();
  }));
  const int32_t inbox = ASide.Snippets->FindById(id)->CategoryId;
  BSide.Commands->Run("snippet:email?" + std::to_string(inbox));
  // The hook writes into a local variable, so it must go before the test ends. It is found by the
  // same owner and null tag it was added with.
  B.Hub().RemoveHook(MakeHookFn(&seen, nullptr, {}));
  EXPECT_EQ(seen.Kind, "snippetemail");
  EXPECT_EQ(seen.Subject, "Corvallumen Browser Snippet Category \"Inbox\"");
  EXPECT_EQ(seen.Text,
            "Corvallumen Browser Snippet category \"Inbox\" attached\r\n\r\nThe attached file contains web research "
            "snippets. If you would like to explore Corvallumen Browser snippets, visit the link below to download "
            "your free trial Corvallumen Browser.\r\n\r\nhttp://127.0.0.1/home/download/\r\n\r\nCorvallumen Browser - "
            "An essential tool for the info professional\r\n\r\n");
  EXPECT_EQ(seen.Display, "Inbox.htm");
  EXPECT_NE(seen.Page.find("<P>Lens</P>"), std::string::npos) << seen.Page;
  EXPECT_EQ(seen.Page.find("snippetid"), std::string::npos) << "no command pictures";
  // No permission bit for the group or for others may be set on the attached page.
  EXPECT_EQ(seen.Mode & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);

  // A command with the wrong numbers, or none, does nothing.
  seen.Kind.clear();
  // In turn: text where a number belongs, two numbers for a command that takes one, an unknown
  // verb, a missing prefix, and one number for a command that takes two.
  for (const char* bad : {"snippet:email?x", "snippet:email?5,6", "snippet:bogus?1,2", "email?5", "snippet:delete?1"})
    BSide.Commands->Run(bad);
  EXPECT_TRUE(seen.Kind.empty());
  EXPECT_TRUE(BSide.Errors.empty());
}

TEST_F(SnippetPageCommandsLive, ACategoryPageThatCannotBeMadeForTheMailIsToldAndNothingIsMailed) {
  const int32_t id = Add(false, "Prism");
  ASSERT_TRUE(id);
  bool mailed = false;
  B.Hub().AddHook(hkSendEmail, MakeHookFn(&mailed, nullptr, [&mailed](int32_t, intptr_t, const std::string&) {
    mailed = true;
  }));
  // The private temporary folder cannot hold a new file: a plain file
  // stands where it should be (the folder is put back afterwards).
  const std::filesystem::path temp = TempDir();
  const std::filesystem::path kept = temp.string() + ".kept";
  // The folder may not exist yet, and then there is nothing to move aside; the error is dropped
  // and the restore below checks for the kept folder.
  std::error_code ignored;
  std::filesystem::rename(temp, kept, ignored);
  std::ofstream(temp) << "not a folder";
  std::string told;
  Answer(QMessageBox::Ok, told);
  BSide.Commands->Run("snippet:email?" + std::to_string(ASide.Snippets->FindById(id)->CategoryId));
  // The plain file has to go before the folder can take its name back.
  std::filesystem::remove(temp);
  if (std::filesystem::exists(kept)) std::filesystem::rename(kept, temp);
  B.Hub().RemoveHook(MakeHookFn(&mailed, nullptr, {}));
  EXPECT_EQ(told, "Unable to write the snippet category page to mail");
  EXPECT_FALSE(mailed);
}

}  // namespace

// Another user deletes the snippet for good while the command's question or
// dialog is open: the answer changes nothing and the user is told.
TEST_F(SnippetPageCommandsLive, ASnippetDeletedWhileTheCommandAskedIsToldAsGone) {
  // With all rights in place, the other user's delete is the only thing that can get in the way.
  ASSERT_TRUE(A.Grant(B.UserId, Project, pcSnippets, prAll));
  ASSERT_TRUE(Pump([&] { return B.Api.Permissions.CanDelete(B.UserId, Project, pcSnippets); }));
  struct TCase {
    const char* Verb;
    int Answer;  // the box's Yes or the dialog's OK
  };
  // Covers both kinds of question: delete asks with a box, while annotate and move open a dialog.
  for (const TCase& c : {TCase{"delete", QMessageBox::Yes}, TCase{"annotate", QDialog::Accepted},
                         TCase{"move", QDialog::Accepted}}) {
    SCOPED_TRACE(c.Verb);
    const std::string caption = std::string("Quote to ") + c.Verb;
    const int32_t id = Add(false, caption);
    ASSERT_TRUE(id);
    // Built before the command runs, while the snippet can still be looked up for its category.
    const std::string command = Picture(c.Verb, id);
    bool deleted = false;
    std::string told;
    // Runs while B's question is open. It has A delete the snippet, waits until B's collection has
    // lost it, and queues an Ok for the message that follows, so the answer returned is already
    // out of date.
    AnswerNextModal([&, answer = c.Answer](QDialog&) {
      ASide.Manager->DeleteSnippet(id);  // the administrator's delete is for good
      deleted = A.Sync() && Pump([&] { return BSide.Snippets->FindById(id) == nullptr; });
      Answer(QMessageBox::Ok, told);
      return answer;
    });
    BSide.Commands->Run(command);
    EXPECT_TRUE(deleted) << "the delete arrived while the command asked";
    EXPECT_EQ(told, "'" + caption + "' was deleted by another user");
    // Checks in each pass that the message used up its answer, so nothing is carried over into the
    // next command.
    EXPECT_EQ(ClearModalAnswers(), 0u);
  }
  // The user is told by a box alone; the Error function is not called.
  EXPECT_TRUE(BSide.Errors.empty());
}

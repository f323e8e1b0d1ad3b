// The history window's item commands through their menus: what reaches
// the hub, the main window's port and, above all, the server.
#include <QClipboard>
#include <QGuiApplication>

#include "HistoryCommandsFixture.h"
#include "core/records/EnumURLs.h"
#include "rpc/ReplicasProject.h"

namespace historycommands {
namespace {

using bookmarklive::AnswerBox;
using bookmarklive::StoredBookmark;
using bookmarklive::TErrorCatcher;

// Drives the history window's item commands by mouse and key and checks where each one ends up:
// the recording port, the hub events, the reported errors, or the records read back from the
// server. A test opens a window as one user on one project, selects an item, and lets Run open the
// menu and click the action. The window, its lists and the port are new for each test, but the
// server's projects are set up once for the suite, so what a test stores stays there for the next.
// Tests that delete or move an item in Survey therefore add a bookmark of their own first.
class HistoryCommandsItems : public THistoryCommandsLive {
 protected:
  // Right click on the view, then a click on the item.
  void Run(QAbstractScrollArea* view, QMenu* menu, QAction* item) {
    // The right click lands on the view's current item, so the caller has to select the item
    // first; with nothing current it goes to the corner at (5, 5). RightClick waits for the menu
    // to show, which ClickItem then asserts.
    RightClick(view, menu);
    ClickItem(menu, item);
  }
};

TEST_F(HistoryCommandsItems, OpenReachesTheHubByItemAndMode) {
  OpenWindow("admin", "secret", Data().Survey);
  THistoryCommands& c = Commands();
  THubEvents hub(A.Hub(), {hkOpenURL, hkSnippetBox});
  // The server gives out the snippet's id, so the expected value is read from the replica. The 0
  // only avoids reading an empty list.
  const int32_t quote = Lists->Snippets.Count() ? Lists->Snippets.GetItem(0)->Id : 0;
  struct TCase {
    int Tab;
    const char* Select;
    QAction* Item;
    int32_t Code;
    intptr_t Data;
    const char* Text;
  };
  // For a URL the event's Data is the way of opening: 0 for the two GoTo items, 1 for a new
  // window, 2 for sending to a window. A snippet puts its id there instead, carries no text, and
  // adds 0x80 << 8, that is 0x8000, to the hook code.
  const TCase cases[] = {
      {THistoryForm::tabContents, "Laser patents", c.miBookmarkGoTo, hkOpenURL, 0, "http://127.0.0.1/lasers"},
      {THistoryForm::tabContents, "Laser patents", c.miBookmarkOpenNewWin, hkOpenURL, 1, "http://127.0.0.1/lasers"},
      {THistoryForm::tabContents, "Optics overview", c.miBookmarkSendToWin, hkOpenURL, 2, "http://localhost/optics"},
      {THistoryForm::tabContents, "Quote", c.miBookmarkGoTo, hkSnippetBox + (0x80 << 8), quote, ""},
      {THistoryForm::tabNavHistory, "Pulsed lasers", c.miUrlsGoTo, hkOpenURL, 0, "http://127.0.0.1/lasers/pulsed"},
      {THistoryForm::tabNavHistory, "Optics", c.miUrlsSendToNewWin, hkOpenURL, 2, "http://localhost/optics"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Select);
    // Cleared before the tab and the item are clicked, so the single event asserted below also
    // shows that selecting alone fires neither hook.
    hub.Events.clear();
    ClickTab(k.Tab);
    const bool contents = k.Tab == THistoryForm::tabContents;
    // ClickNode looks for a node whose text starts with the name, ClickRow for a row that contains
    // it, and both take the first hit. A new case needs a name that reaches its item first under
    // that rule.
    if (contents)
      ClickNode(Form->tvBookmarks, k.Select);
    else
      ClickRow(Form->vlbNavHistory, k.Select);
    if (contents)
      Run(Form->tvBookmarks, c.menuBookmarks, k.Item);
    else
      Run(Form->vlbNavHistory, c.menuUrls, k.Item);
    ASSERT_EQ(hub.Events.size(), 1u);
    EXPECT_EQ(hub.Events[0].Code, k.Code);
    EXPECT_EQ(hub.Events[0].Data, k.Data);
    EXPECT_EQ(hub.Events[0].Text, k.Text);
  }
  // A resource is viewed by the main window.
  ClickTab(THistoryForm::tabContents);
  ClickNode(Form->tvBookmarks, "Spectra table");
  Run(Form->tvBookmarks, c.menuBookmarks, c.miBookmarkGoTo);
  EXPECT_EQ(Port.Calls.back(), "view Spectra table");
  // The list was not cleared after the last case, so its one event is still there; a count of one
  // means that viewing the resource added nothing.
  EXPECT_TRUE(hub.Events.empty() || hub.Events.size() == 1u);
}

// The kind of the selected node decides which of the port's dialogs is called. The bookmark and
// snippet dialogs answer false, like a cancelled one; the resource dialog answers true with a
// changed description, so only that edit goes on to the server.
TEST_F(HistoryCommandsItems, PropertiesByKind) {
  OpenWindow("admin", "secret", Data().Survey);
  THistoryCommands& c = Commands();
  ClickNode(Form->tvBookmarks, "Laser patents");
  Run(Form->tvBookmarks, c.menuBookmarks, c.miBookmarkProperties);
  ASSERT_EQ(Port.BookmarkCalls.size(), 1u);
  EXPECT_EQ(Port.BookmarkCalls[0].ProjectId, Data().Survey);
  EXPECT_EQ(Port.BookmarkCalls[0].Bookmark.Url, "http://127.0.0.1/lasers");
  EXPECT_FALSE(Port.BookmarkCalls[0].IsNew);
  EXPECT_FALSE(Port.BookmarkCalls[0].ProjectChoice);
  EXPECT_EQ(Port.BookmarkCalls[0].Caption, "Current Project");

  ClickNode(Form->tvBookmarks, "Quote");
  Run(Form->tvBookmarks, c.menuBookmarks, c.miBookmarkProperties);
  EXPECT_EQ(Port.Calls.back(), "snippet Quote");

  // The resource's dialog answers OK: the server stores the edited record.
  ClickNode(Form->tvBookmarks, "Spectra table");
  Run(Form->tvBookmarks, c.menuBookmarks, c.miBookmarkProperties);
  // The port writes "editable" when the window passed fileNameEditable as true, and "fixed"
  // otherwise.
  EXPECT_EQ(Port.Calls.back(), "resource editable");
  // The replica changes only while events are processed, so the new description is polled for.
  // Item 0 is enough because Survey holds a single resource.
  EXPECT_TRUE(Pump([&] {
    const TEnumResource* r = Lists->Resources.Count() ? Lists->Resources.GetItem(0) : nullptr;
    return r && r->Description == "Spectra (edited)";
  }));
  // Back as it was for the other tests.
  Port.ResourceDescription = "Spectra table";
  // Selecting by the new text also shows that the tree followed the replica, as ClickNode fails
  // when no node starts with it.
  ClickNode(Form->tvBookmarks, "Spectra (edited)");
  Run(Form->tvBookmarks, c.menuBookmarks, c.miBookmarkProperties);
  // The wait makes sure the old description is back before TearDown closes the window; other tests
  // find this resource in Survey as "Spectra table".
  EXPECT_TRUE(
      Pump([&] { return Lists->Resources.Count() && Lists->Resources.GetItem(0)->Description == "Spectra table"; }));
}

// Without the modify right the properties say which right is missing.
TEST_F(HistoryCommandsItems, PropertiesNeedTheModifyRight) {
  // On this project bob was granted prView alone, so he sees and can select the items but may not
  // change them.
  OpenWindow("bob", "bobpw", Data().Readonly);
  THistoryCommands& c = Commands();
  struct TCase {
    const char* Select;
    uint16_t Code;
    const char* Kind;
  };
  const TCase cases[] = {
      {"Fixed page", 6019, "Bookmark"}, {"Fixed quote", 6017, "Snippet"}, {"Fixed table", 6018, "Resource"}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Select);
    TErrorCatcher errors;
    ClickNode(Form->tvBookmarks, k.Select);
    // ClickItem asserts that the item is enabled, so the missing right has to show as an error
    // after the click, not as a greyed item.
    Run(Form->tvBookmarks, c.menuBookmarks, c.miBookmarkProperties);
    ASSERT_EQ(errors.Reported.size(), 1u);
    EXPECT_EQ(errors.Reported[0].Code, k.Code);
    EXPECT_EQ(errors.Reported[0].Text, std::string(k.Kind) +
                                           " [modify] privilege required for project 'Readonly'\r\n\r\nIf "
                                           "required, contact your Administrator with above details.");
  }
  EXPECT_TRUE(Port.Calls.empty()) << "no dialog opened";
}

// The administrator deletes for good, after the permanent question.
TEST_F(HistoryCommandsItems, DeleteAsAdministratorIsPermanent) {
  OpenWindow("admin", "secret", Data().Survey);
  ASSERT_TRUE(AddBookmark(A, Data().Survey, "http://127.0.0.1/doomed", "Doomed page", "Lasers"));
  // The tree can show the new bookmark only after the replica has received it; until then
  // BookmarkId gives 0.
  ASSERT_TRUE(Pump([&] { return Lists->BookmarkId("Doomed page") != 0; }));
  THistoryCommands& c = Commands();
  ClickNode(Form->tvBookmarks, "Doomed page");
  std::vector<std::string> boxes;
  // The answer is set up before the click, because a modal question holds up the click until it is
  // answered.
  AnswerBox(boxes, QMessageBox::Yes);
  Run(Form->tvBookmarks, c.menuBookmarks, c.miBookmarkDelete);
  EXPECT_EQ(boxes, std::vector<std::string>{"Permanently delete selected bookmark?"});
  ASSERT_TRUE(A.Sync());
  // Deleted for good: the row stays only as a visited page, neither
  // bookmarked nor marked.
  TEnumBookmark stored;
  EXPECT_TRUE(Pump([&] {
    return StoredBookmark(A, Data().Survey, "http://127.0.0.1/doomed", stored) &&
           (stored.Status & (kBookmarked | kBookmarkMarked)) == 0;
  }));
}

// Another user marks for deletion, and the author lock keeps others' items,
// from the menu and from the Delete key of the tree and of the list alike.
TEST_F(HistoryCommandsItems, DeleteAsGuestMarksAndTheAuthorLockHolds) {
  // Bob has all rights on this project, so the refusals below come from the author lock and not
  // from a missing privilege.
  OpenWindow("bob", "bobpw", Data().Locked);
  THistoryCommands& c = Commands();
  const std::string lockText = "Project is author locked - only the creator of this bookmark can delete it";
  TEnumBookmark stored;
  {
    // The catcher lives only inside this block, so it counts the errors of the refused attempts
    // and not those of the allowed delete further down.
    TErrorCatcher errors;
    // No question may come: one asked would be answered No and show here.
    std::vector<std::string> asked;
    // One answer for each attempt: the menu item, the tree's Delete key and the list's Delete key.
    for (int i = 0; i < 3; ++i) AnswerBox(asked, QMessageBox::No);
    ClickNode(Form->tvBookmarks, "Admin note");
    Run(Form->tvBookmarks, c.menuBookmarks, c.miBookmarkDelete);
    QTest::keyClick(Form->tvBookmarks, Qt::Key_Delete);
    // The Contents list, as a stored configuration shows it.
    Form->SetHistoryView(vmByVisit, THistoryForm::tabContents);
    // vmByVisit shows the contents as a flat list in place of the tree. The list must be visible
    // before its row is clicked; vmByCategory brings the tree back below.
    ASSERT_TRUE(Form->vlbBookmarks->isVisible());
    ClickRow(Form->vlbBookmarks, "Admin note");
    QTest::keyClick(Form->vlbBookmarks, Qt::Key_Delete);
    // The unused answers are dropped here, since a leftover No could otherwise meet the question
    // asked for bob's own note.
    ClearModalAnswers();
    EXPECT_TRUE(asked.empty());
    ASSERT_EQ(errors.Reported.size(), 3u);
    for (const TDoErrorRec& e : errors.Reported) {
      EXPECT_EQ(e.Text, lockText);
      EXPECT_EQ(e.Flags & erfInformation, erfInformation);
    }
    // The sync comes before the read, so that a delete sent by mistake would show in the stored
    // record.
    ASSERT_TRUE(A.Sync());
    ASSERT_TRUE(StoredBookmark(A, Data().Locked, "http://127.0.0.1/admin-note", stored));
    EXPECT_EQ(stored.Status & kBookmarkMarked, 0) << "nothing was sent";
  }
  // His own: marked, after the plain question.
  Form->SetHistoryView(vmByCategory, THistoryForm::tabContents);
  ClickNode(Form->tvBookmarks, "Bob note");
  std::vector<std::string> boxes;
  AnswerBox(boxes, QMessageBox::Yes);
  Run(Form->tvBookmarks, c.menuBookmarks, c.miBookmarkDelete);
  EXPECT_EQ(boxes, std::vector<std::string>{"Delete selected bookmark?"});
  EXPECT_TRUE(Pump([&] {
    return StoredBookmark(A, Data().Locked, "http://127.0.0.1/bob-note", stored) && (stored.Status & kBookmarkMarked);
  }));
}

// The list's Delete key always marks, even for the administrator.
TEST_F(HistoryCommandsItems, ListDeleteKeyMarksOnly) {
  OpenWindow("admin", "secret", Data().Survey);
  ASSERT_TRUE(AddBookmark(A, Data().Survey, "http://127.0.0.1/marked", "Marked page", "Lasers"));
  ASSERT_TRUE(Pump([&] { return Lists->BookmarkId("Marked page") != 0; }));
  Form->SetHistoryView(vmByVisit, THistoryForm::tabContents);
  ClickRow(Form->vlbBookmarks, "Marked page");
  std::vector<std::string> boxes;
  AnswerBox(boxes, QMessageBox::Yes);
  QTest::keyClick(Form->vlbBookmarks, Qt::Key_Delete);
  // This is the plain question, where the tree's menu item asks the same administrator about
  // deleting permanently.
  EXPECT_EQ(boxes, std::vector<std::string>{"Delete selected bookmark?"});
  TEnumBookmark stored;
  EXPECT_TRUE(Pump([&] {
    return StoredBookmark(A, Data().Survey, "http://127.0.0.1/marked", stored) && (stored.Status & kBookmarkMarked);
  }));
}

// Copy keeps the item and sends mode 1; move takes it away (mode 2); a
// typed category travels by name with a negative id.
TEST_F(HistoryCommandsItems, TransferCopiesAndMoves) {
  OpenWindow("admin", "secret", Data().Survey);
  ASSERT_TRUE(AddBookmark(A, Data().Survey, "http://127.0.0.1/mover", "Mover page", "Lasers"));
  ASSERT_TRUE(Pump([&] { return Lists->BookmarkId("Mover page") != 0; }));
  THistoryCommands& c = Commands();
  struct TCase {
    const char* Select;
    const char* Url;
    bool Copy;
  };
  // The shared "Optics overview" is only copied, so other tests still find it in Survey; the move
  // uses the page added above.
  for (const TCase& k : {TCase{"Optics overview", "http://localhost/optics", true},
                         TCase{"Mover page", "http://127.0.0.1/mover", false}}) {
    SCOPED_TRACE(k.Select);
    // The port hands this choice back as the dialog's answer. The id -1 goes with a typed name,
    // and the blanks around it are there to be trimmed: "  Moved in  " must arrive as "Moved in".
    Port.Transfer = {Data().Archive, -1, "  Moved in  ", k.Copy};
    ClickNode(Form->tvBookmarks, k.Select);
    Run(Form->tvBookmarks, c.menuBookmarks, c.miBookmarksTransfer);
    // The 2 is the kind code the window passes for a bookmark, not the copy or move mode, so it is
    // the same in both cases.
    EXPECT_EQ(Port.Calls.back(), "transfer bookmark 2");
    TEnumBookmark arrived, left;
    ASSERT_TRUE(Pump([&] { return StoredBookmark(A, Data().Archive, k.Url, arrived); }));
    EXPECT_GT(arrived.CategoryId, 1) << "a new category";
    ASSERT_TRUE(A.Sync());
    // Finding the record is not enough, because a row can outlive its bookmark as a visited page.
    // It counts as kept only if it is still bookmarked and not marked for deletion.
    const bool stays = StoredBookmark(A, Data().Survey, k.Url, left) && (left.Status & kBookmarked) &&
                       !(left.Status & kBookmarkMarked);
    EXPECT_EQ(stays, k.Copy);
  }
  // The new category has the trimmed name.
  TProjectCategories2 archive(A.Api.ReplicaContext());
  // Lists follows Survey, so the target project's categories need a replica of their own. It is
  // set back to project 0 while the connection is still open.
  archive.SetProject(Data().Archive);
  EXPECT_TRUE(Pump([&] {
    for (int i = 0; i < archive.Count(); ++i)
      if (archive.GetItem(i)->Name == "Moved in") return true;
    return false;
  }));
  archive.SetProject(0);
}

TEST_F(HistoryCommandsItems, AddBookmarkTaskAndBlockFromTheNavigationHistory) {
  OpenWindow("admin", "secret", Data().Survey);
  THistoryCommands& c = Commands();
  ClickTab(THistoryForm::tabNavHistory);
  ClickRow(Form->vlbNavHistory, "Pulsed lasers");
  Run(Form->vlbNavHistory, c.menuUrls, c.miUrlsAddToProjectBookmarks);
  ClickRow(Form->vlbNavHistory, "Pulsed lasers");
  Run(Form->vlbNavHistory, c.menuUrls, c.miUrlsAddToTemporaryOtherBookmarks);
  ASSERT_EQ(Port.BookmarkCalls.size(), 2u);
  struct TCase {
    int32_t Project;
    bool Choice;
    const char* Caption;
  };
  // In the order of the two menu commands above, since the port appends its calls as they come.
  const TCase expected[] = {{Data().Survey, false, "Current Project"},
                            {A.Api.User.ScrapbookFolderId, true, "Scrapbook/Other Project"}};
  for (int i = 0; i < 2; ++i) {
    const TCommandsPort::TBookmarkCall& call = Port.BookmarkCalls[i];
    EXPECT_EQ(call.ProjectId, expected[i].Project);
    // If the scrapbook id were 0, the comparison above could pass with 0 on both sides; this check
    // rules that out.
    EXPECT_GT(call.ProjectId, 0);
    EXPECT_EQ(call.ProjectChoice, expected[i].Choice);
    EXPECT_EQ(call.Caption, expected[i].Caption);
    EXPECT_TRUE(call.IsNew);
    EXPECT_EQ(call.Bookmark.Url, "http://127.0.0.1/lasers/pulsed");
    EXPECT_EQ(call.Bookmark.Description, "Pulsed lasers");
    EXPECT_EQ(call.Bookmark.RatingUnknown, 1);
  }

  // To-do: the open project, or the Community project.
  RightClick(Form->vlbNavHistory, c.menuUrls);
  // Run clicks items of the menu itself and does not reach into a submenu, so the submenu is
  // popped up by hand at the right edge of its parent item and the task item is clicked there.
  QMenu* todo = c.miUrlsAddToDoItem->menu();
  c.menuUrls->setActiveAction(c.miUrlsAddToDoItem);
  todo->popup(c.menuUrls->mapToGlobal(c.menuUrls->actionGeometry(c.miUrlsAddToDoItem).topRight()));
  ASSERT_TRUE(Pump([&] { return todo->isVisible(); }));
  QTest::mouseClick(todo, Qt::LeftButton, {}, todo->actionGeometry(c.miUrlsAddTaskCurrentProject).center());
  EXPECT_EQ(Port.Calls.back(), "task " + std::to_string(Data().Survey) + " http://127.0.0.1/lasers/pulsed");

  // Block: the server keeps the pattern and its content suffix.
  Run(Form->vlbNavHistory, c.menuUrls, c.miUrlsBlockURL);
  EXPECT_EQ(Port.Calls.back(), "block http://127.0.0.1/lasers/pulsed");
  TBannedURLs2 banned(A.Api.ReplicaContext());
  banned.SetProject(Data().Survey, {});
  // Both patterns must be in the same entry. The port leaves the URL as it was offered and fills
  // in "*.exe" from BlockedContent.
  EXPECT_TRUE(Pump([&] {
    for (int i = 0; i < banned.Count(); ++i)
      if (banned.GetItem(i)->UrlPattern == "http://127.0.0.1/lasers/pulsed" &&
          banned.GetItem(i)->ContentPattern == "*.exe")
        return true;
    return false;
  }));
  banned.SetProject(0, {});
}

// The file name a saved URL gets, and a failed store reported.
TEST_F(HistoryCommandsItems, SaveAsResourceNamesTheFile) {
  OpenWindow("admin", "secret", Data().Survey);
  THistoryCommands& c = Commands();
  struct TCase {
    int Tab;
    const char* Select;
    const char* Extension;
    const char* File;
    const char* Description;
  };
  // The name is the title plus the extension the port reports, with dots in the title turned into
  // underscores: "Release v1.2 notes" and ".htm" give "Release v1_2 notes.htm", and an empty
  // extension adds nothing. A name taken from the URL ends in a single ".pdf". The description
  // keeps the title unchanged.
  const TCase cases[] = {
      {THistoryForm::tabNavHistory, "Pulsed lasers", ".html", "Pulsed lasers.html", "Pulsed lasers"},
      // The title is the URL: the file is named after the URL's last part.
      {THistoryForm::tabNavHistory, "http://127.0.0.1/docs/report.pdf", ".pdf", "report.pdf",
       "http://127.0.0.1/docs/report.pdf"},
      {THistoryForm::tabNavHistory, "Release v1.2 notes", ".htm", "Release v1_2 notes.htm", "Release v1.2 notes"},
      {THistoryForm::tabNavHistory, "Release v1.2 notes", "", "Release v1_2 notes", "Release v1.2 notes"},
      {THistoryForm::tabContents, "Optics overview", ".html", "Optics overview.html", "Optics overview"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(std::string(k.Select) + k.Extension);
    Port.Extension = k.Extension;
    ClickTab(k.Tab);
    if (k.Tab == THistoryForm::tabContents) {
      ClickNode(Form->tvBookmarks, k.Select);
      Run(Form->tvBookmarks, c.menuBookmarks, c.miBookmarkSaveURLAsProjectResource);
    } else {
      ClickRow(Form->vlbNavHistory, k.Select);
      Run(Form->vlbNavHistory, c.menuUrls, c.miUrlsSaveAsResource);
    }
    // The port stores the record as it was handed to the dialog, so these are the window's own
    // suggestions.
    EXPECT_EQ(Port.NewResource.FileName, k.File);
    EXPECT_EQ(Port.NewResource.Description, k.Description);
    // rfind with position 0 matches only at the start, so 0 means the last call was the upload.
    EXPECT_EQ(Port.Calls.back().rfind("upload ", 0), 0u);
    EXPECT_NE(Port.Calls.back().find(" Saved pages"), std::string::npos) << "a typed category goes by name";
  }
  // An unknown type ends it quietly; a failed store is reported.
  Port.TypeKnown = false;
  // "Optics overview" is still selected from the last case, so the commands below run on it
  // without a new click.
  const size_t calls = Port.Calls.size();
  Run(Form->tvBookmarks, c.menuBookmarks, c.miBookmarkSaveURLAsProjectResource);
  // The port notes the type question and the upload in Calls but not the new-resource dialog, so
  // one more entry means that no upload followed.
  EXPECT_EQ(Port.Calls.size(), calls + 1) << "only the type was asked";
  Port.TypeKnown = true;
  // Any result other than 0 counts as a failure here, and the number returns in brackets at the
  // end of the error text.
  Port.UploadResult = 7;
  TErrorCatcher errors;
  Run(Form->tvBookmarks, c.menuBookmarks, c.miBookmarkSaveURLAsProjectResource);
  ASSERT_EQ(errors.Reported.size(), 1u);
  EXPECT_EQ(errors.Reported[0].Code, 5106);
  EXPECT_EQ(errors.Reported[0].Text, "Unable to save URL \"http://localhost/optics\" as project resource (7)");
}

TEST_F(HistoryCommandsItems, CopyLinkReplacesTheClipboard) {
  OpenWindow("admin", "secret", Data().Survey);
  THistoryCommands& c = Commands();
  // Known text goes in first, so the link found afterwards can only have come from the command.
  QGuiApplication::clipboard()->setText("earlier");
  ClickNode(Form->tvBookmarks, "Laser patents");
  Run(Form->tvBookmarks, c.menuBookmarks, c.miBookmarkCopyLink);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "http://127.0.0.1/lasers");
  ClickTab(THistoryForm::tabNavHistory);
  ClickRow(Form->vlbNavHistory, "Optics");
  Run(Form->vlbNavHistory, c.menuUrls, c.miUrlsCopyLink);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "http://localhost/optics");
}

// The drop adapters hand a dropped link over: the bookmark dialog opens for
// the target project and category.
TEST_F(HistoryCommandsItems, DroppedUrlOpensTheBookmarkDialog) {
  OpenWindow("admin", "secret", Data().Survey);
  // The target is Archive while the window shows Survey, so the project id recorded below must
  // come from the argument and not from the open project. The caption differs too: "Project"
  // instead of "Current Project".
  Commands().DropUrl(Form->tvBookmarks, "http://127.0.0.1/dropped", "Dropped page", Data().Archive, 5);
  ASSERT_EQ(Port.BookmarkCalls.size(), 1u);
  const TCommandsPort::TBookmarkCall& call = Port.BookmarkCalls[0];
  EXPECT_EQ(call.ProjectId, Data().Archive);
  EXPECT_EQ(call.Caption, "Project");
  EXPECT_TRUE(call.IsNew);
  EXPECT_FALSE(call.ProjectChoice);
  EXPECT_EQ(call.Bookmark.CategoryId, 5);
  EXPECT_EQ(call.Bookmark.Description, "Dropped page");
  EXPECT_EQ(call.Bookmark.RatingUnknown, 1);
}

}  // namespace
}  // namespace historycommands

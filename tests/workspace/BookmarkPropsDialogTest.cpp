// The bookmark properties dialog offscreen, driven through its controls with
// scripted answers, against the project server in this process over
// loopback. Lookup answers come from the server, or are fired on the hub
// where a case needs an answer the server would not give.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "rpc/ReplicasProject.h"
#include "server/PackedIds.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/controls/CURLRichEdit.h"
#include "workspace/BookmarkLiveFixture.h"
#include "workspace/EditPopupMenu.h"
#include "workspace/FBookmarkProps.h"

using namespace bookmarklive;

namespace {

using TFormAct = std::function<int(TBookmarkPropertiesForm&)>;

// The dialog's answer: lets its lookup (and any question it asks) finish,
// then acts on the form; a form closed meanwhile is left alone.
TModalAnswer AfterLookup(TLookupGate& gate, TFormAct act) {
  // The returned answer runs later, inside RunModal, so `act` is copied into it while the gate is
  // only referenced and must outlive the modal run.
  return [&gate, act](QDialog& dialog) {
    auto& form = static_cast<TBookmarkPropertiesForm&>(dialog);
    // Opening the gate here, and not before RunModal, makes the held answer reach the form while
    // this answer runs. A question box it raises then takes the next scripted answer in the queue.
    gate.Open();
    // The second condition ends the wait when the lookup's outcome closes the form.
    Pump([&] { return !form.LookupRunning() || !form.isVisible(); });
    QApplication::processEvents();  // a close the lookup asked for
    if (!form.isVisible()) return int(QDialog::Rejected);
    return act(form);
  };
}

// A click that passes the checks closes the form with its own result, and the value returned here
// then has no effect: the first test gets Accepted from RunModal although this returns Rejected.
int ClickOk(TBookmarkPropertiesForm& form) {
  form.btnOk->click();
  return QDialog::Rejected;  // only when a check kept it open
}

std::string RecordOf(const TEnumBookmark& b) { return RecordText(b); }

// Rows are matched by the folder id kept as item data, not by the text shown; -1 means the box
// does not offer that folder.
int RowOf(QComboBox* combo, int32_t folderId) {
  for (int row = 0; row < combo->count(); ++row)
    if (combo->itemData(row).toInt() == folderId) return row;
  return -1;
}

// The server in S lives for the whole suite, while the client A and the gate are new for each
// test. Whatever a test stores stays on the server for the tests after it, so tests that save use
// a URL of their own and kStoredUrl must be left as it was set up.
class BookmarkPropsDialog : public testing::Test {
 protected:
  static void SetUpTestSuite() { S = SetUpServer("bookmark-props"); }
  static void TearDownTestSuite() { TearDownServer(S); }
  void SetUp() override {
    // Ready() needs the stored bookmark's id, the last thing SetUpServer fills in, so a failure at
    // an earlier step also skips the tests instead of failing each one.
    if (!S.Ready()) GTEST_SKIP() << "no in-process server";
  }
  void TearDown() override {
    // The gate has a hook on A's hub and removes it in its destructor, so it goes before the
    // client is disconnected.
    fGate.reset();
    // Clearing also keeps a leftover answer from being given to a box of the next test.
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used";
    A.Disconnect();
    // LogOn made A's hub the main hub, and A is destroyed with the fixture right after this, so
    // the pointer must not stay behind.
    SetMainHub(nullptr);
  }

  // Project 0 stands for Current.
  bool LogOn(const std::string& user = "admin", const std::string& password = "secret", int32_t project = 0) {
    return LogOnAsWindow(A, S, user, password, project ? project : S.Current);
  }
  // What the browser would hand over for a page: no id yet, rating unknown and one comment by the
  // logged-on user. Call it after LogOn, because it reads A.UserId.
  TEnumBookmark PageBookmark(const std::string& url) const {
    TEnumBookmark b;
    b.Url = url;
    b.Description = "page title";
    b.RatingUnknown = 1;
    b.EditComment(0, "selected words\r\n", static_cast<uint32_t>(A.UserId));
    return b;
  }
  // A bookmark stored in Current by the administrator, with one comment.
  int32_t StoreBookmark(const std::string& url) {
    // A separate connection, closed on return, so that a test can store the bookmark before A logs
    // on and whichever user A will be.
    TLiveClient admin;
    if (!admin.ConnectAndLogon(S.Address(), "admin", "secret")) return 0;
    TEnumBookmark b;
    b.Url = url;
    b.Description = "stored";
    b.CategoryId = 1;
    b.EditComment(0, kStoredComment, static_cast<uint32_t>(S.AdminId));
    if (!admin.AddBookmarks(S.Current, {b})) return 0;
    TEnumBookmark found;
    // The id is read back by URL; 0 tells the caller that some step failed.
    return StoredBookmark(admin, S.Current, url, found) ? found.Id : 0;
  }

  // The hub the dialog listens to: lookup answers pass when its answer runs.
  TLookupGate& Gate() {
    // Made on first use and then shared, so the gate opened by AfterLookup(Gate(), ...) is the one
    // whose hub the form got from FormHub(). A form on FormHub() needs an answer that opens the
    // gate, or its lookup answer stays held.
    if (!fGate) fGate = std::make_unique<TLookupGate>(A.Hub());
    return *fGate;
  }
  THooks& FormHub() { return Gate().Hub; }

  static inline TServerSetUp S;
  TLiveClient A;
  std::unique_ptr<TLookupGate> fGate;
};

}  // namespace

TEST_F(BookmarkPropsDialog, AStoredUrlTurnsIntoAnEditOfItWithThePageCommentAppended) {
  const std::string url = "http://127.0.0.1/edit-me";
  // Done by the administrator, whom LogOn() also uses by default, so the stored comment and the
  // page's comment belong to the same user.
  const int32_t id = StoreBookmark(url);
  ASSERT_GT(id, 0);
  ASSERT_TRUE(LogOn());
  // Marked for deletion on the server: the edit takes it back.
  A.Api.BookmarkDeletePend(S.Current, PackIds({id}), 1);
  ASSERT_TRUE(A.Sync());

  std::vector<std::string> boxes;
  std::string caption, shown, category;
  // Scripted answers are used in the order the dialogs open: the form first, then the question box
  // that opens while the form's answer is still running.
  AnswerNextModal(AfterLookup(Gate(), [&](TBookmarkPropertiesForm& form) {
    caption = form.windowTitle().toStdString();
    shown = form.memoComments->toPlainText().toStdString();
    form.cbCategory->setEditText("Claims");
    return ClickOk(form);
  }));
  AnswerBox(boxes, QMessageBox::Yes);
  TBookmarkPropertiesForm form(A.Api, FormHub());
  form.Prepare(S.Current, PageBookmark(url), true, false, "Current Project");
  // Until the lookup answer arrives the form treats the page as a new bookmark; the caption read
  // inside the answer, after Yes, has changed to "Edit bookmark".
  EXPECT_EQ(form.windowTitle().toStdString(), "Add bookmark to Current Project");
  EXPECT_GE(form.RequestId(), kBookmarkLookupIdBase) << "an id of the dialog's own range";
  EXPECT_EQ(RunModal(&form), QDialog::Accepted);

  EXPECT_EQ(boxes, std::vector<std::string>{"Bookmark already exists in \"Current\" project. Do you wish to edit it?"});
  EXPECT_EQ(caption, "Edit bookmark for Current Project");
  // The stored note has no line end, so one is put between the two texts: "first note" and
  // "selected words\r\n" become two lines. The control gives back "\n", while the record read from
  // the server further down has "\r\n".
  EXPECT_EQ(shown, "first note\nselected words\n");
  EXPECT_EQ(form.DialogBookmark().Id, id);
  EXPECT_EQ(form.DialogBookmark().Status & kBookmarkMarked, 0);
  EXPECT_EQ(form.DialogBookmark().CategoryId, -1) << "a typed new name";

  ASSERT_TRUE(A.Sync());
  EXPECT_TRUE(A.Errors().empty());
  TEnumBookmark stored;
  ASSERT_TRUE(StoredBookmark(A, S.Current, url, stored));
  EXPECT_EQ(stored.Id, id);
  // The page's words are joined to the existing comment, so there is still one and not two.
  ASSERT_EQ(stored.Comments.size(), 1u);
  EXPECT_EQ(stored.Comments[0].Text, "first note\r\nselected words\r\n");
  EXPECT_EQ(stored.Status & kBookmarkMarked, 0);
  // The bookmark was stored with category 1; the form sent -1 with the typed name, and the id read
  // back is the one the server assigned.
  EXPECT_GT(stored.CategoryId, 1) << "the server made the typed category";
}

TEST_F(BookmarkPropsDialog, NoToTheStoredUrlClosesAndSendsNothing) {
  ASSERT_TRUE(LogOn());
  TEnumBookmark before;
  ASSERT_TRUE(StoredBookmark(A, S.Current, kStoredUrl, before));
  std::vector<std::string> boxes;
  // AfterLookup calls this function only if the form is still visible, so reaching it at all means
  // that No did not close the dialog.
  AnswerNextModal(AfterLookup(Gate(), [](TBookmarkPropertiesForm&) {
    ADD_FAILURE() << "the dialog stayed open";
    return int(QDialog::Rejected);
  }));
  AnswerBox(boxes, QMessageBox::No);
  EXPECT_FALSE(EditBookmark(A.Api, FormHub(), S.Current, PageBookmark(kStoredUrl), true, false, "Current Project"));
  EXPECT_EQ(boxes.size(), 1u);
  ASSERT_TRUE(A.Sync());
  TEnumBookmark after;
  ASSERT_TRUE(StoredBookmark(A, S.Current, kStoredUrl, after));
  // Compares the whole records, so a change to any compared field would show, not just a new
  // comment.
  EXPECT_EQ(after, before);
}

// Starts on Library with the project box enabled. The first lookup finds nothing and asks nothing;
// only the switch to Optics raises the question, so one box answer is enough.
TEST_F(BookmarkPropsDialog, ChoosingAProjectLackingTheUrlAsksAndNoGoesBack) {
  ASSERT_TRUE(LogOn());
  std::vector<std::string> boxes;
  int32_t selectedAfter = 0;
  int32_t destAfter = 0;
  AnswerNextModal(AfterLookup(Gate(), [&](TBookmarkPropertiesForm& form) {
    EXPECT_EQ(form.windowTitle().toStdString(), "Add bookmark to Scrapbook/Other Project");
    const int row = RowOf(form.cbProjects, S.Optics);
    // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
    // lambda that returns int.
    EXPECT_GE(row, 0);
    form.cbProjects->setCurrentIndex(row);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // by hand to start the lookup for the new project.
    Q_EMIT form.cbProjects->activated(row);
    EXPECT_TRUE(form.LookupRunning());
    // The gate is already open, so this second answer passes straight through when it arrives.
    Pump([&] { return !form.LookupRunning(); });
    // No has to undo the choice in two places, the row shown in the box and the project the
    // bookmark would go to; both are read before the dialog closes.
    selectedAfter = form.cbProjects->currentData().toInt();
    destAfter = form.DestProject();
    return int(QDialog::Rejected);
  }));
  AnswerBox(boxes, QMessageBox::No);
  int32_t chosen = 0;
  EXPECT_FALSE(EditBookmark(A.Api, FormHub(), S.Library, PageBookmark("http://127.0.0.1/nowhere"), true, true,
                            "Scrapbook/Other Project", &chosen));
  EXPECT_EQ(boxes, std::vector<std::string>{"Bookmark not present in \"Optics\" project. Do you wish to add it?"});
  EXPECT_EQ(selectedAfter, S.Library);
  EXPECT_EQ(destAfter, S.Library);
  EXPECT_EQ(chosen, S.Library) << "handed back after Cancel too";
}

TEST_F(BookmarkPropsDialog, YesWithoutTheViewOrModifyRightReportsAndCloses) {
  ASSERT_TRUE(LogOn("ann", "annpw"));
  TEnumBookmark found;
  found.Id = 77;
  found.Status = kBookmarked;
  found.Url = "http://127.0.0.1/rights";
  found.Description = "someone's";
  // The server answers nobody without the view right, so the answer is fired
  // on the hub as it would arrive.
  struct TCase {
    int32_t Project;
    uint16_t Code;
    std::string Text;
  };
  // Ann has only project access on Library, so the view right is reported first; on Archive she
  // may view, so the missing modify right is reported instead.
  const std::vector<TCase> cases = {
      {S.Library, kBookmarkViewRightMissing, BookmarkPrivilegeText("view", "Library")},
      {S.Archive, kBookmarkModifyRightMissing, BookmarkPrivilegeText("modify", "Archive")},
  };
  for (const TCase& c : cases) {
    // One catcher per case, so the count of one error below is not mixed with the case before.
    TErrorCatcher errors;
    std::vector<std::string> boxes;
    // Uses the client's own hub and no gate, since this test fires the answer itself.
    TBookmarkPropertiesForm form(A.Api, A.Hub());
    form.Prepare(c.Project, PageBookmark(found.Url), true, false, "Project");
    // Taken before the server's own answer can arrive; that one is then late.
    AnswerBox(boxes, QMessageBox::Yes);
    // The question is asked and answered inside this call, before the form is shown. That is why
    // the box answer is queued first and the form's answer only afterwards.
    A.Hub().Fire(chBookmarkProps, static_cast<intptr_t>(form.RequestId()), RecordOf(found));
    EXPECT_FALSE(form.LookupRunning());
    // The form closes by itself once it is shown, so this answer only waits for it to disappear.
    AnswerNextModal([&](QDialog& dialog) {
      Pump([&] { return !dialog.isVisible(); });
      return int(QDialog::Rejected);
    });
    EXPECT_EQ(RunModal(&form), QDialog::Rejected);
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_EQ(errors.Reported.size(), 1u);
    EXPECT_EQ(errors.Reported[0].Code, c.Code);
    EXPECT_EQ(errors.Reported[0].Text, c.Text);
  }
}

TEST_F(BookmarkPropsDialog, AProjectWithoutTheAddRightCannotBeChosenAndARootIsRefused) {
  ASSERT_TRUE(LogOn("ann", "annpw"));
  std::vector<std::string> boxes;
  std::vector<int32_t> rows;
  bool stayed = false;
  AnswerNextModal(AfterLookup(Gate(), [&](TBookmarkPropertiesForm& form) {
    for (int row = 0; row < form.cbProjects->count(); ++row) rows.push_back(form.cbProjects->itemData(row).toInt());
    // The "Work" folder is listed in the box along with the projects, but it is no place for a
    // bookmark, so the refusal comes at OK.
    const int root = RowOf(form.cbProjects, testsupport::kWorkFolder);
    EXPECT_GE(root, 0);
    form.cbProjects->setCurrentIndex(root);
    // Description and category are filled in so that the destination is the only thing left to
    // object to; a single box is scripted.
    form.editName->setText("described");
    form.cbCategory->setEditText("Claims");
    form.btnOk->click();
    stayed = form.isVisible();
    return int(QDialog::Rejected);
  }));
  AnswerBox(boxes, QMessageBox::Ok);
  EXPECT_FALSE(EditBookmark(A.Api, FormHub(), S.Current, PageBookmark("http://127.0.0.1/ann"), true, true,
                            "Scrapbook/Other Project"));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(boxes, std::vector<std::string>{"Select a destination project"});
  // The add right decides: ann has it on Current and Optics but not on Archive.
  EXPECT_NE(std::find(rows.begin(), rows.end(), S.Current), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), S.Optics), rows.end());
  EXPECT_EQ(std::find(rows.begin(), rows.end(), S.Archive), rows.end()) << "only view: not offered";
}

// Three OK clicks in one dialog: a name with a forbidden character and an empty name are each
// refused with a box, and the third click closes the form. The two scripted boxes belong to the
// first two clicks, in that order.
TEST_F(BookmarkPropsDialog, CategoryChecksKeepTheDialogOpenAndANewNameGoesAsText) {
  ASSERT_TRUE(LogOn());
  const std::string url = "http://127.0.0.1/category";
  std::vector<std::string> boxes;
  std::vector<bool> openAfter;
  std::string typedLong;
  AnswerNextModal(AfterLookup(Gate(), [&](TBookmarkPropertiesForm& form) {
    form.cbCategory->setEditText("a/b");
    form.btnOk->click();
    openAfter.push_back(form.isVisible());
    form.cbCategory->setEditText("");
    form.btnOk->click();
    openAfter.push_back(form.isVisible());
    // Tries one character more than the box accepts: 21 are set and 20 are kept. The text is
    // replaced before the next click, so the cut name is never sent.
    form.cbCategory->setEditText(QString(21, 'c'));
    typedLong = form.cbCategory->currentText().toStdString();
    form.cbCategory->setEditText("Patents 2");
    form.btnOk->click();
    openAfter.push_back(form.isVisible());
    return int(QDialog::Rejected);
  }));
  AnswerBox(boxes, QMessageBox::Ok);
  AnswerBox(boxes, QMessageBox::Ok);
  TBookmarkPropertiesForm form(A.Api, FormHub());
  form.Prepare(S.Current, PageBookmark(url), true, false, "Current Project");
  EXPECT_EQ(RunModal(&form), QDialog::Accepted);
  EXPECT_EQ(openAfter, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Category cannot include the following characters: / \\ | < > * ? \" :",
                                             "Choose an existing category, or type a new category name"}));
  EXPECT_EQ(typedLong.size(), 20u) << "the box takes 20 characters";
  EXPECT_EQ(form.DialogBookmark().Id, 0);
  // A new name has no id yet: the form sends -1 with the name as text, and the server's answer is
  // checked below by looking the name up.
  EXPECT_EQ(form.DialogBookmark().CategoryId, -1);

  ASSERT_TRUE(A.Sync());
  TEnumBookmark stored;
  ASSERT_TRUE(StoredBookmark(A, S.Current, url, stored));
  TProjectCategories2* categories = nullptr;
  A.Api.Categories.Acquire(S.Current, categories);
  // The category list arrives from the server some time after Acquire, so the lookup by name is
  // repeated until it succeeds.
  ASSERT_TRUE(Pump([&] { return categories->FindByName("Patents 2") != nullptr; }));
  EXPECT_EQ(stored.CategoryId, categories->FindByName("Patents 2")->Id);
  EXPECT_EQ(stored.Description, "page title");
  A.Api.Categories.Release(categories);
}

// Library already holds 250 characters. "abc" makes 253 and "abcd" 254, both below the 255 named
// in the message, so the check counts more than the two texts alone; the pair pins the exact
// border.
TEST_F(BookmarkPropsDialog, TheKeywordLibraryTakesThreeMoreCharactersButNotFour) {
  ASSERT_TRUE(LogOn("admin", "secret", S.Library));
  std::vector<std::string> boxes;
  std::vector<bool> openAfter;
  AnswerNextModal(AfterLookup(Gate(), [&](TBookmarkPropertiesForm& form) {
    form.cbCategory->setEditText("Claims");
    // The longer text comes first, which also shows that a refused click leaves the form usable:
    // the same dialog then accepts the shorter one.
    form.memoAddLibraryKeywords->setPlainText("abcd");
    form.btnOk->click();
    openAfter.push_back(form.isVisible());
    form.memoAddLibraryKeywords->setPlainText("abc");
    form.btnOk->click();
    openAfter.push_back(form.isVisible());
    return int(QDialog::Rejected);
  }));
  AnswerBox(boxes, QMessageBox::Ok);
  EXPECT_TRUE(EditBookmark(A.Api, FormHub(), S.Library, PageBookmark("http://127.0.0.1/library"), true, false,
                           "Current Project"));
  EXPECT_EQ(openAfter, (std::vector<bool>{true, false}));
  EXPECT_EQ(boxes, std::vector<std::string>{KeywordLimitText()});
  EXPECT_NE(KeywordLimitText().find("limit of 255 characters"), std::string::npos);
}

TEST_F(BookmarkPropsDialog, TextOnThePlusTabIsKeptWhenAnotherTabIsChosen) {
  ASSERT_TRUE(LogOn());
  TEnumBookmark stored;
  ASSERT_TRUE(StoredBookmark(A, S.Current, kStoredUrl, stored));
  // Added only to this local copy; the record on the server keeps its single comment.
  stored.EditComment(1, "second", static_cast<uint32_t>(S.AnnId));
  std::vector<std::string> captions;
  std::string shownAfter;
  bool readOnlyOther = true;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TBookmarkPropertiesForm&>(dialog);
    ILittleHorzTabs& tabs = *form.tabsComments;
    // Two comments and the "+" tab.
    EXPECT_EQ(tabs.NumItems(), 3);
    EXPECT_EQ(tabs.ItemCaption(2), "+");
    EXPECT_EQ(tabs.ItemHint(2), kNewCommentHint);
    // rfind with position 0 tests for a prefix; the date that follows in the hint is left open.
    EXPECT_EQ(tabs.ItemHint(1).rfind("Click to view comment by ann on ", 0), 0u) << tabs.ItemHint(1);
    EXPECT_EQ(tabs.ItemHint(0).rfind("Click to edit your previous comment on ", 0), 0u) << tabs.ItemHint(0);
    tabs.SetCursorItem(1);
    readOnlyOther = form.memoComments->isReadOnly();
    tabs.SetCursorItem(2);
    form.memoComments->setPlainText("third thoughts");
    // Leaving the "+" tab with text in it turns the text into a real comment: the tabs go from 1,
    // 2, + to 1, 2, 3, +, and index 2 now holds the new comment.
    tabs.SetCursorItem(0);
    for (int i = 0; i < tabs.NumItems(); ++i) captions.push_back(tabs.ItemCaption(i));
    tabs.SetCursorItem(2);
    shownAfter = form.memoComments->toPlainText().toStdString();
    return int(QDialog::Rejected);
  });
  TBookmarkPropertiesForm form(A.Api, A.Hub());
  // With the third argument false the bookmark is edited as it stands, without a lookup, so no
  // gate is needed.
  form.Prepare(S.Current, stored, false, false, "Project");
  EXPECT_EQ(form.windowTitle().toStdString(), "Edit bookmark for Project");
  EXPECT_EQ(RunModal(&form), QDialog::Rejected);
  EXPECT_FALSE(readOnlyOther) << "no author lock on Current";
  EXPECT_EQ(captions, (std::vector<std::string>{"1", "2", "3", "+"}));
  EXPECT_EQ(shownAfter, "third thoughts");
  // The form's own bookmark has the new comment although the dialog was cancelled, marked as new
  // and under the logged-on user.
  ASSERT_EQ(form.DialogBookmark().Comments.size(), 3u);
  EXPECT_EQ(form.DialogBookmark().Comments[2].Flags, bcfNew);
  EXPECT_EQ(form.DialogBookmark().Comments[2].UserId, static_cast<uint32_t>(A.UserId));
}

// No box answer is scripted here, as none of the answers may lead to a question: the ones fired
// carry a stored bookmark but the wrong id or come too late, and the server's own finds no such
// URL in Current.
TEST_F(BookmarkPropsDialog, OnlyTheRunningLookupsAnswerIsTaken) {
  ASSERT_TRUE(LogOn());
  TEnumBookmark found;
  found.Id = 501;
  found.Status = kBookmarked;
  found.Url = "http://127.0.0.1/fresh";
  TBookmarkPropertiesForm form(A.Api, A.Hub());
  form.Prepare(S.Current, PageBookmark(found.Url), true, false, "Current Project");
  const uint32_t id = form.RequestId();
  // Other requests' answers, while the server's is still on its way.
  A.Hub().Fire(chBookmarkProps, static_cast<intptr_t>(id + 1), RecordOf(found));
  A.Hub().Fire(chBookmarkProps, static_cast<intptr_t>(id - 1), RecordOf(found));
  EXPECT_TRUE(form.LookupRunning());
  EXPECT_EQ(form.windowTitle().toStdString(), "Add bookmark to Current Project");
  std::string captionAfterLate;
  AnswerNextModal([&](QDialog&) {
    // This time the lookup is ended by the server's real answer; from then on even the right id
    // must be ignored.
    Pump([&] { return !form.LookupRunning(); });
    // The same id again, after the lookup ended.
    A.Hub().Fire(chBookmarkProps, static_cast<intptr_t>(id), RecordOf(found));
    captionAfterLate = form.windowTitle().toStdString();
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(RunModal(&form), QDialog::Rejected);
  EXPECT_EQ(captionAfterLate, "Add bookmark to Current Project") << "no question, no edit";
  EXPECT_EQ(form.DialogBookmark().Id, 0);
}

// Ann may view and add in Optics but not modify. The bookmark is made up and needs no server copy,
// because the refusal depends on the right alone and comes before anything is edited. It has its
// own error code, different from the one reported after Yes to the question.
TEST_F(BookmarkPropsDialog, EditingWithoutTheModifyRightIsRefusedWhenTheDialogShows) {
  ASSERT_TRUE(LogOn("ann", "annpw", S.Optics));
  TEnumBookmark stored;
  stored.Id = 12;
  stored.Status = kBookmarked;
  stored.Url = "http://127.0.0.1/optics";
  TErrorCatcher errors;
  AnswerNextModal([&](QDialog& dialog) {
    Pump([&] { return !dialog.isVisible(); });
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(EditBookmark(A.Api, A.Hub(), S.Optics, stored, false, false, "Project"));
  ASSERT_EQ(errors.Reported.size(), 1u);
  EXPECT_EQ(errors.Reported[0].Code, kBookmarkModifyAtOpenMissing);
  EXPECT_EQ(errors.Reported[0].Text, BookmarkPrivilegeText("modify", "Optics"));
}

// The form is never shown here; Prepare alone must fill the controls, so they can be read without
// a scripted answer.
TEST_F(BookmarkPropsDialog, TheControlsFollowTheBookmark) {
  ASSERT_TRUE(LogOn());
  TEnumBookmark b = PageBookmark("http://127.0.0.1/controls");
  // An empty description makes the form show its prompt text in the name box.
  b.Description.clear();
  b.Keywords = "laser, patent";
  b.AutoKeywords = "optics";
  // PageBookmark also marks the rating as unknown, so the slider takes the 40 but stays disabled
  // until the box is unchecked.
  b.Rating = 40;
  TBookmarkPropertiesForm form(A.Api, A.Hub());
  form.Prepare(S.Current, b, false, false, "Project");
  EXPECT_EQ(form.txtURL->text().toStdString(), b.Url);
  EXPECT_TRUE(form.txtURL->isReadOnly());
  EXPECT_EQ(form.editName->text().toStdString(), kDescriptionPrompt);
  EXPECT_EQ(form.editName->maxLength(), 64);
  EXPECT_EQ(form.memoAddKeywords->toPlainText().toStdString(), "laser, patent");
  EXPECT_EQ(form.memoAutoKeywords->toPlainText().toStdString(), "optics");
  EXPECT_TRUE(form.memoAutoKeywords->isReadOnly());
  EXPECT_EQ(form.trackBarUserRating->value(), 40);
  EXPECT_TRUE(form.chkUserRatingUnknown->isChecked());
  EXPECT_FALSE(form.trackBarUserRating->isEnabled());
  form.chkUserRatingUnknown->click();
  EXPECT_TRUE(form.trackBarUserRating->isEnabled());
  EXPECT_FALSE(form.cbProjects->isEnabled()) << "project fixed";
  EXPECT_EQ(form.HelpContext(), 3500);
  EXPECT_FALSE(form.LookupRunning());
  form.btnComment->click();
  // isHidden tells whether the control itself was hidden; isVisible would be false for every
  // control of a form that is not shown.
  EXPECT_TRUE(form.tabsKeywords->isHidden() && form.lblKeywords->isHidden()) << "comments expanded";
  EXPECT_EQ(form.btnComment->arrowType(), Qt::UpArrow);
  form.btnComment->click();
  EXPECT_FALSE(form.tabsKeywords->isHidden());
  EXPECT_EQ(form.btnComment->arrowType(), Qt::DownArrow);

  form.memoAddLibraryKeywords->setPlainText(QString(300, 'x'));
  EXPECT_EQ(form.memoAddLibraryKeywords->toPlainText().size(), 255);
  // The menu is not opened here, so its items must be refreshed by hand after each change of the
  // text or the clipboard before their state is read.
  form.menuDesc->UpdateItems();
  EXPECT_TRUE(form.menuDesc->SelectAll->isEnabled());
  EXPECT_FALSE(form.menuDesc->Copy->isEnabled()) << "nothing selected";
  form.editName->clear();
  form.menuDesc->UpdateItems();
  EXPECT_FALSE(form.menuDesc->SelectAll->isEnabled()) << "an empty description";
  QApplication::clipboard()->setText("two\r\nlines");
  form.menuDesc->UpdateItems();
  ASSERT_TRUE(form.menuDesc->Paste->isEnabled());
  form.menuDesc->Paste->trigger();
  // The name box has a single line, so the line break "\r\n" is pasted as one space.
  EXPECT_EQ(form.editName->text().toStdString(), "two lines");
}

TEST_F(BookmarkPropsDialog, TheCommentTabsAreChosenWithTheMouseAndTheKeys) {
  ASSERT_TRUE(LogOn());
  TEnumBookmark stored;
  ASSERT_TRUE(StoredBookmark(A, S.Current, kStoredUrl, stored));
  stored.EditComment(1, "second", static_cast<uint32_t>(S.AnnId));
  std::vector<std::string> shown;
  bool plusEditable = false, allInView = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TBookmarkPropertiesForm&>(dialog);
    // tabsComments is an interface, while mouse and key events need the real widget. If the cast
    // fails nothing is recorded, and the check for four texts fails below.
    auto* strip = dynamic_cast<TLittleHorzTabs*>(form.tabsComments->Widget());
    if (!strip) return int(QDialog::Rejected);
    const auto text = [&] { shown.push_back(form.memoComments->toPlainText().toStdString()); };
    // Index 2 is the "+" tab, the last of the three; an empty rectangle would mean that it did not
    // fit in the strip.
    allInView = !strip->ItemRect(2).isEmpty();
    text();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->ItemRect(1).center());
    text();
    QTest::keyClick(strip, Qt::Key_End);
    text();
    plusEditable = !form.memoComments->isReadOnly();
    QTest::keyClick(strip, Qt::Key_Left);
    text();
    return int(QDialog::Rejected);
  });
  TBookmarkPropertiesForm form(A.Api, A.Hub());
  form.Prepare(S.Current, stored, false, false, "Project");
  EXPECT_EQ(RunModal(&form), QDialog::Rejected);
  EXPECT_TRUE(allInView) << "the dialog leaves room for three tabs";
  // In order: the first comment at opening, the second after the click, the empty "+" tab after
  // End, and the second again after Left.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_NE(shown[0], "second");
  EXPECT_EQ(shown[1], "second");
  EXPECT_EQ(shown[2], "");
  EXPECT_TRUE(plusEditable);
  EXPECT_EQ(shown[3], "second");
}

TEST_F(BookmarkPropsDialog, AnAuthorLockKeepsOtherUsersTextsReadOnlyButThePlusTabOpen) {
  ASSERT_TRUE(LogOn("ann", "annpw", S.Locked));
  // LogOn waits for Current and Library in the folder tree but not for Locked, so its arrival is
  // awaited here.
  ASSERT_TRUE(Pump([&] { return A.Api.Folders.FindById(S.Locked) != nullptr; }));
  TEnumBookmark stored;
  ASSERT_TRUE(StoredBookmark(A, S.Locked, kStoredUrl, stored));
  // The lock is tested against another user's bookmark, so the creator must be the administrator
  // and not ann.
  ASSERT_EQ(stored.CreatorId, S.AdminId);
  // The starting values are the opposite of what is expected, so an answer that never ran could
  // not pass the checks.
  bool lockShown = false, nameReadOnly = false, firstReadOnly = false, plusReadOnly = true;
  QColor firstBase, plusBase;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TBookmarkPropertiesForm&>(dialog);
    lockShown = form.imgAuthorLock->isVisible();
    nameReadOnly = form.editName->isReadOnly();
    firstReadOnly = form.memoComments->isReadOnly();
    firstBase = form.memoComments->palette().color(QPalette::Base);
    // The bookmark has one comment, so index 1 is the "+" tab, where ann may still write.
    form.tabsComments->SetCursorItem(1);
    plusReadOnly = form.memoComments->isReadOnly();
    plusBase = form.memoComments->palette().color(QPalette::Base);
    return int(QDialog::Rejected);
  });
  TBookmarkPropertiesForm form(A.Api, A.Hub());
  form.Prepare(S.Locked, stored, false, false, "Project");
  EXPECT_TRUE(form.AuthorLock());
  EXPECT_EQ(RunModal(&form), QDialog::Rejected);
  EXPECT_TRUE(lockShown);
  EXPECT_TRUE(nameReadOnly);
  EXPECT_TRUE(firstReadOnly);
  EXPECT_FALSE(plusReadOnly);
  EXPECT_EQ(firstBase, form.palette().color(QPalette::Button)) << "grey";
  EXPECT_NE(plusBase, firstBase);
}

// The function returns 1 for a project that can be chosen, 0 for one that is left out and 2 for a
// top folder.
TEST_F(BookmarkPropsDialog, TheProjectBoxOffersWhatTheRightsAndHomeFoldersAllow) {
  TLiveClient ann;
  // Ann logs on first because each logon replaces the main hub; the administrator's has to be the
  // one that remains.
  ASSERT_TRUE(LogOnAsWindow(ann, S, "ann", "annpw", S.Current));
  ASSERT_TRUE(LogOn());  // the administrator's window: the main hub
  // The scrapbook folders are not among those LogOn waits for, yet the cases below look them up in
  // this tree.
  ASSERT_TRUE(Pump([&] { return A.Api.Folders.FindById(S.AnnScrapbook) && A.Api.Folders.FindById(S.AdminScrapbook); }));
  struct TCase {
    TLiveClient* Who;
    int32_t Node;
    bool Stored;
    int32_t State;
    const char* Why;
  };
  const TEnumFolder* work = A.Api.Folders.FindById(testsupport::kWorkFolder);
  ASSERT_NE(work, nullptr);
  // The two Optics cases differ only in the Stored flag: a new bookmark needs the add right, which
  // ann has there, and a stored one the modify right, which she lacks.
  const std::vector<TCase> cases = {
      {&A, S.Current, false, 1, "every right"},
      {&A, S.AdminScrapbook, false, 1, "the own home folder"},
      {&A, S.AnnScrapbook, false, 0, "another user's home folder"},
      {&ann, S.Optics, false, 1, "add right for a new bookmark"},
      {&ann, S.Optics, true, 0, "no modify right for a stored one"},
      {&ann, S.Current, true, 1, "modify right"},
      {&ann, S.Archive, false, 0, "view only"},
      {&ann, S.AnnScrapbook, false, 1, "her own scrapbook"},
  };
  for (const TCase& c : cases) {
    // Each client looks the node up in its own folder tree, and the rights are then read from that
    // same client.
    const TEnumFolder* node = c.Who->Api.Folders.FindById(c.Node);
    ASSERT_NE(node, nullptr) << c.Why;
    EXPECT_EQ(BookmarkProjectState(c.Who->Api, *node, c.Stored), c.State) << c.Why;
  }
  // A copy, so that changing its kind does not touch the client's folder tree.
  TEnumFolder root = *work;
  for (uint8_t kind : {fkTop0, fkTop1}) {
    root.Kind = kind;
    EXPECT_EQ(BookmarkProjectState(A.Api, root, false), 2);
  }
  root.Kind = fkFolder;
  EXPECT_EQ(BookmarkProjectState(A.Api, root, false), 0);
}

TEST_F(BookmarkPropsDialog, ADamagedAnswerCountsAsNoBookmark) {
  ASSERT_TRUE(LogOn());
  TEnumBookmark found;
  found.Id = 9;
  found.Status = kBookmarked;
  found.Url = "http://127.0.0.1/damaged";
  found.Description = std::string(300, 'd');
  const std::string whole = RecordOf(found);
  // A record cut in half, a few bytes and a run of equal bytes. The four-byte string is given its
  // length because it contains zero bytes, at which a plain literal would end.
  for (const std::string& answer : {whole.substr(0, whole.size() / 2), std::string("\x78\x00\x05\x00", 4),
                                    std::string(40, '\xFF')}) {
    TBookmarkPropertiesForm form(A.Api, A.Hub());
    form.Prepare(S.Current, PageBookmark(found.Url), true, false, "Current Project");
    A.Hub().Fire(chBookmarkProps, static_cast<intptr_t>(form.RequestId()), answer);
    // An unreadable answer must still end the lookup, with the form left on adding to Current. No
    // box is scripted, since no question may be asked.
    EXPECT_FALSE(form.LookupRunning());
    EXPECT_EQ(form.windowTitle().toStdString(), "Add bookmark to Current Project");
    EXPECT_EQ(form.DestProject(), S.Current) << "taken as the project to add to";
    EXPECT_EQ(form.DialogBookmark().Id, 0);
  }
}

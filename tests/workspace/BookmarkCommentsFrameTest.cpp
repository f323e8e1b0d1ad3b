// The bookmark comments frame offscreen, driven through its controls with
// real keys, clicks and Qt drag events, against the project server in this
// process over loopback: what the frame sends is read back from the server's
// own copy of the bookmark.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "QtDragDrop.h"
#include "core/records/ProjectCategories.h"
#include "rpc/CollectionDisplay.h"
#include "rpc/ReplicasProject.h"
#include "ui/adapters/SnippetRVProxy.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/controls/EllipsisLabel.h"
#include "workspace/BookmarkLiveFixture.h"
#include "workspace/FBmComments.h"

using namespace bookmarklive;

namespace {

// Makes a comment record flagged as new, as Store() hands it to the server. Its time lies before
// the present, so it is older than anything typed during the test.
TBookmarkCommentRec CommentBy(int32_t user, const std::string& text) {
  TBookmarkCommentRec c;
  c.Text = text;
  c.UserId = static_cast<uint32_t>(user);
  c.Flags = bcfNew;
  c.Time = NowUTC() - 1;
  return c;
}

class BookmarkCommentsFrame : public testing::Test {
 protected:
  // One server serves the whole suite and keeps its bookmarks from test to test. Each test
  // therefore stores under a URL of its own, and a new test needs a new one.
  static void SetUpTestSuite() { S = SetUpServer("bookmark-comments"); }
  static void TearDownTestSuite() { TearDownServer(S); }
  void SetUp() override {
    // A skip here leaves out the test body, but gtest still runs TearDown, which must cope with a
    // null Frame and an empty Lists.
    if (!S.Ready()) GTEST_SKIP() << "no in-process server";
  }
  void TearDown() override {
    // The frame was built on A's Api and Hub and was given the category lists, so it is destroyed
    // before the lists are released and the client disconnects.
    Frame.reset();
    for (TProjectCategories2*& list : Lists) A.Api.Categories.Release(list);
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used";
    A.Disconnect();
    SetMainHub(nullptr);
  }

  // Project 0 stands for S.Current. The frame is created only after the logon, so a test must call
  // this before Show(). It waits for the window to become active because the tests rely on real
  // keyboard focus: leaving a field is what saves it.
  bool LogOn(const std::string& user = "admin", const std::string& password = "secret", int32_t project = 0) {
    if (!LogOnAsWindow(A, S, user, password, project ? project : S.Current)) return false;
    Frame = std::make_unique<TBookmarkComments>(A.Api, A.Hub());
    Frame->SetLimits(kBookmarkDescriptionMax, kBookmarkCommentsMax);
    Frame->RegisterDropTargets(true);
    Frame->show();
    QApplication::setActiveWindow(Frame.get());
    return QTest::qWaitForWindowActive(Frame.get());
  }
  // A bookmark the administrator stores in the project; its id.
  int32_t Store(int32_t project, const std::string& url, const std::vector<TBookmarkCommentRec>& comments,
                int32_t category = 1) {
    // Works through a client of its own, so the frame's client A has no part in the storing. The
    // id is found by reading the bookmark back by URL; any step that fails gives 0, which the
    // tests check with ASSERT_GT.
    TLiveClient admin;
    if (!admin.ConnectAndLogon(S.Address(), "admin", "secret")) return 0;
    TEnumBookmark b;
    b.Url = url;
    b.Description = "stored";
    b.CategoryId = category;
    b.Comments = comments;
    if (!admin.AddBookmarks(project, {b})) return 0;
    TEnumBookmark found;
    return StoredBookmark(admin, project, url, found) ? found.Id : 0;
  }
  // The server's copy, asked by another client.
  TEnumBookmark OnServer(int32_t project, const std::string& url) {
    // A new client for each call makes sure the answer comes from the server and not from what A
    // already holds. If the logon or the search fails, the caller gets a default record.
    TLiveClient admin;
    TEnumBookmark found;
    if (admin.ConnectAndLogon(S.Address(), "admin", "secret")) StoredBookmark(admin, project, url, found);
    return found;
  }
  TProjectCategories2* Categories(int32_t project) {
    TProjectCategories2* list = nullptr;
    A.Api.Categories.Acquire(project, list);
    // Each Acquire is noted here so that TearDown can release it. A test that shows several
    // bookmarks finds the newest list in Lists.back().
    Lists.push_back(list);
    // The categories arrive from the server after Acquire has returned, so events are pumped until
    // the list has more than one entry.
    Pump([&] { return list->Count() > 1; });
    return list;
  }
  // Shows the stored bookmark of the URL as the main window would.
  bool Show(int32_t project, const std::string& url, bool locked = false) {
    // The new record is allocated before the old one is freed, so its address differs from the
    // last one. The frame takes it for another bookmark and starts at the first tab.
    Shown = std::make_unique<TEnumBookmark>();
    if (!StoredBookmark(A, project, url, *Shown)) return false;
    Frame->SetBookmark(project, Shown.get(), locked, Categories(project));
    return true;
  }
  ILittleHorzTabs& Tabs() { return *Frame->tabsComments; }
  std::vector<std::string> Captions() {
    std::vector<std::string> out;
    for (int i = 0; i < Tabs().NumItems(); ++i) out.push_back(Tabs().ItemCaption(i));
    return out;
  }
  // Steps the tab cursor with the arrow keys to `index`.
  void StepTo(int index) {
    // The guard ends the loop after 20 keys, so a tab cursor that does not move fails the caller's
    // next check instead of hanging the test.
    for (int guard = 0; guard < 20 && Tabs().CursorItem() != index; ++guard)
      QTest::keyClick(Tabs().Widget(), Tabs().CursorItem() < index ? Qt::Key_Right : Qt::Key_Left);
  }
  // Types into the comments and leaves them with Tab.
  void TypeComment(const QString& text) {
    // Moving the focus away is what makes the frame save, so the Tab key is part of the action.
    // The assertion ends only this helper, though it still marks the test as failed.
    Frame->edtComments->setFocus();
    QTest::keyClicks(Frame->edtComments, text);
    QTest::keyClick(Frame->edtComments, Qt::Key_Tab);
    ASSERT_FALSE(Frame->edtComments->hasFocus());
  }
  QColor BaseOf(QWidget* w) { return w->palette().color(QPalette::Base); }

  static inline TServerSetUp S;
  TLiveClient A;
  std::unique_ptr<TBookmarkComments> Frame;
  std::unique_ptr<TEnumBookmark> Shown;
  std::vector<TProjectCategories2*> Lists;
};

}  // namespace

TEST_F(BookmarkCommentsFrame, TwoCommentsGiveNumberedTabsWithHintsAndTheCursorFollowsTheBookmark) {
  const std::string url = "http://127.0.0.1/two-comments";
  // The administrator stores both: they are his.
  ASSERT_GT(Store(S.Current, url, {CommentBy(S.AdminId, "first"), CommentBy(S.AdminId, "second")}), 0);
  // Ann looks at comments stored by the administrator, so the hints below must name the comment's
  // author and not the user who is logged on.
  ASSERT_TRUE(LogOn("ann", "annpw"));
  ASSERT_TRUE(Show(S.Current, url));
  EXPECT_EQ(Frame->size(), QSize(470, 64));
  EXPECT_EQ(Frame->palette().color(QPalette::Window), QColor(0, 68, 153));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"1", "2", "+"}));
  // The expected hints are built from the times in the frame's own bookmark, because those are the
  // ones it formats.
  const TEnumBookmark& b = Frame->ShownBookmark();
  EXPECT_EQ(Tabs().ItemHint(0), "Click to view comment by " + A.Api.Users.FullNameOf(S.AdminId) + " on " +
                                    FormatLocalDateTime("dddd ddmmmyyyy hh:nn", b.Comments[0].Time));
  EXPECT_EQ(Tabs().ItemHint(1), "Click to view comment by " + A.Api.Users.FullNameOf(S.AdminId) + " on " +
                                    FormatLocalDateTime("dddd ddmmmyyyy hh:nn", b.Comments[1].Time));
  EXPECT_EQ(Tabs().ItemHint(2), "Click symbol to add a new comment for this bookmark");
  EXPECT_EQ(Frame->edtComments->toPlainText(), "first");

  StepTo(1);
  EXPECT_EQ(Frame->edtComments->toPlainText(), "second");
  // The same bookmark object again keeps the cursor; another starts at "1".
  Frame->SetBookmark(S.Current, Shown.get(), false, Lists.back());
  EXPECT_EQ(Tabs().CursorItem(), 1);
  EXPECT_EQ(Frame->edtComments->toPlainText(), "second");
  // The copy has the same id and the same texts, so the return to the first tab shows that the
  // object's identity decides, not its content.
  TEnumBookmark copy = *Shown;
  Frame->SetBookmark(S.Current, &copy, false, Lists.back());
  EXPECT_EQ(Tabs().CursorItem(), 0);
  EXPECT_EQ(Frame->edtComments->toPlainText(), "first");
  // No category list: the frame empties.
  Frame->SetBookmark(S.Current, &copy, false, nullptr);
  EXPECT_TRUE(Frame->edtName->text().isEmpty());
  EXPECT_EQ(Frame->lblBookmarkCount->text(), "0");
  EXPECT_EQ(Frame->lblTitle->text(), "Edit bookmark comments below");
}

TEST_F(BookmarkCommentsFrame, TypingOnThePlusTabSavesANewCommentAndAnEmptyOneNothing) {
  const std::string url = "http://127.0.0.1/plus-tab";
  ASSERT_GT(Store(S.Current, url, {CommentBy(S.AdminId, "first")}), 0);
  ASSERT_TRUE(LogOn("ann", "annpw"));
  ASSERT_TRUE(Show(S.Current, url));
  // Taken before any key is pressed; LastModified serves as the sign of whether the server has
  // accepted an update.
  const TEnumBookmark before = OnServer(S.Current, url);
  const size_t errors = A.Errors().size();

  // Leaving an empty "+" tab sends nothing: the server's copy is untouched.
  StepTo(1);
  Frame->edtComments->setFocus();
  QTest::keyClick(Frame->edtComments, Qt::Key_Tab);
  // Syncing comes before the server's copy is read. Without it, an update still on its way would
  // look like one that was not sent.
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(OnServer(S.Current, url).LastModified, before.LastModified);

  TypeComment("a new remark");
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(A.Errors().size(), errors);
  const TEnumBookmark after = OnServer(S.Current, url);
  ASSERT_EQ(after.Comments.size(), 2u) << "appended: the record went as new (flag 4)";
  EXPECT_EQ(after.Comments[1].Text, "a new remark");
  // The record belongs to Ann, who typed it, while the first comment is the administrator's.
  EXPECT_EQ(after.Comments[1].UserId, static_cast<uint32_t>(S.AnnId));
  EXPECT_EQ(after.Description, before.Description) << "flag 1 alone: the description was not sent";
  EXPECT_GT(after.LastModified, before.LastModified);

  // Leaving again without a change sends nothing more.
  Frame->edtComments->setFocus();
  // The saved text must now count as the starting point. If the frame still took it for new, this
  // second leave would append it again and give three comments.
  QTest::keyClick(Frame->edtComments, Qt::Key_Tab);
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(OnServer(S.Current, url).Comments.size(), 2u);
}

TEST_F(BookmarkCommentsFrame, ChangingOnlyTheDescriptionSendsItWithoutAComment) {
  const std::string url = "http://127.0.0.1/description-only";
  ASSERT_GT(Store(S.Current, url, {CommentBy(S.AdminId, "kept")}), 0);
  ASSERT_TRUE(LogOn());
  ASSERT_TRUE(Show(S.Current, url));
  Frame->edtName->setFocus();
  // End puts the cursor behind the stored text and drops any selection, so typing adds to "stored"
  // instead of replacing it.
  QTest::keyClick(Frame->edtName, Qt::Key_End);
  QTest::keyClicks(Frame->edtName, " page");
  QTest::keyClick(Frame->edtName, Qt::Key_Tab);
  ASSERT_TRUE(A.Sync());
  const TEnumBookmark after = OnServer(S.Current, url);
  EXPECT_EQ(after.Description, "stored page");
  ASSERT_EQ(after.Comments.size(), 1u);
  EXPECT_EQ(after.Comments[0].Text, "kept");
}

// Current is open: the lock and its author are the Locked project's.
TEST_F(BookmarkCommentsFrame, AuthorLockMakesAnothersCommentAndDescriptionReadOnly) {
  const std::string url = "http://127.0.0.1/locked-page";
  ASSERT_GT(Store(S.Locked, url, {CommentBy(S.AdminId, "the author's")}), 0);
  // Ann opens Current while the bookmark lies in Locked, so the frame has to judge by the
  // bookmark's project and not by the open one.
  ASSERT_TRUE(LogOn("ann", "annpw", S.Current));
  ASSERT_TRUE(Show(S.Locked, url, true));
  EXPECT_TRUE(Frame->imgAuthorLocked->isVisibleTo(Frame.get()));
  EXPECT_TRUE(Frame->edtComments->isReadOnly());
  EXPECT_TRUE(Frame->edtName->isReadOnly());
  // A read-only field shows itself by taking the palette's Button colour as its background; an
  // editable one has the normal Base colour.
  EXPECT_EQ(BaseOf(Frame->edtComments), QApplication::palette().color(QPalette::Button));
  EXPECT_EQ(BaseOf(Frame->edtName), QApplication::palette().color(QPalette::Button));
  // Typed keys change nothing, and nothing is sent.
  const TEnumBookmark before = OnServer(S.Locked, url);
  Frame->edtComments->setFocus();
  QTest::keyClicks(Frame->edtComments, "hijack");
  QTest::keyClick(Frame->edtComments, Qt::Key_Tab);
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(OnServer(S.Locked, url).LastModified, before.LastModified);
  // The "+" tab is anyone's.
  StepTo(1);
  // The lock covers comments that exist already. The "+" tab starts a new one, so the same editor
  // becomes writable again when the cursor moves there.
  EXPECT_FALSE(Frame->edtComments->isReadOnly());
  EXPECT_EQ(BaseOf(Frame->edtComments), QApplication::palette().color(QPalette::Base));
}

TEST_F(BookmarkCommentsFrame, TheAuthorOfTheBookmarksOwnProjectEditsEverythingWhateverIsOpen) {
  const std::string url = "http://127.0.0.1/locked-author";
  ASSERT_GT(Store(S.Locked, url, {CommentBy(S.AdminId, "the author's")}), 0);
  // The same setting as the test before, with Current open and the bookmark in Locked, but with
  // Locked's author logged on. The user is the one difference that makes the fields editable.
  ASSERT_TRUE(LogOn("admin", "secret", S.Current));
  ASSERT_TRUE(Show(S.Locked, url, true));
  // The lock sign shows the state of the project and not the user's rights, so it stays visible
  // even for the author, who may edit.
  EXPECT_TRUE(Frame->imgAuthorLocked->isVisibleTo(Frame.get()));
  EXPECT_FALSE(Frame->edtComments->isReadOnly());
  EXPECT_FALSE(Frame->edtName->isReadOnly());
  EXPECT_EQ(BaseOf(Frame->edtName), QApplication::palette().color(QPalette::Base));
}

TEST_F(BookmarkCommentsFrame, DropsAddTextAndSaveHtmlBecomesTextFilesAreRefused) {
  const std::string url = "http://127.0.0.1/drops";
  ASSERT_GT(Store(S.Current, url, {}), 0);
  ASSERT_TRUE(LogOn());
  ASSERT_TRUE(Show(S.Current, url));
  ASSERT_EQ(Tabs().CursorItem(), 0) << "the \"+\" tab of a bookmark without comments";
  QWidget* comments = Frame->edtComments->viewport();

  QMimeData text;
  text.setText("dropped words");
  // No Tab key follows: a drop saves by itself, unlike typing, which is saved when the field is
  // left.
  EXPECT_TRUE(DragAndDrop(comments, text));
  ASSERT_TRUE(A.Sync());
  TEnumBookmark server = OnServer(S.Current, url);
  ASSERT_EQ(server.Comments.size(), 1u);
  EXPECT_EQ(server.Comments[0].Text, "dropped words");
  // The server's change comes back: the window shows the bookmark anew.
  ASSERT_TRUE(Show(S.Current, url));
  ASSERT_EQ(Tabs().CursorItem(), 0);

  QMimeData html;
  // The markup holds a script so that the conversion is tested for more than removing tags: the
  // script's content must vanish too, leaving "Some bold words".
  html.setHtml("<p>Some <b>bold</b> words<script>evil()</script></p>");
  EXPECT_FALSE(DragAndDrop(Frame->edtName, html)) << "HTML is refused on the description";
  EXPECT_EQ(Frame->edtName->text(), "stored");
  EXPECT_TRUE(DragAndDrop(comments, html));
  // Dropped text goes on a new line behind what is there. The editor shows the break as "\n",
  // while the server's copy further down has "\r\n".
  EXPECT_EQ(Frame->edtComments->toPlainText(), "dropped words\nSome bold words");

  QMimeData files;
  // Any existing local file will do for the drop, and the test program itself is sure to be there.
  files.setUrls({QUrl::fromLocalFile(QCoreApplication::applicationFilePath())});
  EXPECT_FALSE(DragAndDrop(comments, files));
  EXPECT_FALSE(DragAndDrop(Frame->edtName, files));

  QMimeData more;
  // The leading space is kept: "stored" and " more" give "stored more".
  more.setText(" more");
  EXPECT_TRUE(DragAndDrop(Frame->edtName, more));
  ASSERT_TRUE(A.Sync());
  server = OnServer(S.Current, url);
  EXPECT_EQ(server.Description, "stored more");
  // Still one comment, so the HTML drop was saved as a change to the existing record.
  ASSERT_EQ(server.Comments.size(), 1u);
  EXPECT_EQ(server.Comments[0].Text, "dropped words\r\nSome bold words");
}

TEST_F(BookmarkCommentsFrame, OverlongDropsAreCutOnALetter) {
  const std::string url = "http://127.0.0.1/overlong";
  ASSERT_GT(Store(S.Current, url, {}), 0);
  ASSERT_TRUE(LogOn());
  ASSERT_TRUE(Show(S.Current, url));
  QMimeData longComment;
  // U+00E9 takes two bytes in UTF-8, so the 20000 letters make 40000 bytes, and a cut at an odd
  // byte would leave half a letter at the end.
  longComment.setText(QString(20000, QChar(0x00E9)));
  EXPECT_TRUE(DragAndDrop(Frame->edtComments->viewport(), longComment));
  // Removes "stored", so that the dropped letters alone fill the field and the expected text is
  // nothing but euro signs.
  Frame->edtName->clear();
  QMimeData longName;
  // The euro sign takes three bytes in UTF-8. Of the 100 dropped, 64 remain, which is 192 bytes:
  // the description's limit counts letters, not bytes.
  longName.setText(QString::fromUtf8("\xE2\x82\xAC").repeated(100));
  EXPECT_TRUE(DragAndDrop(Frame->edtName, longName));
  ASSERT_TRUE(A.Sync());
  const TEnumBookmark server = OnServer(S.Current, url);
  ASSERT_EQ(server.Comments.size(), 1u);
  EXPECT_EQ(Utf8Length(server.Comments[0].Text), kBookmarkCommentsMax);
  std::string euros;
  for (int i = 0; i < kBookmarkDescriptionMax; ++i) euros += "\xE2\x82\xAC";
  EXPECT_EQ(server.Description, euros) << "64 whole letters";
}

TEST_F(BookmarkCommentsFrame, CountTitlesTellOrAskTheirWindows) {
  const std::string here = "http://127.0.0.1/counts-here", there = "http://127.0.0.1/counts-there";
  ASSERT_GT(Store(S.Current, here, {}), 0);
  ASSERT_GT(Store(S.Optics, there, {}), 0);
  ASSERT_TRUE(LogOn());
  std::vector<std::pair<int32_t, intptr_t>> fired;
  // The address of kTag and the fixture together form the hook's key. That is how the removal at
  // the end finds the hook without having the callback.
  static const char kTag = 0;
  for (int32_t event : {hkShowHistory, hkSnippetBox, hkShowResource})
    A.Hub().AddHook(event, MakeHookFn(this, &kTag, [&](int32_t code, intptr_t data, const std::string&) {
                      fired.emplace_back(code, data);
                    }));

  ASSERT_TRUE(Show(S.Current, here));
  TProjectCategories2* list = Lists.back();
  // Category 1 is the default that Store() gives a bookmark.
  const TProjectCategoryRec* category = list->ItemOrDefault(1);
  ASSERT_NE(category, nullptr);
  const std::string name = category->Name;
  EXPECT_EQ(Frame->lblTitle->text().toStdString(), "Edit \"" + name + "\" category bookmark");
  EXPECT_EQ(Frame->lblSnippetCountTitle->toolTip().toStdString(),
            "Click to view snippets in category \"" + name + "\"");
  // At least the bookmark just stored is in the category. The exact number depends on which tests
  // ran before on the shared server.
  ASSERT_NE(Frame->lblBookmarkCount->text(), "0");

  std::vector<std::string> boxes;
  // The answer is scripted before the click, because the click does not return while the modal box
  // is open. The box's text is collected in boxes.
  AnswerBox(boxes, QMessageBox::Ok);
  QTest::mouseClick(Frame->lblSnippetCountTitle, Qt::LeftButton);
  EXPECT_EQ(boxes, std::vector<std::string>{"Category \"" + name + "\" contains no snippets"});
  // The category has bookmarks, so this click brings no box and fires the first of the three
  // expected events.
  QTest::mouseClick(Frame->lblBookmarkCountTitle, Qt::LeftButton);

  // The list's update of the shown category refreshes the counts.
  TProjectCategoryRec counted = *category;
  counted.SnippetCount = 3;
  counted.ResourceCount = 2;
  list->Merge(counted);
  EXPECT_EQ(Frame->lblSnippetCount->text(), "3");
  EXPECT_EQ(Frame->lblResourceCount->text(), "2");
  QTest::mouseClick(Frame->lblSnippetCountTitle, Qt::LeftButton);
  QTest::mouseClick(Frame->lblResourceCountTitle, Qt::LeftButton);
  // Each code has the event in its low byte and 0x81 or 0x80 in the byte above; the data is the
  // category, 1. The first snippet click is missing here because it found no snippets and only
  // showed a box.
  const std::vector<std::pair<int32_t, intptr_t>> expected = {
      {(0x81 << 8) | hkShowHistory, 1}, {(0x81 << 8) | hkSnippetBox, 1}, {(0x80 << 8) | hkShowResource, 1}};
  EXPECT_EQ(fired, expected);

  // Another project's bookmark: its project must be opened first.
  ASSERT_TRUE(Show(S.Optics, there));
  boxes.clear();
  AnswerBox(boxes, QMessageBox::Ok);
  QTest::mouseClick(Frame->lblSnippetCountTitle, Qt::LeftButton);
  // The name is looked up in the Optics list, the last one acquired, because category 1 may have
  // another name there than in Current.
  const std::string opticsName = Lists.back()->ItemOrDefault(1)->Name;
  EXPECT_EQ(boxes, std::vector<std::string>{"You must open project \"Optics\" to view snippets in category \"" +
                                            opticsName + "\""});
  // The click only asked for the project to be opened, so no event was added to the three from
  // before.
  EXPECT_EQ(fired.size(), 3u);
  // The callback writes to local variables, so it must leave the hub before the test returns. An
  // empty callback is enough here, since only the key is used.
  A.Hub().RemoveHook(MakeHookFn(this, &kTag, {}).Key);
}

TEST_F(BookmarkCommentsFrame, ExpandsAndCollapsesAndElidesLongKeywords) {
  const std::string url = "http://127.0.0.1/expand";
  ASSERT_GT(Store(S.Current, url, {CommentBy(S.AdminId, "x")}), 0);
  ASSERT_TRUE(LogOn());
  ASSERT_TRUE(Show(S.Current, url));
  EXPECT_EQ(Frame->edtComments->height(), 36);
  // The same button expands and collapses the frame, so the second click must bring back exactly
  // the heights of 64 and 36.
  QTest::mouseClick(Frame->btnComment, Qt::LeftButton);
  EXPECT_TRUE(Frame->Expanded());
  // 174 + 13 + 13 + 2 makes 202 pixels.
  EXPECT_EQ(Frame->height(), 174 + 13 + 13 + 2) << "the status line's bottom, the top strip and 2";
  // QRect::bottom() is the last row inside the rectangle, one less than top plus height, so 1 is
  // added to get the real edge, here 156.
  EXPECT_EQ(Frame->edtComments->geometry().bottom() + 1, 158 - 2) << "down to 2 above the keywords";
  EXPECT_EQ(Frame->edtComments->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  QTest::mouseClick(Frame->btnComment, Qt::LeftButton);
  EXPECT_EQ(Frame->height(), 64);
  EXPECT_EQ(Frame->edtComments->height(), 36);

  const std::string shortWords = "laser+optics";
  Frame->SetKeywords(shortWords);
  // grab() paints the label at once, so DrawnText() is read after the new text has been laid out
  // to the label's width.
  Frame->lblKeywordsValue->grab();
  EXPECT_EQ(Frame->lblKeywordsValue->DrawnText().toStdString(), shortWords);
  EXPECT_TRUE(Frame->lblKeywordsValue->toolTip().isEmpty());
  std::string longWords;
  // Sixty words make 650 characters: ten of 10 ("keyword0, ") and fifty of 11 ("keyword10, ").
  // That is far more than the label can show.
  for (int i = 0; i < 60; ++i) longWords += "keyword" + std::to_string(i) + ", ";
  Frame->SetKeywords(longWords);
  Frame->lblKeywordsValue->grab();
  const QString drawn = Frame->lblKeywordsValue->DrawnText();
  EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
  EXPECT_LT(drawn.size(), static_cast<int>(longWords.size()));
  // The tooltip gives the full text only when the label had to shorten it; for the short words
  // above it stayed empty.
  EXPECT_EQ(Frame->lblKeywordsValue->toolTip().toStdString(), longWords);
}

TEST_F(BookmarkCommentsFrame, CommentLinksOpenThroughTheOneRoutine) {
  const std::string url = "http://127.0.0.1/links";
  // One comment holds both kinds of link, so the two clicks differ only in the link they hit.
  ASSERT_GT(Store(S.Current, url, {CommentBy(S.AdminId, "see file:///etc/passwd or http://127.0.0.1/ok")}), 0);
  ASSERT_TRUE(LogOn());
  ASSERT_TRUE(Show(S.Current, url));
  std::vector<std::string> opened;
  static const char kTag = 0;
  A.Hub().AddHook(hkOpenURL, MakeHookFn(this, &kTag, [&](int32_t, intptr_t data, const std::string& link) {
                    // Joins the event's data and the link into one string, so a single comparison
                    // checks both.
                    opened.push_back(std::to_string(data) + " " + link);
                  }));
  // Finds the word in the editor's text and clicks three letters into it. The cursor's rectangle
  // turns the text position into a point in the viewport, so the click lands on the link whatever
  // the font.
  const auto clickAt = [&](const QString& word) {
    QTextCursor cursor(Frame->edtComments->document());
    cursor.setPosition(static_cast<int>(Frame->edtComments->toPlainText().indexOf(word)) + 3);
    QTest::mouseClick(Frame->edtComments->viewport(), Qt::LeftButton, {},
                      Frame->edtComments->cursorRect(cursor).center());
  };
  clickAt("file:");
  EXPECT_TRUE(opened.empty()) << "a local file in a comment does nothing";
  clickAt("http:");
  // Comparing the whole vector also shows that the web link was opened once and that the click on
  // the file link added nothing late.
  EXPECT_EQ(opened, std::vector<std::string>{"1 http://127.0.0.1/ok"});
  A.Hub().RemoveHook(MakeHookFn(this, &kTag, {}).Key);
}

TEST_F(BookmarkCommentsFrame, OverlongStoredTextsShowCutAndAreSentOnlyOnceChanged) {
  const std::string url = "http://127.0.0.1/overlong-stored";
  const std::string longComment(12000, 'c');
  ASSERT_GT(Store(S.Current, url, {CommentBy(S.AdminId, longComment)}), 0);
  {
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndLogon(S.Address(), "admin", "secret"));
    TEnumBookmark stored;
    ASSERT_TRUE(StoredBookmark(admin, S.Current, url, stored));
    admin.Api.OpenProject(S.Current, 0x02);
    // Flag 2 sends the description alone, so the empty comment list does not touch the stored
    // comment.
    admin.Api.BookmarkUpdate(S.Current, stored.Id, std::string(100, 'd'), {}, 2);
    ASSERT_TRUE(admin.Sync());
  }
  const TEnumBookmark before = OnServer(S.Current, url);
  ASSERT_EQ(before.Description.size(), 100u);
  ASSERT_TRUE(LogOn());
  ASSERT_TRUE(Show(S.Current, url));
  // The field shows 64 of the 100 stored letters. That difference comes from showing the text and
  // must not be taken for an edit when the focus passes through.
  EXPECT_EQ(Frame->edtName->text().size(), kBookmarkDescriptionMax);
  // Focus passing through both fields sends nothing.
  Frame->edtName->setFocus();
  QTest::keyClick(Frame->edtName, Qt::Key_Tab);
  QTest::keyClick(Frame->edtComments, Qt::Key_Tab);
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(OnServer(S.Current, url).LastModified, before.LastModified);
  // A letter typed into the comment saves it cut to the limit.
  Frame->edtComments->setFocus();
  QTest::keyClick(Frame->edtComments, Qt::Key_End, Qt::ControlModifier);
  // One letter fewer leaves 11999 of the 12000. As exactly the limit is saved, the editor must
  // have held more than that: had the shown text been cut already, the result would be one letter
  // shorter.
  QTest::keyClick(Frame->edtComments, Qt::Key_Backspace);
  QTest::keyClick(Frame->edtComments, Qt::Key_Tab);
  ASSERT_TRUE(A.Sync());
  const TEnumBookmark after = OnServer(S.Current, url);
  ASSERT_EQ(after.Comments.size(), 1u);
  EXPECT_EQ(after.Comments[0].Text, std::string(kBookmarkCommentsMax, 'c'));
  // Each field is compared by itself, so saving the comment must not send along the description in
  // its shortened form and lose the other 36 letters.
  EXPECT_EQ(after.Description.size(), 100u) << "the description was not sent";
}

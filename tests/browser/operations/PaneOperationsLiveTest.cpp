// The pane operations on bookmarks, visited pages, New Since lines and the
// statistics, against the whole window's own server: what the user is
// asked and told, and what the server stored afterwards.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "PaneOperationsLive.h"
#include "collab/FToDoTask.h"
#include "workspace/FBookmarkProps.h"
#include "workspace/FDeleteUrls.h"
#include "workspace/FProjectCategories.h"

namespace {

constexpr const char* kLockedText = "2 bookmarks are author locked - you must be the creator of these bookmarks to delete";

class PaneOperationsLive : public TPaneOperationsLive {};

}  // namespace

// Admin deletes for good; ann marks, and the author lock keeps bob's
// bookmarks from her unless she is the project's author; without the delete
// right nothing is asked or sent.
TEST_F(PaneOperationsLive, BookmarkDeletesFollowTheRightTheAuthorLockAndTheUser) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakePeople());
  const int32_t lasers = NewProject(Bob, "Lasers", Ann, prAll);
  const int32_t optics = NewProject(Ann, "Optics", Bob, prAll);
  const int32_t plain = NewProject(Bob, "Plain", Ann, prAll);
  const int32_t closed = NewProject(Bob, "Closed", Ann, prView);
  ASSERT_TRUE(lasers > 0 && optics > 0 && plain > 0 && closed > 0);
  ASSERT_TRUE(AddBookmark(Ann, lasers, "Ann's laser", "Lasers"));
  for (const char* name : {"Bob's laser", "Bob's maser"}) ASSERT_TRUE(AddBookmark(Bob, lasers, name, "Lasers"));
  for (const char* name : {"Lens", "Prism", "Mirror"}) {
    ASSERT_TRUE(AddBookmark(Bob, optics, name, "Optics"));
    ASSERT_TRUE(AddBookmark(Bob, plain, name, "Plain"));
  }
  ASSERT_TRUE(AddBookmark(Bob, closed, "Kept", "Closed"));
  ASSERT_TRUE(LockProject(lasers) && LockProject(optics));

  // The administrator, in a work project without the lock: for good.
  ASSERT_TRUE(OpenLoaded(plain));
  const TBookmarkList all = BookmarkRecords({"Lens", "Prism", "Mirror"});
  std::vector<int32_t> ids;
  for (const TEnumBookmark* bookmark : all) ids.push_back(bookmark->Id);
  AnswerBox(QMessageBox::Ok);
  Ops().DeleteBookmarks(Ops().CurrentProject(), all);
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(Boxes, std::vector<std::string>{"Permanently delete 3 bookmark(s) ?"});
  // For good: out of the bookmarks, not waiting as marked.
  const auto plainRows = ServerBookmarks(plain);
  for (int32_t id : ids) {
    ASSERT_EQ(plainRows.count(id), 1u);
    EXPECT_EQ(plainRows.at(id).Status & (kBookmarked | kBookmarkMarked), 0) << id;
  }

  // Ann: marked for deletion, what the lock lets through.
  ASSERT_NO_FATAL_FAILURE(LogOnAs("ann", "annpw", Ann.UserId));
  const struct {
    int32_t Project;
    std::vector<std::string> Selected, Marked, Kept;
    std::vector<std::string> Told;
  } cases[] = {
      {lasers, {"Ann's laser", "Bob's laser", "Bob's maser"}, {"Ann's laser"}, {"Bob's laser", "Bob's maser"},
       {"Delete 3 bookmark(s) ?", kLockedText}},
      {optics, {"Lens", "Prism", "Mirror"}, {"Lens", "Prism", "Mirror"}, {}, {"Delete 3 bookmark(s) ?"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Project == lasers ? "bob's locked project" : "ann's own locked project");
    ASSERT_TRUE(OpenLoaded(c.Project));
    ASSERT_TRUE(Lists().Project->Flags & pfAuthorLock);
    TBookmarkList selected;
    for (const std::string& name : c.Selected) selected.push_back(BookmarkRecords({name}).front());
    Boxes.clear();
    for (size_t i = 0; i < c.Told.size(); ++i) AnswerBox(QMessageBox::Ok);
    Ops().DeleteBookmarks(Ops().CurrentProject(), selected);
    ASSERT_TRUE(SyncWindow());
    EXPECT_EQ(Boxes, c.Told);
    const auto rows = ServerBookmarks(c.Project);
    const auto markedAtServer = [&](const std::string& name) {
      for (const auto& [id, row] : rows)
        if (row.Description == name) return (row.Status & kBookmarkMarked) != 0;
      ADD_FAILURE() << "no row " << name;
      return false;
    };
    for (const std::string& name : c.Marked) EXPECT_TRUE(markedAtServer(name)) << name;
    for (const std::string& name : c.Kept) EXPECT_FALSE(markedAtServer(name)) << name;
  }

  // No delete right: the refusal, no question, nothing sent.
  ASSERT_TRUE(OpenLoaded(closed));
  const TBookmarkList kept = BookmarkRecords({"Kept"});
  Boxes.clear();
  Ops().DeleteBookmarks(Ops().CurrentProject(), kept);
  EXPECT_EQ(ReportedError(6030),
            "Error 6030: Bookmark [delete] privilege required for project 'Closed'\r\n\r\nIf required, contact your "
            "Administrator with above details.");
  ASSERT_TRUE(SyncWindow());
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(ServerBookmarks(closed).at(kept.front()->Id).Status & kBookmarkMarked, 0);
}

// The Scrapbook's own delete asks once and marks every selected bookmark,
// even for an administrator and under the author lock.
TEST_F(PaneOperationsLive, TheScrapbookDeleteMarksEverySelectedBookmark) {
  OpenLoggedOnWindow();
  ASSERT_TRUE(Admin.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t scrapbook = Window->Client()->User.ScrapbookFolderId;
  ASSERT_GT(scrapbook, 0);
  for (const char* name : {"Clipped", "Saved"}) ASSERT_TRUE(AddBookmark(Admin, scrapbook, name, "Later"));
  ASSERT_TRUE(LockProject(scrapbook));
  std::vector<TEnumBookmark> records;
  for (const auto& [id, row] : ServerBookmarks(scrapbook))
    if (row.Status & kBookmarked) records.push_back(row);
  ASSERT_EQ(records.size(), 2u);
  const TBookmarkList selected = {&records[0], &records[1]};
  AnswerBox(QMessageBox::Ok);
  Ops().DeleteScrapbookBookmarks(scrapbook, selected);
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(Boxes, std::vector<std::string>{"Delete 2 bookmark(s) ?"});
  const auto rows = ServerBookmarks(scrapbook);
  for (const TEnumBookmark& record : records) {
    ASSERT_EQ(rows.count(record.Id), 1u) << "marked, not deleted for good";
    EXPECT_NE(rows.at(record.Id).Status & kBookmarkMarked, 0) << record.Description;
  }
}

// Old entries go only from a server that knows the request; bookmarked
// pages stay however old.
TEST_F(PaneOperationsLive, OldEntriesAreDeletedByAgeFromProtocolTwenty) {
  OpenLoggedOnWindow();
  ASSERT_TRUE(Admin.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t survey = Admin.NewProject("Survey");
  ASSERT_GT(survey, 0);
  historylive::TResearcher researcher{Admin, survey};
  ASSERT_TRUE(researcher.VisitsThreePages() && researcher.BookmarksTwoPages());
  ASSERT_TRUE(OpenLoaded(survey));
  const auto unbookmarked = [&] {
    int count = 0;
    for (const auto& [id, row] : ServerBookmarks(survey)) count += (row.Status & kBookmarked) == 0;
    return count;
  };
  ASSERT_EQ(unbookmarked(), 1) << "the pulsed-lasers visit";
  // Today is a year on, so every entry is older than 30 days.
  Ops().SetClock([] { return NowUTC() + 365; });

  Window->Client()->ServerInfo.Build = 19;
  bool asked = false;
  AnswerNextModal([&](QDialog&) {
    asked = true;
    return static_cast<int>(QDialog::Rejected);
  });
  Ops().DeleteOldBookmarks();
  EXPECT_EQ(ClearModalAnswers(), 1u) << "no dialog against protocol 19";
  EXPECT_FALSE(asked);

  Window->Client()->ServerInfo.Build = 20;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = qobject_cast<TDeleteUrlsForm*>(&dialog);
    asked = form != nullptr;
    if (!form) return static_cast<int>(QDialog::Rejected);
    form->editDaysOld->setText("30");
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return static_cast<int>(QDialog::Rejected);  // only when the check kept it open
  });
  Ops().DeleteOldBookmarks();
  ASSERT_TRUE(SyncWindow());
  EXPECT_TRUE(asked);
  EXPECT_EQ(unbookmarked(), 0);
  int bookmarked = 0;
  for (const auto& [id, row] : ServerBookmarks(survey)) bookmarked += (row.Status & kBookmarked) != 0;
  EXPECT_EQ(bookmarked, 2);
}

// A category typed into the dialog is made by the server with the move.
TEST_F(PaneOperationsLive, BookmarksMoveToANewCategoryTyped) {
  OpenLoggedOnWindow();
  ASSERT_TRUE(Admin.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t survey = Admin.NewProject("Survey");
  ASSERT_GT(survey, 0);
  for (const char* name : {"Ruby", "Diode"}) ASSERT_TRUE(AddBookmark(Admin, survey, name, "Lasers"));
  ASSERT_TRUE(OpenLoaded(survey));

  AnswerBox(QMessageBox::Ok);
  Ops().TransferBookmarksToCategory(kAskForCategory, survey, {}, Ops().CurrentCategories());
  EXPECT_EQ(Boxes, std::vector<std::string>{"A bookmark must be selected first"});

  const TBookmarkList both = BookmarkRecords({"Ruby", "Diode"});
  const int32_t before = both.front()->CategoryId;
  AnswerNextModal([](QDialog& dialog) {
    auto* form = qobject_cast<TTransferToCategoryForm*>(&dialog);
    if (!form) return static_cast<int>(QDialog::Rejected);
    form->cbCategory->setFocus();
    QTest::keyClicks(form->cbCategory, "Patents");
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return static_cast<int>(QDialog::Rejected);
  });
  Ops().TransferBookmarksToCategory(kAskForCategory, survey, both, Ops().CurrentCategories());
  ASSERT_TRUE(SyncWindow());
  std::vector<int32_t> categories;
  for (const TEnumBookmark* bookmark : both) categories.push_back(ServerBookmarks(survey).at(bookmark->Id).CategoryId);
  ASSERT_EQ(categories.size(), 2u);
  EXPECT_EQ(categories[0], categories[1]);
  EXPECT_NE(categories[0], before);
  EXPECT_TRUE(RunUntil([&] {
    const TProjectCategoryRec* made = Lists().Categories->ItemById(categories[0]);
    return made && made->Name == "Patents";
  }));
}

// Visited pages: deleted by selection (asked even for none) and by age.
TEST_F(PaneOperationsLive, VisitedPagesAreDeletedBySelectionAndByAge) {
  OpenLoggedOnWindow();
  ASSERT_TRUE(Admin.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t survey = Admin.NewProject("Survey");
  ASSERT_GT(survey, 0);
  historylive::TResearcher researcher{Admin, survey};
  ASSERT_TRUE(researcher.VisitsThreePages());
  ASSERT_TRUE(OpenLoaded(survey));
  ASSERT_EQ(ServerVisits(survey), 3);
  TUrlList visits;
  for (const auto& entry : Lists().URLs->Items()) visits.push_back(entry.get());
  ASSERT_EQ(visits.size(), 3u);

  const struct {
    TUrlList Selected;
    int Left;
  } cases[] = {{{}, 3}, {{visits[0], visits[1]}, 1}};
  for (const auto& c : cases) {
    Boxes.clear();
    AnswerBox(QMessageBox::Yes);
    Ops().DeleteSelectedUrls(c.Selected);
    ASSERT_TRUE(SyncWindow());
    EXPECT_EQ(Boxes, std::vector<std::string>{"Delete selected URLs?"});
    EXPECT_EQ(ServerVisits(survey), c.Left) << c.Selected.size() << " selected";
  }

  Ops().SetClock([] { return NowUTC() + 365; });
  AnswerNextModal([](QDialog& dialog) {
    auto* form = qobject_cast<TDeleteUrlsForm*>(&dialog);
    if (!form) return static_cast<int>(QDialog::Rejected);
    form->editDaysOld->setText("30");
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return static_cast<int>(QDialog::Rejected);
  });
  Ops().DeleteOldUrls();
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(ServerVisits(survey), 0);
}

// A visited page goes to the Scrapbook's bookmark dialog; the project chosen
// for the Link Summary's "Scrapbook/Other Project" stays as it was.
TEST_F(PaneOperationsLive, AVisitedPageIsOfferedToTheScrapbook) {
  OpenLoggedOnWindow();
  ASSERT_TRUE(Admin.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t survey = Admin.NewProject("Survey");
  ASSERT_GT(survey, 0);
  historylive::TResearcher researcher{Admin, survey};
  ASSERT_TRUE(researcher.VisitsThreePages());
  ASSERT_TRUE(OpenLoaded(survey));
  Window->SetOtherProject(survey);
  std::string title;
  AnswerNextModal([&](QDialog& dialog) {
    title = dialog.windowTitle().toStdString();
    EXPECT_NE(qobject_cast<TBookmarkPropertiesForm*>(&dialog), nullptr);
    return static_cast<int>(QDialog::Rejected);
  });
  Ops().BookmarkUrlToOtherProject(Lists().URLs->Items().front().get());
  EXPECT_NE(title.find("Scrapbook/Other Project"), std::string::npos) << title;
  EXPECT_EQ(Ops().OtherProject(), survey);
  // Without a line nothing opens.
  Ops().BookmarkUrlToOtherProject(nullptr);
  Ops().BookmarkUrlToProject(nullptr);
}

// New Since: a bookmark opens by the hub with its site type, a snippet goes
// to the snippet box; the statistics are recalculated after a Yes.
TEST_F(PaneOperationsLive, NewSinceLinesOpenByKindAndStatisticsRecalculate) {
  OpenLoggedOnWindow();
  ASSERT_TRUE(Admin.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t survey = Admin.NewProject("Survey");
  ASSERT_GT(survey, 0);
  ASSERT_TRUE(AddBookmark(Admin, survey, "Ruby", "Lasers"));
  ASSERT_TRUE(AddSnippet(Admin, survey, "Quote"));
  ASSERT_TRUE(OpenLoaded(survey));
  std::vector<std::pair<int32_t, intptr_t>> fired;
  std::string openedUrl;
  static const char kOpenTag = 0, kBoxTag = 0, kStatsTag = 0;
  Window->Hooks().AddHook(hkOpenURL, MakeHookFn(&fired, &kOpenTag, [&](int32_t code, intptr_t data, const std::string& text) {
                            fired.emplace_back(code, data);
                            openedUrl = text;
                          }));
  Window->Hooks().AddHook(hkSnippetBox, MakeHookFn(&fired, &kBoxTag, [&](int32_t code, intptr_t data, const std::string&) {
                            fired.emplace_back(code, data);
                          }));
  TEnumBookmark bookmark = *BookmarkRecords({"Ruby"}).front();
  bookmark.PageFlags = 0x10;  // a search page: carried above the event number
  const TEnumSnippet* snippet = SnippetRecords({"Quote"}).front();

  Ops().OpenNewSinceItem(&bookmark);
  Ops().OpenNewSinceItem(snippet);
  Ops().OpenNewSinceInNewWindow(1, snippet);  // bookmarks only
  Ops().OpenNewSinceInNewWindow(2, &bookmark);
  const std::vector<std::pair<int32_t, intptr_t>> expected = {
      {hkOpenURL + (0x10 << 16), 0}, {0x80C0, snippet->Id}, {hkOpenURL + (0x10 << 16), 2}};
  EXPECT_EQ(fired, expected);
  EXPECT_EQ(openedUrl, bookmark.Url);
  AnswerBox(QMessageBox::Ok);
  Ops().OpenNewSinceItem(std::monostate{});
  EXPECT_EQ(Boxes, std::vector<std::string>{"No item is selected"});

  int32_t recalculated = 0;
  Window->Hooks().AddHook(0x061D & 0xFF, MakeHookFn(&fired, &kStatsTag, [&](int32_t code, intptr_t data, const std::string&) {
                            if (code == 0x061D) recalculated = static_cast<int32_t>(data);
                          }));
  Boxes.clear();
  AnswerBox(QMessageBox::No);
  Ops().RecalculateStatistics();
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(recalculated, 0);
  AnswerBox(QMessageBox::Yes);
  Ops().RecalculateStatistics();
  EXPECT_TRUE(RunUntil([&] { return recalculated == survey; }));
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1],
            "Recalculate project statistics?\n\r\n\r(statistics for deleted navigation history will be lost)");
  for (const void* tag : {&kOpenTag, &kBoxTag, &kStatsTag})
    Window->Hooks().RemoveHook(MakeHookFn(&fired, tag, nullptr).Key);
}

// The Link Summary's commands without a current line (a group line) do
// nothing, but sending one to a new window says a link is needed; with a
// line the Scrapbook/Other Project dialog starts at the Scrapbook and the
// project chosen there is remembered for next time.
TEST_F(PaneOperationsLive, LinkSummaryCommandsNeedALine) {
  OpenLoggedOnWindow();
  ASSERT_TRUE(Admin.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t survey = Admin.NewProject("Survey");
  ASSERT_GT(survey, 0);
  ASSERT_TRUE(AddBookmark(Admin, survey, "Ruby", "Lasers"));
  ASSERT_TRUE(OpenLoaded(survey));
  Seams.clear();
  Ops().AddLinkToProject(nullptr);
  Ops().AddLinkToOtherProject(nullptr);
  Ops().AddLinkTask(survey, nullptr);
  Ops().BlockLink(nullptr);
  EXPECT_TRUE(Seams.empty());
  AnswerBox(QMessageBox::Ok);
  Ops().SendLinkToNewWindow(nullptr);
  EXPECT_EQ(Boxes, std::vector<std::string>{"A link must be selected first"});

  const TEnumBookmark* ruby = BookmarkRecords({"Ruby"}).front();
  // A task of the line's link opens the task editor for the project.
  std::string title, linked;
  AnswerNextModal([&](QDialog& dialog) {
    auto& editor = static_cast<TToDoTaskForm&>(dialog);
    title = editor.windowTitle().toStdString();
    linked = editor.editLinkedTo->text().toStdString();
    return static_cast<int>(QDialog::Rejected);
  });
  Ops().AddLinkTask(survey, ruby);
  EXPECT_EQ(title, "Add To-Do Task - Survey");
  EXPECT_EQ(linked, ruby->Url);
  std::string blocking;
  AnswerNextModal([&](QDialog& dialog) {
    blocking = dialog.findChild<QLineEdit*>("edtUrl")->text().toStdString();
    return static_cast<int>(QDialog::Rejected);
  });
  Ops().BlockLink(ruby);
  EXPECT_EQ(blocking, ruby->Url);
  EXPECT_TRUE(Seams.empty());

  Window->SetOtherProject(0);
  int32_t offered = 0;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = qobject_cast<TBookmarkPropertiesForm*>(&dialog);
    if (form) offered = form->DestProject();
    return static_cast<int>(QDialog::Rejected);
  });
  Ops().AddLinkToOtherProject(ruby);
  EXPECT_EQ(offered, Window->Client()->User.ScrapbookFolderId);
  EXPECT_EQ(Ops().OtherProject(), Window->Client()->User.ScrapbookFolderId) << "the project last shown is kept";
}

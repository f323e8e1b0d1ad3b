// The bookmark operations of a session: saving one bookmark (new, existing,
// found by URL), its comments under the author lock, blocks, deletion,
// transfers, single look-ups and the settings records, with the counters
// and the broadcasts other sessions see.
#include <algorithm>
#include <functional>
#include <utility>

#include "BookmarkTestUtil.h"
#include "core/records/ProjectRecords.h"
#include "core/records/UserSettings.h"
#include "server/PackedIds.h"

using namespace servertest;

namespace {

// These tests drive the bookmark requests of two sessions, A for the owner and B for a colleague,
// against one shared project. Requests run inside OnServer; the results are then read back from
// the table rows, the category and project counters, each session's message log and the notices
// heard. Grant changes the colleague's rights between steps, and clearing a log or calling
// ForgetAll separates the messages of one step from those of the next. Throughout, status bit 0x01
// means bookmarked and 0x40 means marked for deletion, and a bookmark counts only while the first
// is set without the second.
constexpr uint32_t kStream = 701, kCategoryStream = 702;

class BookmarkOps : public BookmarkTest {};

// ---------------------------------------------------------------------------
// BookmarkProps

TEST_F(BookmarkOps, PropsAddsThenEditsWithRightsCountsAndBroadcasts) {
  // B follows the project's bookmarks.
  OnServer([&] { B->BookmarkEnum(kStream, Project, 0, 0, 0, 0); });
  // The enumeration is run first so that B is following the list when A adds a bookmark; the ccAdd
  // and ccUpdate messages checked below arrive on this stream.
  Drive(B, *BLog, kStream, chBookmarks);
  Grant(Colleague, Project, pcBookmarks, prView | prModify);  // no [add]
  Props(B, Submitted("https://a.example/", "first"));
  EXPECT_EQ(Errors(*BLog), std::vector<int32_t>{srverr::kBookmarkPropsAddRefused});
  EXPECT_EQ(RowCount(TServerTable::Bookmarks, Project), 0);

  BLog->Clear();
  const int32_t id = NewBookmark("https://a.example/", "first");
  ASSERT_GT(id, 0);
  const TEnumBookmark stored = Row(id);
  EXPECT_EQ(stored.CreatorId, Owner);
  EXPECT_EQ(stored.BookmarkedBy, Owner);
  EXPECT_EQ(stored.ModifierId, Owner);
  EXPECT_EQ(stored.Status, 0x01);
  EXPECT_EQ(stored.Rating, 60);
  EXPECT_GT(stored.CreatedTime, 0);
  // Three counters move with one add: the category, the project statistics and the visit of the
  // session that saved. The edit further down must leave the first two at 1.
  EXPECT_EQ(CategoryCount(1), 1u);
  EXPECT_EQ(ProjectStatsCount(), 1);
  EXPECT_EQ(VisitCount(A), 1);
  // The add reached B's stream.
  const auto added = BLog->WithCode(ccAdd | chBookmarks);
  ASSERT_EQ(added.size(), 1u);
  TEnumBookmark heard;
  ASSERT_TRUE(LoadRecordText(added[0].Text, heard));
  EXPECT_EQ(heard.Id, id);

  // An edit by B (modify) changes it without counting it again.
  TEnumBookmark edit = Submitted("https://a.example/", "second");
  // The id makes this an edit of the stored row, so [modify] is the right that counts here, where
  // the same session was refused for lacking [add].
  edit.Id = id;
  Props(B, edit);
  EXPECT_TRUE(Errors(*BLog).empty());
  EXPECT_EQ(Row(id).Description, "second");
  EXPECT_EQ(Row(id).ModifierId, Colleague);
  EXPECT_EQ(Row(id).CreatorId, Owner);
  EXPECT_EQ(BLog->WithCode(ccUpdate | chBookmarks).size(), 1u);
  EXPECT_EQ(CategoryCount(1), 1u);
  EXPECT_EQ(ProjectStatsCount(), 1);

  // Without [modify] the edit is refused.
  Grant(Colleague, Project, pcBookmarks, prView | prAdd);
  // The reverse of the first case: [add] without [modify] does not allow changing a row that
  // exists.
  BLog->Clear();
  edit.Description = "third";
  Props(B, edit);
  EXPECT_EQ(Errors(*BLog), std::vector<int32_t>{srverr::kBookmarkPropsModifyRefused});
  EXPECT_EQ(Row(id).Description, "second");
}

TEST_F(BookmarkOps, PropsMergesKeywordsAndFilesUnderACategoryByName) {
  SetProject([](TEnumProject& p) { p.Keywords = " optics, lens "; });
  // Both sessions follow the categories; both hear the counts.
  OnServer([&] {
    A->CategoryEnum(kCategoryStream, Project);
    B->CategoryEnum(kCategoryStream, Project);
  });
  ForgetAll();
  // Category -1 together with a name files the bookmark under that name, and the category found or
  // made has an id above 1. Of the keywords "lens, prism" only "prism" is new to the project.
  Props(A, Submitted("https://p.example/", "prism", -1), "Prisms", "lens, prism");
  const TEnumBookmark row = RowByUrl("https://p.example/");
  ASSERT_GT(row.CategoryId, 1);
  EXPECT_EQ(CategoryCount(row.CategoryId), 1u);

  std::string keywords;
  OnServer([&] {
    TEnumProject* p = nullptr;
    // GetProject hands out an object that has to go back through ReleaseProject, so the keywords
    // are copied while it is held. A failing ASSERT inside the lambda leaves only the lambda, not
    // the test.
    ASSERT_TRUE(Server->GetProject(Project, p));
    keywords = p->Keywords;
    Server->ReleaseProject(p);
  });
  EXPECT_NE(keywords.find("optics"), std::string::npos);
  EXPECT_NE(keywords.find("prism"), std::string::npos);
  EXPECT_EQ(keywords.find("lens"), keywords.rfind("lens"));  // no duplicate
  const auto notices = Heard(bkProjects, 0x8600);
  ASSERT_EQ(notices.size(), 1u);
  TProjectKeywords record;
  ASSERT_TRUE(LoadRecordText(notices[0].Data, record));
  EXPECT_EQ(record.ProjectId, static_cast<uint32_t>(Project));
  EXPECT_EQ(record.Keywords, keywords);

  auto countsHeard = [](const TMessageLog& log) {
    return log.WithCode(ccUpdate | chCategories).size();
  };
  EXPECT_EQ(countsHeard(*ALog), 1u);
  EXPECT_EQ(countsHeard(*BLog), 1u) << "another client's list of the categories shows the new count";

  // Keywords the project holds already change nothing and are not announced.
  ForgetAll();
  // Both keywords are known by now, though in another order than stored. The row check at the end
  // shows that the save did happen, so the missing notice is not the result of a failed request.
  Props(A, Submitted("https://q.example/", "lens", -1), "Prisms", "prism, optics");
  EXPECT_TRUE(Heard(bkProjects, 0x8600).empty());
  ASSERT_GT(RowByUrl("https://q.example/").Id, 0);
}

TEST_F(BookmarkOps, PropsDescriptionAndCommentsUnderTheAuthorLock) {
  TEnumBookmark first = Submitted("https://l.example/", "owner's words");
  // A new comment is sent with id 0; the server numbers it from 1 and clears the bcfNew flag
  // before storing, so flags are instructions to the server and not part of the stored comment.
  first.Comments = {Comment(0, "owner comment", bcfNew, Owner)};
  Props(A, first);
  const int32_t id = RowByUrl("https://l.example/").Id;
  ASSERT_EQ(Row(id).Comments.size(), 1u);
  EXPECT_EQ(Row(id).Comments[0].Id, 1);
  EXPECT_EQ(Row(id).Comments[0].Flags, 0);
  // The lock is switched on only after the owner's save, so that the colleague's edit meets a
  // description and a comment that already belong to someone else.
  SetProject([](TEnumProject& p) { p.Flags |= pfAuthorLock; });

  // The colleague is neither the author nor the creator: the description
  // stays, another user's comment stays, his own new comment is added.
  TEnumBookmark edit = Submitted("https://l.example/", "colleague's words");
  edit.Id = id;
  edit.Keywords = "changed";
  edit.Comments = {Comment(1, "rewritten", bcfChanged, Colleague), Comment(0, "my note", bcfNew, Colleague)};
  Props(B, edit);
  // The two refusals are reported separately and neither stops the save: the keywords change and
  // the colleague's own comment is added as number 2.
  EXPECT_EQ(Errors(*BLog), (std::vector<int32_t>{srverr::kBookmarkPropsDescriptionLocked,
                                                 srverr::kBookmarkCommentsLocked}));
  TEnumBookmark row = Row(id);
  EXPECT_EQ(row.Description, "owner's words");
  EXPECT_EQ(row.Keywords, "changed");  // the rest is saved
  ASSERT_EQ(row.Comments.size(), 2u);
  EXPECT_EQ(row.Comments[0].Text, "owner comment");
  EXPECT_EQ(row.Comments[1].Text, "my note");
  EXPECT_EQ(row.Comments[1].Id, 2);
  EXPECT_EQ(row.Comments[1].UserId, static_cast<uint32_t>(Colleague));
  // The new comment's id is noted for the journal.
  EXPECT_NE(std::find(Noted.begin(), Noted.end(), TNotedId{jkComment, Project, id, 2}), Noted.end());

  // The author changes both.
  ALog->Clear();
  edit.Description = "author's words";
  // Comment 2 was written by the colleague, so under the lock the author may change other users'
  // comments as well as the description.
  edit.Comments = {Comment(2, "edited by the author", bcfChanged)};
  Props(A, edit);
  EXPECT_TRUE(Errors(*ALog).empty());
  row = Row(id);
  EXPECT_EQ(row.Description, "author's words");
  EXPECT_EQ(row.Comments[1].Text, "edited by the author");
}

TEST_F(BookmarkOps, ChangedCommentIdsOutsideTheListAreIgnored) {
  TEnumBookmark first = Submitted("https://c.example/", "d");
  first.Comments = {Comment(0, "one", bcfNew), Comment(0, "two", bcfNew)};
  Props(A, first);
  const int32_t id = RowByUrl("https://c.example/").Id;
  struct TCase {
    uint16_t Id;
    std::vector<std::string> Expected;
  };
  // Comment ids start at 1, so in a list of two, id 2 is the second entry while 0 and 3 lie
  // outside it on either side. The cases share one row, which is why the id that really changes
  // something comes last: run earlier, its "new two" would break the expectations of the others.
  for (const TCase& c : {TCase{0, {"one", "two"}}, TCase{3, {"one", "two"}}, TCase{2, {"one", "new two"}}}) {
    // Starting from the stored row keeps its id and texts. The submitted list holds one comment,
    // yet two remain stored afterwards: comments left out of a save are not deleted.
    TEnumBookmark edit = Row(id);
    edit.Comments = {Comment(c.Id, "new two", bcfChanged)};
    Props(A, edit);
    std::vector<std::string> texts;
    for (const auto& comment : Row(id).Comments) texts.push_back(comment.Text);
    EXPECT_EQ(texts, c.Expected) << "comment id " << c.Id;
  }
}

TEST_F(BookmarkOps, RebookmarkingADeletedPendingRowCountsItOnceMore) {
  const int32_t id = NewBookmark("https://r.example/");
  // Mode 1 only marks the row with 0x40, but that already takes it out of both counters, so they
  // stand at 0 before it is saved again.
  OnServer([&] { A->BookmarkDeletePend(Project, PackIds({id}), 1); });
  ASSERT_EQ(CategoryCount(1), 0u);
  ASSERT_EQ(ProjectStatsCount(), 0);
  TEnumBookmark again = Submitted("https://r.example/", "back", 1);
  Props(A, again);  // found by URL
  EXPECT_EQ(RowByUrl("https://r.example/").Id, id);
  // The mask 0x41 looks at the bookmarked and the deletion bit together; 0x01 means the row is a
  // bookmark again and no longer marked for deletion.
  EXPECT_EQ(Row(id).Status & 0x41, 0x01);
  EXPECT_EQ(CategoryCount(1), 1u);
  EXPECT_EQ(ProjectStatsCount(), 1);
  // Saving it again changes no counter.
  again.Id = id;
  // This time the row is found by id instead of by URL. It is already active, so the counters stay
  // at 1 instead of going to 2.
  Props(A, again);
  EXPECT_EQ(CategoryCount(1), 1u);
  EXPECT_EQ(ProjectStatsCount(), 1);
}

TEST_F(BookmarkOps, OperationsThatNeedAVisitOrAValidIdRefuseWithOurCodes) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* noVisit = NewSession(&log);
  // The session gets a user but opens no visit, so the requests below fail for the missing visit
  // although the owner is the one asking.
  SetSessionUser(noVisit, Owner);
  const std::string one = RecordText(Submitted("https://v.example/", "d"));
  const std::string block = BookmarkList({Submitted("https://v.example/", "d")});
  OnServer([&] {
    noVisit->BookmarkProps(Project, one, "", "");
    noVisit->BookmarkAdd(Project, one);
    noVisit->BookmarkAddBlock(Project, block, "", 0);
  });
  // The parentheses choose the vector constructor that takes a count: three copies of the code,
  // one for each request.
  EXPECT_EQ(Errors(*log), std::vector<int32_t>(3, srverr::kBookmarkNeedsOpenProject));
  TEnumBookmark negative = Submitted("https://v.example/", "d");
  // A does have the project open, so the refusal can only concern the id. The row count then
  // covers all four requests: none of them stored anything.
  negative.Id = -5;
  Props(A, negative);
  EXPECT_EQ(Errors(*ALog), std::vector<int32_t>{srverr::kBookmarkIdInvalid});
  EXPECT_EQ(RowCount(TServerTable::Bookmarks, Project), 0);
}

// ---------------------------------------------------------------------------
// BookmarkAdd and BookmarkAddBlock

TEST_F(BookmarkOps, AddFindsTheRowByUrlAndKeepsItsCreator) {
  const int32_t id = NewBookmark("https://f.example/", "owner's");
  SetProject([](TEnumProject& p) { p.Flags |= pfAuthorLock; });
  TEnumBookmark submitted = Submitted("https://f.example/", "colleague's", 1);
  // The id and creator sent by the client have no effect when the URL is already stored: the row
  // keeps its own id and the owner as creator, and no second row appears.
  submitted.Id = 999;
  submitted.CreatorId = Colleague;
  submitted.Keywords = "k2";
  OnServer([&] { B->BookmarkAdd(Project, RecordText(submitted)); });
  // The lock holds back the description alone; the keywords and the modifier are still written, as
  // with BookmarkProps.
  EXPECT_EQ(Errors(*BLog), std::vector<int32_t>{srverr::kBookmarkAddDescriptionLocked});
  const TEnumBookmark row = Row(id);
  EXPECT_EQ(row.CreatorId, Owner);
  EXPECT_EQ(row.Description, "owner's");
  EXPECT_EQ(row.Keywords, "k2");
  EXPECT_EQ(row.ModifierId, Colleague);
  EXPECT_EQ(RowCount(TServerTable::Bookmarks, Project), 1);
  EXPECT_EQ(CategoryCount(1), 1u);

  // A new URL: the submission becomes the row, made by the caller.
  Grant(Colleague, Project, pcBookmarks, prView);
  BLog->Clear();
  OnServer([&] { B->BookmarkAdd(Project, RecordText(Submitted("https://g.example/", "x"))); });
  EXPECT_EQ(Errors(*BLog), std::vector<int32_t>{srverr::kBookmarkAddRefused});
  OnServer([&] { A->BookmarkAdd(Project, RecordText(Submitted("https://g.example/", "x"))); });
  const TEnumBookmark added = RowByUrl("https://g.example/");
  EXPECT_EQ(added.CreatorId, Owner);
  EXPECT_EQ(added.BookmarkedBy, Owner);
  EXPECT_EQ(CategoryCount(1), 2u);
}

TEST_F(BookmarkOps, AddBlockKeepsActiveBookmarksWithFlagZeroAndStillAddsNewUrls) {
  const int32_t kept = NewBookmark("https://k.example/", "kept", 1);
  const int32_t marked = NewBookmark("https://m.example/", "marked", 1);
  OnServer([&] { A->BookmarkDeletePend(Project, PackIds({marked}), 1); });
  ASSERT_EQ(CategoryCount(1), 1u);
  const std::string block = BookmarkList({Submitted("https://k.example/", "replaced", -1),
                                          Submitted("https://m.example/", "revived", -1),
                                          Submitted("https://n.example/", "new", -1)});
  // With a last argument of 1, the active bookmark stays in category 1. The one marked for
  // deletion is revived with the submitted text and joins the new URL in "Imported", so the counts
  // become 1 and 2, and the project total 3.
  OnServer([&] { A->BookmarkAddBlock(Project, block, "Imported", 1); });
  EXPECT_TRUE(Errors(*ALog).empty());
  EXPECT_EQ(Row(kept).Description, "kept");
  EXPECT_EQ(Row(kept).CategoryId, 1);
  const TEnumBookmark revived = Row(marked);
  EXPECT_EQ(revived.Status & 0x41, 0x01);
  EXPECT_EQ(revived.Description, "revived");
  const int32_t imported = revived.CategoryId;
  EXPECT_GT(imported, 1);
  EXPECT_EQ(RowByUrl("https://n.example/").CategoryId, imported);
  EXPECT_EQ(CategoryCount(1), 1u);
  EXPECT_EQ(CategoryCount(imported), 2u);
  EXPECT_EQ(ProjectStatsCount(), 3);

  // Without the flag an active bookmark moves to the block's category, counted once.
  OnServer([&] { A->BookmarkAddBlock(Project, block, "Imported", 0); });
  EXPECT_EQ(Row(kept).CategoryId, imported);
  EXPECT_EQ(Row(kept).Description, "kept");  // an active bookmark keeps its own texts
  EXPECT_EQ(CategoryCount(1), 0u);
  EXPECT_EQ(CategoryCount(imported), 3u);
  EXPECT_EQ(ProjectStatsCount(), 3);
  EXPECT_EQ(RowCount(TServerTable::Bookmarks, Project), 3);
}

// ---------------------------------------------------------------------------
// Stamps

// Replicas take a change only when it is stamped later than the copy they
// hold: every save of one bookmark is, even within one tick of the clock.
TEST_F(BookmarkOps, EverySaveOfABookmarkWithinOneClockTickIsStampedLater) {
  const int32_t id = NewBookmark("https://t.example/", "first");
  ASSERT_GT(id, 0);
  // The clock now returns one fixed value, so copying it into the row would give successive saves
  // equal stamps and the strict comparison below would fail.
  OnServer([&] { Server->Clock.UtcNow = [] { return 46500.0; }; });
  TEnumBookmark edit = Submitted("https://t.example/", "edited");
  edit.Id = id;
  const std::string comment = RecordText(Comment(0, "a remark", bcfNew));
  const std::string block = BookmarkList({Submitted("https://t.example/", "in a block", -1)});
  // Each way of saving has its own path to the row, so each is listed with a name that appears in
  // the failure message. A save path added to the server needs an entry here to be covered.
  const std::pair<const char*, std::function<void()>> saves[] = {
      {"properties", [&] { Props(A, edit); }},
      {"add by address", [&] { OnServer([&] { A->BookmarkAdd(Project, RecordText(Submitted("https://t.example/", "again"))); }); }},
      {"update", [&] { OnServer([&] { A->BookmarkUpdate(Project, id, "updated", comment, 3); }); }},
      {"block", [&] { OnServer([&] { A->BookmarkAddBlock(Project, block, "Imported", 0); }); }},
      {"properties again", [&] { Props(A, edit); }},
  };
  // The saves run in order on the same row, so each has to pass the stamp left by the one before,
  // including the second run of the properties path.
  for (const auto& [what, save] : saves) {
    const double before = Row(id).LastModified;
    save();
    // A refused save would also leave the stamp unchanged; checking the errors first tells the two
    // failures apart.
    EXPECT_TRUE(Errors(*ALog).empty()) << what;
    EXPECT_GT(Row(id).LastModified, before) << what;
  }
}

// ---------------------------------------------------------------------------
// BookmarkUpdate

TEST_F(BookmarkOps, UpdateHonoursTheLockAndDoesNotReportARefusedComment) {
  TEnumBookmark first = Submitted("https://u.example/", "owner's");
  first.Comments = {Comment(0, "owner comment", bcfNew)};
  Props(A, first);
  const int32_t id = RowByUrl("https://u.example/").Id;
  SetProject([](TEnumProject& p) { p.Flags |= pfAuthorLock; });
  const std::string changed = RecordText(Comment(1, "hijacked", bcfChanged));
  // The last argument selects what is written: 1 takes the comment, 2 the description and 3 both.
  OnServer([&] { B->BookmarkUpdate(Project, id, "colleague's", changed, 3); });
  // Only the description is reported. BookmarkProps also sends kBookmarkCommentsLocked for another
  // user's comment, whereas here that comment is left unchanged without an error.
  EXPECT_EQ(Errors(*BLog), std::vector<int32_t>{srverr::kBookmarkDescriptionLocked});
  EXPECT_EQ(Row(id).Description, "owner's");
  EXPECT_EQ(Row(id).Comments[0].Text, "owner comment");
  EXPECT_EQ(Row(id).ModifierId, Colleague);

  const std::string added = RecordText(Comment(0, "a remark", bcfNew));
  BLog->Clear();
  // With 1 the description is not looked at, so there is no lock error for it, and adding a
  // comment of one's own is allowed under the lock.
  OnServer([&] { B->BookmarkUpdate(Project, id, "ignored", added, 1); });
  EXPECT_TRUE(Errors(*BLog).empty());
  ASSERT_EQ(Row(id).Comments.size(), 2u);
  EXPECT_EQ(Row(id).Comments[1].Text, "a remark");
  EXPECT_EQ(Row(id).Description, "owner's");

  Grant(Colleague, Project, pcBookmarks, prView);
  BLog->Clear();
  OnServer([&] { B->BookmarkUpdate(Project, id, "x", added, 1); });
  EXPECT_EQ(Errors(*BLog), std::vector<int32_t>{srverr::kBookmarkUpdateRefused});
  EXPECT_EQ(Row(id).Comments.size(), 2u);
}

TEST_F(BookmarkOps, UpdateOfADeletedPendingBookmarkBringsItBackCounted) {
  const int32_t id = NewBookmark("https://b.example/");
  OnServer([&] { A->BookmarkDeletePend(Project, PackIds({id}), 1); });
  ASSERT_EQ(CategoryCount(1), 0u);
  // Only the description is sent, so the comment can be empty. The update also clears 0x40 and
  // puts the bookmark back into both counters.
  OnServer([&] { A->BookmarkUpdate(Project, id, "back", {}, 2); });
  EXPECT_EQ(Row(id).Status & 0x40, 0);
  EXPECT_EQ(Row(id).Description, "back");
  EXPECT_EQ(CategoryCount(1), 1u);
  EXPECT_EQ(ProjectStatsCount(), 1);
}

// ---------------------------------------------------------------------------
// BookmarkDeletePend

TEST_F(BookmarkOps, PermanentDeletionInASharedProjectIsForAdministrators) {
  const int32_t id = NewBookmark("https://d.example/");
  // Mode 2 deletes permanently, where mode 1 only marks the row. The colleague is refused for not
  // being an administrator, and the row stays bookmarked.
  OnServer([&] { B->BookmarkDeletePend(Project, PackIds({id}), 2); });
  const auto errors = BLog->WithCode(chError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Value, srverr::kBookmarkPurgeRefused);
  EXPECT_NE(errors[0].Text.find("Only administrators can permanently delete bookmarks"), std::string::npos);
  EXPECT_EQ(Row(id).Status & 0x01, 0x01);

  const int32_t admin = NewUser("chief", "pw", true);
  // The administrator is given [delete] as well, so this does not show whether administrator
  // status alone would be enough.
  Grant(admin, Project, pcBookmarks, prDelete);
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* chief = Searcher(admin, Project, log);
  OnServer([&] { chief->BookmarkDeletePend(Project, PackIds({id}), 2); });
  EXPECT_TRUE(Errors(*log).empty());
  // Permanent deletion clears the bookmarked bit and lowers the category count, but the row itself
  // can still be read.
  EXPECT_EQ(Row(id).Status & 0x01, 0);  // stays as a navigation entry
  EXPECT_EQ(Heard(bkBookmarks, ccNote3).size(), 1u);
  EXPECT_EQ(CategoryCount(1), 0u);

  Grant(Colleague, Project, pcBookmarks, prView);
  BLog->Clear();
  // Marking for deletion needs no administrator but does need [delete], which the colleague no
  // longer has.
  OnServer([&] { B->BookmarkDeletePend(Project, PackIds({id}), 1); });
  EXPECT_EQ(Errors(*BLog), std::vector<int32_t>{srverr::kBookmarkDeleteRefused});
}

TEST_F(BookmarkOps, PermanentDeletionInAPersonalProjectNeedsNoAdministrator) {
  const int32_t personal = NewProject("Mine", Owner, fkProject, pfPersonal);
  TEnumBookmark b = Submitted("https://own.example/", "d");
  const std::string text = RecordText(b);
  OnServer([&] { A->BookmarkProps(personal, text, "", ""); });
  // The second argument names the project to search; without it the look-up would go to the shared
  // project, where this URL was never saved.
  const int32_t id = RowByUrl("https://own.example/", personal).Id;
  // The mode is the one refused to the colleague in the shared project; here the owner may use it
  // on a personal project.
  OnServer([&] { A->BookmarkDeletePend(personal, PackIds({id}), 2); });
  EXPECT_TRUE(Errors(*ALog).empty());
  EXPECT_EQ(RowByUrl("https://own.example/", personal).Status & 0x01, 0);
}

// ---------------------------------------------------------------------------
// BookmarkTransfer and BookmarkChangeCategory

TEST_F(BookmarkOps, TransferNeedsExactlyOneModeAndTheRights) {
  const int32_t id = NewBookmark("https://t.example/");
  const int32_t target = NewProject("Target", Owner);
  const std::string ids = PackIds({id});
  ForgetAll();
  OnServer([&] {
    // Mode 1 copies and mode 2 moves. Both at once (3) or neither (0) is dropped without an error,
    // a notice or a row in the target, which is why the logs are emptied just before.
    A->BookmarkTransfer(Project, target, 3, "", ids, 0);
    A->BookmarkTransfer(Project, target, 0, "", ids, 0);
  });
  EXPECT_TRUE(ALog->All().empty());
  EXPECT_TRUE(Heard(bkBookmarks).empty());
  EXPECT_EQ(RowCount(TServerTable::Bookmarks, target), 0);

  // The colleague may not add in the target, nor (for a move) delete in the source.
  struct TCase {
    int32_t Mode;
    uint8_t SourceRights, TargetRights;
    int32_t Expected;
  };
  // In each case the other project grants everything the mode needs, so the expected code names
  // the one right that is missing: [view] in the source for a copy, [delete] in the source for a
  // move, and [add] in the target for both.
  for (const TCase& c : {TCase{1, prAdd, kAll, srverr::kBookmarkTransferViewRefused},
                         TCase{2, prView, kAll, srverr::kBookmarkTransferDeleteRefused},
                         TCase{1, prView, prView, srverr::kBookmarkTransferAddRefused},
                         TCase{2, kAll, prView, srverr::kBookmarkTransferAddRefused}}) {
    Grant(Colleague, Project, pcBookmarks, c.SourceRights);
    Grant(Colleague, target, pcBookmarks, c.TargetRights);
    BLog->Clear();
    OnServer([&] { B->BookmarkTransfer(Project, target, c.Mode, "", ids, 0); });
    EXPECT_EQ(Errors(*BLog), std::vector<int32_t>{c.Expected}) << "mode " << c.Mode;
  }
  EXPECT_EQ(RowCount(TServerTable::Bookmarks, target), 0);
}

TEST_F(BookmarkOps, TransferCopiesThroughTheSessionsBlock) {
  const int32_t id = NewBookmark("https://copy.example/", "to copy");
  const int32_t target = NewProject("Target", Owner);
  // The rows arrive in the target under the category named here, where the copy is counted; the
  // original stays an active bookmark in the source.
  OnServer([&] { A->BookmarkTransfer(Project, target, 1, "Copied", PackIds({id}), 0); });
  EXPECT_TRUE(Errors(*ALog).empty());
  const TEnumBookmark copy = RowByUrl("https://copy.example/", target);
  EXPECT_EQ(copy.Status & 0x41, 0x01);
  EXPECT_EQ(copy.Description, "to copy");
  EXPECT_EQ(CategoryCount(copy.CategoryId, target), 1u);
  EXPECT_EQ(Row(id).Status & 0x41, 0x01);  // the original stays
}

TEST_F(BookmarkOps, ChangeCategoryByNameMovesTheBookmarks) {
  const int32_t a = NewBookmark("https://x.example/");
  const int32_t b = NewBookmark("https://y.example/");
  Grant(Colleague, Project, pcBookmarks, prView);
  // As with BookmarkProps, -1 with a name means the category of that name. The refusal comes
  // before any row is moved, so the first bookmark is still in category 1.
  OnServer([&] { B->BookmarkChangeCategory(Project, -1, PackIds({a, b}), "Moved"); });
  EXPECT_EQ(Errors(*BLog), std::vector<int32_t>{srverr::kBookmarkChangeCategoryRefused});
  EXPECT_EQ(Row(a).CategoryId, 1);

  OnServer([&] { A->BookmarkChangeCategory(Project, -1, PackIds({a, b}), "Moved"); });
  const int32_t moved = Row(a).CategoryId;
  EXPECT_GT(moved, 1);
  EXPECT_EQ(Row(b).CategoryId, moved);
  EXPECT_EQ(CategoryCount(moved), 2u);
  EXPECT_EQ(CategoryCount(1), 0u);
  // Both rows are announced in one notice, while the counters move by two: category 1 from 2 to 0
  // and the new category from 0 to 2.
  EXPECT_EQ(Heard(bkBookmarks, ccNote2).size(), 1u);
}

// ---------------------------------------------------------------------------
// BookmarkGetByUrl, BookmarkEnum

TEST_F(BookmarkOps, GetByUrlAnswersTheBookmarkOrAnEmptyText) {
  const int32_t id = NewBookmark("https://q.example/", "asked");
  OnServer([&] {
    // The first argument comes back as Value, which lets a client match answers to questions. An
    // unknown URL and an unknown project both give an empty text and no error.
    A->BookmarkGetByUrl(11, Project, "https://q.example/");
    A->BookmarkGetByUrl(12, Project, "https://unknown.example/");
    A->BookmarkGetByUrl(13, Project + 1000, "https://q.example/");
  });
  const auto answers = ALog->WithCode(chBookmarkProps);
  ASSERT_EQ(answers.size(), 3u);
  TEnumBookmark found;
  ASSERT_TRUE(LoadRecordText(answers[0].Text, found));
  EXPECT_EQ(answers[0].Value, 11);
  EXPECT_EQ(found.Id, id);
  EXPECT_EQ(found.Description, "asked");
  EXPECT_EQ(answers[1].Value, 12);
  EXPECT_TRUE(answers[1].Text.empty());
  EXPECT_EQ(answers[2].Value, 13);
  EXPECT_TRUE(answers[2].Text.empty());
  EXPECT_TRUE(Errors(*ALog).empty());

  // Without [view] the bookmark is not handed out.
  Grant(Colleague, Project, pcBookmarks, prAdd);
  OnServer([&] { B->BookmarkGetByUrl(14, Project, "https://q.example/"); });
  EXPECT_EQ(Errors(*BLog), std::vector<int32_t>{srverr::kBookmarkViewRefused});
  // The refusal adds an error but does not replace the answer: the question still gets its empty
  // text.
  ASSERT_EQ(BLog->WithCode(chBookmarkProps).size(), 1u);
  EXPECT_TRUE(BLog->WithCode(chBookmarkProps)[0].Text.empty());
}

TEST_F(BookmarkOps, EnumSendsTheBookmarksAfterTheViewCheck) {
  const int32_t a = NewBookmark("https://1.example/");
  const int32_t b = NewBookmark("https://2.example/");
  const int32_t c = NewBookmark("https://3.example/");
  OnServer([&] { A->BookmarkDeletePend(Project, PackIds({b}), 1); });
  struct TCase {
    uint8_t DeletedOnly;
    std::vector<int32_t> Expected;
  };
  uint32_t handle = 720;
  // With DeletedOnly at 0 the list includes the row marked for deletion, so all three ids are
  // sent; with 1 only that row is.
  for (const TCase& t : {TCase{0, {a, b, c}}, TCase{1, {b}}}) {
    ++handle;
    OnServer([&] { B->BookmarkEnum(handle, Project, 0, t.DeletedOnly, 0, 0); });
    const auto messages = Drive(B, *BLog, handle, chBookmarks);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].Code, 0x8400 | chBookmarks);
    // The header gives the lowest and highest id of the whole table. It stays (a, c) even when
    // only b is sent, so it must not be read as the range of the rows that follow.
    EXPECT_EQ(HeaderOf(messages[0].Text), std::make_pair(a, c));
    std::vector<int32_t> ids;
    for (const TMessage& m : Chunks(messages, chBookmarks)) {
      const auto list = ListOf<TEnumBookmarks>(m.Text);
      for (const auto& item : list->Items()) ids.push_back(item->Id);
    }
    EXPECT_EQ(ids, t.Expected);
  }

  // No view right: the error and one empty final chunk; an unknown project: only the chunk.
  Grant(Colleague, Project, pcBookmarks, prAdd);
  BLog->Clear();
  OnServer([&] {
    B->BookmarkEnum(730, Project, 0, 0, 0, 0);
    B->BookmarkEnum(731, Project + 1000, 0, 0, 0, 0);
  });
  EXPECT_EQ(Errors(*BLog), std::vector<int32_t>{srverr::kBookmarkViewRefused});
  const auto ends = BLog->WithCode(scChunk | chBookmarks);
  // Both requests end with a chunk under their own handle, so a client waiting for the end of the
  // list gets one whether it was refused or the project is unknown.
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].Value, 730);
  EXPECT_TRUE(ends[0].Text.empty());
  EXPECT_EQ(ends[1].Value, 731);
}

TEST_F(BookmarkOps, EnumPassesWhatTheClientHoldsAndReportsGaps) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(NewBookmark("https://h" + std::to_string(i) + ".example/"));
  OnServer([&] {
    TTableHold t = Server->Table(TServerTable::Bookmarks, Project);
    // FindKey looks up values in the index selected here, so the field has to be set before the
    // loop. Deleting straight from the table leaves real gaps in the ids, unlike
    // BookmarkDeletePend, which keeps the row.
    t->SetIndexFieldNames("BookmarkId");
    for (int32_t gone : {ids[2], ids[3]}) {
      ASSERT_TRUE(t->FindKey({gone}));
      ASSERT_TRUE(t->Delete());
    }
  });
  // The client holds every id up to ids[4], newer than every row.
  OnServer([&] { B->BookmarkEnum(740, Project, 99999.0, 0, ids[0], ids[4]); });
  const auto messages = Drive(B, *BLog, 740, chBookmarks);
  std::vector<int32_t> sent;
  for (const TMessage& m : Chunks(messages, chBookmarks)) {
    const auto list = ListOf<TEnumBookmarks>(m.Text);
    for (const auto& item : list->Items()) sent.push_back(item->Id);
  }
  EXPECT_EQ(sent, std::vector<int32_t>{ids[5]});
  TRanges gaps;
  for (const TMessage& m : messages)
    if (m.Code == (scDeletedRanges | chBookmarks))
      for (const auto& r : RangesOf(m.Text)) gaps.push_back(r);
  // The client believes it holds rows 2 and 3, so it has to be told that they are gone; two
  // neighbouring ids come as a single range.
  EXPECT_EQ(gaps, (TRanges{{ids[2], ids[3]}}));
}

// ---------------------------------------------------------------------------
// Settings records

TEST_F(BookmarkOps, AlarmAndSnippetSettingsAreStoredWithTheUser) {
  TAlarmSettingsDB alarm;
  alarm.Message = "stand up";
  alarm.Periodic = 1;
  alarm.Period = 60000;
  TSnippetConfig snippets;
  snippets.WarningSize = 42;
  snippets.AnnotatePrompt = 1;
  std::string snippetText;
  SaveBlockToStr(kRecordVersion, TSnippetConfig::Tag,
                 [&](TStream& s, uint16_t v) { snippets.SaveToStream(s, v); }, snippetText);
  OnServer([&] {
    A->UserAlarmSettings(RecordText(alarm));
    A->UserSnippetSettings(snippetText);
    // The broken text comes last and must cost only its own request: it gives the single error,
    // and both records stored before it are still intact below.
    A->UserAlarmSettings("not a record");
  });
  EXPECT_EQ(Errors(*ALog).size(), 1u);  // the broken record, nothing else
  // At least one user update is expected for each of the two valid records; the check leaves room
  // for further ones.
  EXPECT_GE(Heard(bkUsers, ccUpdate).size(), 2u);
  OnServer([&] {
    TTableHold t = Server->Table(TServerTable::Users);
    t->SetIndexFieldNames("UserId");
    ASSERT_TRUE(t->FindKey({Owner}));
    // ReadUserRow reads the row the table now stands on, so FindKey has to succeed first, and the
    // object it returns goes back through ReleaseUser.
    TEnumUser* read = Server->ReadUserRow(t.Get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->AlarmSettings, alarm);
    EXPECT_EQ(read->SnippetConfig, snippets);
    Server->ReleaseUser(read);
  });
}

}  // namespace

// The snippet operations of a session: listing with its view check,
// storing with the size limit, blocks, category changes, deletion and
// transfers with their rights.
#include "ItemTransferTestUtil.h"
#include "server/AsyncStreams.h"
#include "server/KeylessList.h"
#include "server/PackedIds.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// The tests call a session's operations directly inside OnServer and then compare two things: the
// errors and chunks in the session's message log, and what the server has stored. Member gives a
// session of a user visiting a project; its log is mostly cleared before the call under test, so
// that messages from joining don't count. SnippetText and ListText build the record texts a client
// would send. Rights, limits and existing snippets are set up on the server beforehand, without
// going through the session.
class SnippetOps : public ItemTransferTest {
 protected:
  // An id of 0 makes SnippetUpdate store a new snippet; the id of a stored one makes it an edit.
  static std::string SnippetText(const std::string& content, int32_t id = 0, int32_t category = 0) {
    TEnumSnippet s;
    s.Id = id;
    s.Content = content;
    s.CategoryId = category;
    return RecordText(s);
  }
  // With a source project each entry also names the snippet it was copied from, so sourceIds needs
  // at least as many elements as texts. Without one, sourceIds is not read.
  static std::string ListText(const std::vector<std::string>& texts, int32_t sourceProject = 0,
                              const std::vector<int32_t>& sourceIds = {}) {
    TEnumSnippets list;
    for (size_t i = 0; i < texts.size(); ++i) {
      TEnumSnippet* s = list.AddNew();
      s->Content = texts[i];
      if (sourceProject) {
        s->ProjectId = sourceProject;
        s->Id = sourceIds[i];
      }
    }
    return ChunkText(list);
  }
  // The codes stay in the order of the log, so the comparisons also check the order of the
  // refusals.
  std::vector<uint16_t> ErrorCodes(const TMessageLog& log) {
    std::vector<uint16_t> out;
    for (const TDoErrorRec& e : SessionErrors(log)) out.push_back(e.Code);
    return out;
  }
};

TEST_F(SnippetOps, EnumListsTheProjectsSnippetsAndRefusesWithAnEmptyChunk) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 25; ++i) ids.push_back(NewSnippet(Source, "snippet " + std::to_string(i), Drawings));
  // Marks two of the 25 as deleted; they remain stored, which both listings below rely on.
  OnServer([&] { Server->SetSnippetsDeleted(Owner, Source, 1, {ids[3], ids[7]}); });

  std::shared_ptr<TMessageLog> log;
  TRecordedSession* owner = Member(Owner, Source, &log);
  OnServer([&] { owner->SnippetEnum(41, Source, 0, 0, 0, 0); });
  std::vector<int32_t> seen;
  for (const TMessage& chunk : DriveChunks(owner, *log, 41, chSnippets)) {
    TKeylessList<TEnumSnippets, TEnumSnippet> list;
    TMemoryStream s(chunk.Text);
    ASSERT_TRUE(list.LoadFromStream(s));
    for (const auto& snippet : list.Items()) {
      seen.push_back(snippet->Id);
      EXPECT_EQ(snippet->ProjectId, Source);
      EXPECT_FALSE(snippet->Content.empty());
    }
  }
  // Equal vectors mean all 25 ids in creation order without repeats, the two marked ones included.
  EXPECT_EQ(seen, ids);

  // Only the deleted-pending ones, without their texts.
  log->Clear();
  // The filter 0x03 narrows the listing to marked snippets, and a new request id keeps its chunks
  // apart from those of request 41.
  OnServer([&] { owner->SnippetEnum(42, Source, 0, 0x03, 0, 0); });
  seen.clear();
  for (const TMessage& chunk : DriveChunks(owner, *log, 42, chSnippets)) {
    TKeylessList<TEnumSnippets, TEnumSnippet> list;
    TMemoryStream s(chunk.Text);
    ASSERT_TRUE(list.LoadFromStream(s));
    for (const auto& snippet : list.Items()) {
      seen.push_back(snippet->Id);
      EXPECT_TRUE(snippet->Content.empty());
    }
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{ids[3], ids[7]}));

  std::shared_ptr<TMessageLog> otherLog;
  TRecordedSession* other = Member(Other, Source, &otherLog);
  otherLog->Clear();
  OnServer([&] { other->SnippetEnum(43, Source, 0, 0, 0, 0); });
  // Other has no right to view snippets here. Besides the error, request 43 still gets its one
  // chunk, so the stream is answered and not left open.
  EXPECT_EQ(ErrorCodes(*otherLog), std::vector<uint16_t>{srverr::kSnippetViewRefused});
  auto chunks = otherLog->WithCode(scChunk | chSnippets);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].Value, 43);
  EXPECT_TRUE(chunks[0].Text.empty());
}

TEST_F(SnippetOps, NewSnippetsMustFitTheLimitButEditsNeverAreRefused) {
  // The second number is the limit for snippets, 100 bytes here, of which the next line uses 60.
  SetLimits(10000000, 100);
  NewSnippet(Source, std::string(60, 'a'), Drawings);
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* owner = Member(Owner, Source, &log);

  struct TCase {
    const char* Name;
    size_t Length;
    bool Stored;
  };
  // The cases build on each other and must stay in this order: 60 + 41 = 101 is refused, 60 + 40 =
  // 100 fits exactly, and after that even one more byte is refused.
  const TCase cases[] = {{"one byte over", 41, false}, {"exactly full", 40, true}, {"over once full", 1, false}};
  int32_t fitted = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    log->Clear();
    const size_t before = AllSnippets(Source).size();
    OnServer([&] { owner->SnippetUpdate(Source, SnippetText(std::string(c.Length, 'b')), "Notes"); });
    EXPECT_EQ(AllSnippets(Source).size(), before + (c.Stored ? 1 : 0));
    if (c.Stored) {
      EXPECT_TRUE(SessionErrors(*log).empty());
      // The new snippet is the last in the list; its id is needed for the edits below.
      fitted = AllSnippets(Source).back().Id;
    } else {
      auto errors = SessionErrors(*log);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].Code, srverr::kSnippetOverLimit);
      // The limit is shown in megabytes, so 100 bytes appear as 0 MB.
      EXPECT_EQ(errors[0].Text, std::string("Snippets exceed size limit setting (0 MB)\r\n\r\n") +
                                    "Delete obsolete resources, or contact your Administrator with above details");
    }
  }
  EXPECT_EQ(Totals(Source).SnippetBytes, 100u);
  // The record was sent with category 0, so the category comes from the name "Notes" passed beside
  // it.
  EXPECT_EQ(Snippet(Source, fitted).CategoryId, Notes);
  EXPECT_EQ(Counts(Source, Notes).Snippets, 1u);

  // An edit that grows past the limit is stored, and the total follows it.
  log->Clear();
  // Passing the id makes this an edit, which skips the limit check: 100 - 40 + 70 = 130 bytes, 30
  // over the limit.
  OnServer([&] { owner->SnippetUpdate(Source, SnippetText(std::string(70, 'c'), fitted, Notes), {}); });
  EXPECT_TRUE(SessionErrors(*log).empty());
  EXPECT_EQ(Snippet(Source, fitted).Content.size(), 70u);
  EXPECT_EQ(Totals(Source).SnippetBytes, 130u);
  EXPECT_FALSE(Heard(bkProjects, ccNote3).empty());  // the limits status went out
  // Shrinking it gives the bytes back.
  OnServer([&] { owner->SnippetUpdate(Source, SnippetText("tiny", fitted, Notes), {}); });
  // 130 - 70 + 4 = 64: the 60 bytes of the first snippet and the four of "tiny".
  EXPECT_EQ(Totals(Source).SnippetBytes, 64u);
  EXPECT_EQ(AllSnippets(Source).size(), 2u);
}

// The session checks two different rights, add for a record without an id and modify for one with
// an id, and beyond them requires that the user has the project open.
TEST_F(SnippetOps, UpdateNeedsItsRightAndAnOpenProject) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* other = Member(Other, Source, &log);
  log->Clear();
  OnServer([&] { other->SnippetUpdate(Source, SnippetText("new"), {}); });
  // Stored directly on the server, so that the modify check has a real snippet to refuse.
  const int32_t id = NewSnippet(Source, "existing", Drawings);
  OnServer([&] { other->SnippetUpdate(Source, SnippetText("changed", id, Drawings), {}); });
  EXPECT_EQ(ErrorCodes(*log), (std::vector<uint16_t>{srverr::kSnippetAddRefused, srverr::kSnippetModifyRefused}));
  auto errors = SessionErrors(*log);
  EXPECT_EQ(errors[0].Text,
            "Snippets [add] privilege required for project 'Field Study'.\r\n\r\nIf required, contact "
            "your Administrator with above details.");
  EXPECT_EQ(Snippet(Source, id).Content, "existing");

  std::shared_ptr<TMessageLog> bareLog;
  // This session gets its user but no visit, unlike one from Member. Owner's rights are not in
  // question, so the refusal comes from the missing visit alone.
  TRecordedSession* bare = NewSession(&bareLog);
  SetSessionUser(bare, Owner);
  bareLog->Clear();
  OnServer([&] { bare->SnippetUpdate(Source, SnippetText("no visit"), {}); });
  EXPECT_EQ(ErrorCodes(*bareLog), std::vector<uint16_t>{srverr::kSnippetNeedsOpenProject});
  // Only "existing" is there: neither the refused add nor the update without a visit left a
  // snippet behind.
  EXPECT_EQ(AllSnippets(Source).size(), 1u);
}

TEST_F(SnippetOps, AddBlockStoresWhatFitsAndReportsTheRest) {
  // Room for six of the ten 100-byte snippets sent below; the block is stored in part and not
  // refused as a whole.
  SetLimits(10000000, 600);
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* owner = Member(Owner, Source, &log);
  log->Clear();
  std::vector<std::string> texts(10, std::string(100, 'x'));
  OnServer([&] { owner->SnippetAddBlock(Source, ListText(texts), "Imported"); });

  auto stored = AllSnippets(Source);
  EXPECT_EQ(stored.size(), 6u);
  const int32_t imported = CategoryId(Source, "Imported");
  for (const TEnumSnippet& s : stored) {
    EXPECT_EQ(s.CategoryId, imported);
    EXPECT_EQ(s.CreatorId, Owner);
  }
  EXPECT_EQ(Counts(Source, imported).Snippets, 6u);
  auto errors = SessionErrors(*log);
  // The four that did not fit are reported together in one error, not in one each.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, srverr::kSnippetsNotAdded);
  // rfind with position 0 tests only the beginning of the text, so what follows the blank line is
  // left open.
  EXPECT_EQ(errors[0].Text.rfind("Unable to add 4 snippet(s) - size limit setting exceeded (0 MB)\r\n\r\n", 0), 0u);
}

// An entry that names a source project and id is stored with the text the server holds there, not
// with the text sent along; this needs the right to read the source.
TEST_F(SnippetOps, AddBlockCopiesSourceTextsOnlyFromProjectsTheUserMayRead) {
  const int32_t original = NewSnippet(Target, "the original text", 1);
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* owner = Member(Owner, Source, &log);
  log->Clear();
  OnServer([&] { owner->SnippetAddBlock(Source, ListText({"stale copy"}, Target, {original}), {}); });
  auto stored = AllSnippets(Source);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].Content, "the original text");
  EXPECT_TRUE(SessionErrors(*log).empty());

  // A user who may add here but not read the source gets no text of it.
  Grant(Other, Source, pcSnippets, prView | prAdd);
  std::shared_ptr<TMessageLog> otherLog;
  TRecordedSession* other = Member(Other, Source, &otherLog);
  otherLog->Clear();
  OnServer([&] { other->SnippetAddBlock(Source, ListText({"stale copy"}, Target, {original}), {}); });
  EXPECT_EQ(ErrorCodes(*otherLog), std::vector<uint16_t>{srverr::kSnippetSourceRefused});
  // Still only the owner's copy: on refusal the entry is dropped altogether, and the text sent
  // with it is not stored instead.
  EXPECT_EQ(AllSnippets(Source).size(), 1u);
}

TEST_F(SnippetOps, ChangeCategoryByNameMovesTheSnippets) {
  const int32_t a = NewSnippet(Source, "a", Drawings), b = NewSnippet(Source, "b", Drawings);
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* owner = Member(Owner, Source, &log);
  // The category id is -1, so the name decides where the snippets go.
  OnServer([&] { owner->SnippetChangeCategory(Source, -1, PackIds({a, b}), "Sorted"); });
  const int32_t sorted = CategoryId(Source, "Sorted");
  EXPECT_EQ(Snippet(Source, a).CategoryId, sorted);
  EXPECT_EQ(Counts(Source, sorted).Snippets, 2u);
  EXPECT_EQ(Counts(Source, Drawings).Snippets, 0u);

  std::shared_ptr<TMessageLog> otherLog;
  TRecordedSession* other = Member(Other, Source, &otherLog);
  otherLog->Clear();
  // Snippet a is in "Sorted" by now, so a move to Drawings that slipped through would show in the
  // last check.
  OnServer([&] { other->SnippetChangeCategory(Source, Drawings, PackIds({a}), {}); });
  EXPECT_EQ(ErrorCodes(*otherLog), std::vector<uint16_t>{srverr::kSnippetCategoryRefused});
  EXPECT_EQ(Snippet(Source, a).CategoryId, sorted);
}

TEST_F(SnippetOps, DeletingForGoodInASharedProjectIsForAdministrators) {
  int32_t personal = 0;
  OnServer([&] {
    personal = Server->CreateFolder(1, Owner, pfPersonal, "Own notes", fkProject);
    Server->GrantOwnerRights(Owner, personal);
  });
  // Admin gets rights in the shared project, so that his case and the owner's differ in who may
  // purge.
  Grant(Admin, Source, pcSnippets, 15);
  struct TCase {
    const char* Name;
    int32_t* Project;
    int32_t* User;
    uint8_t Mode;
    bool Removed;
    std::vector<uint16_t> Errors;
  };
  // Mode 2 removes a snippet for good and mode 1 only marks it. The owner is refused mode 2 in the
  // shared project but not in his personal one, and Other lacks the right to delete even in mode
  // 1.
  const TCase cases[] = {
      {"shared, owner, mode 2", &Source, &Owner, 2, false, {srverr::kSnippetPurgeRefused}},
      {"shared, administrator, mode 2", &Source, &Admin, 2, true, {}},
      {"personal, owner, mode 2", &personal, &Owner, 2, true, {}},
      {"shared, other, mode 1", &Source, &Other, 1, false, {srverr::kSnippetDeleteRefused}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case has its own snippet, so a removal in one can't affect the next.
    const int32_t id = NewSnippet(*c.Project, "doomed", 1);
    std::shared_ptr<TMessageLog> log;
    TRecordedSession* session = Member(*c.User, *c.Project, &log);
    log->Clear();
    OnServer([&] { session->SnippetDelete(*c.Project, PackIds({id}), c.Mode); });
    EXPECT_EQ(ErrorCodes(*log), c.Errors);
    // Snippet reports through found whether the id is still stored; its returned record is not
    // needed here.
    bool found = false;
    Snippet(*c.Project, id, &found);
    EXPECT_EQ(found, !c.Removed);
  }
  // Marking through the session.
  const int32_t id = NewSnippet(Source, "marked", 1);
  TRecordedSession* owner = Member(Owner, Source);
  OnServer([&] { owner->SnippetDelete(Source, PackIds({id}), 1); });
  // In mode 1 the record stays readable and only gains the flag.
  EXPECT_EQ(Snippet(Source, id).Flags & sfDeletedPending, sfDeletedPending);
}

TEST_F(SnippetOps, TransferNeedsExactlyOneModeAndTheRightsOnBothProjects) {
  const int32_t id = NewSnippet(Source, "travelling", Drawings);
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* owner = Member(Owner, Source, &log);
  log->Clear();
  // Mode 1 copies and mode 2 moves. 0 names neither and 3 both; such a call does nothing and sends
  // no error either.
  for (int32_t mode : {0, 3}) OnServer([&] { owner->SnippetTransfer(Source, Target, mode, {}, PackIds({id}), 0); });
  EXPECT_TRUE(log->All().empty());
  EXPECT_TRUE(AllSnippets(Target).empty());

  // Other may read and add in both, but delete nowhere.
  for (int32_t p : {Source, Target}) Grant(Other, p, pcSnippets, prView | prAdd);
  std::shared_ptr<TMessageLog> otherLog;
  TRecordedSession* other = Member(Other, Source, &otherLog);
  otherLog->Clear();
  // A move takes the snippet out of the source, which needs a right Other lacks; the copy below
  // passes with the same rights.
  OnServer([&] { other->SnippetTransfer(Source, Target, 2, {}, PackIds({id}), 0); });
  EXPECT_EQ(ErrorCodes(*otherLog), std::vector<uint16_t>{srverr::kSnippetMoveRefused});
  EXPECT_TRUE(AllSnippets(Target).empty());
  OnServer([&] { other->SnippetTransfer(Source, Target, 1, {}, PackIds({id}), 0); });
  EXPECT_EQ(AllSnippets(Target).size(), 1u);
  EXPECT_EQ(AllSnippets(Source).size(), 1u);

  // This grant replaces the earlier one, so Other loses the right to add in the target and even a
  // copy is refused.
  Grant(Other, Target, pcSnippets, prView);
  otherLog->Clear();
  OnServer([&] { other->SnippetTransfer(Source, Target, 1, {}, PackIds({id}), 0); });
  EXPECT_EQ(ErrorCodes(*otherLog), std::vector<uint16_t>{srverr::kSnippetCopyRefused});
  EXPECT_EQ(AllSnippets(Target).size(), 1u);

  OnServer([&] { owner->SnippetTransfer(Source, Target, 2, "Arrived", PackIds({id}), 0); });
  EXPECT_TRUE(AllSnippets(Source).empty());
  auto moved = AllSnippets(Target);
  // The copy Other made and the snippet moved now; the moved one comes last, hence index 1 below.
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[1].CategoryId, CategoryId(Target, "Arrived"));
}

}  // namespace

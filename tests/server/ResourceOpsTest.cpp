// Resource operations besides the transfers: listing, locks, copies between
// projects, category changes, transfers, deletion, descriptions and clones.
#include "ResourceTestUtil.h"
#include "core/records/ProjectCategories.h"
#include "server/PackedIds.h"

using namespace servertest;

namespace {

// Runs resource operations through recorded sessions and compares three outcomes: the messages a
// session logs, the stored rows and files, and the notices in the shared log. A test stores its
// resources straight through the server, grants just the rights it is about, calls the operation
// inside OnServer and then reads the logs. Error lists cover what has arrived since the last
// Clear, so steps that count errors clear the log first or use a session that has logged none yet.
// Rows are often read inside an OnServer call that is already running, so OnServer has to keep
// allowing nested calls.
class ResourceOps : public ResourceTest {
 protected:
  std::vector<TNotice> Heard(int32_t key, int32_t code = -1) { return NoticesOf(*Log, key, code); }
  // Called right before an operation whose notices are counted, so that those of the setup do not
  // count. It holds the log's own mutex while it clears the list.
  void Forget() {
    std::lock_guard<std::mutex> guard(Log->Lock);
    Log->Notices.clear();
  }
  std::string ListText(const std::vector<TEnumResource>& items) {
    TEnumResources list;
    for (const TEnumResource& r : items) list.AddCopy(r);
    return ChunkText(list);
  }
  // Reads the counter kept in the project's category entry and does not count rows, so it shows
  // whether an operation maintained that counter. A category without an entry also gives 0, so 0
  // does not prove that the entry exists.
  uint32_t ResourceCount(int32_t project, int32_t category) {
    uint32_t count = 0;
    OnServer([&] {
      THeldProject held(*Server, project);
      // A failed assertion leaves only this lambda; the test goes on with a count of 0 and a
      // recorded failure.
      ASSERT_TRUE(held);
      if (TProjectCategoryRec* entry = held->Categories.ItemOrDefault(category)) count = entry->ResourceCount;
    });
    return count;
  }
};

// Three rows are enough for the cases: b carries the deleted-pending flag 0x02 and lies between a
// and c, so it can later become a gap inside the range the client claims to hold.
TEST_F(ResourceOps, TheListingNeedsTheViewRightAndHonoursTheClientsCache) {
  const int32_t a = Store(Project, "a", "A");
  const int32_t b = Store(Project, "b", "B", 0x02);
  const int32_t c = Store(Project, "c", "C");
  // Without the view right: 2314 and the empty completion.
  OnServer([&] { Ann->ResourceEnum(3, Project, 0, 0, 0, 0); });
  // The refusal takes two messages: the error first, then a completion without text that ends the
  // request for the client.
  ASSERT_EQ(AnnLog->All().size(), 2u);
  EXPECT_EQ(ErrorsOf(*AnnLog)[0].Code, srverr::kResourceEnumViewRefused);
  EXPECT_EQ(AnnLog->All()[1].Code, 0x0703);
  EXPECT_TRUE(AnnLog->All()[1].Text.empty());

  Grant(Ann, Project, prView);
  // Low and High are the span of ids the client already holds, and Since is the time of its copy.
  // The first case shows that a pending deletion does not hide a row from the full listing. The
  // last claims a to c with a very late time and expects no row back.
  struct {
    const char* Name;
    uint8_t Deleted;
    int32_t Low, High;
    double Since;
    std::vector<int32_t> Expected;
  } cases[] = {
      {"everything", 0, 0, 0, 0, {a, b, c}},
      {"deleted-pending only", 1, 0, 0, 0, {b}},
      {"the client holds them all, newer", 0, a, c, 1e9, {}},
  };
  uint32_t handle = 10;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    AnnLog->Clear();
    // A fresh handle for each case, 11 to 13, keeps the streams of earlier cases from mixing with
    // this one.
    OnServer([&] { Ann->ResourceEnum(++handle, Project, k.Since, k.Deleted, k.Low, k.High); });
    std::vector<int32_t> ids;
    // Ids are gathered over the chunks in arrival order, so the comparison checks the order of the
    // rows but not how they were split into chunks.
    for (const TMessage& m : Chunks(Drive(Ann, *AnnLog, handle, chResources), chResources)) {
      auto list = ListOf<TEnumResources>(m.Text);
      for (int i = 0; i < list->Count(); ++i) ids.push_back(list->GetItem(i)->Id);
    }
    EXPECT_EQ(ids, k.Expected);
  }
  // A deleted row shows as a gap to a client that held it.
  OnServer([&] { ASSERT_TRUE(Server->DeleteResourceRow(Project, b)); });
  AnnLog->Clear();
  // The same claim as in the last case above, a to c, but b's row is now gone. The answer must
  // name the range b to b, both ends included, and must not touch the neighbours that still exist.
  OnServer([&] { Ann->ResourceEnum(50, Project, 1e9, 0, a, c); });
  auto all = Drive(Ann, *AnnLog, 50, chResources);
  bool gap = false;
  for (const TMessage& m : all)
    if (m.Code == (scDeletedRanges | chResources)) gap = RangesOf(m.Text) == TRanges{{b, b}};
  EXPECT_TRUE(gap);
}

// Ann creates the resource, which matters only in the second half, where the author lock looks at
// the creator. Both users hold full resource rights, so the refusals they get come from the lock
// rules.
TEST_F(ResourceOps, LocksFollowTheLockUserAndTheAuthorLock) {
  GrantAll(Ann, Project);
  GrantAll(Bob, Project);
  const int32_t ann = UserOf(Ann), bob = UserOf(Bob);
  const int32_t id = Store(Project, "text", "Minutes", 0, ann);
  // Gives the code of the first error, or 0 when there was none. The log is cleared before the
  // call and not after it, so the caller can still read the error's text afterwards.
  auto lock = [&](TRecordedSession* s, TMessageLog& log, uint8_t l) {
    log.Clear();
    OnServer([&] { s->ResourceLock(Project, id, l); });
    auto errors = ErrorsOf(log);
    return errors.empty() ? 0 : errors[0].Code;
  };
  EXPECT_EQ(lock(Ann, *AnnLog, 1), 0);
  EXPECT_EQ(Row(Project, id).LockedBy, ann);
  EXPECT_EQ(lock(Ann, *AnnLog, 1), 0) << "locking one's own lock again changes nothing";
  EXPECT_EQ(lock(Bob, *BobLog, 1), srverr::kResourceLockedByOther);
  std::string annName;
  OnServer([&] { Server->UserFullNameOf(ann, annName); });
  EXPECT_EQ(ErrorsOf(*BobLog)[0].Text, "'Minutes' is locked by " + annName);
  // Bob holds the modify right, yet that does not let him remove a lock another user holds.
  EXPECT_EQ(lock(Bob, *BobLog, 0), srverr::kResourceUnlockRefused);
  EXPECT_EQ(Row(Project, id).LockedBy, ann);
  // Drops the notices of Ann's lock, so the single update counted below belongs to the unlocking.
  Forget();
  EXPECT_EQ(lock(Admin, *AdminLog, 0), 0) << "an administrator may take a lock away";
  EXPECT_EQ(Row(Project, id).Flags & 0x20, 0);
  EXPECT_EQ(Row(Project, id).LockedBy, 0);
  EXPECT_EQ(Heard(bkResources, ccUpdate).size(), 1u);

  // With the project's author lock only the resource's or the project's author locks.
  OnServer([&] {
    THeldProject held(*Server, Project);
    held->Flags |= pfAuthorLock;
    // With owner and author set to 0 neither user counts as the project's author. That leaves the
    // resource's creator, Ann, as the one who may lock.
    held->OwnerId = 0;
    held->AuthorId = 0;
    Server->SaveProject(*held, false);
  });
  // The administrator has just removed the lock, so this refusal comes from the author rule and
  // not from a lock in place.
  EXPECT_EQ(lock(Bob, *BobLog, 1), srverr::kResourceLockAuthorOnly);
  EXPECT_EQ(lock(Ann, *AnnLog, 1), 0);
  EXPECT_EQ(Row(Project, id).LockedBy, ann);
  (void)bob;

  // Taking a lock needs the modify right.
  auto log = std::make_shared<TMessageLog>();
  TRecordedSession* viewer = LoggedOn(log);
  Grant(viewer, Project, prView);
  const int32_t other = Store(Project, "x", "Other");
  OnServer([&] { viewer->ResourceLock(Project, other, 1); });
  ASSERT_EQ(ErrorsOf(*log).size(), 1u);
  EXPECT_EQ(ErrorsOf(*log)[0].Code, srverr::kResourceModifyRefused);
  EXPECT_EQ(Row(Project, other).Flags & 0x20, 0);
}

// Copies are checked from both sides: the add right on the target is asked once for the request,
// the view right for each source project.
TEST_F(ResourceOps, AddBlockCopiesFromProjectsTheUserMayView) {
  const int32_t source = NewProject("Source");
  const int32_t hidden = NewProject("Hidden");
  const int32_t one = Store(source, "first file", "One");
  const int32_t two = Store(source, "second file", "Two");
  const int32_t secret = Store(hidden, "secret", "Secret");
  Grant(Ann, source, prView);
  Grant(Ann, Project, prAdd | prView);

  // Builds an entry as a client would send it, naming its source project and id. The lock flag
  // 0x20 and the holder 77 are put in on purpose: a copy must start unlocked whatever the entry
  // says.
  auto listed = [&](int32_t project, int32_t id) {
    TEnumResource r = Row(project, id);
    SetSource(r, project, id);
    r.Flags |= 0x20;
    r.LockedBy = 77;
    return r;
  };
  // Without the add right on the target: 2316.
  OnServer([&] { Bob->ResourceAddBlock(Project, ListText({listed(source, one)}), {}); });
  ASSERT_EQ(ErrorsOf(*BobLog).size(), 1u);
  EXPECT_EQ(ErrorsOf(*BobLog)[0].Code, srverr::kResourceBlockAddRefused);

  OnServer([&] {
    // The forbidden entry stands between two permitted ones, so the test also shows that a refusal
    // skips one entry and does not end the block.
    Ann->ResourceAddBlock(Project, ListText({listed(source, one), listed(hidden, secret), listed(source, two)}),
                          "Copied");
  });
  auto errors = ErrorsOf(*AnnLog);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, srverr::kResourceCopyViewRefused) << "no copy from a project the user may not view";
  std::vector<std::string> contents;
  OnServer([&] {
    TTableHold t = Server->Table(TServerTable::Resources, Project);
    // Record numbers start at 1. Walking the whole table, instead of asking for expected ids, also
    // catches a surplus row, such as one left by the refused copy.
    for (int32_t row = 1; row <= t->RecordCount(); ++row) {
      ASSERT_TRUE(t->SetRecNo(row));
      TEnumResource r;
      ASSERT_TRUE(Server->ReadResourceRow(t.Get(), r));
      EXPECT_EQ(r.LockedBy, 0);
      EXPECT_EQ(r.Flags & 0x20, 0);
      std::unique_ptr<TFileStream> file;
      TEnumResource again;
      ASSERT_TRUE(Server->OpenResourceFile(Project, r.Id, file, again));
      // The stored file begins with a header, which is cut off before comparing. The contents must
      // come out in the order of the list.
      std::string bytes(static_cast<size_t>(file->Size()), '\0');
      ReadBuffer(*file, bytes.data(), bytes.size());
      contents.push_back(bytes.substr(kFileHeaderSize));
    }
  });
  EXPECT_EQ(contents, (std::vector<std::string>{"first file", "second file"}));

  // Copies past the limit are counted and reported once (2252, in MB).
  SetLimit(1048576);
  // The counter is set to exactly the limit, 1048576 bytes or 1 MB, so even the smallest copy no
  // longer fits. Both entries fail, and one message reports the count of 2.
  SetResourceBytes(Project, 1048576);
  AnnLog->Clear();
  OnServer([&] { Ann->ResourceAddBlock(Project, ListText({listed(source, one), listed(source, two)}), {}); });
  errors = ErrorsOf(*AnnLog);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, srverr::kResourceBlockTooLarge);
  EXPECT_EQ(errors[0].Text, std::string("Unable to add 2 resource(s) - size limit setting exceeded (1 MB)\r\n\r\n") +
                                srverr::kResourceLimitAdviceUser);
}

// Bob may view and add but not modify, which shows that adding rights do not cover a change of
// category.
TEST_F(ResourceOps, CategoryChangesNeedTheModifyRightAndFindCategoriesByName) {
  const int32_t a = Store(Project, "a", "A"), b = Store(Project, "b", "B");
  Grant(Bob, Project, prView | prAdd);
  OnServer([&] { Bob->ResourceChangeCategory(Project, 1, PackIds({a}), {}); });
  ASSERT_EQ(ErrorsOf(*BobLog).size(), 1u);
  EXPECT_EQ(ErrorsOf(*BobLog)[0].Code, srverr::kResourceModifyRefused);

  Grant(Ann, Project, prView | prModify);
  Forget();
  // The id -1 names no category, so the name decides. Both resources must end up under one and the
  // same id, which would fail if each of them got a category of its own.
  OnServer([&] { Ann->ResourceChangeCategory(Project, -1, PackIds({a, b}), "Maps"); });
  EXPECT_TRUE(ErrorsOf(*AnnLog).empty());
  const int32_t maps = Row(Project, a).CategoryId;
  EXPECT_GT(maps, 1);
  EXPECT_EQ(Row(Project, b).CategoryId, maps);
  EXPECT_EQ(Row(Project, a).ModifierId, UserOf(Ann));
  EXPECT_FALSE(Heard(bkResources).empty());
}

TEST_F(ResourceOps, TransfersNeedTheirRights) {
  const int32_t target = NewProject("Target");
  const int32_t id = Store(Project, "moving", "Mover");
  Grant(Ann, Project, prView);
  Grant(Ann, target, prView);
  // Ann only has view rights here, so the move lacks delete on the source as well as add on the
  // target. Exactly one error is expected, the one about deleting, so that check has to come
  // first.
  struct {
    const char* Name;
    int32_t Mode;
    uint16_t Code;
  } refusals[] = {
      {"move without delete", 2, srverr::kResourceMoveDeleteRefused},
      {"copy without add on the target", 1, srverr::kResourceTransferAddRefused},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.Name);
    AnnLog->Clear();
    OnServer([&] { Ann->ResourceTransfer(Project, target, r.Mode, {}, PackIds({id}), 0); });
    ASSERT_EQ(ErrorsOf(*AnnLog).size(), 1u);
    EXPECT_EQ(ErrorsOf(*AnnLog)[0].Code, r.Code);
  }
  Grant(Ann, target, prView | prAdd);
  Grant(Ann, Project, prView | prDelete);
  AnnLog->Clear();
  // Mode 3 combines copy (1) and move (2). Ann now has the rights for either, so the mode alone is
  // what stops the request.
  OnServer([&] { Ann->ResourceTransfer(Project, target, 3, {}, PackIds({id}), 0); });
  EXPECT_EQ(ResourceBytes(target), 0u) << "both mode bits: nothing happens";
  OnServer([&] { Ann->ResourceTransfer(Project, target, 2, "Moved", PackIds({id}), -1); });
  // The text after the expectation is evaluated only when it fails, so indexing the first error
  // does not touch an empty list on success.
  EXPECT_TRUE(ErrorsOf(*AnnLog).empty()) << ErrorsOf(*AnnLog)[0].Text;
  bool found = true;
  Row(Project, id, &found);
  EXPECT_FALSE(found);
  // The counter takes the stored size: the header plus the 6 bytes of "moving".
  EXPECT_EQ(ResourceBytes(target), kFileHeaderSize + 6);
}

// Mode 1 sets the deleted-pending flag 0x02 and mode 2 removes the resource for good. The steps
// build on each other: Bob's project access and the mark on the first resource carry over to later
// ones.
TEST_F(ResourceOps, DeletionRightsQuickShareTheCommunityAndLocks) {
  const int32_t quick = Store(Project, "q", "Quick", 0x04);
  const int32_t plain = Store(Project, "p", "Plain");
  // QuickShare files alone need no delete right, but a user outside the
  // project (no Project Access [view]) clears nothing.
  OnServer([&] { Bob->ResourceDeletePend(Project, PackIds({quick}), 1); });
  ASSERT_EQ(ErrorsOf(*BobLog).size(), 1u);
  EXPECT_EQ(ErrorsOf(*BobLog)[0].Code, srverr::kQuickShareDeleteRefused);
  EXPECT_EQ(Row(Project, quick).Flags & 0x02, 0);
  // This grant is for project access, not for resources. Bob still has no delete right, so the
  // success below rests on the QuickShare flag 0x04.
  Grant(Bob, Project, prView, pcProjectAccess);
  BobLog->Clear();
  OnServer([&] { Bob->ResourceDeletePend(Project, PackIds({quick}), 1); });
  EXPECT_TRUE(ErrorsOf(*BobLog).empty());
  EXPECT_EQ(Row(Project, quick).Flags & 0x02, 0x02);
  // With another resource among them the delete right is needed.
  Forget();
  // One ordinary resource in the list is enough to refuse the whole request; no notice may go out
  // for the QuickShare file either.
  OnServer([&] { Bob->ResourceDeletePend(Project, PackIds({quick, plain}), 0); });
  ASSERT_EQ(ErrorsOf(*BobLog).size(), 1u);
  EXPECT_EQ(ErrorsOf(*BobLog)[0].Code, srverr::kResourceDeleteRefused);
  EXPECT_TRUE(Heard(bkResources).empty());

  // In the community project nobody needs it.
  OnServer([&] { Server->Config->CommunityFolderId = static_cast<uint32_t>(Project); });
  BobLog->Clear();
  OnServer([&] { Bob->ResourceDeletePend(Project, PackIds({plain}), 1); });
  EXPECT_TRUE(ErrorsOf(*BobLog).empty());
  EXPECT_EQ(Row(Project, plain).Flags & 0x02, 0x02);
  // Put back at once, so that the steps below run under the ordinary rules again.
  OnServer([&] { Server->Config->CommunityFolderId = 0; });

  // A locked resource is not marked: 2119 and no bulk message.
  GrantAll(Ann, Project);
  // Only the lock flag is set, without a holder. Ann has full rights, so it is the flag that keeps
  // the resource from being marked.
  const int32_t locked = Store(Project, "l", "Held", 0x20, 0);
  Forget();
  OnServer([&] { Ann->ResourceDeletePend(Project, PackIds({locked}), 1); });
  ASSERT_EQ(ErrorsOf(*AnnLog).size(), 1u);
  EXPECT_EQ(ErrorsOf(*AnnLog)[0].Code, srverr::kResourcesLocked);
  EXPECT_TRUE(Heard(bkResources, ccNote0).empty());

  // Mode 2 removes file and row.
  const std::string path = DbFolder() + std::to_string(Project) + "res/" + Row(Project, plain).FileName;
  ASSERT_TRUE(PathExists(path));
  OnServer([&] { Ann->ResourceDeletePend(Project, PackIds({plain}), 2); });
  EXPECT_FALSE(PathExists(path));
  bool found = true;
  Row(Project, plain, &found);
  EXPECT_FALSE(found);
}

TEST_F(ResourceOps, AnUpdateChangesTheDescriptionAndMovesTheCategoryCounters) {
  const int32_t id = Store(Project, "u", "Before");
  Grant(Bob, Project, prView);
  OnServer([&] { Bob->ResourceUpdate(Project, RecordText(Row(Project, id)), {}); });
  ASSERT_EQ(ErrorsOf(*BobLog).size(), 1u);
  EXPECT_EQ(ErrorsOf(*BobLog)[0].Code, srverr::kResourceUpdateRefused);

  GrantAll(Ann, Project);
  // Both sessions open a category stream before the edit. Clearing the logs afterwards leaves only
  // what the edit itself sends on handles 30 and 31.
  OnServer([&] {
    Ann->CategoryEnum(30, Project);
    Bob->CategoryEnum(31, Project);
  });
  AnnLog->Clear();
  BobLog->Clear();
  TEnumResource edit = Row(Project, id);
  // Kept from before the edit, because the record sent below carries a different file name and the
  // two must be compared afterwards.
  const std::string storedName = edit.FileName;
  const int32_t oldCategory = edit.CategoryId;
  edit.Description = "After";
  edit.CategoryId = -1;
  // The client may change the name that is shown, but not where the server finds the file. This
  // value must not reach the row.
  edit.FileName = "../../elsewhere.dat";
  SetAddedFileName(edit, "shown.txt");
  edit.Text4 = "further";
  OnServer([&] { Ann->ResourceUpdate(Project, RecordText(edit), "Letters"); });
  EXPECT_TRUE(ErrorsOf(*AnnLog).empty());
  const TEnumResource row = Row(Project, id);
  EXPECT_EQ(row.Description, "After");
  EXPECT_EQ(row.FileName, storedName) << "the stored file's name is the server's";
  EXPECT_EQ(AddedFileName(row), "shown.txt");
  EXPECT_EQ(row.Text4, "further");
  EXPECT_EQ(row.ModifierId, UserOf(Ann));
  // An assertion, because the counter checks below mean nothing unless the resource really changed
  // category.
  ASSERT_NE(row.CategoryId, oldCategory);

  // One resource moved, so the new category goes from 0 to 1 and the old one from 1 to 0.
  EXPECT_EQ(ResourceCount(Project, row.CategoryId), 1u);
  EXPECT_EQ(ResourceCount(Project, oldCategory), 0u);
  int categoryNotes = 0;
  // Each of the two categories has a changed counter, so two updates are the least to expect; more
  // are allowed.
  for (const TMessage& m : WithValue(*AnnLog, 30)) categoryNotes += m.Code == (ccUpdate | chCategories);
  EXPECT_GE(categoryNotes, 2) << "both categories reach the caller's category stream";
  int othersNotes = 0;
  for (const TMessage& m : WithValue(*BobLog, 31)) othersNotes += m.Code == (ccUpdate | chCategories);
  EXPECT_GE(othersNotes, 2) << "and another client's, which lists the same categories";
}

// The request is a set of parallel lists, where one position in each describes one copy. There are
// three sources but only two targets, so the third position has no target and must yield neither
// copy nor answer.
TEST_F(ResourceOps, ClonesStopAtTheShortestListAndAnswerEachCopy) {
  const int32_t s1 = NewProject("S1"), s2 = NewProject("S2"), s3 = NewProject("S3");
  const int32_t d1 = NewProject("D1"), d2 = NewProject("D2");
  const int32_t r1 = Store(s1, "template one", "T1"), r2 = Store(s2, "template two", "T2"),
                r3 = Store(s3, "template three", "T3");
  for (int32_t p : {s1, s2, s3}) Grant(Ann, p, prView);
  for (int32_t p : {d1, d2}) Grant(Ann, p, prView | prAdd);
  TEnumResource l1 = Row(s1, r1), l2 = Row(s2, r2), l3 = Row(s3, r3);
  // Only the first record is edited, to show that description and shown file name come from the
  // request while the content comes from the source file.
  l1.Description = "Copy one";
  SetAddedFileName(l1, "one.txw");
  OnServer([&] {
    Ann->ResourceClone(PackIds({s1, s2, s3}), PackIds({d1, d2}), PackIds({r1, r2, r3}), ListText({l1, l2, l3}),
                       "Templates", 555);
  });
  auto answers = AnnLog->WithCode(0x8801);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].Value, d1);
  EXPECT_EQ(answers[1].Value, d2);
  TResourceClone first;
  ASSERT_TRUE(LoadRecordText(answers[0].Text, first));
  // The answer lets the client match it to its request: the tag 555 comes back unchanged, followed
  // by the source resource's id and the target project.
  EXPECT_EQ(first.RequestTag, 555u);
  EXPECT_EQ(first.CloneRef1, static_cast<uint32_t>(r1));
  EXPECT_EQ(first.CloneRef2, static_cast<uint32_t>(d1));
  // The copy is looked up under the id given in the answer, which proves that this id is valid in
  // the target project.
  const TEnumResource copy = Row(d1, static_cast<int32_t>(first.NewResourceId));
  EXPECT_EQ(copy.Description, "Copy one");
  EXPECT_EQ(AddedFileName(copy), "one.txw");
  EXPECT_GT(copy.CategoryId, 1) << "filed under the request's category";
  EXPECT_EQ(StoredFileOf(d1, copy.Id).substr(kFileHeaderSize), "template one");

  // A source the user may not view: 2335, and the next position goes on.
  const int32_t hidden = NewProject("Hidden");
  const int32_t rh = Store(hidden, "secret", "H");
  AnnLog->Clear();
  OnServer([&] {
    // The record at the first position describes a resource of S1, yet the refusal is expected for
    // the hidden project: the source is taken from the id lists. The second position then gives
    // the one answer.
    Ann->ResourceClone(PackIds({hidden, s1}), PackIds({d1, d1}), PackIds({rh, r1}), ListText({l1, l1}), {}, 1);
  });
  ASSERT_EQ(ErrorsOf(*AnnLog).size(), 1u);
  EXPECT_EQ(ErrorsOf(*AnnLog)[0].Code, srverr::kResourceCopyViewRefused);
  EXPECT_EQ(AnnLog->WithCode(0x8801).size(), 1u);
}

}  // namespace

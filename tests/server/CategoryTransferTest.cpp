// Category changes and transfers of bookmarks, resources and snippets: the
// counters of both projects' categories, the limit totals, locks and the
// author lock, the size limits and what the other sessions are told.
#include <unistd.h>

#include <set>

#include "ItemTransferTestUtil.h"
#include "core/OKeywordStat.h"
#include "server/KeylessList.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// Drives the server's category changes and transfers between a Source and a Target project, then
// checks what they left behind. Items are made through the fixture, the call runs on the server
// thread by way of Run or OnServer, and Run hands back the error record the call left. The results
// are then read from independent places: the rows, the counter of each category, the byte totals
// of each project and the notes other sessions heard. A parameterised suite puts the three kinds
// through one category change; the plain tests after it cover transfers, limits, locks and
// marking.
std::string FileOf(TBrowserServer& server, int32_t projectId, const TEnumResource& r) {
  return server.ResourceFilePath(projectId, r.FileName);
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

class CategoryTransfer : public ItemTransferTest {};

// ---------------------------------------------------------------------------
// Category changes: one table for the three kinds.

struct TKindCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only letters
  // and digits, as gtest demands of parameter names.
  const char* Name;
  // The key and code under which the bulk note of a category change is looked up.
  int32_t Key, Code;
  size_t BulkHead;  // bytes before the id count of the bulk note; 0: the note is a resource list
  // Creates a live item in the Source project and returns its id; n keeps the contents of the
  // items apart.
  std::function<int32_t(ItemTransferTest&, int32_t category, int n)> Make;
  std::function<void(ItemTransferTest&, int32_t id)> Mark;  // out of the counts
  std::function<void(ItemTransferTest&, int32_t category, const std::vector<int32_t>& ids)> Change;
  std::function<int32_t(ItemTransferTest&, int32_t id)> CategoryOf;
  // Picks the kind's own field of TCounts, so that one test body can read it as Counts(project,
  // category).*k.Counter.
  uint32_t ItemTransferTest::TCounts::*Counter;
};

class CategoryChange : public ItemTransferTest, public ::testing::WithParamInterface<TKindCase> {};

// The table is built during static initialisation, before a fixture exists, so each lambda
// captures nothing and is handed the running test as its argument. The changes are made in the
// name of Other, which lets the test tell the modifier apart from the Owner who does the marking.
const TKindCase kKinds[] = {
    {"snippets", bkSnippets, ccNote1, 16,
     [](ItemTransferTest& t, int32_t c, int n) { return t.NewSnippet(t.Source, "text " + std::to_string(n), c); },
     [](ItemTransferTest& t, int32_t id) {
       t.OnServerPublic([&] { t.Srv().SetSnippetsDeleted(t.Owner, t.Source, 1, {id}); });
     },
     [](ItemTransferTest& t, int32_t c, const std::vector<int32_t>& ids) {
       t.OnServerPublic([&] { t.Srv().ChangeSnippetCategory(t.Source, c, t.Other, ids); });
     },
     [](ItemTransferTest& t, int32_t id) { return t.Snippet(t.Source, id).CategoryId; },
     &ItemTransferTest::TCounts::Snippets},
    {"resources", bkResources, ccBlockAdded, 0,
     [](ItemTransferTest& t, int32_t c, int n) { return t.NewResource(t.Source, "bytes " + std::to_string(n), c); },
     [](ItemTransferTest& t, int32_t id) {
       t.OnServerPublic([&] { t.Srv().SetResourcesDeletePending(t.Owner, t.Source, 1, {id}); });
     },
     [](ItemTransferTest& t, int32_t c, const std::vector<int32_t>& ids) {
       t.OnServerPublic([&] { t.Srv().ChangeResourceCategory(t.Source, c, t.Other, ids); });
     },
     [](ItemTransferTest& t, int32_t id) { return t.Resource(t.Source, id).CategoryId; },
     &ItemTransferTest::TCounts::Resources},
    {"bookmarks", bkBookmarks, ccNote2, 16,
     [](ItemTransferTest& t, int32_t c, int n) {
       return t.NewBookmark(t.Source, "https://example.org/" + std::to_string(n), c);
     },
     [](ItemTransferTest& t, int32_t id) {
       t.OnServerPublic([&] { t.Srv().SetBookmarksDeletePending(t.Owner, t.Source, nullptr, 1, {id}); });
     },
     [](ItemTransferTest& t, int32_t c, const std::vector<int32_t>& ids) {
       t.OnServerPublic([&] { t.Srv().ChangeBookmarkCategory(t.Source, c, t.Other, ids); });
     },
     [](ItemTransferTest& t, int32_t id) { return t.Bookmark(t.Source, id).CategoryId; },
     &ItemTransferTest::TCounts::Bookmarks},
};

// Two live items and a marked one go from Drawings to Notes. The marked one left the counters when
// it was marked, so Drawings falls from 2 to 0 and Notes rises to 2, although three rows change
// their category.
TEST_P(CategoryChange, MovesOnlyLiveItemsCountsAndTellsEachCategoryOnce) {
  const TKindCase& k = GetParam();
  const int32_t a = k.Make(*this, Drawings, 1), b = k.Make(*this, Drawings, 2), dead = k.Make(*this, Drawings, 3);
  k.Mark(*this, dead);
  ASSERT_EQ(Counts(Source, Drawings).*k.Counter, 2u);
  // Drops the notes caused by creating and marking the items, so that the sizes checked below
  // count only those of the change itself.
  Forget();

  // No item has the id 999. It must neither stop the others nor turn up in the note, which lists
  // a, b and dead only.
  k.Change(*this, Notes, {a, b, dead, 999});

  EXPECT_EQ(Counts(Source, Drawings).*k.Counter, 0u);
  EXPECT_EQ(Counts(Source, Notes).*k.Counter, 2u);  // the marked item moved no count
  for (int32_t id : {a, b, dead}) EXPECT_EQ(k.CategoryOf(*this, id), Notes);
  EXPECT_EQ(Heard(bkCategories).size(), 2u);  // Drawings and Notes, once each
  const auto notes = Heard(k.Key, k.Code);
  ASSERT_EQ(notes.size(), 1u);
  // For snippets and bookmarks the note is a packed head followed by the ids: the first 32-bit
  // value is the new category, the second the user who made the change, and the id count starts at
  // byte 16.
  if (k.BulkHead) {
    EXPECT_EQ(BulkIds(notes[0].Data, k.BulkHead), (std::vector<int32_t>{a, b, dead}));
    EXPECT_EQ(Int32s(notes[0].Data)[0], Notes);
    EXPECT_EQ(Int32s(notes[0].Data)[1], Other);
  } else {
    // Resources are announced as a list of whole rows instead, so the new category and the
    // modifier are read from a row. The marked resource is in the list too, which makes three.
    TEnumResources list;
    TMemoryStream s(notes[0].Data);
    ASSERT_TRUE(list.LoadFromStream(s));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(0)->CategoryId, Notes);
    EXPECT_EQ(list.GetItem(0)->ModifierId, Other);
  }
  // No row is announced on its own.
  EXPECT_TRUE(Heard(k.Key, ccUpdate).empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CategoryChange, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// Resources

TEST_F(CategoryTransfer, LockedResourceIsCopiedUnlockedButNotMovedAway) {
  // The flag 0x20 is the lock that the move further down runs into.
  const int32_t locked = NewResource(Source, "locked content", Drawings, 0x20);
  Forget();

  // The arguments are the user, the source, whether to move, a category name, the ids, a category
  // id and the target. With an empty name and category 0 the server goes by the name of the item's
  // present category.
  TDoErrorRec err = Run([&] { EXPECT_TRUE(Server->TransferResources(Owner, Source, false, {}, {locked}, 0, Target)); });
  EXPECT_EQ(err.Code, 0);
  auto copies = AllResources(Target);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].Flags & 0x20, 0);
  EXPECT_EQ(copies[0].LockedBy, 0);
  EXPECT_EQ(copies[0].Size, Resource(Source, locked).Size);
  // The copy has a file of its own. If both rows named the same file, a later change to one could
  // reach the other.
  EXPECT_NE(copies[0].FileName, Resource(Source, locked).FileName);
  EXPECT_TRUE(Exists(FileOf(*Server, Target, copies[0])));
  // Filed under the old category's name, made in the target.
  const int32_t targetDrawings = CategoryId(Target, "Drawings");
  EXPECT_EQ(copies[0].CategoryId, targetDrawings);
  EXPECT_EQ(Counts(Target, targetDrawings).Resources, 1u);
  EXPECT_EQ(Totals(Target).ResourceBytes, static_cast<uint32_t>(copies[0].Size));

  // The same call as a move is refused because of the lock. The row stays in the source, and the
  // target still holds just the copy made before.
  err = Run([&] { EXPECT_FALSE(Server->TransferResources(Owner, Source, true, {}, {locked}, 0, Target)); });
  EXPECT_EQ(err.Code, srverr::kResourcesNotMoved);
  EXPECT_EQ(err.Text, "1 resource(s) could not be moved due to applied locks");
  bool found = false;
  Resource(Source, locked, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(AllResources(Target).size(), 1u);
}

// The source keeps its author lock through all cases, so the first text also shows that a cause is
// named only when it blocked something. Both causes add up to one number: 1 locked and 2 foreign
// resources give 3.
TEST_F(CategoryTransfer, BlockedMovesUseTheWordingOfTheirCausesAndTheOthersStillMove) {
  struct TCase {
    int Locked, Foreign;
    const char* Text;
  };
  const TCase cases[] = {
      {2, 0, "2 resource(s) could not be moved due to applied locks"},
      {0, 1, "1 resource(s) could not be moved due to author lock"},
      {1, 2, "3 resource(s) could not be moved due to author lock and applied locks"},
  };
  // Owner is made the project's author, so Other, who does the moving, is bound by the author
  // lock.
  EditProject(Source, [&](TEnumProject& p) {
    p.Flags |= pfAuthorLock;
    p.AuthorId = Owner;
  });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    std::vector<int32_t> ids;
    // These belong to Other, the mover, so the lock flag alone holds them back and not the author
    // lock.
    for (int i = 0; i < c.Locked; ++i) ids.push_back(NewResource(Source, "locked", Drawings, 0x20, Other));
    for (int i = 0; i < c.Foreign; ++i) ids.push_back(NewResource(Source, "foreign", Drawings, 0, Admin));
    const int32_t own = NewResource(Source, "own", Drawings, 0, Other);
    // The movable resource comes last in the list, so it arrives only if the blocked ones before
    // it are skipped and do not end the run.
    ids.push_back(own);
    // The target is not emptied between cases, hence the comparison with the number before the
    // call.
    const size_t before = AllResources(Target).size();
    TDoErrorRec err = Run([&] { EXPECT_FALSE(Server->TransferResources(Other, Source, true, {}, ids, 0, Target)); });
    EXPECT_EQ(err.Code, srverr::kResourcesNotMoved);
    EXPECT_EQ(err.Text, c.Text);
    EXPECT_EQ(AllResources(Target).size(), before + 1);  // the user's own resource moved
    bool found = true;
    Resource(Source, own, &found);
    EXPECT_FALSE(found);
  }
}

TEST_F(CategoryTransfer, MoveToAnotherProjectTakesFileBytesAndCountsAlong) {
  const int32_t a = NewResource(Source, std::string(500, 'a'), Drawings);
  const int32_t b = NewResource(Source, std::string(300, 'b'), Notes);
  const TEnumResource ra = Resource(Source, a);
  // Read before the move, since b's bytes are part of this total and must still be there after a
  // has left.
  const uint32_t sourceBytes = Totals(Source).ResourceBytes;
  Forget();

  EXPECT_TRUE(Run([&] { Server->TransferResources(Owner, Source, true, "Maps", {a}, 0, Target); }).Code == 0);

  bool found = true;
  Resource(Source, a, &found);
  EXPECT_FALSE(found);
  // The row and its file must go together; a file left behind would take up space that the byte
  // total no longer shows.
  EXPECT_FALSE(Exists(FileOf(*Server, Source, ra)));
  EXPECT_EQ(Totals(Source).ResourceBytes, sourceBytes - static_cast<uint32_t>(ra.Size));
  EXPECT_EQ(Totals(Target).ResourceBytes, static_cast<uint32_t>(ra.Size));
  EXPECT_EQ(Counts(Source, Drawings).Resources, 0u);
  EXPECT_EQ(Counts(Source, Notes).Resources, 1u);
  const int32_t maps = CategoryId(Target, "Maps");
  EXPECT_EQ(Counts(Target, maps).Resources, 1u);
  auto moved = AllResources(Target);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].CategoryId, maps);
  EXPECT_EQ(moved[0].ModifierId, Owner);
  // The source's resource streams hear of the deleted id.
  bool heardDelete = false;
  // The notes of all projects are recorded together, so the context picks out those of the source.
  // The data of a delete note is read as plain 32-bit ids.
  for (const TNotice& n : Heard(bkResources, ccDelete))
    if (n.Context == Source && Int32s(n.Data) == std::vector<int32_t>{a}) heardDelete = true;
  EXPECT_TRUE(heardDelete);

  // Within one project a move only files the row elsewhere.
  EXPECT_EQ(Run([&] { Server->TransferResources(Owner, Source, true, {}, {b}, Drawings, Source); }).Code, 0);
  EXPECT_EQ(Resource(Source, b).CategoryId, Drawings);
  EXPECT_EQ(Counts(Source, Notes).Resources, 0u);
  EXPECT_EQ(Counts(Source, Drawings).Resources, 1u);
  // Only b is left, since a went to the target before; a second row would mean that the move had
  // copied b.
  EXPECT_EQ(AllResources(Source).size(), 1u);
}

TEST_F(CategoryTransfer, ResourceLimitStopsTheListAndKeepsWhatWasCopied) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(NewResource(Source, std::string(1000, 'x'), Drawings));
  const uint32_t one = static_cast<uint32_t>(Resource(Source, ids[0]).Size);
  // Room for two and a half resources: at 1000 bytes each the limit would be 2500, so two fit with
  // 2000 and the third would bring the total to 3000.
  SetLimits(2 * one + one / 2, 5000000);

  TDoErrorRec err = Run([&] { EXPECT_FALSE(Server->TransferResources(Owner, Source, false, {}, ids, 0, Target)); });
  EXPECT_EQ(err.Code, srverr::kResourcesOverLimit);
  // The limit is far below one megabyte, so the text shows it as 0 MB.
  EXPECT_EQ(err.Text, std::string("Resources exceed size limit setting (0 MB)\r\n\r\n") +
                          "Delete obsolete resources, or contact your Administrator with above details");
  EXPECT_EQ(AllResources(Target).size(), 2u);
  EXPECT_EQ(Totals(Target).ResourceBytes, 2 * one);

  // The target still holds two resources, so not even the first id fits now. Admin meets the same
  // limit and the same error code, but the advice in the text is another.
  err = Run([&] { Server->TransferResources(Admin, Source, false, {}, ids, 0, Target); });
  EXPECT_EQ(err.Code, srverr::kResourcesOverLimit);
  EXPECT_NE(err.Text.find("Increase the project limits from the Configuration|Setup tab"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Snippets

TEST_F(CategoryTransfer, SnippetsMovedToAnotherProjectAreRatedAgainstItsKeywords) {
  const std::string keywords = "river,delta,sediment";
  EditProject(Target, [&](TEnumProject& p) { p.Keywords = keywords; });
  // The source has different keywords, so ratings merely carried over with the rows would not
  // match those computed below from the target's keywords.
  EditProject(Source, [&](TEnumProject& p) { p.Keywords = "unrelated"; });
  const std::vector<std::string> texts = {
      "The river carries sediment into the delta.", "Nothing of interest here.", "delta delta delta",
      "A river, a river and one more river flowing past the sediment banks of the delta.", "<b>Sediment</b> cores"};
  std::vector<int32_t> ids;
  uint32_t bytes = 0;
  for (const std::string& text : texts) {
    ids.push_back(NewSnippet(Source, text, Drawings));
    // A snippet counts with the length of its content, markup included, which the check of the
    // source total confirms before anything is moved.
    bytes += static_cast<uint32_t>(text.size());
  }
  ASSERT_EQ(Totals(Source).SnippetBytes, bytes);
  Forget();

  EXPECT_EQ(Run([&] { EXPECT_TRUE(Server->TransferSnippets(Owner, Source, true, {}, ids, 0, Target)); }).Code, 0);

  EXPECT_TRUE(AllSnippets(Source).empty());
  EXPECT_EQ(Totals(Source).SnippetBytes, 0u);
  EXPECT_EQ(Totals(Target).SnippetBytes, bytes);
  EXPECT_EQ(Counts(Source, Drawings).Snippets, 0u);
  EXPECT_EQ(Counts(Target, CategoryId(Target, "Drawings")).Snippets, 5u);
  auto moved = AllSnippets(Target);
  ASSERT_EQ(moved.size(), 5u);
  std::set<std::vector<int16_t>> distinct;
  for (const TEnumSnippet& s : moved) {
    // The expected ratings are computed afresh for each text, by the keywords of the target. The
    // keywords have to be added before the scan, as it looks for them.
    TKeywordStats stats;
    stats.AddKeywordsText(keywords);
    stats.ClearResults();
    stats.ScanText(s.Content, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.Measures[i], stats.GetStatistic(i)) << s.Content << " measure " << i;
    EXPECT_EQ(s.AutoKeywords, stats.GetFoundSummary(false));
    distinct.insert({s.Measures.begin(), s.Measures.end()});
  }
  // Guards the comparison above: if all the texts had equal measures, rows that were never rated
  // could pass unnoticed.
  EXPECT_GE(distinct.size(), 3u);  // each text has its own
  // One block in the target, the deleted ids in the source.
  EXPECT_EQ(Heard(bkSnippets, ccBlockAdded).size(), 1u);
  // The departures are told one by one, five notes for five snippets, while the arrivals share a
  // single block.
  EXPECT_EQ(Heard(bkSnippets, ccDelete).size(), 5u);
}

TEST_F(CategoryTransfer, SnippetMoveStoppedByTheLimitLeavesTheRestInTheSource) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(NewSnippet(Source, std::string(100, 'a' + i), Drawings));
  NewSnippet(Target, std::string(50, 'z'), 1);
  // The target starts with 50 bytes. Two snippets of 100 bring it to 250, and a third would make
  // 350, above the limit of 300.
  SetLimits(10000000, 300);  // room for two more in the target

  TDoErrorRec err = Run([&] { EXPECT_FALSE(Server->TransferSnippets(Owner, Source, true, {}, ids, 0, Target)); });
  EXPECT_EQ(err.Code, srverr::kSnippetsOverLimit);
  // A search from the back that may only match at position 0 is a test for the beginning of the
  // text; the advice that follows is left open.
  EXPECT_EQ(err.Text.rfind("Snippets exceed size limit setting (0 MB)\r\n\r\n", 0), 0u);

  EXPECT_EQ(AllSnippets(Target).size(), 3u);
  auto left = AllSnippets(Source);
  ASSERT_EQ(left.size(), 2u);  // nothing lost: what did not fit stays where it was
  EXPECT_EQ(left[0].Id, ids[2]);
  EXPECT_EQ(left[1].Id, ids[3]);
  // Two snippets of 100 bytes stayed and two left, so the totals agree with the rows on both
  // sides.
  EXPECT_EQ(Totals(Source).SnippetBytes, 200u);
  EXPECT_EQ(Totals(Target).SnippetBytes, 250u);
  EXPECT_EQ(Counts(Source, Drawings).Snippets, 2u);
}

TEST_F(CategoryTransfer, AuthorLockKeepsOthersSnippetsAndCopiesAreNotLimitedByIt) {
  EditProject(Source, [&](TEnumProject& p) {
    p.Flags |= pfAuthorLock;
    p.AuthorId = Owner;
  });
  // The last argument is the snippet's author. Other may move the first but not the second, so one
  // of two arrives and the call still reports failure.
  const int32_t mine = NewSnippet(Source, "mine", Drawings, Other);
  const int32_t theirs = NewSnippet(Source, "theirs", Drawings, Admin);

  TDoErrorRec err = Run([&] {
    EXPECT_FALSE(Server->TransferSnippets(Other, Source, true, {}, {mine, theirs}, 0, Target));
  });
  EXPECT_EQ(err.Code, srverr::kSnippetsAuthorLocked);
  EXPECT_EQ(err.Text, "1 snippet(s) could not be moved due to author lock");
  EXPECT_EQ(AllSnippets(Source).size(), 1u);
  EXPECT_EQ(AllSnippets(Target).size(), 1u);

  // Copying takes nothing out of the source, so the author lock does not apply: the target gains a
  // second snippet and the source keeps its one.
  EXPECT_EQ(Run([&] { EXPECT_TRUE(Server->TransferSnippets(Other, Source, false, {}, {theirs}, 0, Target)); }).Code, 0);
  EXPECT_EQ(AllSnippets(Source).size(), 1u);
  EXPECT_EQ(AllSnippets(Target).size(), 2u);
}

TEST_F(CategoryTransfer, SnippetMoveWithinOneProjectKeepsTheRowAndMovesItsCount) {
  const int32_t id = NewSnippet(Source, "same row", Drawings);
  // The content is exactly 8 bytes long. If the move were counted as an addition, the total would
  // come to 16 and be refused.
  SetLimits(10000000, 8);  // already full: a move inside the project is not limited
  // The name Notes finds the category that already exists, so the row must end up with that id and
  // not in a new category.
  EXPECT_EQ(Run([&] { EXPECT_TRUE(Server->TransferSnippets(Owner, Source, true, "Notes", {id}, 0, Source)); }).Code, 0);
  auto all = AllSnippets(Source);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Id, id);
  EXPECT_EQ(all[0].CategoryId, Notes);
  EXPECT_EQ(Counts(Source, Drawings).Snippets, 0u);
  EXPECT_EQ(Counts(Source, Notes).Snippets, 1u);
  EXPECT_EQ(Totals(Source).SnippetBytes, 8u);
}

TEST_F(CategoryTransfer, AddSnippetBlockStopsAtTheLimitAndSkipsDeletedPending) {
  SetLimits(10000000, 250);
  TEnumSnippets list;
  // Four snippets of 100 bytes, of which the second is marked as deleted. It is passed over and
  // uses up no room, so the third still fits at 200.
  for (int i = 0; i < 4; ++i) {
    TEnumSnippet* s = list.AddNew();
    s->Content = std::string(100, 'a' + i);
    s->CategoryId = Drawings;
    if (i == 1) s->Flags = sfDeletedPending;
  }
  int stored = -1;
  OnServer([&] { stored = Server->AddSnippetBlock(Source, Owner, true, true, list); });
  EXPECT_EQ(stored, 2);  // the first, the third; the fourth would pass 250
  EXPECT_EQ(Totals(Source).SnippetBytes, 200u);
  EXPECT_EQ(Counts(Source, Drawings).Snippets, 2u);
  auto notes = Heard(bkSnippets, ccBlockAdded);
  ASSERT_EQ(notes.size(), 1u);
  // The note holds the rows that were stored, not the list that was handed in, so two are read
  // back from it and not four.
  TKeylessList<TEnumSnippets, TEnumSnippet> heard;
  TMemoryStream s(notes[0].Data);
  ASSERT_TRUE(heard.LoadFromStream(s));
  EXPECT_EQ(heard.Count(), 2);
}

TEST_F(CategoryTransfer, MarkingTwiceChangesNothingAndDeletingLowersTheBytes) {
  const int32_t id = NewSnippet(Source, "twelve bytes", Drawings);
  ASSERT_EQ(Counts(Source, Drawings).Snippets, 1u);
  Forget();
  // The number before the ids selects the action: 1 marks, 0 takes the mark off and 2 removes the
  // row.
  OnServer([&] { Server->SetSnippetsDeleted(Other, Source, 1, {id}); });
  EXPECT_EQ(Counts(Source, Drawings).Snippets, 0u);
  auto bulk = Heard(bkSnippets, ccNote0);
  ASSERT_EQ(bulk.size(), 1u);
  // The note begins with the action as a single byte, and its id count starts at byte 13.
  EXPECT_EQ(bulk[0].Data[0], 1);
  EXPECT_EQ(BulkIds(bulk[0].Data, 13), std::vector<int32_t>{id});
  const TEnumSnippet marked = Snippet(Source, id);
  EXPECT_EQ(marked.Flags & sfDeletedPending, sfDeletedPending);
  EXPECT_EQ(marked.ModifierId, Other);

  Forget();
  // Marking a marked snippet must not lower the counter again. It is unsigned and already at 0, so
  // another step down would wrap to a huge number.
  OnServer([&] { Server->SetSnippetsDeleted(Other, Source, 1, {id}); });
  EXPECT_TRUE(Heard(bkSnippets).empty());
  EXPECT_TRUE(Heard(bkCategories).empty());
  EXPECT_EQ(Counts(Source, Drawings).Snippets, 0u);

  // Taking the mark off counts the snippet again, so the removal below starts from a live item and
  // has to lower both the counter and the bytes.
  OnServer([&] { Server->SetSnippetsDeleted(Other, Source, 0, {id}); });
  EXPECT_EQ(Counts(Source, Drawings).Snippets, 1u);
  EXPECT_EQ(Snippet(Source, id).Flags & sfDeletedPending, 0);

  OnServer([&] { Server->SetSnippetsDeleted(Other, Source, 2, {id}); });
  EXPECT_TRUE(AllSnippets(Source).empty());
  EXPECT_EQ(Counts(Source, Drawings).Snippets, 0u);
  EXPECT_EQ(Totals(Source).SnippetBytes, 0u);
}

TEST_F(CategoryTransfer, UpdateSnippetFilesByNameAndMovesItsCount) {
  TEnumSnippet s;
  s.Content = "fresh";
  // No category is set, so the name decides. The server creates Field notes, and the id it chose
  // comes back in s along with the id of the new row.
  s.CategoryId = -1;
  OnServer([&] { ASSERT_TRUE(Server->UpdateSnippet(Owner, Source, "Field notes", s)); });
  const int32_t field = CategoryId(Source, "Field notes");
  EXPECT_EQ(s.CategoryId, field);
  EXPECT_EQ(Counts(Source, field).Snippets, 1u);
  EXPECT_EQ(Snippet(Source, s.Id).ModifierId, Owner);

  // With an empty name the category id in the record counts. The record now carries its row's id,
  // so this call changes the row and moves its count from one category to the other.
  s.CategoryId = Notes;
  OnServer([&] { ASSERT_TRUE(Server->UpdateSnippet(Other, Source, {}, s)); });
  EXPECT_EQ(Counts(Source, field).Snippets, 0u);
  EXPECT_EQ(Counts(Source, Notes).Snippets, 1u);
  EXPECT_EQ(Snippet(Source, s.Id).ModifierId, Other);
  EXPECT_EQ(AllSnippets(Source).size(), 1u);
}

// ---------------------------------------------------------------------------
// Bookmarks

TEST_F(CategoryTransfer, AuthorLockKeepsOthersBookmarksInTheSource) {
  EditProject(Source, [&](TEnumProject& p) {
    p.Flags |= pfAuthorLock;
    p.AuthorId = Owner;
  });
  const int32_t theirs = NewBookmark(Source, "https://example.org/theirs", Drawings, Admin);
  // Bookmarks are transferred through a session, so Other gets one with the target project open.
  TRecordedSession* session = Member(Other, Target);
  TDoErrorRec err = Run([&] {
    EXPECT_FALSE(
        Server->TransferBookmarks(*session, Other, session->UserSession, true, {}, {theirs}, 0, Target, Source));
  });
  EXPECT_EQ(err.Code, srverr::kBookmarksAuthorLocked);
  EXPECT_EQ(err.Text, "1 bookmark(s) could not be moved due to author lock");
  // Bit 0x01 stands for a bookmark that is in its project's list; here it must stay set.
  EXPECT_EQ(Bookmark(Source, theirs).Status & 0x01, 0x01);
  EXPECT_EQ(Counts(Source, Drawings).Bookmarks, 1u);
}

// Needs the session's BookmarkAddBlock to store the copies.
TEST_F(CategoryTransfer, BookmarksMovedToAnotherProjectLeaveTheListAndArriveInTheTarget) {
  const int32_t a = NewBookmark(Source, "https://example.org/a", Drawings);
  const int32_t b = NewBookmark(Source, "https://example.org/b", Drawings);
  TRecordedSession* session = Member(Owner, Target);
  EXPECT_EQ(Run([&] {
              EXPECT_TRUE(Server->TransferBookmarks(*session, Owner, session->UserSession, true, "Moved", {a, b}, 0,
                                                    Target, Source));
            }).Code,
            0);
  // A moved bookmark gives up its list bit in the source, and the category's counter goes down
  // with it.
  EXPECT_EQ(Bookmark(Source, a).Status & 0x01, 0);
  EXPECT_EQ(Bookmark(Source, b).Status & 0x01, 0);
  EXPECT_EQ(Counts(Source, Drawings).Bookmarks, 0u);
  const int32_t moved = CategoryId(Target, "Moved");
  EXPECT_EQ(Counts(Target, moved).Bookmarks, 2u);
  TEnumBookmark arrived;
  OnServer([&] { EXPECT_TRUE(Server->GetBookmarkByUrl(Target, "https://example.org/a", arrived)); });
  EXPECT_EQ(arrived.CategoryId, moved);
  // One comparison for two conditions: under the mask 0x41, bit 0x01 must be set and bit 0x40
  // clear.
  EXPECT_EQ(arrived.Status & 0x41, 0x01);
}

TEST_F(CategoryTransfer, BookmarkMoveWithinOneProjectMovesItsCountOnce) {
  const int32_t a = NewBookmark(Source, "https://example.org/a", Drawings);
  NewBookmark(Source, "https://example.org/b", Drawings);
  TRecordedSession* session = Member(Owner, Source);
  EXPECT_EQ(Run([&] {
              EXPECT_TRUE(Server->TransferBookmarks(*session, Owner, session->UserSession, true, {}, {a}, Notes, Source,
                                                    Source));
            }).Code,
            0);
  EXPECT_EQ(Bookmark(Source, a).CategoryId, Notes);
  EXPECT_EQ(Bookmark(Source, a).Status & 0x41, 0x01);
  // Of the two bookmarks in Drawings one has moved, so each category ends with 1. Counting the
  // move twice would leave 0 in Drawings or 2 in Notes.
  EXPECT_EQ(Counts(Source, Drawings).Bookmarks, 1u);
  EXPECT_EQ(Counts(Source, Notes).Bookmarks, 1u);
}

TEST_F(CategoryTransfer, BookmarksThatCouldNotBeAddedToTheTargetStayInTheSourceList) {
  const int32_t a = NewBookmark(Source, "https://example.org/a", Drawings);
  // A session without an open visit: the target refuses the block.
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);
  SetSessionUser(session, Owner);
  // The result is not looked at here; what matters is where the bookmark is afterwards.
  Run([&] { Server->TransferBookmarks(*session, Owner, nullptr, true, {}, {a}, 0, Target, Source); });
  TEnumBookmark arrived;
  bool found = true;
  OnServer([&] { found = Server->GetBookmarkByUrl(Target, "https://example.org/a", arrived); });
  // Checks the premise first: had the target accepted the bookmark, the lines below would say
  // nothing about a refused block. A row without the list bit does not count as arrived.
  ASSERT_FALSE(found && (arrived.Status & 0x01) != 0) << "the target took the block: nothing to test";
  EXPECT_EQ(Bookmark(Source, a).Status & 0x01, 0x01);
  EXPECT_EQ(Counts(Source, Drawings).Bookmarks, 1u);
}

}  // namespace

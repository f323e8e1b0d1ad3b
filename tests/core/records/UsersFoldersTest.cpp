// Users, session statistics and the folder tree.
#include <gtest/gtest.h>

#include "HubTape.h"
#include "RecordSamples.h"
#include "core/TimeUtils.h"

namespace {

// Merge takes over the object, and the pointer returned belongs to the list; it must not be used
// once that user is deleted.
TEnumUser* AddUser(TEnumUsers& users, int32_t id, const std::string& name, uint16_t flags = 0) {
  auto user = std::make_unique<TEnumUser>();
  user->Id = id;
  user->UserName = name;
  user->FullName = name + " full";
  user->Flags = flags;
  return users.Merge(std::move(user));
}

TEST(UsersList, LookupsByIdAndName) {
  TEnumUsers users;
  AddUser(users, 3, "Anna", ufDeleted);
  AddUser(users, 5, "anna");
  AddUser(users, 1, "Bob");
  EXPECT_EQ(users.FullNameOf(1), "Bob full");
  EXPECT_EQ(users.FullNameOf(99), "??");
  ASSERT_NE(users.FindByName("ANNA"), nullptr);
  EXPECT_EQ(users.FindByName("ANNA")->Id, 5);  // the deleted account is passed over
  EXPECT_EQ(users.FindByName("carl"), nullptr);
  // User 1 was added last and is found first: the list is ordered by ascending id, not by arrival
  // or name.
  EXPECT_EQ(users.GetItem(0)->Id, 1);
}

// The bracket depends on how many entries the call is given and not on how many are found:
// deleting 2 and the unknown 42 sends one ccDelete and still a begin and an end.
TEST(UsersList, BatchesAreBracketedOnlyWhenLarger) {
  THubTape tape({hidUsers});
  TEnumUsers users;
  users.HookId = hidUsers;
  for (int id : {1, 2, 3, 4}) AddUser(users, id, "u" + std::to_string(id));
  struct TRow {
    const char* Name;
    std::function<void()> Run;
    std::vector<int32_t> Codes;
  };
  // The rows build on each other and must run in this order. The first two delete users 1 and 2,
  // which leaves 3 and 4 for the flag changes and for the count at the end.
  std::vector<TRow> rows = {
      {"delete one", [&] { int32_t ids[] = {1}; users.DeleteIds(ids); }, {ccDelete}},
      {"delete two, one unknown", [&] { int32_t ids[] = {2, 42}; users.DeleteIds(ids); },
       {ccBeginUpdate, ccDelete, ccEndUpdate}},
      {"flags of one", [&] { TUserFlagsEntry e[] = {{3, ufDisabled}}; users.SetFlags(e); }, {ccUpdate}},
      {"flags of two", [&] { TUserFlagsEntry e[] = {{3, 0}, {4, ufGuest}}; users.SetFlags(e); },
       {ccBeginUpdate, ccUpdate, ccUpdate, ccEndUpdate}},
  };
  for (TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    tape.Reset();
    row.Run();
    EXPECT_EQ(tape.Codes(), row.Codes);
  }
  // The tape still holds the last row: begin, the update of 3, the update of 4, end. Index 2 is
  // therefore the event of user 4.
  EXPECT_EQ(tape.Events[2].Data, Addr(users.ItemById(4)));
  EXPECT_EQ(users.ItemById(4)->Flags, ufGuest);
  EXPECT_EQ(users.Count(), 2);
}

// Assign copies the content but leaves three fields of the target alone: the briefcase folder, the
// home server and the user guid. They are set to other values first so that an overwrite would
// show.
TEST(UsersRecord, AssignKeepsTheTargetsOwnIdentity) {
  TEnumUser source, target;
  samples::Fill(source, 1);
  target.BriefcaseFolderId = 70;
  target.HomeServerId = samples::Guid(70);
  target.UserGuid = samples::Guid(71);
  target.Assign(source);
  EXPECT_EQ(target.Password, source.Password);
  EXPECT_EQ(target.AlarmSettings, source.AlarmSettings);
  EXPECT_EQ(target.RecentProjects, source.RecentProjects);
  EXPECT_EQ(target.BriefcaseFolderId, 70);
  EXPECT_EQ(target.HomeServerId, samples::Guid(70));
  EXPECT_EQ(target.UserGuid, samples::Guid(71));
}

// Bit 0x40 decides between the flagged and the other totals. An entry inside a frame, with a level
// above 0, is counted but adds no seconds. RemoveUrl must mirror AddUrl exactly, so that taking
// the same entry out brings the totals back to zero.
TEST(UsersSession, CountingNavigationEntries) {
  struct TRow {
    const char* Name;
    uint8_t Flags, FrameLevel;
    int32_t EntrySeconds, FlaggedCount, FlaggedSeconds, OtherCount, OtherSeconds;
  } rows[] = {
      {"top-level, flagged", 0x40, 0, 30, 1, 30, 0, 0},
      {"top-level, other", 0x01, 0, 30, 0, 0, 1, 30},
      {"frame, flagged: counted, no seconds", 0x40, 2, 0, 1, 0, 0, 0},
      {"frame, other", 0x00, 1, 0, 0, 0, 1, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TEnumUrl entry;
    entry.Seconds = 30;
    entry.Flags = row.Flags;
    entry.FrameLevel = row.FrameLevel;
    TUserSession session;
    double before = NowUTC();
    session.AddUrl(entry);
    EXPECT_EQ(session.EntryCount, 1);
    EXPECT_EQ(session.EntrySeconds, row.EntrySeconds);
    EXPECT_EQ(session.FlaggedCount, row.FlaggedCount);
    EXPECT_EQ(session.FlaggedSeconds, row.FlaggedSeconds);
    EXPECT_EQ(session.OtherCount, row.OtherCount);
    EXPECT_EQ(session.OtherSeconds, row.OtherSeconds);
    EXPECT_GE(session.LastChange, before);
    session.RemoveUrl(entry);
    EXPECT_EQ(session.EntryCount, 0);
    EXPECT_EQ(session.EntrySeconds, 0);
    EXPECT_EQ(session.FlaggedSeconds + session.OtherSeconds + session.FlaggedCount + session.OtherCount, 0);
  }
}

// Durations come in days and are rounded to whole seconds call by call: 1.5 s gives 2, an hour
// gives 3600, and taking away 0.4 s takes away nothing.
TEST(UsersSession, DurationsAndBookmarks) {
  TUserSession session;
  session.AddDuration(1.5 / 86400);  // 1.5 s rounds to 2
  session.AddDuration(1.0 / 24);
  EXPECT_EQ(session.ActiveSeconds, 2 + 3600);
  session.SubtractDuration(0.4 / 86400);
  EXPECT_EQ(session.ActiveSeconds, 3602);
  session.AddBookmark();
  session.AddBookmark();
  session.RemoveBookmark();
  EXPECT_EQ(session.BookmarkCount, 1);
}

// Each day has 48 half-hour slots in 6 bytes, and Sunday is day 0. Monday's slot 47 is in byte 6 +
// 47 / 8 = 11, at bit 47 % 8 = 7, which is 0x80. A day or slot outside the map is answered with
// not allowed.
TEST(UsersAccessTimes, WeekMapSlots) {
  TWeekMap map{};
  WeekMapSet(map, 1, 47, true);  // Monday 23:30
  WeekMapSet(map, 0, 0, true);   // Sunday 00:00
  EXPECT_EQ(map[6 + 5], 0x80);   // bit 47 of Monday's 48-bit value
  EXPECT_EQ(map[0], 0x01);
  EXPECT_TRUE(WeekMapAllows(map, 1, 47));
  EXPECT_FALSE(WeekMapAllows(map, 1, 46));
  EXPECT_FALSE(WeekMapAllows(map, 7, 0));
  EXPECT_FALSE(WeekMapAllows(map, 0, 48));
}

// --- the folder tree ------------------------------------------------------------

class FoldersTree : public testing::Test {
 protected:
  // 1 top (kind 0) - 2 briefcase - 3 project
  //                - 4 folder    - 5 project
  //                              - 6 deleted folder "Docs"
  // 8 project whose parent 7 is missing
  void SetUp() override {
    Add(1, 0, fkTop0);
    Add(2, 1, fkBriefcase, "Briefcase");
    Add(3, 2, fkProject);
    Add(4, 1, fkFolder, "Docs");
    Add(5, 4, fkProject);
    Add(6, 4, fkFolder, "Docs", ffDeleted);
    Add(8, 7, fkProject);
  }
  // The defaults keep the rows of SetUp short: a node is called n and carries no flags unless the
  // tree above needs it.
  void Add(int32_t id, int32_t parent, uint8_t kind, const std::string& name = "n", uint8_t flags = 0) {
    auto node = std::make_unique<TEnumFolder>();
    node->Id = id;
    node->ParentId = parent;
    node->Kind = kind;
    node->Name = name;
    node->Flags = flags;
    tree.Merge(std::move(node));
  }
  TEnumFolders tree;
};

// A node under the briefcase takes the briefcase's kind. Otherwise the answer is the kind of the
// last node the walk up reaches: for 5 that is the top node 1, for 8 it is 8 itself because parent
// 7 is missing. An unknown id gives -1.
TEST_F(FoldersTree, FolderKind) {
  struct TRow {
    int32_t Node;
    int Kind;
  } rows[] = {{3, fkBriefcase}, {2, fkBriefcase}, {5, fkTop0}, {8, fkProject}, {99, -1}};
  for (const TRow& row : rows) EXPECT_EQ(tree.FolderKind(row.Node), row.Kind) << row.Node;
}

TEST_F(FoldersTree, PathsAndAncestors) {
  EXPECT_TRUE(tree.HasRootPath(tree.ItemById(5)));
  EXPECT_FALSE(tree.HasRootPath(tree.ItemById(8)));
  // A node counts as its own ancestor, so callers need not test for equality first.
  EXPECT_TRUE(tree.IsAncestorOf(5, 5));
  EXPECT_TRUE(tree.IsAncestorOf(1, 5));
  EXPECT_TRUE(tree.IsAncestorOf(4, 5));
  EXPECT_FALSE(tree.IsAncestorOf(2, 5));
  EXPECT_FALSE(tree.IsAncestorOf(5, 4));
  EXPECT_FALSE(tree.IsAncestorOf(1, 8));  // the chain breaks at the missing 7
}

TEST_F(FoldersTree, ChildrenByName) {
  EXPECT_EQ(tree.FindChildByName(4, "DOCS"), nullptr);  // only a deleted one
  ASSERT_NE(tree.FindChildByName(1, "docs"), nullptr);
  EXPECT_EQ(tree.FindChildByName(1, "docs")->Id, 4);
  // Deleted nodes are not counted: under 4 only project 5 remains, and under 1 there are 2 and 4.
  EXPECT_EQ(tree.CountChildren(4), 1);
  EXPECT_EQ(tree.CountChildren(1), 2);
}

TEST_F(FoldersTree, ALoopOfParentsEndsTheWalk) {
  // Such data must not hang the walk up the parents, so each function has to end and give an
  // answer although no top is ever reached.
  tree.ItemById(1)->ParentId = 5;  // 1 -> 5 -> 4 -> 1
  EXPECT_FALSE(tree.HasRootPath(tree.ItemById(5)));
  EXPECT_FALSE(tree.IsAncestorOf(2, 5));
  int kind = tree.FolderKind(5);  // returns: no briefcase on the loop, a kind of one of its nodes
  EXPECT_TRUE(kind == fkProject || kind == fkFolder || kind == fkTop0) << kind;
}

// Capacity follows the count OR 15: 15 children fit in 15, the sixteenth raises it to 16 | 15 =
// 31, and removing one brings it back. Adding from 150 down to 10 puts each new id in front, which
// tests the sorted insertion.
TEST(FoldersChildren, SortedDistinctWithTheGrowthRule) {
  TEnumFolder node;
  for (int32_t id = 15; id >= 1; --id) EXPECT_TRUE(node.AddChild(id * 10));
  EXPECT_EQ(node.Children.Count(), 15u);
  EXPECT_EQ(node.Children.Capacity(), 15u);
  EXPECT_FALSE(node.AddChild(70));  // present: unchanged
  EXPECT_EQ(node.Children.Count(), 15u);
  EXPECT_TRUE(node.AddChild(5));
  EXPECT_EQ(node.Children.Capacity(), 31u);
  EXPECT_EQ(node.Children[0], 5);
  EXPECT_EQ(node.Children[15], 150);
  EXPECT_FALSE(node.RemoveChild(6));
  EXPECT_TRUE(node.RemoveChild(5));
  EXPECT_EQ(node.Children.Capacity(), 15u);  // shrinks back to (count OR 15)
  EXPECT_EQ(node.Children[0], 10);
}

TEST(FoldersChildren, TableBlobKeepsTheStoredOrder) {
  TEnumFolder node;
  // Children as stored: not sorted.
  std::string blob;
  TEnumFolder source;
  source.Name = "n";
  // Append goes round the sorting of AddChild, which is how an unsorted list gets into the blob;
  // reading must not sort it.
  for (int32_t id : {3, 1, 2}) source.Children.Append(id);
  ASSERT_TRUE(SaveBlockToStr(120, TEnumFolder::Tag, [&](TStream& s, uint16_t v) { source.WriteTableBlob(s, v); }, blob));
  ASSERT_TRUE(LoadBlockFromStr(blob, TEnumFolder::Tag, [&](TStream& s, uint16_t v) { node.ReadTableBlob(s, v); }));
  EXPECT_EQ(node.Children.Items(), (std::vector<int32_t>{3, 1, 2}));
}

// The u16 count cannot hold 65536 children: the blob is refused rather than
// written with a wrapped count that would lose the children on reading.
TEST(FoldersChildren, TableBlobRefusesMoreChildrenThanItsCountHolds) {
  TEnumFolder source;
  // The loop goes one past 65535, the largest value of a u16; as a u16 the count of 0x10000 would
  // become 0.
  for (int32_t id = 1; id <= 0x10000; ++id) source.Children.Append(id);
  std::string blob;
  EXPECT_FALSE(SaveBlockToStr(120, TEnumFolder::Tag, [&](TStream& s, uint16_t v) { source.WriteTableBlob(s, v); }, blob));
  EXPECT_TRUE(blob.empty());
}

}  // namespace

/*
 * Covers workgroups and the memberships that tie users to them, the two lists the permission
 * checks rely on. Groups get their ids from a last id that must stay in the workgroup range, both
 * when merging and when loading damaged lists. Memberships are kept by descending user id. A
 * recording hub is created before the lists change, so the tests can compare the exact order of
 * announcements as well as the resulting records.
 */
#include <gtest/gtest.h>

#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "core/records/Permissions.h"
#include "HubTape.h"
#include "core/records/PermissionMembers.h"

namespace {

TGroupRec Group(int32_t id, const std::string& name) {
  TGroupRec rec;
  rec.Id = id;
  rec.Name = name;
  rec.Flags = 3;
  rec.Description = name + " people";
  return rec;
}

// Writes a stored group list by hand, so a test can give it a last id and record ids that do not
// fit together.
std::string GroupList(uint32_t lastId, const std::vector<TGroupRec>& records) {
  std::string out;
  EXPECT_TRUE(SaveBlockToStr(kRecordVersion, rtPermissionGroups, [&](TStream& s, uint16_t) {
    WriteU32(s, lastId);
    WriteU32(s, static_cast<uint32_t>(records.size()));
    for (const auto& r : records) WriteGroupRec(s, r);
  }, out));
  return out;
}

// An id outside the workgroup range (a damaged or hostile list) is kept as
// sent but does not move the last id: the next new id stays in the range,
// also after INT32_MAX (which overflowed).
TEST(PermissionsWorkgroups, IdsOutsideTheRangeDoNotMoveTheLastId) {
  TPermissionGroups groups;
  groups.Merge(Group(0x10000003, "Three"));
  groups.Merge(Group(2147483647, "Edge"));
  groups.Merge(Group(7, "Low"));
  EXPECT_EQ(groups.LastId(), 0x10000003);
  // Id 0 asks for a new id. The last id is still 0x10000003, so this group becomes 0x10000004,
  // although 2147483647 is in the list.
  groups.Merge(Group(0, "New"));
  EXPECT_NE(groups.FindGroup(0x10000004), nullptr);
  EXPECT_NE(groups.FindGroup(2147483647), nullptr);
  EXPECT_EQ(groups.Count(), 4);
}

TEST(PermissionsWorkgroups, MergeAssignsIdsAndAnnouncesEvenUnchanged) {
  THubTape log({hidWorkgroups});
  TPermissionGroups groups;
  groups.HookId = hidWorkgroups;
  EXPECT_EQ(groups.LastId(), 0x10000000);
  // Merge returns the position in the list, not the id; the assigned id is read from the stored
  // record.
  EXPECT_EQ(groups.Merge(Group(0, "Administration")), 0);
  EXPECT_EQ(groups.GetItem(0)->Id, 0x10000001);
  EXPECT_EQ(groups.LastId(), 0x10000001);
  groups.Merge(Group(0x10000009, "Nine"));
  EXPECT_EQ(groups.LastId(), 0x10000009);
  // The explicit id 0x10000009 moved the last id up, so the next new group gets 0x1000000A and
  // lands behind it at position 2.
  EXPECT_EQ(groups.Merge(Group(0, "Ten")), 2);
  EXPECT_EQ(groups.GetItem(2)->Id, 0x1000000A);
  EXPECT_EQ(groups.Merge(Group(0x10000005, "Five")), 1);  // sorted in between
  groups.Merge(Group(0x10000005, "Five"));                // unchanged: still announced
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccAdd, ccAdd, ccAdd, ccAdd, ccUpdate}));
  // The announcement carries the address of the record stored in the list, not of the temporary
  // passed to Merge.
  EXPECT_EQ(log.Events.back().Data, Addr(groups.FindGroup(0x10000005)));

  // "Five" was inserted at position 1, which moved "Nine" from 1 to 2. The name search ignores
  // case.
  EXPECT_EQ(groups.IndexOfName("NINE"), 2);
  EXPECT_EQ(groups.IndexOfName("eleven"), -1);
  EXPECT_EQ(groups.IndexOfGroup(0x1000000A), 3);
  EXPECT_EQ(groups.GetGroupName(0x10000001), "Administration");
  EXPECT_EQ(groups.GetGroupName(0x10000002), "??");
}

TEST(PermissionsWorkgroups, DeleteAndClearEvents) {
  THubTape log({hidWorkgroups});
  TPermissionGroups groups;
  groups.HookId = hidWorkgroups;
  groups.Merge(Group(0x10000002, "A"));
  groups.Merge(Group(0x10000003, "B"));
  log.Reset();
  groups.Modified = false;
  // Deleting an unknown id is silent: no announcement, and Modified stays as it was.
  groups.Delete(0x10000077);
  EXPECT_TRUE(log.Events.empty());
  EXPECT_FALSE(groups.Modified);
  groups.Delete(0x10000002);
  groups.Clear();
  // The delete is announced before and after, while Clear sends a single ccClear even though a
  // group was still in the list.
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccDelete, ccAfterDelete, ccClear}));
  EXPECT_EQ(groups.Count(), 0);
  EXPECT_TRUE(groups.Modified);
}

TEST(PermissionsWorkgroups, LoadRepairsIdsOutsideTheRange) {
  struct TCase {
    const char* Why;
    uint32_t StoredLast;
    std::vector<int32_t> StoredIds;
    std::vector<int32_t> WantIds;
    int32_t WantLast;
  };
  // In the third row the last id is 0x10000003, so -1 becomes 0x10000004 and 0x30000000 becomes
  // 0x10000005, while 0x10000002 stays. In the fourth the last id restarts at 0x10000000 and must
  // first rise to the valid 0x10000001; only then can the record with id 0 take 0x10000002 without
  // a clash. Stored order is kept, not sorted.
  const TCase cases[] = {
      {"a sound list loads as stored", 0x10000004, {0x10000002, 0x10000004}, {0x10000002, 0x10000004}, 0x10000004},
      {"last id outside the range restarts at 0x10000000", 5, {0}, {0x10000001}, 0x10000001},
      {"records outside the range take the next ids in stored order",
       0x10000003, {-1, 0x10000002, 0x30000000}, {0x10000004, 0x10000002, 0x10000005}, 0x10000005},
      {"a repaired id never repeats one already in the list",
       0x7FFFFFFF, {0x10000001, 0}, {0x10000001, 0x10000002}, 0x10000002},
  };
  for (const auto& c : cases) {
    std::vector<TGroupRec> stored;
    for (int32_t id : c.StoredIds) stored.push_back(Group(id, "g"));
    THubTape log({hidWorkgroups});
    TPermissionGroups groups;
    groups.HookId = hidWorkgroups;
    TMemoryStream s(GroupList(c.StoredLast, stored));
    ASSERT_TRUE(groups.LoadFromStream(s)) << c.Why;
    std::vector<int32_t> ids;
    for (int i = 0; i < groups.Count(); ++i) ids.push_back(groups.GetItem(i)->Id);
    EXPECT_EQ(ids, c.WantIds) << c.Why;
    EXPECT_EQ(groups.LastId(), c.WantLast) << c.Why;
    EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccLoaded})) << c.Why;
    // Repairing ids during a load does not mark the list as modified, and listeners see one
    // ccLoaded as for a sound list.
    EXPECT_FALSE(groups.Modified) << c.Why;
  }
}

TEST(PermissionsWorkgroups, StreamsRoundTripAndMerge) {
  TPermissionGroups groups;
  groups.Merge(Group(0x10000001, "Administration"));
  // 70000 characters are more than the 65535 a 16-bit length can express, so this name covers the
  // other length form.
  groups.Merge(Group(0x10000004, std::string(70000, 'w')));  // long-form string
  TMemoryStream whole, entries;
  ASSERT_TRUE(groups.SaveToStream(whole));
  ASSERT_TRUE(groups.SaveEntries(entries));

  TPermissionGroups back;
  whole.SetPosition(0);
  ASSERT_TRUE(back.LoadFromStream(whole));
  ASSERT_EQ(back.Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(*back.GetItem(i), *groups.GetItem(i));
  EXPECT_EQ(back.LastId(), 0x10000004);

  THubTape log({hidWorkgroups});
  TPermissionGroups merged;
  merged.HookId = hidWorkgroups;
  entries.SetPosition(0);
  ASSERT_TRUE(merged.MergeFromStream(entries));
  // A merge from a stream announces each added group, enclosed by one begin and one end for the
  // whole stream.
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccBeginUpdate, ccAdd, ccAdd, ccEndUpdate}));

  TGroupRec one;
  ASSERT_TRUE(StrToGroupRec(GroupRecToStr(*groups.GetItem(0)), one));
  EXPECT_EQ(one, *groups.GetItem(0));
  // These five bytes hold a complete id and only one byte of what follows, so the record is
  // refused.
  EXPECT_FALSE(StrToGroupRec(std::string("\x01\x00\x00\x10\x00", 5), one));
}

TEST(PermissionsMemberships, SortedDescendingWithMembersCounted) {
  TPermUserGroups members;
  members.Merge(Member(3, {0x10000002}));
  members.Merge(Member(9, {0x10000002, 0x10000003}));
  members.Merge(Member(5, {0x10000003}));
  std::vector<int32_t> users;
  for (int i = 0; i < members.Count(); ++i) users.push_back(members.GetItem(i)->UserId);
  EXPECT_EQ(users, (std::vector<int32_t>{9, 5, 3}));
  EXPECT_TRUE(members.IsMember(9, 0x10000003));
  EXPECT_FALSE(members.IsMember(3, 0x10000003));
  EXPECT_FALSE(members.IsMember(4, 0x10000003));
  EXPECT_EQ(members.CountMembers(0x10000002), 2);
  std::vector<std::string> list = {"keep"};
  // GetMembers appends to what the list already holds and returns how many it added, in the list's
  // descending order of users.
  EXPECT_EQ(members.GetMembers(0x10000003, &list), 2);
  EXPECT_EQ(list, (std::vector<std::string>{"keep", "9", "5"}));
  // Without a list the result is 0 although two users belong to the group; CountMembers is the
  // call for counting.
  EXPECT_EQ(members.GetMembers(0x10000003, nullptr), 0);
  EXPECT_EQ(members.GetItem(3), nullptr);
}

TEST(PermissionsMemberships, RemoveGroupKeepsTheOtherIdsInOrder) {
  THubTape log({hidMemberships});
  TPermUserGroups members;
  members.HookId = hidMemberships;
  members.Merge(Member(7, {0x10000002, 0x10000005, 0x10000009}));
  members.Merge(Member(8, {0x10000001}));
  members.Merge(Member(6, {0x10000005}));
  log.Reset();
  // Cleared here so that only RemoveGroup can satisfy the check on Modified below.
  members.Modified = false;
  members.RemoveGroup(0x10000005);
  const TPermUserGroupRec* seven = members.FindUser(7);
  ASSERT_NE(seven, nullptr);
  ASSERT_EQ(seven->GroupCount(), 2);
  EXPECT_EQ(seven->GroupAt(0), 0x10000002);
  EXPECT_EQ(seven->GroupAt(1), 0x10000009);
  // A user who loses the last group keeps a membership record, now with no groups.
  EXPECT_EQ(members.FindUser(6)->GroupCount(), 0);
  EXPECT_TRUE(members.Modified);
  // From the last record to the first: user 6, then user 7; user 8 untouched.
  ASSERT_EQ(log.Codes(), (std::vector<int32_t>{ccBeginUpdate, ccUpdate, ccUpdate, ccEndUpdate}));
  EXPECT_EQ(log.Events[1].Data, Addr(members.FindUser(6)));
  EXPECT_EQ(log.Events[2].Data, Addr(seven));
}

TEST(PermissionsMemberships, MergeDeleteClearEvents) {
  THubTape log({hidMemberships});
  TPermUserGroups members;
  members.HookId = hidMemberships;
  members.Merge(Member(7, {0x10000002}));
  members.Merge(Member(7, {0x10000003}));
  // Merging a user who is already listed replaces the groups; the old group is no longer first.
  EXPECT_EQ(members.FindUser(7)->GroupAt(0), 0x10000003);
  // User 8 is unknown, so this adds no event. Clear on the list that is empty by then is still
  // announced.
  members.Delete(8);
  members.Delete(7);
  members.Clear();
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccAdd, ccUpdate, ccDelete, ccAfterDelete, ccClear}));
}

TEST(PermissionsMemberships, StreamsRoundTrip) {
  TPermUserGroups members;
  members.Stamp = 42;
  // The second group id is lower than the first on purpose: ids keep the order in which they were
  // added, also through the stream. User 3 covers a record without groups.
  members.Merge(Member(7, {0x10000002, 0x10000001}));
  members.Merge(Member(3, {}));
  TMemoryStream s;
  ASSERT_TRUE(members.SaveToStream(s));
  TPermUserGroups back;
  s.SetPosition(0);
  ASSERT_TRUE(back.LoadFromStream(s));
  EXPECT_EQ(back.Stamp, 42u);
  ASSERT_EQ(back.Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(*back.GetItem(i), *members.GetItem(i));

  TPermUserGroupRec one;
  ASSERT_TRUE(StrToPermUserGroupRec(PermUserGroupRecToStr(*members.GetItem(0)), one));
  EXPECT_EQ(one, *members.GetItem(0));
  // int32 user, u16 length 8, two u32 ids.
  EXPECT_EQ(PermUserGroupRecToStr(*members.GetItem(0)),
            std::string("\x07\x00\x00\x00\x08\x00\x02\x00\x00\x10\x01\x00\x00\x10", 14));
}

}  // namespace

// A listener told of a deletion may look the list up (the access-time guard
// asks whether the user is still an administrator): the record is still
// there, whole, and no search meets a hole.
TEST(PermissionsMemberships, ListenersOfADeletionReadTheWholeList) {
  // The tape records no ids here; it only supplies the main hub, to which the test adds handlers
  // of its own.
  THubTape tape({});
  TPermUserGroups members;
  members.HookId = hidMemberships;
  TPermissionGroups groups;
  groups.HookId = hidWorkgroups;
  for (int32_t user : {3, 5, 9}) members.Merge(Member(user, {0x10000002}));
  groups.Merge(Group(0x10000002, "Readers"));
  groups.Merge(Group(0x10000003, "Writers"));
  std::vector<std::string> seen;
  static const char kTag = 0;
  tape.Hub().AddHook(hidMemberships, MakeHookFn(&seen, &kTag, [&](int32_t code, intptr_t, const std::string&) {
    if (HookChange(code) == ccDelete)
      seen.push_back("member " + std::to_string(members.IsMember(5, 0x10000002)) + std::to_string(members.IsMember(9, 0x10000002)));
  }));
  tape.Hub().AddHook(hidWorkgroups, MakeHookFn(&seen, &kTag, [&](int32_t code, intptr_t, const std::string&) {
    if (HookChange(code) == ccDelete) seen.push_back("group " + groups.GetGroupName(0x10000003));
  }));
  // User 5 lies between 9 and 3, so a gap left too early would disturb the search for its
  // neighbours. Both lookups made during ccDelete must succeed, which gives "11"; the record is
  // gone once Delete returns.
  members.Delete(5);
  groups.Delete(0x10000003);
  EXPECT_EQ(seen, (std::vector<std::string>{"member 11", "group Writers"}));
  EXPECT_FALSE(members.IsMember(5, 0x10000002));
  EXPECT_EQ(groups.IndexOfGroup(0x10000003), -1);
}

/*
 * Tests the permission list, where an entry gives a principal some rights on one object in one
 * category. A right is granted if the user, everyone or one of the user's workgroups holds it, or
 * if the user is in Administration; the workgroups come from a separate membership list that the
 * permission list points to. Further tests check the sorted order against a plain model, the
 * announcements that changes send, and the bytes used for storing, merging and copying entries.
 */
#include "core/records/Permissions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "core/records/PermUserGroups.h"
#include "HubTape.h"
#include "core/records/PermissionMembers.h"

namespace {

// Workgroup ids go into the same principal field as user ids and kEveryone, so one entry type
// serves all of them.
constexpr int32_t kG1 = 0x10000002;
constexpr int32_t kG2 = 0x10000003;

// One small world every truth-table row is asked against:
//   everyone may view bookmarks (2) of project 5;
//   user 10 has an entry with no rights there, and is in G1, which may add;
//   G2 may delete bookmarks of project 5;
//   user 11 may modify resources (3) of project 9;
//   user 12 is in G2 and in Administration; user 14 in G2 then G1;
//   user 13 has a membership record without groups; user 99 has none.
class PermissionsWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    fGroups.Merge(Member(10, {kG1}));
    fGroups.Merge(Member(12, {kG2, kAdministrationGroup}));
    fGroups.Merge(Member(13, {}));
    fGroups.Merge(Member(14, {kG2, kG1}));
    // The permission list only points to the memberships. Without this line no workgroup would
    // count, Administration included.
    fPerms.Groups = &fGroups;
    fPerms.Merge({kEveryone, 5, pcBookmarks, prView});
    fPerms.Merge({10, 5, pcBookmarks, 0});
    fPerms.Merge({kG1, 5, pcBookmarks, prAdd});
    fPerms.Merge({kG2, 5, pcBookmarks, prDelete});
    fPerms.Merge({11, 9, pcResources, prModify});
  }
  // Declared before fPerms so that it is destroyed after it; the permission list holds a pointer
  // to this object.
  TPermUserGroups fGroups;
  TPermissions fPerms;
};

struct TRightCase {
  const char* Why;
  int32_t User, Object;
  uint8_t Category, Rights;
  bool Granted;
};

TEST_F(PermissionsWorld, TruthTable) {
  // Rights add up and nothing denies: user 10's own entry has rights 0, but the search goes on to
  // G1, whose entry grants add. A request for several rights succeeds if one of them is granted,
  // so modify or delete passes for user 14 through G2's delete alone. With category 255 the first
  // entry of that principal on the object decides.
  const TRightCase cases[] = {
      {"everyone grants view", 13, 5, pcBookmarks, prView, true},
      {"everyone does not grant add", 13, 5, pcBookmarks, prAdd, false},
      {"everyone's entry is for bookmarks only", 13, 5, pcResources, prView, false},
      {"no membership record: everyone still grants", 99, 5, pcBookmarks, prView, true},
      {"no entry anywhere on project 9 bookmarks", 99, 9, pcBookmarks, prView, false},
      {"own entry with rights 0 does not deny the group's add", 10, 5, pcBookmarks, prAdd, true},
      {"own entry with rights 0 does not deny everyone's view", 10, 5, pcBookmarks, prView, true},
      {"nobody grants delete to user 10", 10, 5, pcBookmarks, prDelete, false},
      {"own entry grants modify", 11, 9, pcResources, prModify, true},
      {"own entry does not grant view", 11, 9, pcResources, prView, false},
      {"own entry is for project 9 only", 11, 5, pcResources, prModify, false},
      {"second workgroup grants add", 14, 5, pcBookmarks, prAdd, true},
      {"first workgroup grants delete", 14, 5, pcBookmarks, prDelete, true},
      {"any shared bit grants", 14, 5, pcBookmarks, prModify | prDelete, true},
      {"Administration grants after a group that does not", 12, 9, pcExport, prModify, true},
      {"Administration grants on an object without entries", 12, 777, pcProjectAccess, prView, true},
      {"category 255 takes the principal's first entry", 11, 9, pcAny, prModify, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fPerms.HasRight(c.User, c.Object, c.Category, c.Rights), c.Granted) << c.Why;

  EXPECT_TRUE(fPerms.CanView(13, 5, pcBookmarks));
  EXPECT_FALSE(fPerms.CanAdd(13, 5, pcBookmarks));
  EXPECT_TRUE(fPerms.CanDelete(14, 5, pcBookmarks));
  EXPECT_TRUE(fPerms.CanModify(11, 9, pcResources));
  EXPECT_TRUE(fPerms.IsAdministrator(12));
  EXPECT_FALSE(fPerms.IsAdministrator(14));
  // HasEntry asks whether the principal has an entry on the object, whatever its category.
  EXPECT_TRUE(fPerms.HasEntry(11, 9));
  EXPECT_FALSE(fPerms.HasEntry(11, 5));
}

TEST_F(PermissionsWorld, WithoutMembershipsOnlyOwnAndEveryoneEntriesCount) {
  fPerms.Groups = nullptr;
  EXPECT_FALSE(fPerms.HasRight(10, 5, pcBookmarks, prAdd));
  EXPECT_FALSE(fPerms.HasRight(12, 777, pcProjectAccess, prView));
  // View still passes because it comes from everyone's entry, which needs no membership. Add came
  // through G1 and is lost, as is all that user 12 had through Administration.
  EXPECT_TRUE(fPerms.HasRight(10, 5, pcBookmarks, prView));
  EXPECT_FALSE(fPerms.IsAdministrator(12));
}

TEST(Permissions, EntriesStayDescendingByObjectPrincipalCategory) {
  TPermissions perms;
  perms.Merge({3, 5, 1, 1});
  perms.Merge({3, 9, 0, 1});
  perms.Merge({7, 5, 0, 1});
  perms.Merge({3, 5, 6, 1});
  perms.Merge({-4, 5, 0, 1});
  std::vector<TPermissionRec> got;
  for (int i = 0; i < perms.Count(); ++i) got.push_back(*perms.GetItem(i));
  // Object decides first, then principal, then category, each descending: object 9 leads, and for
  // principal 3 category 6 comes before 1. Principals compare as signed numbers, so -4 goes last.
  std::vector<TPermissionRec> want = {{3, 9, 0, 1}, {7, 5, 0, 1}, {3, 5, 6, 1}, {3, 5, 1, 1}, {-4, 5, 0, 1}};
  EXPECT_EQ(got, want);
  // A position outside the list gives a null pointer, on either side.
  EXPECT_EQ(perms.GetItem(5), nullptr);
  EXPECT_EQ(perms.GetItem(-1), nullptr);
}

// Lists of accounts' size span many storage blocks: inserts at the front,
// the middle and the end, block splits, deletes that empty blocks, and
// lookups whose first match for any category lies at a block's start must
// all agree with a plain sorted model.
TEST(Permissions, LargeListsAgreeWithASortedModel) {
  TPermissions perms;
  std::vector<TPermissionRec> model;
  // The two sides are swapped in the comparison, which turns the ascending order of tuples into a
  // descending one. Rights are left out because they are not part of the key.
  auto before = [](const TPermissionRec& a, const TPermissionRec& b) {  // descending triple
    return std::tie(b.Object, b.Principal, b.Category) < std::tie(a.Object, a.Principal, a.Category);
  };
  auto merge = [&](TPermissionRec e) {
    perms.Merge(e);
    auto at = std::lower_bound(model.begin(), model.end(), e, before);
    // lower_bound finds the first entry that does not sort before the new one. If the new one does
    // not sort before it either, the keys are equal and the entry is replaced; otherwise the new
    // one is inserted there.
    if (at != model.end() && !before(e, *at)) *at = e;
    else model.insert(at, e);
  };
  // A fixed seed gives the same entries in each run, so a failure can be repeated.
  uint32_t seed = 12345;
  // The seed is advanced first and the value after the comma is returned, from 0 to 3999. Unsigned
  // arithmetic wraps around, which the generator depends on.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 4000; };
  // New accounts with rising ids (rows at the front), then scattered ones.
  for (int32_t user = 1; user <= 300; ++user)
    for (uint8_t c = 0; c < pcCategoryCount; ++c) merge({user, 1000 + user, c, prAll});
  // Calls inside braces run from left to right, so the generated values always go to the same
  // fields. Objects stay below 900, clear of the accounts' objects from 1001 to 1300, and rights
  // run from 1 to 15.
  for (int i = 0; i < 3000; ++i)
    merge({static_cast<int32_t>(next()), static_cast<int32_t>(next() % 900), static_cast<uint8_t>(next() % 7),
           static_cast<uint8_t>(1 + next() % 15)});
  // Empty whole runs of blocks from the middle and the ends.
  for (int32_t user = 1; user <= 300; user += 1 + (user % 3 == 0 ? 0 : 1))
    for (uint8_t c = 0; c < pcCategoryCount; ++c) {
      // The key alone selects the entry: rights 0 is passed although prAll is stored. The outer
      // loop visits users 1, 3, 4, 6, 7, 9 and so on, leaving out 2, 5, 8.
      perms.Delete({user, 1000 + user, c, 0});
      model.erase(std::remove_if(model.begin(), model.end(),
                                 [&](const TPermissionRec& e) { return e.Principal == user && e.Object == 1000 + user && e.Category == c; }),
                  model.end());
    }
  // The sizes must match before the loops below read both lists by position.
  ASSERT_EQ(static_cast<size_t>(perms.Count()), model.size());
  for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(*perms.GetItem(static_cast<int>(i)), model[i]) << i;
  for (size_t i = 0; i < model.size(); i += 97) {
    // With any category, Find must return the first entry in list order, which is the one with the
    // highest category for that principal and object.
    const TPermissionRec* first = perms.Find(model[i].Principal, model[i].Object, pcAny);
    auto want = std::find_if(model.begin(), model.end(), [&](const TPermissionRec& e) {
      return e.Principal == model[i].Principal && e.Object == model[i].Object;
    });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, *want);
  }
  // User 3 was among those deleted and user 2 was passed over. The scattered entries cannot bring
  // back object 1003, as their objects are below 900.
  EXPECT_EQ(perms.Find(3, 1003, 0), nullptr);
  EXPECT_NE(perms.Find(2, 1002, 0), nullptr);
  TMemoryStream saved, expected;
  ASSERT_TRUE(perms.SaveEntries(saved));
  // The same entries written from a plain vector must give the same bytes, so how the list stores
  // them does not show in the stream.
  ASSERT_TRUE(TPermissions::SaveEntryList(expected, model));
  EXPECT_EQ(saved.TakeData(), expected.TakeData());
}

TEST(Permissions, MergeAnnouncesOnlyRealChanges) {
  THubTape log({hidPermissions});
  TPermissions perms;
  perms.HookId = hidPermissions;
  EXPECT_TRUE(perms.Merge({3, 5, 2, prView}));
  EXPECT_TRUE(perms.Modified);
  perms.Modified = false;
  // Same key and same rights: Merge returns false, leaves Modified alone and announces nothing.
  // Different rights replace the old ones in the existing entry and are sent as an update.
  EXPECT_FALSE(perms.Merge({3, 5, 2, prView}));
  EXPECT_FALSE(perms.Modified);
  EXPECT_TRUE(perms.Merge({3, 5, 2, prView | prAdd}));
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccAdd, ccUpdate}));
  EXPECT_EQ(log.Events[1].Data, Addr(perms.GetItem(0)));
  EXPECT_EQ(perms.GetItem(0)->Rights, prView | prAdd);
}

TEST(Permissions, DeleteTakesTheFirstEntryForAnyCategory) {
  THubTape log({hidPermissions});
  TPermissions perms;
  perms.HookId = hidPermissions;
  perms.Merge({3, 5, 1, 1});
  perms.Merge({3, 5, 4, 1});
  log.Reset();
  perms.Modified = false;
  // The rights in the argument play no part in the match, and only one entry goes although two
  // fit.
  perms.Delete({3, 5, pcAny, 0});
  ASSERT_EQ(perms.Count(), 1);
  EXPECT_EQ(perms.GetItem(0)->Category, 1);  // category 4 sorted first and went
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccDelete, ccAfterDelete}));
  EXPECT_TRUE(perms.Modified);
  log.Reset();
  perms.Delete({3, 6, pcAny, 0});  // unknown: nothing at all
  EXPECT_TRUE(log.Events.empty());
}

TEST(Permissions, DeleteObjectAndPrincipalAnnounceReload) {
  THubTape log({hidPermissions});
  TPermissions perms;
  perms.HookId = hidPermissions;
  perms.Merge({3, 5, 1, 1});
  perms.Merge({4, 5, 1, 1});
  perms.Merge({3, 9, 1, 1});
  log.Reset();
  perms.Modified = false;
  perms.DeleteObject(5);
  EXPECT_EQ(perms.Count(), 1);
  EXPECT_TRUE(perms.Modified);
  perms.Modified = false;
  // Each of these calls sends one ccLoaded for the whole list instead of an event per entry, even
  // if it removed nothing. Modified is what tells whether entries went.
  perms.DeletePrincipal(77);  // nothing removed: not modified, but announced
  EXPECT_FALSE(perms.Modified);
  perms.DeletePrincipal(3);
  EXPECT_EQ(perms.Count(), 0);
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccLoaded, ccLoaded, ccLoaded}));
}

TEST(Permissions, AddPermissionEntryExpandsEveryCategory) {
  std::vector<TPermissionRec> entries;
  AddPermissionEntry(entries, 3, 5, pcAny, prView | prModify);
  AddPermissionEntry(entries, 4, 5, pcExport, prView);
  // Any category becomes one entry for each category from 0 to 6, so seven entries come from the
  // first call and one from the second.
  ASSERT_EQ(entries.size(), 8u);
  for (uint8_t c = 0; c < 7; ++c) EXPECT_EQ(entries[c], (TPermissionRec{3, 5, c, prView | prModify}));
  EXPECT_EQ(entries[7], (TPermissionRec{4, 5, pcExport, prView}));
  EXPECT_STREQ(PermissionCategoryName(pcBlockedUrls), "Blocked URLs");
  EXPECT_STREQ(PermissionCategoryName(7), "");
}

TEST(Permissions, CopyReachesThePeerAsTwentyBytes) {
  TPermissions server, client;
  // Both sides start with equal lists because the request carries only the terms of the copy, not
  // the entries; the peer must reach the same result from its own list.
  for (TPermissions* p : {&server, &client}) {
    p->Merge({kTemplateGroup, 5, pcBookmarks, prView});
    p->Merge({kTemplateGroup, 9, pcExport, prAdd});
    p->Merge({11, 5, pcBookmarks, prModify});
    p->Modified = false;
  }
  // Copy changes the server's own list and returns the request for the peer. The zeros for the
  // objects mean every object, each copied to itself.
  std::string request = server.Copy(kTemplateGroup, 0, kG1, 0);  // template group -> new workgroup
  ASSERT_EQ(request.size(), 20u);
  EXPECT_TRUE(server.Modified);
  EXPECT_TRUE(server.HasRight(kG1, 5, pcBookmarks, prView));
  EXPECT_TRUE(server.HasRight(kG1, 9, pcExport, prAdd));
  EXPECT_FALSE(server.HasEntry(kG1, 11));

  TPermissionCopyRec received;
  ASSERT_TRUE(StrToPermissionCopyRec(request, received));
  client.ApplyCopy(received);
  ASSERT_EQ(client.Count(), server.Count());
  for (int i = 0; i < server.Count(); ++i) EXPECT_EQ(*client.GetItem(i), *server.GetItem(i));
  // Nineteen bytes are refused; the request has a fixed size.
  EXPECT_FALSE(StrToPermissionCopyRec(request.substr(1), received));

  // Project from project: any principal on 5 -> same principal on 12.
  server.Copy(0, 5, 0, 12);
  // Here the zeros stand for the principals, so user 11 and the template group each get on project
  // 12 what they have on project 5.
  EXPECT_TRUE(server.HasRight(11, 12, pcBookmarks, prModify));
  EXPECT_TRUE(server.HasRight(kTemplateGroup, 12, pcBookmarks, prView));

  TPermissions none;
  // Nothing matches in an empty list, so the copy does not mark it as modified.
  none.Copy(kTemplateGroup, 0, kG1, 0);
  EXPECT_FALSE(none.Modified);
}

TEST(Permissions, WholeListGoldenBytesAndRoundTrip) {
  TPermissions perms;
  // Four different bytes make the byte order visible: the stamp is stored lowest byte first, as 04
  // 03 02 01.
  perms.Stamp = 0x01020304;
  perms.Merge({0x11, 0x22, 3, 8});
  TMemoryStream s;
  ASSERT_TRUE(perms.SaveToStream(s));
  // Stamp and count take 4 bytes each, then principal and object 4 each and category and rights 1
  // each, 18 in all. The principal is written before the object, although the list sorts by object
  // first.
  const std::string payload("\x04\x03\x02\x01" "\x01\x00\x00\x00" "\x11\x00\x00\x00" "\x22\x00\x00\x00" "\x03\x08",
                            18);
  // The length word is 0x16, or 22: the 18 payload bytes plus 2 for the check and 2 for the type,
  // which follow it.
  const std::string head("\x78\x00\x16\x00\x00\x00\x07\x00", 8);
  EXPECT_EQ(s.Data(), head + payload);

  THubTape log({hidPermissions});
  TPermissions back;
  back.HookId = hidPermissions;
  s.SetPosition(0);
  ASSERT_TRUE(back.LoadFromStream(s));
  EXPECT_EQ(back.Stamp, perms.Stamp);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(*back.GetItem(0), *perms.GetItem(0));
  EXPECT_FALSE(back.Modified);
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccLoaded}));

  TMemoryStream e;
  ASSERT_TRUE(perms.SaveEntries(e));
  // SaveEntries leaves out the stamp, so its payload starts with the count.
  EXPECT_EQ(e.Data().substr(8), payload.substr(4));
}

TEST(Permissions, MergeFromStreamBracketsEachMerge) {
  TPermissions source;
  source.Merge({1, 5, 0, 1});
  source.Merge({2, 5, 0, 1});
  TMemoryStream s;
  ASSERT_TRUE(source.SaveEntries(s));
  THubTape log({hidPermissions});
  TPermissions perms;
  perms.HookId = hidPermissions;
  // This entry is also in the stream with the same rights, so merging it sends nothing. Only user
  // 2's entry is added, between one begin and one end for the whole stream.
  perms.Merge({1, 5, 0, 1});
  log.Reset();
  s.SetPosition(0);
  ASSERT_TRUE(perms.MergeFromStream(s));
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccBeginUpdate, ccAdd, ccEndUpdate}));
  EXPECT_EQ(perms.Count(), 2);
}

TEST(Permissions, DamagedStreamsAreRefusedAndChangeNothing) {
  TPermissions perms;
  perms.Merge({1, 5, 0, 1});
  TMemoryStream s;
  ASSERT_TRUE(perms.SaveToStream(s));
  std::string bytes = s.Data();

  TPermissions target;
  target.Merge({7, 7, 0, 1});
  TMemoryStream cut(bytes.substr(0, bytes.size() - 1));
  EXPECT_FALSE(target.LoadFromStream(cut));
  std::string forged = bytes;
  // The count starts at offset 12, after the 8 byte head and the 4 byte stamp. Its low byte
  // changes from 1 to 127, while the bytes still hold one entry.
  forged[12] = '\x7f';  // count far beyond the bytes
  TMemoryStream big(forged);
  EXPECT_FALSE(target.LoadFromStream(big));
  EXPECT_EQ(LastErr().Code, 6509);
  // Neither refused load may touch the target: its own entry is still there, and nothing from the
  // damaged streams was taken over.
  ASSERT_EQ(target.Count(), 1);
  EXPECT_EQ(target.GetItem(0)->Principal, 7);
}

}  // namespace

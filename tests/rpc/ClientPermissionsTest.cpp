// The client's permission lists: switched on and off, downloaded in chunks,
// following pushed changes, each taking only its own messages.
#include <gtest/gtest.h>

#include <set>

#include "core/Streams.h"
#include "rpc/ClientPermissions.h"
#include "tests/rpc/ClientListsTestUtil.h"

namespace {

// The form of a pushed change: the records stand back to back with no header or count, so a reader
// can tell how many there are only from the length. One record takes 10 bytes, so two give a text
// of 20.
std::string EntriesText(const std::vector<TPermissionRec>& entries) {
  TMemoryStream s;
  for (const TPermissionRec& entry : entries) WritePermissionRec(s, entry);
  return s.TakeData();
}

// A bare run of 32-bit ids, also without a count. What the ids mean depends on the message:
// principals, objects, workgroups or users; a membership record carries its workgroups in this
// form too.
std::string IdsText(const std::vector<int32_t>& ids) {
  TMemoryStream s;
  for (int32_t id : ids) WriteI32(s, id);
  return s.TakeData();
}

// The form of a download chunk, written by the list's own saver and not interchangeable with
// EntriesText. An empty vector still gives a valid chunk, which a test below uses to clear a list
// without adding anything.
std::string EntriesChunk(const std::vector<TPermissionRec>& entries) {
  TMemoryStream s;
  TPermissions::SaveEntryList(s, entries);
  return s.TakeData();
}

// Request ids are unsigned while a message carries a signed value, so the id is cast on its way
// into SendMessage.
int32_t Value(uint32_t requestId) { return static_cast<int32_t>(requestId); }

// A and B share object 5 under different principals, while C has both an object and a principal of
// its own. Deleting by object 6 or by principal 1003 therefore hits C, and object 5 leaves it
// alone.
constexpr TPermissionRec kEntryA{1001, 5, pcBookmarks, prView};
constexpr TPermissionRec kEntryB{1002, 5, pcResources, prView | prAdd};
constexpr TPermissionRec kEntryC{1003, 6, pcSnippets, prModify};

// Messages arrive as the connection delivers them: through the client onto
// the hub the list listens on.
class ClientPermissions : public testing::Test {
 protected:
  // Declared before the client, so the main hub is set while the client is built and is taken away
  // only after the client is destroyed. Events under numbers missing from this list are not
  // recorded.
  TMainHubRecorder hub{hkPermissionsLoad, hidPermissions, hidWorkgroups, hidMemberships};
  TKeepingClient client;

  // The message is handled before the call returns, so a test can look at the list and the
  // recorder straight afterwards.
  void Push(int32_t code, uint32_t requestId, const std::string& text) {
    client.SendMessage(code, Value(requestId), text);
  }
  // Switched on with the requests it sent forgotten.
  template <class List>
  void Activate(List& list) {
    // Switching on sends the enumeration request. Both records are emptied after it, so that what
    // a test then counts comes from its own pushes.
    list.SetActive(true);
    client.Sent.clear();
    hub.Heard.clear();
  }
};

}  // namespace

TEST_F(ClientPermissions, TheClientOwnsTheThreeListsUnderTheirHookIds) {
  EXPECT_EQ(client.Permissions.HookId, static_cast<uint32_t>(hidPermissions));
  EXPECT_EQ(client.Groups.HookId, static_cast<uint32_t>(hidWorkgroups));
  EXPECT_EQ(client.Memberships.HookId, static_cast<uint32_t>(hidMemberships));
  EXPECT_EQ(client.Permissions.Groups, &client.Memberships);
  // Membership questions go through the client's memberships.
  client.User.Id = 42;
  // User 42 has no membership record yet, so the answer is no. Merging one that names the
  // administration group turns it to yes, although the memberships list was never switched on.
  EXPECT_FALSE(client.IsAdministrator());
  client.Memberships.Merge({42, IdsText({kAdministrationGroup})});
  EXPECT_TRUE(client.IsAdministrator());
}

TEST_F(ClientPermissions, SwitchingOnAndOffSendsTheEnumerationAndTheCancelOnce) {
  client.Permissions.SetActive(false);  // never on: nothing to cancel
  EXPECT_TRUE(client.Sent.empty());

  // RequestId is read while the table is built, before any list is switched on. Finding the same
  // number in both packets later shows that a list has its id from the start and keeps it when
  // activated.
  struct TCase {
    const char* Name;
    std::function<void(bool)> SetActive;
    uint32_t RequestId;
    uint16_t Enumeration;
  };
  const TCase cases[] = {
      {"entries", [&](bool on) { client.Permissions.SetActive(on); }, client.Permissions.RequestId(), opPermissionsEnum},
      {"workgroups", [&](bool on) { client.Groups.SetActive(on); }, client.Groups.RequestId(), opGroupsEnum},
      {"memberships", [&](bool on) { client.Memberships.SetActive(on); }, client.Memberships.RequestId(),
       opUserGroupsEnum},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    client.Sent.clear();
    // Each switch is thrown twice. The repeated call must send nothing, so four calls leave two
    // packets: the enumeration, then the cancel.
    c.SetActive(true);
    c.SetActive(true);
    c.SetActive(false);
    c.SetActive(false);
    ASSERT_EQ(client.Functions(), (std::vector<uint16_t>{c.Enumeration, opAsyncCancel}));
    EXPECT_NE(c.RequestId, 0u);
    // The request id is the first field of both packets; the cancel has to name the very stream
    // that the enumeration opened.
    EXPECT_EQ(client.Sent[0]->GetU32(), c.RequestId);
    EXPECT_EQ(client.Sent[1]->GetU32(), c.RequestId);
  }
  // The three request ids differ, so their messages do.
  EXPECT_NE(client.Permissions.RequestId(), client.Groups.RequestId());
  EXPECT_NE(client.Groups.RequestId(), client.Memberships.RequestId());
}

TEST_F(ClientPermissions, SwitchingOffClearsAndStopsListening) {
  Activate(client.Permissions);
  Push(chPermissions, client.Permissions.RequestId(), EntriesText({kEntryA}));
  ASSERT_EQ(client.Permissions.Count(), 1);
  hub.Heard.clear();
  client.Permissions.SetActive(false);
  EXPECT_EQ(client.Permissions.Count(), 0);
  EXPECT_EQ(hub.Codes(), (std::vector<int32_t>{hidPermissions | ccClear}));
  // The push carries the list's own request id, so it is turned away because the list is off and
  // not because it is addressed to someone else.
  Push(chPermissions, client.Permissions.RequestId(), EntriesText({kEntryA}));
  EXPECT_EQ(client.Permissions.Count(), 0);
}

TEST_F(ClientPermissions, PushedEntryTextsTakeOnlyWholeEntries) {
  struct TCase {
    const char* Name;
    int32_t Code;
    std::string Text;
    std::vector<TPermissionRec> After;  // the list held kEntryC before
  };
  const std::string twoAndAHalf = EntriesText({kEntryA, kEntryB}) + std::string(5, '\x7f');
  // Fixes the record size the cases rely on: 2 x 10 + 5 = 25 bytes. The five spare bytes are half
  // a record and must be dropped without harming the two whole ones.
  ASSERT_EQ(twoAndAHalf.size(), 25u);
  // Deletions may name things the list lacks: entry A and principal 77 are not held and are passed
  // over, while C still goes. Nine bytes are one short of a record, so that text adds nothing.
  const TCase cases[] = {
      {"25 bytes merge two entries", chPermissions | scAdded, twoAndAHalf, {kEntryC, kEntryB, kEntryA}},
      {"changed entries merge too", chPermissions | scChanged, EntriesText({kEntryA}), {kEntryC, kEntryA}},
      {"a short text merges nothing", chPermissions | scAdded, "123456789", {kEntryC}},
      {"deleted entries as keys", chPermissions | scDeleted, EntriesText({kEntryC, kEntryA}), {}},
      {"3 bytes of principals delete nothing", chPermissions | 0x8000, "\x03\x04\x00", {kEntryC}},
      {"a principal leaves everywhere", chPermissions | 0x8000, IdsText({kEntryC.Principal, 77}), {}},
      {"a deleted object leaves everywhere", chPermissions | 0x8100, IdsText({6}), {}},
      {"another object stays", chPermissions | 0x8100, IdsText({5}), {kEntryC}},
      {"the list is cleared", chPermissions | scCleared, "", {}},
      {"an unknown sub-code is ignored", chPermissions | 0x0900, EntriesText({kEntryA}), {kEntryC}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh client per case, so every case starts from a list holding just kEntryC and no result
    // leaks into the next.
    TKeepingClient own;
    Activate(own.Permissions);
    own.Permissions.Merge(kEntryC);
    own.SendMessage(c.Code, Value(own.Permissions.RequestId()), c.Text);
    std::vector<TPermissionRec> held;
    // Read by index, so the comparison covers the order of the list as well as its contents: C,
    // then B, then A.
    for (int i = 0; i < own.Permissions.Count(); ++i) held.push_back(*own.Permissions.GetItem(i));
    EXPECT_EQ(held, c.After);
  }
}

TEST_F(ClientPermissions, ACopyRequestCopiesEntriesToAnotherObject) {
  Activate(client.Permissions);
  client.Permissions.Merge(kEntryA);
  // Only the two objects are set; the other fields keep their defaults. The entry of principal
  // 1001 on object 5 must then exist on object 9 as well, with the same category, and the original
  // must remain.
  TPermissionCopyRec copy;
  copy.From.Object = 5;
  copy.To.Object = 9;
  Push(chPermissions | 0x8200, client.Permissions.RequestId(), PermissionCopyRecToStr(copy));
  EXPECT_NE(client.Permissions.Find(kEntryA.Principal, 9, kEntryA.Category), nullptr);
  EXPECT_NE(client.Permissions.Find(kEntryA.Principal, 5, kEntryA.Category), nullptr);
}

TEST_F(ClientPermissions, AFirstChunkClearsALaterOneAddsAndTheLastAnnouncesTheEnd) {
  TPermissions2& list = client.Permissions;
  Activate(list);
  list.Merge(kEntryC);  // left over from an earlier download
  hub.Heard.clear();

  // The first-chunk flag empties the list before the records are added: the leftover C goes and A
  // arrives, giving 1. Without the clearing the count would be 2.
  Push(chPermissions | scChunk | mcFirstChunk | mcMoreChunks, list.RequestId(), EntriesChunk({kEntryA}));
  EXPECT_EQ(list.Count(), 1);
  // As long as more chunks are due, the list asks for the next with a step packet: its request id,
  // then a byte of 1.
  ASSERT_EQ(client.Functions(), (std::vector<uint16_t>{opAsyncStep}));
  EXPECT_EQ(client.Sent[0]->GetU32(), list.RequestId());
  EXPECT_EQ(client.Sent[0]->GetU8(), 1);

  // Without the first-chunk flag the records are added to those already there, so A and B make 2,
  // and a second step goes out.
  Push(chPermissions | scChunk | mcMoreChunks, list.RequestId(), EntriesChunk({kEntryB}));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(client.Sent.size(), 2u);

  // Emptied here so that the exact list of codes below covers the last chunk alone.
  hub.Heard.clear();
  // Neither flag is set, which marks the end of the download. C comes back as the third record.
  Push(chPermissions | scChunk, list.RequestId(), EntriesChunk({kEntryC}));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(client.Sent.size(), 2u);  // no step after the last chunk
  ASSERT_FALSE(hub.Heard.empty());
  const THeard& done = hub.Heard.back();
  EXPECT_EQ(done.Code, kPermissionsLoaded);
  EXPECT_EQ(done.Sender, static_cast<void*>(&list));
  EXPECT_EQ(done.Data, reinterpret_cast<intptr_t>(&list));
  // The records came inside a batch announced under the list's hook id.
  EXPECT_EQ(hub.Codes(), (std::vector<int32_t>{hidPermissions | ccBeginUpdate, hidPermissions | ccAdd,
                                                hidPermissions | ccEndUpdate, kPermissionsLoaded}));
}

TEST_F(ClientPermissions, ADamagedChunkStillEndsTheDownload) {
  Activate(client.Groups);
  // The text cannot be read as a chunk, yet the step is still sent. Otherwise one bad chunk would
  // leave the download waiting for good.
  Push(chPermissionGroups | scChunk | mcFirstChunk | mcMoreChunks, client.Groups.RequestId(), "damaged");
  EXPECT_EQ(client.Functions(), (std::vector<uint16_t>{opAsyncStep}));
  // A chunk that holds permission entries is no use to the workgroup list, so nothing is added,
  // but as the last chunk it must still announce that loading is over.
  Push(chPermissionGroups | scChunk, client.Groups.RequestId(), EntriesChunk({kEntryA}));  // wrong record type
  EXPECT_EQ(client.Groups.Count(), 0);
  EXPECT_EQ(hub.Codes().back(), kPermissionsLoaded);
}

TEST_F(ClientPermissions, NoticesBatchesAndTheServersTextGoOutUnderTheirCodes) {
  Activate(client.Memberships);
  const uint32_t id = client.Memberships.RequestId();
  Push(chPermUserGroups | scBeginUpdate, id, "");
  Push(chPermUserGroups | scEndUpdate, id, "");
  // This sub-code carries a message for people, not records. It is passed on with its text
  // unchanged, and Data tells the listener which list it came from.
  Push(chPermUserGroups | 0x0A00, id, "Permissions changed by the administrator");
  EXPECT_EQ(hub.Codes(), (std::vector<int32_t>{hidMemberships | ccBeginUpdate, hidMemberships | ccEndUpdate,
                                                kPermissionsNotice}));
  EXPECT_EQ(hub.Heard.back().Text, "Permissions changed by the administrator");
  EXPECT_EQ(hub.Heard.back().Data, reinterpret_cast<intptr_t>(&client.Memberships));
}

TEST_F(ClientPermissions, TwoActiveListsNeverActOnEachOthersMessages) {
  // Two entry lists on the same channel, and the client's own three.
  TPermissions2 second(client);
  // Activate also empties the packets and events, so the last of these calls leaves both records
  // clean for the whole test.
  Activate(second);
  Activate(client.Permissions);
  Activate(client.Groups);
  Activate(client.Memberships);

  // Both pushes use the same channel and sub-code; the request id alone decides which list takes
  // them.
  Push(chPermissions, second.RequestId(), EntriesText({kEntryA}));
  Push(chPermissions, client.Permissions.RequestId(), EntriesText({kEntryB, kEntryC}));
  EXPECT_EQ(second.Count(), 1);
  EXPECT_EQ(client.Permissions.Count(), 2);

  // A chunk for one list neither clears nor steps the other.
  Push(chPermissions | scChunk | mcFirstChunk, second.RequestId(), EntriesChunk({}));
  // First and last chunk in one: it clears the second list, adds nothing and ends that download at
  // once. The client's own list keeps its two entries.
  EXPECT_EQ(second.Count(), 0);
  EXPECT_EQ(client.Permissions.Count(), 2);
  ASSERT_EQ(hub.Codes().back(), kPermissionsLoaded);
  EXPECT_EQ(hub.Heard.back().Data, reinterpret_cast<intptr_t>(&second));

  // Messages with any other request id, or none, change nothing.
  for (uint32_t other : {0u, client.Groups.RequestId(), client.Permissions.RequestId() + 1000})
    Push(chPermissions | scCleared, other, "");
  // The workgroups' id belongs to an active list, but one on another channel, so the clear sent
  // under it must not reach the entries either.
  EXPECT_EQ(client.Permissions.Count(), 2);

  TGroupRec group{0x10000005, "Editors", 0, "They edit"};
  // The right channel with the wrong list's id: neither the workgroups nor the memberships may
  // take the record.
  Push(chPermissionGroups, client.Memberships.RequestId(), GroupRecToStr(group));
  EXPECT_EQ(client.Groups.Count(), 0);
  Push(chPermissionGroups, client.Groups.RequestId(), GroupRecToStr(group));
  EXPECT_EQ(client.Groups.Count(), 1);
  EXPECT_TRUE(client.Sent.empty());
}

TEST_F(ClientPermissions, WorkgroupsAndMembershipsFollowTheirPushedChanges) {
  Activate(client.Groups);
  Activate(client.Memberships);
  const uint32_t groups = client.Groups.RequestId();
  const uint32_t members = client.Memberships.RequestId();

  Push(chPermissionGroups, groups, GroupRecToStr({0x10000005, "Editors", 0, ""}));
  Push(chPermissionGroups, groups, GroupRecToStr({0x10000006, "Readers", 0, ""}));
  // A change finds its workgroup by id, so 0x10000006 is renamed and not added a second time. With
  // 0x10000005 deleted, one workgroup is left.
  Push(chPermissionGroups | scChanged, groups, GroupRecToStr({0x10000006, "Reviewers", 0, ""}));
  Push(chPermissionGroups | scDeleted, groups, IdsText({0x10000005}));
  Push(chPermissionGroups | 0x8000, groups, IdsText({0x10000006}));  // not a workgroup sub-code
  ASSERT_EQ(client.Groups.Count(), 1);
  EXPECT_EQ(client.Groups.GetGroupName(0x10000006), "Reviewers");

  Push(chPermUserGroups, members, PermUserGroupRecToStr({7, IdsText({0x10000005, 0x10000006})}));
  Push(chPermUserGroups, members, PermUserGroupRecToStr({8, IdsText({0x10000005})}));
  // For memberships this sub-code lists workgroups that are gone, and each is taken out of the
  // users' records. User 7 keeps 0x10000006; user 8 loses the only one it had, but its record
  // stays.
  Push(chPermUserGroups | 0x8000, members, IdsText({0x10000005}));
  EXPECT_FALSE(client.Memberships.IsMember(7, 0x10000005));
  EXPECT_TRUE(client.Memberships.IsMember(7, 0x10000006));
  // A plain deletion names users, not workgroups. User 99 has no record and is passed over.
  Push(chPermUserGroups | scDeleted, members, IdsText({7, 99}));
  EXPECT_EQ(client.Memberships.FindUser(7), nullptr);
  EXPECT_NE(client.Memberships.FindUser(8), nullptr);
}

TEST(ClientPermissionCategories, NamesAndCodesByPosition) {
  const struct {
    int Position;
    const char* Name;
    int Code;
  } cases[] = {
      {0, "Project Access", 0}, {1, "Project Properties", 1}, {2, "Bookmarks", 2}, {3, "Resources", 3},
      {4, "Snippets", 4},       {5, "Blocked URLs", 5},       {6, "Export", 6},    {7, "", -1},
      {-1, "", -1},             {255, "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Position);
    // Filled beforehand to show that a position outside 0 to 6 empties the name and does not leave
    // the caller's old text standing.
    std::string name = "previous";
    TPermissions2::GetCategoryName(c.Position, name);
    EXPECT_EQ(name, c.Name);
    EXPECT_EQ(TPermissions2::GetCategory(c.Position), c.Code);
  }
}

// The server refuses a stream under an id another stream of the session
// still holds. The lists that follow the server for the client's whole
// session take their ids from the counter every replica takes its from, so
// no later request (a project's tours, bound again and again) meets them.
TEST_F(ClientPermissions, NoLaterStreamOfTheClientMeetsTheFollowedListsIds) {
  client.Permissions.SetActive(true);
  client.Groups.SetActive(true);
  client.Memberships.SetActive(true);
  client.Briefcase.SetActive(true);
  client.ServerStatus.SetActive(true);
  const std::set<uint32_t> held = {client.Permissions.RequestId(), client.Groups.RequestId(),
                                   client.Memberships.RequestId(), client.Briefcase.RequestId,
                                   client.ServerStatus.RequestId};
  // A set drops duplicates, so five members mean that no two of the lists share an id.
  ASSERT_EQ(held.size(), 5u);
  // The set is sorted, so its last member is the highest id held.
  const uint32_t highest = *held.rbegin();
  // Bound to one project after another, the tours ask under fresh ids;
  // they climb one by one, so they would pass every id a list holds above
  // where they start.
  for (int32_t project = 1; project <= 200000; ++project) {
    client.Tours.SetProject(project);
    client.Sent.clear();
    const uint32_t id = client.Tours.RequestId();
    ASSERT_EQ(held.count(id), 0u) << "project " << project << " asked under a list's id " << id;
    // Once the tours' id is above the highest held one, later ids can only be higher still and the
    // search may stop. The loop's limit merely keeps the test finite.
    if (id > highest) break;
  }
  client.Tours.SetProject(0);
}

// Permission-list operations of a session: what other sessions hear, the
// workgroup template, protected workgroups, and requests that are refused
// whole (non-administrators, records that do not match their count).
#include "SessionTestUtil.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// Sends batches of permission entries, workgroups and memberships through sessions and checks what
// is stored and what other sessions hear. The helpers at the top join records into one text
// without a count; the count is a separate argument of each request, so a test can make the two
// disagree. Most tests clear the logs, send on the server thread, then compare the notice codes in
// order. For requests that must change nothing, the three lists are saved to text before and after
// and compared.
std::string EntriesText(const std::vector<TPermissionRec>& entries) {
  TMemoryStream s;
  for (const TPermissionRec& e : entries) WritePermissionRec(s, e);
  return s.TakeData();
}

// Records are simply joined, so the server must find each record's end from its own contents.
std::string GroupsText(const std::vector<TGroupRec>& groups) {
  std::string out;
  for (const TGroupRec& g : groups) out += GroupRecToStr(g);
  return out;
}

// Same form as the workgroups: one record after another, with no separator and no count.
std::string MembershipsText(const std::vector<TPermUserGroupRec>& records) {
  std::string out;
  for (const TPermUserGroupRec& r : records) out += PermUserGroupRecToStr(r);
  return out;
}

// Fixture with an administrator's session and an ordinary account, Olga, who has no session until
// a test opens one.
class SessionPermissions : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    AdminId = NewUser("root", "root-pw", true);
    OlgaId = NewUser("olga", "olga-pw");
    Admin = NewSession(&AdminLog);
    SetSessionUser(Admin, AdminId);
    // Joins last, after the accounts and the session exist, so it does not hear of their creation.
    // Its notices show what other clients are told.
    AddRecorder(9000);
  }
  // Key and code of every notice since the last Clear, in order.
  std::vector<std::pair<int32_t, int32_t>> Heard() {
    std::lock_guard<std::mutex> guard(Log->Lock);
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const TNotice& n : Log->Notices) out.emplace_back(n.Key, n.Code);
    return out;
  }
  // A copy made under the lock; the position of a notice in it matches the position in Heard as
  // long as nothing arrives in between.
  std::vector<TNotice> AllNotices() {
    std::lock_guard<std::mutex> guard(Log->Lock);
    return Log->Notices;
  }
  // Empties the recorder's notices and the administrator's messages. The inner block gives back
  // the notice lock before the other log is cleared.
  void Clear() {
    {
      std::lock_guard<std::mutex> guard(Log->Lock);
      Log->Notices.clear();
    }
    AdminLog->Clear();
  }
  // The three lists in their enumeration form, to see that nothing changed.
  std::string Lists() {
    std::string out;
    // All three lists are saved in one turn of the server thread, so no other change can fall
    // between them.
    OnServer([&] {
      TMemoryStream s;
      Server->Permissions->SaveEntries(s);
      Server->Workgroups->SaveEntries(s);
      Server->Memberships->SaveEntries(s);
      out = s.TakeData();
    });
    return out;
  }
  // Makes a workgroup directly on the server, without a session's checks. Id 0 asks for a new one,
  // and StoreGroups writes the id it gave back into the vector.
  int32_t NewGroup(const std::string& name) {
    std::vector<TGroupRec> groups{{0, name, 0, "made by the test"}};
    OnServer([&] { Server->StoreGroups(groups); });
    return groups[0].Id;
  }

  int32_t AdminId = 0, OlgaId = 0;
  TRecordedSession* Admin = nullptr;
  std::shared_ptr<TMessageLog> AdminLog;
};

using TCodes = std::vector<std::pair<int32_t, int32_t>>;

// Several entries in one request are announced between a begin and an end notice, one update each,
// in the order they were sent.
TEST_F(SessionPermissions, AnAdministratorsEntriesReachOtherSessionsAsOneGroup) {
  const std::vector<TPermissionRec> entries{
      {OlgaId, 500, pcBookmarks, prView}, {OlgaId, 500, pcResources, prView | prAdd}, {OlgaId, 501, pcProjectAccess, 15}};
  Clear();
  OnServer([&] { Admin->PermissionsUpdate(3, EntriesText(entries)); });
  EXPECT_TRUE(AdminLog->All().empty());
  EXPECT_EQ(Heard(), (TCodes{{bkPermissions, ccBeginUpdate},
                          {bkPermissions, ccUpdate},
                          {bkPermissions, ccUpdate},
                          {bkPermissions, ccUpdate},
                          {bkPermissions, ccEndUpdate}}));
  std::vector<TNotice> notices = AllNotices();
  // Notice 0 is the begin mark, so entry i is found at i + 1: the three entries are notices 1 to
  // 3.
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(notices[i + 1].Data, EntriesText({entries[i]}));
  OnServer([&] { EXPECT_TRUE(Server->Permissions->CanAdd(OlgaId, 500, pcResources)); });

  // The same entry again changes nothing and says nothing.
  Clear();
  // entries[0] is already stored with the same rights, so nothing changes and the recorder must
  // stay silent.
  OnServer([&] { Admin->PermissionsUpdate(1, EntriesText({entries[0]})); });
  EXPECT_TRUE(Heard().empty());
}

// Rights 255 is a request to remove, not a set of rights. Other sessions are told even when there
// was no such entry here.
TEST_F(SessionPermissions, Rights255RemovesTheEntryAndIsAnnouncedAlsoWhenItWasMissing) {
  const TPermissionRec present{OlgaId, 600, pcSnippets, 15}, missing{OlgaId, 601, pcSnippets, 15};
  OnServer([&] { Admin->PermissionsUpdate(1, EntriesText({present})); });
  // Each entry is taken by value, so that its rights can be set to 255 without touching the
  // originals.
  for (TPermissionRec entry : {present, missing}) {
    entry.Rights = 255;
    Clear();
    OnServer([&] { Admin->PermissionsUpdate(1, EntriesText({entry})); });
    // A single record goes out alone, without the begin and end notices that surround a larger
    // batch.
    EXPECT_EQ(Heard(), (TCodes{{bkPermissions, ccDelete}})) << entry.Object;
    EXPECT_EQ(AllNotices()[0].Data, EntriesText({entry}));
  }
  OnServer([&] { EXPECT_EQ(Server->Permissions->Find(OlgaId, 600, pcSnippets), nullptr); });
}

// A new workgroup starts with the rights of the template workgroup. Clients do not get each copied
// entry; they get one record that says from whom to whom to copy.
TEST_F(SessionPermissions, ANewWorkgroupGetsTheTemplatesRightsAndClientsHearBoth) {
  Clear();
  // Id 0 with a name asks for a new workgroup; the id it was given is read from the first notice.
  OnServer([&] { Admin->GroupsUpdate(1, GroupsText({{0, "Research Team", 3, "people who research"}})); });
  EXPECT_TRUE(AdminLog->All().empty());
  EXPECT_EQ(Heard(), (TCodes{{bkWorkgroups, ccUpdate}, {bkPermissions, ccNote2}}));
  std::vector<TNotice> notices = AllNotices();
  TGroupRec made;
  ASSERT_TRUE(StrToGroupRec(notices[0].Data, made));
  EXPECT_EQ(made.Name, "Research Team");
  EXPECT_TRUE(IsWorkgroupId(made.Id));
  TPermissionCopyRec copy;
  ASSERT_TRUE(StrToPermissionCopyRec(notices[1].Data, copy));
  EXPECT_EQ(copy.From.Principal, kTemplateGroup);
  EXPECT_EQ(copy.To.Principal, made.Id);
  OnServer([&] {
    // The template's own entry must exist first, or comparing the two rights would prove nothing.
    const TPermissionRec* templ = Server->Permissions->Find(kTemplateGroup, kTemplateProject, pcProjectAccess);
    ASSERT_NE(templ, nullptr);
    const TPermissionRec* mine = Server->Permissions->Find(made.Id, kTemplateProject, pcProjectAccess);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->Rights, templ->Rights);
  });
}

// One request has to clean up three lists, and clients hear one notice for each of them carrying
// just the workgroup's id.
TEST_F(SessionPermissions, DeletingAWorkgroupRemovesItFromTheListsEntriesAndMemberships) {
  const int32_t team = NewGroup("Team");
  OnServer([&] {
    Server->StorePermissions({{team, 700, pcBookmarks, 15}});
    // Olga is put into two workgroups, so that the test can tell removing one id from dropping her
    // whole membership record.
    TPermUserGroupRec olga{OlgaId, IdText(team) + IdText(kAdministrationGroup)};
    Server->StoreMemberships({olga});
  });
  Clear();
  // An existing id with an empty name means delete.
  OnServer([&] { Admin->GroupsUpdate(1, GroupsText({{team, "", 0, ""}})); });
  EXPECT_EQ(Heard(), (TCodes{{bkWorkgroups, ccDelete}, {bkPermissions, ccNote0}, {bkMemberships, ccNote0}}));
  for (const TNotice& n : AllNotices()) EXPECT_EQ(n.Data, IdText(team));
  OnServer([&] {
    EXPECT_EQ(Server->Workgroups->FindGroup(team), nullptr);
    EXPECT_FALSE(Server->Permissions->HasEntry(team, 700));
    // Only the deleted id is cut out of the packed text; Administration remains.
    EXPECT_EQ(Server->Memberships->FindUser(OlgaId)->Groups, IdText(kAdministrationGroup));
  });
}

// Renaming or deleting these two workgroups is ignored without an error, even for an
// administrator.
TEST_F(SessionPermissions, AdministrationAndGuestsStayUntouched) {
  const int32_t guests = NewGroup("Guests");
  // The server knows the guest workgroup by this id, not by its name, so the test has to set it.
  OnServer([&] { Server->GuestGroupId = guests; });
  struct Case {
    const char* What;
    TGroupRec Rec;
  };
  const Case cases[] = {
      {"rename Administration", {kAdministrationGroup, "Renamed", 0, "x"}},
      {"delete Administration", {kAdministrationGroup, "", 0, ""}},
      {"rename Guests", {guests, "Renamed", 0, "x"}},
      {"delete Guests", {guests, "", 0, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string before = Lists();
    Clear();
    OnServer([&] { Admin->GroupsUpdate(1, GroupsText({c.Rec})); });
    EXPECT_TRUE(AdminLog->All().empty());
    EXPECT_TRUE(Heard().empty());
    // Comparing all three lists also catches a delete that spared the workgroup but removed its
    // entries or memberships.
    EXPECT_EQ(Lists(), before);
  }
  OnServer([&] { EXPECT_EQ(Server->Workgroups->GetGroupName(kAdministrationGroup), "Administration"); });
}

TEST_F(SessionPermissions, MembershipsAreMergedOrRemovedAsOneGroup) {
  const int32_t team = NewGroup("Team");
  // Stores a membership under another user id beforehand, so that the request below has one to
  // remove.
  OnServer([&] { Server->StoreMemberships({{AdminId + 100, IdText(team)}}); });
  // A record with workgroups is stored, and one with an empty list removes that user's record.
  // Both kinds may stand in the same request.
  const std::vector<TPermUserGroupRec> records{{OlgaId, IdText(team)}, {AdminId + 100, ""}};
  Clear();
  OnServer([&] { Admin->UserGroupsUpdate(2, MembershipsText(records)); });
  EXPECT_TRUE(AdminLog->All().empty());
  EXPECT_EQ(Heard(), (TCodes{{bkMemberships, ccBeginUpdate},
                          {bkMemberships, ccUpdate},
                          {bkMemberships, ccDelete},
                          {bkMemberships, ccEndUpdate}}));
  std::vector<TNotice> notices = AllNotices();
  EXPECT_EQ(notices[1].Data, PermUserGroupRecToStr(records[0]));
  // A removal is announced with the user's id alone, while an update carries the whole record.
  EXPECT_EQ(notices[2].Data, IdText(AdminId + 100));
  OnServer([&] {
    EXPECT_TRUE(Server->Memberships->IsMember(OlgaId, team));
    EXPECT_EQ(Server->Memberships->FindUser(AdminId + 100), nullptr);
  });
}

// Which operation a refusal case sends.
enum TListOp { opEntries, opGroups, opMemberships };

// Lets one table of cases reach three different requests. The count is passed on as given, even
// when it does not fit the records.
void Send(TBrowserSClient& session, TListOp op, int32_t count, const std::string& recs) {
  switch (op) {
    case opEntries: return session.PermissionsUpdate(count, recs);
    case opGroups: return session.GroupsUpdate(count, recs);
    case opMemberships: return session.UserGroupsUpdate(count, recs);
  }
}

// One bad record or a wrong count refuses the entire request with one error: nothing is stored and
// nothing is announced.
TEST_F(SessionPermissions, RequestsAreRefusedWholeWhenTheirRecordsAreWrong) {
  const TPermissionRec entry{OlgaId, 800, pcBookmarks, 15};
  const std::string twoEntries = EntriesText({entry, {OlgaId, 801, pcBookmarks, 15}});
  const std::string group = GroupRecToStr({0, "New Team", 0, "d"});
  const std::string membership = PermUserGroupRecToStr({OlgaId, IdText(kAdministrationGroup)});
  std::string brokenName = group;
  brokenName[6] = '\x7F';  // the name's length runs past the end
  struct Case {
    const char* What;
    TListOp Op;
    int32_t Count;
    std::string Recs;
    int Code;
  };
  // Some rows put a good record before the bad one, such as "category 7" and "id 0 without a
  // name". They would fail if records were stored while the rest was still being read.
  const Case cases[] = {
      {"entries: fewer than counted", opEntries, 3, twoEntries, srverr::kRequestCountMismatch},
      {"entries: more than counted", opEntries, 1, twoEntries, srverr::kRequestCountMismatch},
      {"entries: a cut entry", opEntries, 2, twoEntries.substr(0, 15), srverr::kRequestCountMismatch},
      {"entries: a negative count", opEntries, -1, {}, srverr::kRequestCountMismatch},
      {"entries: a huge count", opEntries, 0x7FFFFFFF, twoEntries, srverr::kRequestCountMismatch},
      {"entries: category 255", opEntries, 1, EntriesText({{OlgaId, 800, pcAny, 15}}), srverr::kRequestRecordInvalid},
      {"entries: category 7", opEntries, 2, EntriesText({entry, {OlgaId, 800, 7, 15}}), srverr::kRequestRecordInvalid},
      {"groups: fewer than counted", opGroups, 2, group, srverr::kRequestCountMismatch},
      {"groups: trailing bytes", opGroups, 1, group + "x", srverr::kRequestCountMismatch},
      {"groups: a name past the end", opGroups, 1, brokenName, srverr::kRequestCountMismatch},
      {"groups: a huge count", opGroups, 0x40000000, group, srverr::kRequestCountMismatch},
      {"groups: deleting a user's id", opGroups, 1, GroupRecToStr({OlgaId, "", 0, ""}), srverr::kRequestRecordInvalid},
      {"groups: deleting the template", opGroups, 1, GroupRecToStr({kTemplateGroup, "", 0, ""}),
       srverr::kRequestRecordInvalid},
      {"groups: id 0 without a name", opGroups, 2, group + GroupRecToStr({0, "", 0, ""}), srverr::kRequestRecordInvalid},
      {"memberships: fewer than counted", opMemberships, 2, membership, srverr::kRequestCountMismatch},
      {"memberships: trailing bytes", opMemberships, 1, membership + "xy", srverr::kRequestCountMismatch},
      {"memberships: a huge count", opMemberships, 0x7FFFFFFF, membership, srverr::kRequestCountMismatch},
      {"memberships: a cut id", opMemberships, 1, PermUserGroupRecToStr({OlgaId, "abc"}), srverr::kRequestRecordInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string before = Lists();
    Clear();
    OnServer([&] { Send(*Admin, c.Op, c.Count, c.Recs); });
    std::vector<TMessage> messages = AdminLog->All();
    // An ASSERT, because the first message is read next; it also rules out one error per bad
    // record.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Code, chError);
    EXPECT_EQ(messages[0].Value, c.Code);
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(Lists(), before);
  }
  TDoErrorRec rec;
  // The log was cleared at the start of the last round, so its first message belongs to the last
  // row, the membership whose workgroup text "abc" is too short for an id.
  ASSERT_TRUE(StrToErrorRec(AdminLog->All()[0].Text, rec));
  EXPECT_EQ(rec.Text, "The request was refused: the workgroups of user " + std::to_string(OlgaId) +
                          " are not made of whole ids");
}

// The same well-formed request is sent by an ordinary user and by a session without a user. The
// first is refused with a message, the second gets no answer, and neither changes a list.
TEST_F(SessionPermissions, OnlyAdministratorsChangeTheListsAndNobodyWithoutALogon) {
  std::shared_ptr<TMessageLog> olgaLog, anonymousLog;
  TRecordedSession* olga = NewSession(&olgaLog);
  SetSessionUser(olga, OlgaId);
  TRecordedSession* anonymous = NewSession(&anonymousLog);
  struct Case {
    TListOp Op;
    std::string Recs;
    const char* List;
  };
  const Case cases[] = {
      {opEntries, EntriesText({{OlgaId, 900, pcExport, 15}}), "the permissions"},
      {opGroups, GroupRecToStr({0, "Olga's own", 0, ""}), "the workgroups"},
      {opMemberships, PermUserGroupRecToStr({OlgaId, IdText(kAdministrationGroup)}), "the workgroup memberships"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.List);
    const std::string before = Lists();
    Clear();
    // Clear does not know this log, so it is emptied here; otherwise the count of one message
    // would fail in the second round.
    olgaLog->Clear();
    OnServer([&] {
      Send(*olga, c.Op, 1, c.Recs);
      Send(*anonymous, c.Op, 1, c.Recs);
    });
    std::vector<TMessage> messages = olgaLog->All();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Value, srverr::kAdministratorRequired);
    TDoErrorRec rec;
    ASSERT_TRUE(StrToErrorRec(messages[0].Text, rec));
    EXPECT_EQ(rec.Text, std::string("Administrator [modify] privilege required for ") + c.List +
                            ".\r\n\r\nIf required, contact your Administrator with above details.");
    // This log is never cleared, so the check covers the earlier rounds as well.
    EXPECT_TRUE(anonymousLog->All().empty());
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(Lists(), before);
  }
}

}  // namespace

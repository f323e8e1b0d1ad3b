// Permission changes from a user who is no administrator: taken only when
// every entry names one work project whose access list the user may change
// (its owner, or a holder of the add right on its project access) and a
// user or workgroup; anything else gets the administrators' refusal and
// changes nothing.
#include "FilingTestUtil.h"
#include "server/PackedIds.h"
#include "server/ProjectAnswerCodes.h"

using namespace servertest;

namespace {

// The entries are written one after another with no count in front. The count travels as a
// separate argument of PermissionsUpdate, which lets a test send one that does not fit the bytes.
std::string AccessEntriesText(const std::vector<TPermissionRec>& entries) {
  TMemoryStream s;
  for (const TPermissionRec& e : entries) WritePermissionRec(s, e);
  return s.TakeData();
}

// Sets up one project for each relation the user can have to it: his own, his own but personal,
// the administrator's without any entry for him, and the administrator's with an add or a view
// entry on project access. The tests then differ only in what they ask for.
class ProjectAccessChange : public FilingTest {
 protected:
  void SetUp() override {
    FilingTest::SetUp();
    RootId = NewUser("root", "root-pw", true);
    Root = NewSession(&RootLog);
    SetSessionUser(Root, RootId);
    ReaderId = NewUser("reader");
    Shared = Folder(0, "Shared");
    // The user holds add on the folder itself, so when the folder case below is refused, it is for
    // being a folder and not for want of the right.
    Grant(UserId, Shared, pcProjectAccess, prAdd);
    Grant(RootId, Shared, pcProjectAccess, prAdd);
    Own = Create(Session, Shared, "Lens");
    OwnPersonal = Create(Session, Shared, "Diary", pfPersonal);
    Others = Create(Root, Shared, "Beam");
    Shared2 = Create(Root, Shared, "Prism");
    Grant(UserId, Shared2, pcProjectAccess, prView | prAdd);  // add on project access, not the owner
    Viewed = Create(Root, Shared, "Mirror");
    Grant(UserId, Viewed, pcProjectAccess, prView);
    std::vector<TGroupRec> groups{{0, "Research", 0, ""}};
    OnServer([&] { Server->StoreGroups(groups); });
    // The group goes in with id 0, and StoreGroups writes the id it was given back into the
    // vector, so it can be read only after the call.
    Research = groups[0].Id;
  }
  // Creates a project through the session's own request, so that session's user becomes the owner.
  // The id comes from the reply; without exactly one such reply it stays 0 and the expectation
  // fails under the project's name.
  int32_t Create(TRecordedSession* session, int32_t parent, const std::string& name, uint8_t flags = 0) {
    TEnumProject project;
    project.ParentId = parent;
    project.Name = name;
    project.Kind = fkProject;
    project.Flags = flags;
    int32_t id = 0;
    auto log = session == Session ? Messages : RootLog;
    // An earlier creation's reply left in the log would make two, and no id would be taken.
    log->Clear();
    OnServer([&] { session->ProjectCreate(RecordText(project), {}, {}, {}, {}, 0, 0, {}); });
    auto replies = log->WithCode(kProjectCreated);
    if (replies.size() == 1) id = replies[0].Value;
    EXPECT_GT(id, 0) << name;
    return id;
  }
  // The rights of the stored entry; -1 when there is none.
  int RightsOf(const TPermissionRec& key) {
    int rights = -1;
    // Only principal, object and category of the key are used; its rights are ignored. The value
    // is copied out inside the server call, so no pointer into the table leaves it.
    OnServer([&] {
      if (const TPermissionRec* e = Server->Permissions->Find(key.Principal, key.Object, key.Category)) rights = e->Rights;
    });
    return rights;
  }
  // The whole table as bytes: two equal texts mean that no entry was added, changed or removed
  // between them.
  std::string AllEntries() {
    std::string out;
    OnServer([&] {
      TMemoryStream s;
      Server->Permissions->SaveEntries(s);
      out = s.TakeData();
    });
    return out;
  }

  int32_t RootId = 0, ReaderId = 0, Research = 0;
  int32_t Shared = 0, Own = 0, OwnPersonal = 0, Others = 0, Shared2 = 0, Viewed = 0;
  TRecordedSession* Root = nullptr;
  std::shared_ptr<TMessageLog> RootLog;
};

TEST_F(ProjectAccessChange, OnlyEntriesOnOneWorkProjectTheUserMayOpenUpAreTaken) {
  struct Case {
    const char* What;
    std::vector<TPermissionRec> Entries;
    bool Taken;
  };
  // The cases run in order on the same server, and the third removes the entry the second stored.
  // In the case of two projects the first entry alone would be taken, so it also shows that a
  // request is never carried out in part.
  const Case cases[] = {
      {"the owner grants a workgroup", {{Research, Own, pcProjectAccess, prView}, {Research, Own, pcBookmarks, prAll}},
       true},
      {"the owner grants a user", {{ReaderId, Own, pcSnippets, prView}}, true},
      {"the owner revokes a user's entry", {{ReaderId, Own, pcSnippets, 255}}, true},
      {"a holder of add on project access", {{ReaderId, Shared2, pcBookmarks, prView}}, true},
      {"another user's project", {{ReaderId, Others, pcBookmarks, prView}}, false},
      {"view only on project access", {{ReaderId, Viewed, pcBookmarks, prView}}, false},
      {"the owner's personal project", {{ReaderId, OwnPersonal, pcBookmarks, prView}}, false},
      {"the new-project template", {{ReaderId, kTemplateProject, pcBookmarks, prView}}, false},
      {"a folder", {{ReaderId, Shared, pcProjectAccess, prView}}, false},
      {"two projects at once", {{ReaderId, Own, pcBookmarks, prView}, {ReaderId, Others, pcBookmarks, prView}}, false},
      {"everyone as principal", {{kEveryone, Own, pcBookmarks, prView}}, false},
      {"the workgroup template as principal", {{kTemplateGroup, Own, pcBookmarks, prView}}, false},
      {"no principal", {{0, Own, pcBookmarks, prView}}, false},
      {"an unknown object", {{ReaderId, 987654, pcBookmarks, prView}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string before = AllEntries();
    Messages->Clear();
    OnServer([&] { Session->PermissionsUpdate(static_cast<int32_t>(c.Entries.size()), AccessEntriesText(c.Entries)); });
    const std::vector<TMessage> errors = Messages->WithCode(chError);
    if (c.Taken) {
      EXPECT_TRUE(errors.empty());
      // Rights of 255 ask for the entry to be removed, so afterwards none may be found.
      for (const TPermissionRec& e : c.Entries) EXPECT_EQ(RightsOf(e), e.Rights == 255 ? -1 : e.Rights);
    } else {
      // One error for the request, not one for each entry: the case with two entries also gets
      // just one.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].Value, srverr::kAdministratorRequired);
      EXPECT_EQ(AllEntries(), before);
    }
  }
}

TEST_F(ProjectAccessChange, TheOwnerNeedsNoEntryOfHisOwnAndBrokenRequestsGetTheAdministratorsRefusal) {
  // The owner's own project-access entry gone: the ownership still counts.
  OnServer([&] { Session->PermissionsUpdate(1, AccessEntriesText({{UserId, Own, pcProjectAccess, 255}})); });
  ASSERT_TRUE(Messages->WithCode(chError).empty());
  // This must hold before the next request means anything: with the entry still stored, the grant
  // could rest on it and not on the ownership.
  ASSERT_EQ(RightsOf({UserId, Own, pcProjectAccess, 0}), -1);
  Messages->Clear();
  OnServer([&] { Session->PermissionsUpdate(1, AccessEntriesText({{ReaderId, Own, pcExport, prModify}})); });
  EXPECT_TRUE(Messages->WithCode(chError).empty());
  EXPECT_EQ(RightsOf({ReaderId, Own, pcExport, 0}), prModify);

  const std::string before = AllEntries();
  const std::string one = AccessEntriesText({{ReaderId, Own, pcBookmarks, prView}});
  // In turn: a count of 2 with the bytes of one entry, a stray byte after a complete entry, a
  // negative count, and no entries at all. The entry used is one the owner may grant, so the first
  // two are refused for their form alone.
  const std::pair<int32_t, std::string> broken[] = {{2, one}, {1, one + "x"}, {-1, {}}, {0, {}}};
  for (const auto& [count, recs] : broken) {
    Messages->Clear();
    OnServer([&] { Session->PermissionsUpdate(count, recs); });
    const std::vector<TMessage> errors = Messages->WithCode(chError);
    ASSERT_EQ(errors.size(), 1u) << count;
    EXPECT_EQ(errors[0].Value, srverr::kAdministratorRequired) << count;
  }
  // Compared once after the loop, this covers all four requests.
  EXPECT_EQ(AllEntries(), before);
}

}  // namespace

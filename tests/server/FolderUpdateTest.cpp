// FolderUpdate: filing a new folder, renaming and moving one, what a folder
// inherits from its parent, and which changes are refused.
#include "FilingTestUtil.h"

using namespace servertest;

namespace {

// The new folder's id comes back under this code. A move must not send it, which the move to
// Personal checks.
constexpr int32_t kFolderCreated = 0x8028;
constexpr uint8_t kAll = prView | prAdd | prDelete | prModify;

// Tests send a folder record through the session's FolderUpdate, then look at what came of it: the
// reply or error the session got, the notices, and the stored row as FolderRec reads it back.
class FolderUpdate : public FilingTest {
 protected:
  void SetUp() override {
    FilingTest::SetUp();
    Shared = Folder(0, "Shared");
    Personal = Folder(0, "Personal", fkPersonal, 0, UserId);
    // Modify is left out, so a rename below Shared is refused until a test grants it. Delete is
    // needed to move a folder out of Shared.
    Grant(UserId, Shared, pcProjectAccess, prAdd | prDelete);
    // Add alone is enough to file here. Full rights found on a folder below Personal therefore
    // cannot be a copy of this entry.
    Grant(UserId, Personal, pcProjectAccess, prAdd);
  }
  // Sends the folder record with request reference 77.
  void Send(const TEnumFolder& folder) {
    OnServer([&] { Session->FolderUpdate(RecordText(folder), 0, 77); });
  }
  // A new folder through the operation; its id from the reply (0 without one).
  int32_t NewFolder(int32_t parentId, const std::string& name) {
    TEnumFolder folder;
    folder.ParentId = parentId;
    folder.Name = name;
    folder.Kind = fkFolder;
    folder.OwnerId = 4242;  // whatever the client says, the caller owns it
    // Replies are counted below; one left from an earlier call would make two and turn a success
    // into 0.
    Messages->Clear();
    Send(folder);
    auto replies = Messages->WithCode(kFolderCreated);
    // Exactly one reply with the request's reference and a four-byte text counts. The length test
    // must stay ahead of the memcpy, which reads four bytes.
    if (replies.size() != 1 || replies[0].Value != 77 || replies[0].Text.size() != 4) return 0;
    int32_t id = 0;
    std::memcpy(&id, replies[0].Text.data(), 4);
    return id;
  }
  // Starts from the stored record, so fields not set here go back as they were. Passing the
  // present parent makes it a plain rename.
  void Move(int32_t id, int32_t newParent, const std::string& name) {
    TEnumFolder folder = FolderRec(id);
    folder.ParentId = newParent;
    folder.Name = name;
    folder.OwnerId = 4242;
    Send(folder);
  }
  int32_t Shared = 0, Personal = 0;
};

TEST_F(FolderUpdate, ANewFolderIsOwnedByItsCreatorAndTakesItsSharedParentsEntries) {
  const int32_t rolf = NewUser("rolf");
  Grant(rolf, Shared, pcBookmarks, prView);
  // The notice counts below are exact, so whatever the setup caused must be dropped first.
  ClearHeard();

  const int32_t id = NewFolder(Shared, "Prior art");
  ASSERT_GT(id, 0);
  const TEnumFolder folder = FolderRec(id);
  EXPECT_EQ(folder.Name, "Prior art");
  EXPECT_EQ(folder.ParentId, Shared);
  EXPECT_EQ(folder.OwnerId, UserId);
  EXPECT_EQ(folder.Flags & 0x04, 0);
  // The link is kept on both sides: the child's ParentId and the parent's Children.
  EXPECT_TRUE(FolderRec(Shared).Children.Contains(id));
  EXPECT_TRUE(Has(rolf, id, pcBookmarks, prView));
  EXPECT_EQ(Notices(bkPermissions, ccNote2).size(), 1u);
  EXPECT_EQ(Notices(bkFolders).size(), 1u);  // the new node, once
  const auto status = StatusTexts();
  EXPECT_NE(std::find(status.begin(), status.end(), "User olga added folder \"Prior art\" under folder \"Shared\""),
            status.end());
}

TEST_F(FolderUpdate, ANewFolderUnderPersonalIsPersonalAndFullyItsOwners) {
  const int32_t id = NewFolder(Personal, "Reading");
  ASSERT_GT(id, 0);
  EXPECT_NE(FolderRec(id).Flags & 0x04, 0);
  // SetUp granted only add on Personal, so view, delete and modify must come from filing the
  // folder.
  EXPECT_TRUE(Has(UserId, id, pcProjectAccess, kAll));
}

TEST_F(FolderUpdate, RefusalsOfANewFolderSendNoId) {
  // No grant is made on this one, so it exists but lacks the add right, unlike the unknown parent
  // 99999.
  const int32_t closed = Folder(0, "Closed");
  struct Case {
    int32_t Parent;
    int32_t Code;
    std::string Text;
  } cases[] = {
      {99999, srverr::kFolderParentNotFound, "Cannot locate parent folder for 'Loose'"},
      {closed, srverr::kFolderAddRefused,
       "Project Access [add] privilege required for parent folder 'Closed'.\r\n\r\n"
       "If required, contact your Administrator with above details."},
  };
  for (const Case& c : cases) {
    ClearHeard();
    EXPECT_EQ(NewFolder(c.Parent, "Loose"), 0);
    EXPECT_EQ(Errors(), (std::vector<std::pair<int32_t, std::string>>{{c.Code, c.Text}}));
    EXPECT_TRUE(Notices(bkFolders).empty());
  }
}

TEST_F(FolderUpdate, MovingASharedFolderUnderPersonalMakesItPersonalWithFullRightsForItsOwner) {
  const int32_t id = NewFolder(Shared, "Drafts");
  ASSERT_GT(id, 0);
  // A move needs modify on the folder itself. Delete on Shared and add on Personal are there from
  // SetUp.
  Grant(UserId, id, pcProjectAccess, prModify);
  ClearHeard();

  Move(id, Personal, "Drafts");
  EXPECT_TRUE(Errors().empty());
  const TEnumFolder folder = FolderRec(id);
  EXPECT_EQ(folder.ParentId, Personal);
  EXPECT_NE(folder.Flags & 0x04, 0);
  EXPECT_EQ(folder.OwnerId, UserId);
  EXPECT_TRUE(Has(UserId, id, pcProjectAccess, kAll));
  EXPECT_FALSE(FolderRec(Shared).Children.Contains(id));
  EXPECT_TRUE(FolderRec(Personal).Children.Contains(id));
  EXPECT_TRUE(Messages->WithCode(kFolderCreated).empty());
  const auto status = StatusTexts();
  EXPECT_NE(std::find(status.begin(), status.end(), "User olga moved folder \"Drafts\" from \"Shared\" to \"Personal\""),
            status.end());
}

TEST_F(FolderUpdate, RenamingAProjectsNodeRenamesTheProjectAndKeepsTheOwner) {
  // Three owners are in play: 555 stored, 4242 sent by Move, and the caller. Finding 555
  // afterwards shows that neither of the others replaced it.
  const int32_t project = Folder(Shared, "Old name", fkProject, 0, 555);
  Grant(UserId, project, pcProjectAccess, prModify);
  Move(project, Shared, "New name");
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(FolderRec(project).Name, "New name");
  EXPECT_EQ(FolderRec(project).OwnerId, 555);
  EXPECT_EQ(ProjectRec(project)->Name, "New name");
}

TEST_F(FolderUpdate, ChangesToAnExistingFolderNeedTheirRights) {
  const int32_t other = Folder(0, "Other");
  const int32_t mine = NewFolder(Shared, "Mine");
  const int32_t child = Folder(mine, "Child");
  ASSERT_GT(mine, 0);
  const std::string tail = ".\r\n\r\nIf required, contact your Administrator with above details.";
  // The cases build on each other and must keep their order: each Prepare changes the rights left
  // by the one before, so that a different check is the one that refuses.
  struct Case {
    const char* What;
    std::function<void()> Prepare;
    int32_t NewParent;
    int32_t Code;
    std::string Text;
  } cases[] = {
      {"rename without modify", [] {}, Shared, srverr::kFolderModifyRefused,
       "Project Access [modify] privilege required for folder 'Mine'" + tail},
      {"move without add on the new parent", [&] { Grant(UserId, mine, pcProjectAccess, prModify); }, other,
       srverr::kFolderAddRefused, "Project Access [add] privilege required for parent folder 'Other'" + tail},
      {"move without delete on the old parent", [&] { Grant(UserId, Shared, pcProjectAccess, prAdd); }, Personal,
       srverr::kFolderMoveOutRefused, "Project Access [delete] privilege required for parent folder 'Shared'" + tail},
      {"move below itself",
       [&] {
         // Gives back the delete right the previous case took away and adds the right on the
         // child, leaving the loop as the only reason to refuse.
         Grant(UserId, Shared, pcProjectAccess, prAdd | prDelete);
         Grant(UserId, child, pcProjectAccess, prAdd);
       },
       child, srverr::kFolderMoveLoop, "The folder 'Mine' cannot be moved into itself or into one of its own folders"},
  };
  for (const Case& c : cases) {
    c.Prepare();
    ClearHeard();
    // The name changes in every case, moves included, so a refused move that still stored the name
    // would show below.
    Move(mine, c.NewParent, "Renamed");
    EXPECT_EQ(Errors(), (std::vector<std::pair<int32_t, std::string>>{{c.Code, c.Text}})) << c.What;
    EXPECT_EQ(FolderRec(mine).Name, "Mine") << c.What;
    EXPECT_EQ(FolderRec(mine).ParentId, Shared) << c.What;
    EXPECT_TRUE(Notices(bkFolders).empty()) << c.What;
  }
}

}  // namespace

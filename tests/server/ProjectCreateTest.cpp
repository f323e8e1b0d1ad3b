// ProjectCreate: where a new project is filed, what it inherits (template,
// workgroups or its creator's rights) and what is refused.
#include "FilingTestUtil.h"
#include "core/FileHeader.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "server/PackedIds.h"
#include "server/ResourceFiles.h"
#include "server/ProjectAnswerCodes.h"

using namespace servertest;

namespace {

// The four rights an owner is expected to hold in a category, for a single check with Has.
constexpr uint8_t kAll = prView | prAdd | prDelete | prModify;

// Fixture for ProjectCreate requests. SetUp gives the user the add right on Shared and nothing
// more, so a test that needs a template, another parent or a workgroup entry must grant it itself.
// Tests read the outcome from three places: the reply, the stored folder and project records, and
// the notices sent out.
class ProjectCreate : public FilingTest {
 protected:
  void SetUp() override {
    FilingTest::SetUp();
    Shared = Folder(0, "Shared");
    Grant(UserId, Shared, pcProjectAccess, prAdd);
  }
  // Sends the request; the new project's id from the 0x800E reply, 0 without one.
  int32_t Create(int32_t parentId, const std::string& name, const std::vector<int32_t>& groups = {},
                 int32_t templateId = 0, const std::string& resources = {}) {
    TEnumProject project;
    project.ParentId = parentId;
    project.Name = name;
    project.Kind = fkProject;
    // Some tests call this repeatedly, and a reply left from an earlier call would make the count
    // below wrong.
    Messages->Clear();
    // The empty arguments after the record stand for the bookmarks and the snippets; the resource
    // list and the packed workgroup ids follow.
    OnServer([&] { Session->ProjectCreate(RecordText(project), {}, {}, resources, PackIds(groups), templateId, 0, {}); });
    auto replies = Messages->WithCode(kProjectCreated);
    // Two replies to one request also give 0, so a caller that expects a positive id notices them.
    return replies.size() == 1 ? replies[0].Value : 0;
  }
  int32_t Shared = 0;
};

TEST_F(ProjectCreate, FilesTheProjectUnderItsParentAndGivesItsCreatorTheOwnersRights) {
  const int32_t id = Create(Shared, "Patents 2026");
  ASSERT_GT(id, 0);
  EXPECT_TRUE(Errors().empty());

  const TEnumFolder node = FolderRec(id);
  EXPECT_EQ(node.ParentId, Shared);
  EXPECT_EQ(node.Kind, fkProject);
  EXPECT_EQ(node.OwnerId, UserId);
  EXPECT_TRUE(FolderRec(Shared).Children.Contains(id));

  auto project = ProjectRec(id);
  ASSERT_EQ(project->Id, id);
  EXPECT_EQ(project->Name, "Patents 2026");
  EXPECT_EQ(project->OwnerId, UserId);
  EXPECT_EQ(project->AuthorId, UserId);
  // The mask picks three flags and the comparison wants exactly one: pfLoadDocument is set, while
  // pfPersonal and pfFromTemplate are clear.
  EXPECT_EQ(project->Flags & (pfLoadDocument | pfPersonal | pfFromTemplate), pfLoadDocument);
  EXPECT_EQ(project->Categories.NameOf(0), TProjectCategories::kUnbookmarkedName);
  EXPECT_EQ(project->Categories.NameOf(1), TProjectCategories::kUnknownName);

  // No Grant was made on the new project, so these rights can come only from its creation.
  for (uint8_t category : {pcProjectAccess, pcProjectProperties, pcBookmarks, pcResources, pcSnippets, pcExport})
    EXPECT_TRUE(Has(UserId, id, category, kAll)) << int(category);
  EXPECT_FALSE(Notices(bkProjects, ccAdd).empty());
}

TEST_F(ProjectCreate, RefusesAMissingParentOrAMissingRightAndCreatesNothing) {
  const int32_t locked = Folder(0, "Board only");
  // Neither folder gets a grant. In the last case the parent is Shared, where adding is allowed,
  // so the template's missing view right is what stops the request.
  const int32_t hidden = Folder(0, "Hidden template", fkProject);
  // One refused request: the parent and template to send, and the single error expected back.
  struct Case {
    int32_t Parent;
    int32_t Code;
    std::string Text;
    int32_t Template;
  } cases[] = {
      {987654, srverr::kProjectParentNotFound, "Cannot locate parent folder for 'Nowhere'", 0},
      {locked, srverr::kProjectAddRefused,
       "Project Access [add] privilege required for parent folder 'Board only'.\r\n\r\n"
       "If required, contact your Administrator with above details.", 0},
      {Shared, srverr::kTemplateViewRefused,
       "Project Access [view] privilege required for template project 'Hidden template'.\r\n\r\n"
       "If required, contact your Administrator with above details.",
       hidden},
  };
  for (const Case& c : cases) {
    // Drops the previous case's error; the comparison below expects a list of exactly one.
    ClearHeard();
    EXPECT_EQ(Create(c.Parent, "Nowhere", {}, c.Template), 0);
    // Code and full text are compared. The first text names the project that was asked for, the
    // other two name the folder or template that lacks the right.
    EXPECT_EQ(Errors(), (std::vector<std::pair<int32_t, std::string>>{{c.Code, c.Text}}));
    // No folder or project notice may go out for a refused request, since clients would otherwise
    // hear of something that does not exist.
    EXPECT_TRUE(Notices(bkFolders).empty());
    EXPECT_TRUE(Notices(bkProjects).empty());
  }
}

TEST_F(ProjectCreate, UnderAPersonalParentTheProjectIsPersonal) {
  const int32_t personal = Folder(0, "Personal", fkPersonal, 0, UserId);
  // An ordinary folder inside the personal one, marked by flag 0x04 instead of by its kind. The
  // loop tries both parents, so both ways of being personal must reach the new project.
  const int32_t news = Folder(personal, "News", fkFolder, 0x04, UserId);
  for (int32_t parent : {personal, news}) {
    // The fixture's grant covers Shared only, so each of these parents needs its own add right.
    Grant(UserId, parent, pcProjectAccess, prAdd);
    const int32_t id = Create(parent, "Mine");
    ASSERT_GT(id, 0);
    EXPECT_NE(ProjectRec(id)->Flags & pfPersonal, 0);
    // The new folder node carries 0x04 as well, just as the News folder does.
    EXPECT_NE(FolderRec(id).Flags & 0x04, 0);
  }
}

TEST_F(ProjectCreate, ForWorkgroupsCopiesEachGroupsNewProjectEntriesInsteadOfOwnerRights) {
  std::vector<TGroupRec> groups{{0, "Analysts", 0, ""}, {0, "Readers", 0, ""}};
  // The groups go in with id 0, and the grants below use the ids found in the same vector after
  // this call.
  OnServer([&] { Server->StoreGroups(groups); });
  // Entries on kTemplateProject are the pattern for new projects: what a group holds there is what
  // it should hold on the project made for it. The two groups get different rights so that a
  // mix-up would show.
  Grant(groups[0].Id, kTemplateProject, pcBookmarks, prView | prAdd);
  Grant(groups[1].Id, kTemplateProject, pcBookmarks, prView);
  // The grants above may have sent notices of their own, and the count below is meant for the
  // creation alone.
  ClearHeard();

  const int32_t id = Create(Shared, "Group work", {groups[0].Id, groups[1].Id});
  ASSERT_GT(id, 0);
  EXPECT_TRUE(Has(groups[0].Id, id, pcBookmarks, prView | prAdd));
  EXPECT_TRUE(Has(groups[1].Id, id, pcBookmarks, prView));
  EXPECT_FALSE(Has(groups[1].Id, id, pcBookmarks, prAdd));
  // With workgroups given, the creator does not receive the owner's rights that a plain creation
  // hands out.
  EXPECT_FALSE(Has(UserId, id, pcResources, prAdd));
  // One entry was copied for each of the two groups, which makes two notices.
  EXPECT_EQ(Notices(bkPermissions, ccNote2).size(), 2u);
  auto project = ProjectRec(id);
  EXPECT_EQ(project->Categories.NameOf(1), TProjectCategories::kUnknownName);
}

TEST_F(ProjectCreate, FromAnAuthorLockedTemplateTakesItsEntriesAuthorLockAndLogBook) {
  const int32_t author = NewUser("anna");
  const int32_t reader = NewUser("rolf");
  const int32_t templateId = Folder(Shared, "Template", fkProject, 0, author);
  OnServer([&] {
    // GetProject hands out a pointer that is given back with ReleaseProject; the changes reach the
    // stored record through SaveProject in between.
    TEnumProject* t = nullptr;
    ASSERT_TRUE(Server->GetProject(templateId, t));
    t->Flags |= pfAuthorLock;
    t->AuthorId = author;
    t->Text2 = "Search strategy: claims first";
    ASSERT_TRUE(Server->SaveProject(*t, false));
    Server->ReleaseProject(t);
  });
  // An entry for a third user, neither the author nor the creator, so finding it on the new
  // project proves that the template's entries were copied.
  Grant(reader, templateId, pcSnippets, prView);
  Grant(UserId, templateId, pcProjectAccess, prView);

  const int32_t id = Create(Shared, "From template", {}, templateId);
  ASSERT_GT(id, 0);
  auto project = ProjectRec(id);
  // Mask and expected value are the same, so all three flags must be set.
  EXPECT_EQ(project->Flags & (pfAuthorLock | pfFromTemplate | pfLoadDocument),
            pfAuthorLock | pfFromTemplate | pfLoadDocument);
  EXPECT_EQ(project->AuthorId, author);
  EXPECT_EQ(project->TemplateId, templateId);
  EXPECT_EQ(project->Text2, "Search strategy: claims first");
  // The lock is kept in two places, the project record and the flags of its folder node, and both
  // must agree.
  EXPECT_NE(FolderRec(id).Flags & pfAuthorLock, 0);
  EXPECT_TRUE(Has(reader, id, pcSnippets, prView));
  EXPECT_FALSE(Has(UserId, id, pcResources, prAdd));  // the template decides, not the creator
}

// A project made from an author-locked template: the template's document
// stays a document and keeps its author; a file from a project the creator
// may not see is not copied.
TEST_F(ProjectCreate, CopiesTemplateResourcesKeepingTheLockedAuthorsName) {
  const int32_t author = NewUser("anna");
  const int32_t templateId = Folder(Shared, "Template", fkProject, 0, author);
  const int32_t secret = Folder(Shared, "Secret", fkProject, 0, author);
  // The user may see the template's resources but gets no grant on the secret project. That is the
  // one difference between the two sources.
  Grant(UserId, templateId, pcBookmarks, prView);
  Grant(UserId, templateId, pcResources, prView);
  Grant(UserId, templateId, pcProjectAccess, prView);
  TEnumResources submitted;
  std::string content;
  OnServer([&] {
    // Both projects get the same author lock and the same file, and both files are listed in the
    // request.
    for (int32_t projectId : {templateId, secret}) {
      TEnumProject* t = nullptr;
      ASSERT_TRUE(Server->GetProject(projectId, t));
      t->Flags |= pfAuthorLock;
      t->AuthorId = author;
      TEnumResource r;
      r.Description = "Report outline";
      r.CategoryId = 1;
      TMemoryStream bytes;
      // The file is built by hand as a resource header followed by seven bytes of content.
      WriteFileHeader(bytes, kFileTypeResource, 120, 0);
      WriteBuffer(bytes, "outline", 7);
      // Taken before the stream is handed over. Both passes write the same bytes, so the value
      // left by the last one also serves to check the template's file.
      content = bytes.Data();
      ASSERT_TRUE(Server->StoreResourceFile(*t, author, bytes, TBrowserServer::kStoreAsDocument, {}, r));
      // Saved after the file is stored, so the lock, the author and any change made to the record
      // while storing go in together.
      ASSERT_TRUE(Server->SaveProject(*t, false));
      Server->ReleaseProject(t);
      TEnumResource* listed = submitted.AddNew();
      *listed = r;
      // Notes in the submitted entry which project and resource it stands for, which tells the
      // server where the file is to come from.
      SetSource(*listed, projectId, r.Id);
    }
  });
  TMemoryStream list;
  ASSERT_TRUE(submitted.SaveToStream(list));

  const int32_t id = Create(Shared, "Copy", {}, templateId, list.Data());
  ASSERT_GT(id, 0);
  std::vector<int32_t> documents;
  ASSERT_TRUE(UnpackIds(ProjectRec(id)->ResourceList, documents));
  ASSERT_EQ(documents.size(), 1u);  // the secret project's file was not copied
  TEnumResource copy;
  OnServer([&] { ASSERT_TRUE(Server->FindResource(id, documents[0], copy)); });
  EXPECT_EQ(copy.CreatorId, author);
  EXPECT_EQ(copy.Description, "Report outline");
  EXPECT_EQ(copy.LockedBy, 0);
  // The source mark belongs to the request; the stored copy is a resource in its own right and
  // must not keep it.
  EXPECT_EQ(SourceResourceId(copy), 0);
  // The size covers the whole file, header included, not just the seven bytes of content.
  EXPECT_EQ(copy.Size, static_cast<int32_t>(content.size()));
  // Files lie in a folder named after the project's id, for project 12 "12res/", so the copy must
  // be under the new project's id and not the template's.
  EXPECT_TRUE(FileExists(DbFolder() + std::to_string(id) + "res/" + copy.FileName));
}

// A client submits the bookmarks of a new project before the server has
// given them ids; they must be stored, not dropped as unreadable.
TEST_F(ProjectCreate, StoresSubmittedBookmarksThatHaveNoIdYet) {
  TEnumBookmarks submitted;
  for (const char* url : {"https://a.example/claims", "https://b.example/prior-art"}) {
    TEnumBookmark* b = submitted.AddNew();
    b->Url = url;
    b->Status = 0x01;  // in the bookmark list
    b->CategoryId = 1;
  }
  TMemoryStream list;
  ASSERT_TRUE(submitted.SaveToStream(list));
  TEnumProject project;
  project.ParentId = Shared;
  project.Name = "With bookmarks";
  project.Kind = fkProject;
  Messages->Clear();
  // Sent directly because Create has no parameter for bookmarks, which are the second argument.
  OnServer([&] { Session->ProjectCreate(RecordText(project), list.Data(), {}, {}, {}, 0, 0, {}); });
  auto replies = Messages->WithCode(kProjectCreated);
  ASSERT_EQ(replies.size(), 1u);
  const int32_t id = replies[0].Value;
  for (const char* url : {"https://a.example/claims", "https://b.example/prior-art"}) {
    TEnumBookmark stored;
    // Looked up by address, as the client does not know which ids the server gave out.
    OnServer([&] { EXPECT_TRUE(Server->GetBookmarkByUrl(id, url, stored)) << url; });
    EXPECT_GT(stored.Id, 0);
  }
}

}  // namespace

// The project document: ProjectPageCreate makes it from the blank document
// the program ships, ProjectPageDelete takes it out of the document list.
#include <dirent.h>

#include <fstream>
#include <sstream>

#include "FilingTestUtil.h"
#include "core/Compress.h"
#include "core/FileHeader.h"
#include "core/records/EnumResources.h"
#include "server/PackedIds.h"
#include "server/ResourceFiles.h"
#include "TestFiles.h"

using namespace servertest;

namespace {

// Code of the reply to a successful creation; its Value is the project and its Text the packed ids
// of the documents.
constexpr int32_t kDocumentCreated = 0x8201;

// Counts the entries whose name does not begin with a dot, which leaves out "." and "..". A folder
// that cannot be opened counts as 0, so a project that never got a resource folder passes as
// having no files.
size_t CountFiles(const std::string& folder) {
  size_t n = 0;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) n += e->d_name[0] != '.';
    ::closedir(dir);
  }
  return n;
}

// Fixture with one project on which the user may add and delete resources. PageCreate and
// PageDelete send the two requests. Documents reads the project's own list and Stored the resource
// row; they are separate because a deleted document leaves the list while its row stays.
class ProjectDocument : public FilingTest {
 protected:
  void SetUp() override {
    FilingTest::SetUp();
    Project = Folder(0, "With a document", fkProject);
    Grant(UserId, Project, pcResources, prAdd | prDelete);
  }
  std::string ResFolder() const { return DbFolder() + std::to_string(Project) + "res/"; }
  void PageCreate() {
    OnServer([&] { Session->ProjectPageCreate(Project, 0); });
  }
  void PageDelete(int32_t id) {
    OnServer([&] { Session->ProjectPageDelete(Project, id); });
  }
  std::vector<int32_t> Documents() {
    std::vector<int32_t> ids;
    // The list is kept in the project record as packed ids, so it is read afresh on every call.
    EXPECT_TRUE(UnpackIds(ProjectRec(Project)->ResourceList, ids));
    return ids;
  }
  TEnumResource Stored(int32_t id) {
    TEnumResource r;
    // If the row is missing this records a failure and the caller receives a default record.
    OnServer([&] { EXPECT_TRUE(Server->FindResource(Project, id, r)); });
    return r;
  }
  int32_t Project = 0;
};

TEST_F(ProjectDocument, TheBlankDocumentIsShippedBesideTheProgram) {
  const std::string shipped = ReadFile(JoinPath(ExtractFileDir(CV_PROGRAM_PATH), "projkvr.txw"));
  EXPECT_FALSE(shipped.empty());
  // A document file: the page header (tag 23, an A4 page), then the text.
  EXPECT_EQ(shipped.substr(0, 4), std::string("\x17\0\0\0", 4));
  // The text begins at byte 30, directly after the page header.
  EXPECT_EQ(shipped.find("{\\rtf1"), 30u);
  // The copy beside the program and the one in ProgramDir, which the creation test compares
  // against, must be the same bytes.
  EXPECT_EQ(ReadFile(JoinPath(ProgramDir(), "projkvr.txw")), shipped);
}

TEST_F(ProjectDocument, CreatesTheDocumentFromTheBlankTemplateOnce) {
  PageCreate();
  // The streamed text is evaluated only when the assertion fails, so the first error is not read
  // from an empty list.
  ASSERT_TRUE(Errors().empty()) << Errors()[0].second;
  const auto replies = Messages->WithCode(kDocumentCreated);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].Value, Project);
  std::vector<int32_t> sent;
  ASSERT_TRUE(UnpackIds(replies[0].Text, sent));
  ASSERT_EQ(sent.size(), 1u);
  // The ids sent to the client are the ones saved in the project record.
  EXPECT_EQ(Documents(), sent);

  const TEnumResource document = Stored(sent[0]);
  EXPECT_EQ(document.Flags, 0xC0);
  EXPECT_EQ(document.Description, "Project Document");
  EXPECT_EQ(AddedFileName(document), "ProjectPage.txw");
  EXPECT_EQ(document.CreatorId, UserId);
  EXPECT_EQ(document.ModifierId, UserId);
  // The stored name starts with the template's name and ends in ".dat"; what stands between is
  // left open.
  EXPECT_EQ(document.FileName.rfind("projkvr.txw", 0), 0u);
  EXPECT_EQ(document.FileName.substr(document.FileName.size() - 4), ".dat");

  // The stored file: the resource header, then the template imploded.
  TMemoryStream file(ReadFile(ResFolder() + document.FileName));
  // Size is that of the file on disk, with its header and after compression.
  EXPECT_EQ(document.Size, file.Size());
  TFileHeader header;
  ASSERT_TRUE(CheckFileHeader(file, kResourceSignature, kFileTypeResource, 0, header)) << LastErr().Text;
  EXPECT_EQ(header.Version, 120);
  ASSERT_EQ(ReadU8(file), kCompressImplode);
  // Reading the method byte moved the stream one past the header. ExpandStream needs that byte
  // too, so the position is set back.
  file.SetPosition(kFileHeaderSize);
  TMemoryStream expanded;
  ASSERT_TRUE(ExpandStream(file, expanded));
  EXPECT_EQ(expanded.Data(), ReadFile(JoinPath(ProgramDir(), "projkvr.txw")));
  EXPECT_FALSE(Notices(bkProjects, ccUpdate).empty());

  // A second request must stay silent: no reply, no error, no second list entry and no second
  // file.
  Messages->Clear();
  PageCreate();
  EXPECT_TRUE(Messages->All().empty());
  EXPECT_EQ(Documents().size(), 1u);
  EXPECT_EQ(CountFiles(ResFolder()), 1u);
}

TEST_F(ProjectDocument, WithoutTheAddRightNothingIsCreated) {
  // A project without any grant, as the fixture's own one allows adding.
  const int32_t other = Folder(0, "No rights here", fkProject);
  OnServer([&] { Session->ProjectPageCreate(other, 0); });
  EXPECT_EQ(Errors(), (std::vector<std::pair<int32_t, std::string>>{
                          {srverr::kDocumentAddRefused,
                           "Resources [add] privilege required for project 'No rights here'.\r\n\r\n"
                           "If required, contact your Administrator with above details."}}));
  EXPECT_TRUE(ProjectRec(other)->ResourceList.empty());
  EXPECT_TRUE(Messages->WithCode(kDocumentCreated).empty());
}

TEST_F(ProjectDocument, AFailedWriteLeavesNoFileNoRowAndReportsWhy) {
  // Three bytes past the header, so the write breaks off inside the content, when a file has
  // already been started and has to be removed again.
  OnServer([&] { Server->ResourceWriteLimit = kFileHeaderSize + 3; });
  PageCreate();
  const auto errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, srverr::kDocumentWriteFailed);
  // Only the beginning is compared, because the reason in parentheses depends on what failed.
  EXPECT_EQ(errors[0].second.rfind("Unable to create project document for project 'With a document' (", 0), 0u);
  EXPECT_TRUE(Messages->WithCode(kDocumentCreated).empty());
  EXPECT_EQ(CountFiles(ResFolder()), 0u);
  EXPECT_TRUE(Documents().empty());
  EXPECT_TRUE(Notices(bkResources).empty());
}

TEST_F(ProjectDocument, AMissingTemplateIsNamedInTheError) {
  // Starts at -1 so that the 0 checked below must have come from the call.
  int32_t id = -1;
  OnServer([&] {
    TEnumProject* project = nullptr;
    ASSERT_TRUE(Server->GetProject(Project, project));
    // Called directly because the request takes no template path. The error is therefore read from
    // LastErr and not from a message.
    id = Session->CreateProjectDocument(*project, Home + "/no-such-template.txw");
    Server->ReleaseProject(project);
  });
  EXPECT_EQ(id, 0);
  EXPECT_EQ(LastErr().Code, srverr::kDocumentTemplateOpenFailed);
  EXPECT_EQ(LastErr().Text.rfind("Cannot open default project document \"" + Home + "/no-such-template.txw\" (", 0), 0u);
}

TEST_F(ProjectDocument, DeletingTakesItOutOfTheListUnlessAnotherUserHoldsIt) {
  PageCreate();
  ASSERT_EQ(Documents().size(), 1u);
  const int32_t id = Documents()[0];
  // Marks the document as held by the given user: two flags and the holder's id, which deletion
  // has to clear together.
  auto lock = [&](int32_t holder) {
    OnServer([&] {
      TEnumResource r;
      ASSERT_TRUE(Server->FindResource(Project, id, r));
      r.Flags |= 0x20 | 0x02;
      r.LockedBy = holder;
      ASSERT_TRUE(Server->SaveResource(nullptr, Project, false, r));
    });
  };
  // 999 is some user other than the one asking, so the request must leave both the list and the
  // lock as they are.
  lock(999);
  PageDelete(id);
  EXPECT_EQ(Documents(), std::vector<int32_t>{id});
  EXPECT_EQ(Stored(id).LockedBy, 999);

  lock(UserId);
  // Drops whatever the first attempt reported, so the checks below concern the second one alone.
  ClearHeard();
  PageDelete(id);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(Documents().empty());
  // Deleting takes the id off the project's list but keeps the resource row, now without its lock.
  const TEnumResource kept = Stored(id);
  EXPECT_EQ(kept.Flags & (0x20 | 0x02), 0);
  EXPECT_EQ(kept.LockedBy, 0);
  EXPECT_EQ(Notices(bkResources, ccUpdate).size(), 1u);
}

TEST_F(ProjectDocument, DeletingNeedsTheDeleteRight) {
  // Granting again replaces the rights given in SetUp: adding remains, deleting is gone.
  Grant(UserId, Project, pcResources, prAdd);
  PageCreate();
  // Using at() makes an empty list throw here instead of being read past its end.
  const int32_t id = Documents().at(0);
  ClearHeard();
  PageDelete(id);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].first, srverr::kDocumentDeleteRefused);
  EXPECT_EQ(Documents(), std::vector<int32_t>{id});
}

}  // namespace

// StoreResourceFile and SetResourcesDeletePending: stored files in the
// project's resource folder, the rows that describe them and the counters
// that follow them.
#include <dirent.h>

#include <fstream>
#include <sstream>

#include "FilingTestUtil.h"
#include "core/FileHeader.h"
#include "core/records/EnumResources.h"
#include "server/ResourceFiles.h"
#include "TestFiles.h"

using namespace servertest;

namespace {

// Lists the entry names in whatever order the directory gives them, without "." and "..". A folder
// that cannot be opened gives an empty list, so an empty result does not prove that the folder
// exists.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
    ::closedir(dir);
  }
  return out;
}

// A stored resource file: the common header, then the content.
std::string ResourceBytes(const std::string& content) {
  TMemoryStream s;
  // The header is part of the stored file and so counts in a row's Size and in the project's
  // ResourceBytes, while ContentSize leaves it out.
  WriteFileHeader(s, kFileTypeResource, 120, 0);
  WriteBuffer(s, content.data(), content.size());
  return s.TakeData();
}

// Gives each test a fresh project and runs the server calls inside OnServer, with results coming
// out through captured locals. An ASSERT inside such a lambda leaves only the lambda, so the
// locals start with values that read as failure.
class ResourceFiles : public FilingTest {
 protected:
  void SetUp() override {
    FilingTest::SetUp();
    Project = Folder(0, "Resources here", fkProject);
  }
  // The id and "res/" are joined without a separator: project 12 has its files in "12res/" under
  // the database folder.
  std::string ResFolder() const { return DbFolder() + std::to_string(Project) + "res/"; }

  // Stores `bytes` as the resource; the routine's result.
  bool Store(TEnumResource& resource, const std::string& bytes, int mode = 0, const std::string& category = {}) {
    // Stays false when the project cannot be loaded, since the ASSERT then ends the lambda before
    // the store is tried.
    bool ok = false;
    OnServer([&] {
      TEnumProject* project = nullptr;
      ASSERT_TRUE(Server->GetProject(Project, project));
      TMemoryStream source(bytes);
      ok = Server->StoreResourceFile(*project, UserId, source, mode, category, resource);
      // The project record is saved only after a successful store, so Counter and the byte total
      // read back later include the new file. The release below follows either outcome.
      if (ok) Server->SaveProject(*project, true);
      Server->ReleaseProject(project);
    });
    return ok;
  }
  // For rows that must exist: a missing one fails the test and yields a default record. Use
  // RowExists where absence is a valid answer.
  TEnumResource Stored(int32_t id) {
    TEnumResource r;
    OnServer([&] { EXPECT_TRUE(Server->FindResource(Project, id, r)); });
    return r;
  }
  bool RowExists(int32_t id) {
    bool found = false;
    OnServer([&] {
      TEnumResource r;
      found = Server->FindResource(Project, id, r);
    });
    return found;
  }
  // Stores through Store, which fills in the new row's id. The default category is the one the
  // tests read with Counter("Drawings"). A failed store is reported but does not stop the calling
  // test.
  int32_t NewResource(const std::string& description, const std::string& content, uint8_t flags = 0,
                      const std::string& category = "Drawings") {
    TEnumResource r;
    r.Description = description;
    r.FileName = description + ".pdf";
    r.Flags = flags;
    EXPECT_TRUE(Store(r, ResourceBytes(content), 0, category)) << LastErr().Text;
    return r.Id;
  }
  // A category the project does not have reads as 0, the same as one with no resources.
  uint32_t Counter(const std::string& category) {
    auto project = ProjectRec(Project);
    TProjectCategoryRec* c = project->Categories.FindByName(category);
    return c ? c->ResourceCount : 0;
  }
  int32_t Project = 0;
};

TEST_F(ResourceFiles, ANewResourceGetsAFreshDatFileInItsProjectsFolderAndIsCounted) {
  TEnumResource r;
  r.Description = "Claim chart";
  r.FileName = "claims.pdf";
  const std::string bytes = ResourceBytes("claim 1: a widget");
  ASSERT_TRUE(Store(r, bytes, 0, "Drawings")) << LastErr().Text;
  ASSERT_GT(r.Id, 0);

  const TEnumResource stored = Stored(r.Id);
  // The row ends up with a stored name ending in ".dat", not the "claims.pdf" passed in; that name
  // is still available through AddedFileName.
  EXPECT_EQ(stored.FileName.substr(stored.FileName.size() - 4), ".dat");
  EXPECT_EQ(stored.FileName.find('/'), std::string::npos);
  EXPECT_EQ(AddedFileName(stored), "claims.pdf");
  EXPECT_EQ(ReadFile(ResFolder() + stored.FileName), bytes);
  EXPECT_EQ(stored.Size, static_cast<int32_t>(bytes.size()));
  // The length of "claim 1: a widget" alone, whereas Size above covers header and content
  // together.
  EXPECT_EQ(ContentSize(stored), 17);
  EXPECT_EQ(stored.ModifierId, UserId);
  EXPECT_EQ(ProjectRec(Project)->LimitsStatus.ResourceBytes, bytes.size());
  EXPECT_EQ(Counter("Drawings"), 1u);
  EXPECT_EQ(Notices(bkResources, ccAdd).size(), 1u);
}

TEST_F(ResourceFiles, AnEmptyStreamRecordsContentSizeZero) {
  TEnumResource r;
  r.Description = "Empty";
  // Not even a header is in this stream, so the content size has to come out as 0 and not as zero
  // minus a header's length.
  ASSERT_TRUE(Store(r, {}));
  EXPECT_EQ(Stored(r.Id).Size, 0);
  EXPECT_EQ(ContentSize(Stored(r.Id)), 0);
}

TEST_F(ResourceFiles, ReplacingContentKeepsTheFileNameAndMovesTheProjectTotal) {
  const int32_t id = NewResource("Spec", "v1");
  const std::string name = Stored(id).FileName;
  // Drops the notices caused by creating the resource, so the count at the end covers the
  // replacement alone.
  ClearHeard();

  // Starting from the stored row keeps its id, which is what makes the store a replacement and not
  // a second resource.
  TEnumResource update = Stored(id);
  update.Flags = 0x20;  // a client cannot lock through an upload
  const std::string bytes = ResourceBytes("version two, longer");
  ASSERT_TRUE(Store(update, bytes));
  const TEnumResource stored = Stored(id);
  EXPECT_EQ(stored.FileName, name);
  EXPECT_EQ(stored.Flags & 0x20, 0);
  EXPECT_EQ(ReadFile(ResFolder() + name), bytes);
  // The total equals the new file's size alone: the old file's bytes were taken off when the new
  // ones were added.
  EXPECT_EQ(ProjectRec(Project)->LimitsStatus.ResourceBytes, bytes.size());
  EXPECT_EQ(Counter("Drawings"), 1u);
  EXPECT_EQ(FilesIn(ResFolder()).size(), 1u);
  const auto replaced = Notices(bkResources, ccNote1);
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_EQ(replaced[0].Data, IdText(id));
}

TEST_F(ResourceFiles, AFailedWriteLeavesTheOldFileAndRowAndNoStrayFiles) {
  const int32_t id = NewResource("Spec", "the original content");
  const TEnumResource before = Stored(id);
  const std::string original = ReadFile(ResFolder() + before.FileName);
  // Set after the first store, so that one succeeds and both later ones, each with longer content,
  // run into the limit.
  OnServer([&] { Server->ResourceWriteLimit = 120; });

  TEnumResource update = before;
  EXPECT_FALSE(Store(update, ResourceBytes("a much longer replacement that does not fit")));
  EXPECT_EQ(LastErr().Code, srverr::kWriteFileFailed);
  EXPECT_EQ(ReadFile(ResFolder() + before.FileName), original);
  // The whole record is compared, so a failed replacement may not change any field that takes part
  // in the comparison.
  EXPECT_EQ(Stored(id), before);

  TEnumResource fresh;
  fresh.Description = "Never stored";
  EXPECT_FALSE(Store(fresh, ResourceBytes("another long content that does not fit either")));
  // After both failures the folder lists just the first file: neither a partial replacement nor a
  // partial new file remains.
  EXPECT_EQ(FilesIn(ResFolder()), std::vector<std::string>{before.FileName});
}

TEST_F(ResourceFiles, AStoredNameThatLeavesTheFolderIsNeverUsed) {
  // Covers climbing out, an absolute path, the folder itself and its parent, an empty name, a
  // subfolder and a backslash.
  for (const char* name : {"../../escape.dat", "/etc/passwd", "..", ".", "", "sub/dir.dat", "a\\b.dat"}) {
    std::string path;
    OnServer([&] { EXPECT_FALSE(StoredResourcePath(*Server, Project, name, path)) << name; });
  }
  // A row that names a file outside: the new content goes into a file of our own.
  TEnumResource planted;
  planted.Description = "Planted";
  planted.FileName = "../../escape.dat";
  // Saving the row directly skips StoreResourceFile, which would have chosen a file name of its
  // own. The call also sets the id used below.
  OnServer([&] { ASSERT_TRUE(Server->SaveResource(nullptr, Project, false, planted)); });
  TEnumResource update = planted;
  const std::string bytes = ResourceBytes("safe");
  ASSERT_TRUE(Store(update, bytes));
  const TEnumResource stored = Stored(planted.Id);
  EXPECT_EQ(stored.FileName.find('/'), std::string::npos);
  EXPECT_EQ(ReadFile(ResFolder() + stored.FileName), bytes);
  // Where the planted name would lead: "12res/../../escape.dat" under the database folder is
  // "../escape.dat" from that folder.
  EXPECT_FALSE(FileExists(DbFolder() + "../escape.dat"));
}

TEST_F(ResourceFiles, ReleasingTheLockOnlyForItsHolder) {
  const int32_t mine = NewResource("Mine", "a");
  const int32_t theirs = NewResource("Theirs", "b");
  OnServer([&] {
    // One lock belongs to the user who stores below, the other to a different id, 999.
    for (auto [id, holder] : {std::pair{mine, UserId}, std::pair{theirs, 999}}) {
      TEnumResource r;
      ASSERT_TRUE(Server->FindResource(Project, id, r));
      r.Flags |= 0x20;
      r.LockedBy = holder;
      ASSERT_TRUE(Server->SaveResource(nullptr, Project, false, r));
    }
  });
  for (int32_t id : {mine, theirs}) {
    TEnumResource r = Stored(id);
    // Both stores succeed, even on the resource someone else holds; the mode affects only whether
    // the lock is let go.
    ASSERT_TRUE(Store(r, ResourceBytes("new"), TBrowserServer::kStoreReleaseLock));
  }
  EXPECT_EQ(Stored(mine).LockedBy, 0);
  EXPECT_EQ(Stored(mine).Flags & 0x20, 0);
  EXPECT_EQ(Stored(theirs).LockedBy, 999);
  EXPECT_NE(Stored(theirs).Flags & 0x20, 0);
}

class ResourcesDeletePending : public ResourceFiles {
 protected:
  // Mode 1 marks the resources as deleted, 0 restores them and 2 removes them for good. False does
  // not mean that nothing happened: the resources that could be changed still are.
  bool Pending(int mode, const std::vector<int32_t>& ids) {
    bool ok = false;
    OnServer([&] { ok = Server->SetResourcesDeletePending(UserId, Project, mode, ids); });
    return ok;
  }
};

TEST_F(ResourcesDeletePending, MarkingSkipsALockedResourceAndNamesIt) {
  std::vector<int32_t> ids;
  for (const char* name : {"One", "Two", "Three", "Held"}) ids.push_back(NewResource(name, name));
  OnServer([&] {
    TEnumResource r;
    ASSERT_TRUE(Server->FindResource(Project, ids[3], r));
    r.Flags |= 0x20;
    r.LockedBy = 999;
    ASSERT_TRUE(Server->SaveResource(nullptr, Project, false, r));
  });
  ClearHeard();

  // False because of "Held" alone; the other three are marked all the same.
  EXPECT_FALSE(Pending(1, ids));
  EXPECT_EQ(LastErr().Code, srverr::kResourcesLocked);
  EXPECT_EQ(LastErr().Text, "Held is locked - cannot be deleted");
  for (int i = 0; i < 3; ++i) EXPECT_NE(Stored(ids[i]).Flags & 0x02, 0);
  EXPECT_EQ(Stored(ids[3]).Flags & 0x02, 0);
  // Four resources were counted, and the three marked ones were taken off: 4 - 3 = 1.
  EXPECT_EQ(Counter("Drawings"), 1u);
  const auto bulk = Notices(bkResources, ccNote0);
  ASSERT_EQ(bulk.size(), 1u);  // the three that did change
  TMemoryStream s(bulk[0].Data);
  EXPECT_EQ(ReadU8(s), 1);
  // The count in the notice is of resources that changed, so it is 3 although four ids were
  // passed.
  EXPECT_EQ(ReadU32(s), 3u);

  // Marking them again changes nothing; restoring counts them back.
  EXPECT_FALSE(Pending(1, {ids[0], ids[3]}));
  // ids[0] was already marked, so it is not taken off the count a second time.
  EXPECT_EQ(Counter("Drawings"), 1u);
  EXPECT_TRUE(Pending(0, {ids[0], ids[1]}));
  // One live resource plus the two restored makes 3; "Three" stays marked.
  EXPECT_EQ(Counter("Drawings"), 3u);
  EXPECT_EQ(Stored(ids[0]).Flags & 0x02, 0);
}

TEST_F(ResourcesDeletePending, SeveralLockedResourcesAreListed) {
  std::vector<int32_t> ids{NewResource("A", "a"), NewResource("B", "b")};
  OnServer([&] {
    for (int32_t id : ids) {
      TEnumResource r;
      ASSERT_TRUE(Server->FindResource(Project, id, r));
      // Only the flag is set, with no holder named, and that is enough to block the marking.
      r.Flags |= 0x20;
      ASSERT_TRUE(Server->SaveResource(nullptr, Project, false, r));
    }
  });
  EXPECT_FALSE(Pending(1, ids));
  EXPECT_EQ(LastErr().Text, "A, B are locked - cannot be deleted");
}

TEST_F(ResourcesDeletePending, RemovingDeletesFileAndRowAndCountsAMarkedOneOnlyOnce) {
  const int32_t marked = NewResource("Marked", "12345");
  const int32_t live = NewResource("Live", "1234567890");
  // The path is built now because the row that holds the file name is gone after the removal.
  const std::string markedFile = ResFolder() + Stored(marked).FileName;
  ASSERT_TRUE(Pending(1, {marked}));
  // Marking has already taken this resource off the count, 2 to 1. Removing both must therefore
  // take off just one more, for "Live", to end at 0.
  EXPECT_EQ(Counter("Drawings"), 1u);
  ClearHeard();

  EXPECT_TRUE(Pending(2, {marked, live}));
  EXPECT_FALSE(RowExists(marked));
  EXPECT_FALSE(RowExists(live));
  EXPECT_FALSE(FileExists(markedFile));
  EXPECT_TRUE(FilesIn(ResFolder()).empty());
  EXPECT_EQ(Counter("Drawings"), 0u);
  EXPECT_EQ(ProjectRec(Project)->LimitsStatus.ResourceBytes, 0u);
  // Removal sends one notice for each resource, unlike marking, which sends a single one for the
  // whole batch.
  EXPECT_EQ(Notices(bkResources, ccDelete).size(), 2u);
}

TEST_F(ResourcesDeletePending, ARowNamingAFileOutsideTheFolderIsKeptAndReported) {
  TEnumResource planted;
  planted.Description = "Planted";
  planted.FileName = "../../../victim.txt";
  OnServer([&] { ASSERT_TRUE(Server->SaveResource(nullptr, Project, false, planted)); });
  // The name leads out of the resource folder, so the removal is refused and the row stays, with
  // the resource named by its description in the error.
  EXPECT_FALSE(Pending(2, {planted.Id}));
  EXPECT_EQ(LastErr().Code, srverr::kResourceFilesNotDeleted);
  EXPECT_EQ(LastErr().Text, "Unable to delete server resource files for \"Planted\"");
  EXPECT_TRUE(RowExists(planted.Id));
}

}  // namespace

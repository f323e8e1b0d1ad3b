// What the end of a session keeps of an edit in another program, in every
// state its job can be in then: no job whose copy may hold the user's typing
// is let go (its copy would go with it), and a save-back that was under way
// is asked about again once the job carries on.
#include <gtest/gtest.h>

#include "documents/exchange/EditJobs.h"
#include "platform/DesktopLauncher.h"
#include "platform/Paths.h"

namespace {

constexpr const char* kAt[] = {"new",        "downloading", "decompressing", "editing",      "compressing",
                               "uploading",  "viewing",     "URL fetched",   "downloaded",   "enciphering",
                               "deciphering", "program ended"};

}  // namespace

TEST(EditJobsKeep, NoStateOfAnOutsideEditLosesItsCopyAtTheSessionsEnd) {
  const std::string copy = JoinPath(TempDir(), "edited-notes.txt");
  {
    FILE* f = std::fopen(copy.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("typed by the user\n", f);
    std::fclose(f);
  }
  const TSessionOwner owner{7, "{server}"};
  struct TCase {
    int State;
    bool Kept;       // waits for the owner's next logon, its copy its own no more to delete
    int StateAfter;  // as it waits
  };
  const TCase cases[] = {
      // Before the copy is whole it holds nothing typed: the project has it all.
      {ersNew, false, ersNew},
      {ersDownloading, false, ersDownloading},
      {ersDeciphering, false, ersDeciphering},
      {ersDecompressing, false, ersDecompressing},
      {ersEditing, true, ersEditing},
      {ersAppEnded, true, ersAppEnded},
      // A save-back under way went with the session: the whole copy is
      // asked about again as that of a program that has ended.
      {ersCompressing, true, ersAppEnded},
      {ersEnciphering, true, ersAppEnded},
      {ersUploading, true, ersAppEnded},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(kAt[c.State]);
    TEditJobs jobs;
    TEditResource& job = jobs.Add(3, TEnumResource{}, ejEdit, ejfDeleteLocalCopy | ejfLock, 0);
    job.LocalCopy = copy;
    job.State = c.State;
    job.Recorded = StampOf(copy);  // saved back or asked about as it is
    job.LockHeld = true;
    EXPECT_EQ(TEditJobs::KeepOverSessionEnd(job, owner), c.Kept);
    EXPECT_EQ(job.State, c.StateAfter);
    if (!c.Kept) continue;
    EXPECT_TRUE(job.WaitsForLogon());
    EXPECT_EQ(job.Kept.Owner, owner);
    EXPECT_EQ(job.Flags & ejfDeleteLocalCopy, 0) << "nothing deletes the copy while it waits";
    EXPECT_FALSE(job.LockHeld);
    // Whether the project got a save-back under way nobody knows: its copy
    // counts as changed, so carrying on asks about it.
    EXPECT_EQ(job.CopyChanged(), c.StateAfter != c.State);
    EXPECT_TRUE(TEditJobs::KeepOverSessionEnd(job, owner)) << "a second end keeps it as it is";
    EXPECT_EQ(job.State, c.StateAfter);
  }
  {
    TEditJobs jobs;
    TEditResource& own = jobs.Add(3, TEnumResource{}, ejEdit, 0, 0);
    own.OwnHandler = true;
    own.State = ersUploading;
    EXPECT_FALSE(TEditJobs::KeepOverSessionEnd(own, owner)) << "the program's own editor";
  }
  // The program's own editors and viewers let their jobs go themselves;
  // other kinds hold no edit.
  for (const int kind : {int(ejView), int(ejUpload), int(ejKeepCopy), int(ejToFile), int(ejOpenWith), int(ejEmail)}) {
    TEditJobs jobs;
    TEditResource& job = jobs.Add(3, TEnumResource{}, kind, 0, 0);
    job.State = ersUploading;
    EXPECT_FALSE(TEditJobs::KeepOverSessionEnd(job, owner)) << kind;
  }
  std::remove(copy.c_str());
}

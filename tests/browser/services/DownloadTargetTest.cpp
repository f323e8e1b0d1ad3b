// Where a download goes until it is whole: a staging folder beside the
// chosen name, moved into place only at the end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "TempFolderTest.h"
#include "TestFiles.h"
#include "browser/services/DownloadTarget.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

TEST(DownloadTarget, AServersNameBecomesOneSafeBaseName) {
  const std::pair<const char*, const char*> cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "etc passwd"},
      {"..\\..\\win.ini", "win.ini"},
      {".bashrc", "bashrc"},
      {"a\x01\x1f" "b.zip", "a  b.zip"},
      {"/abs/path/data.bin", "abs path data.bin"},
      {"", "download"},
      {"...", "download"},
      {"Untitled.txt", "Untitled.txt"},
  };
  for (const auto& [suggested, expected] : cases) EXPECT_EQ(DownloadFileName(suggested), expected) << suggested;
}

class DownloadTargetFiles : public TTempFolderTest {};

TEST_F(DownloadTargetFiles, TheChosenNameChangesOnlyWhenTheDownloadIsPlaced) {
  const fs::path chosen = fDir / "figures.bin";
  Write("figures.bin", "earlier");
  TDownloadTarget target(chosen.string());
  std::string why;
  ASSERT_TRUE(target.Prepare(why)) << why;
  const fs::path staged = target.StagedPath();
  EXPECT_EQ(staged.filename(), "figures.bin");
  EXPECT_EQ(staged.parent_path().parent_path(), fDir);
  std::ofstream(staged, std::ios::binary) << "new bytes";
  // While it runs the earlier file stays as it was.
  EXPECT_EQ(ReadFile(chosen), "earlier");
  ASSERT_TRUE(target.Place(why)) << why;
  EXPECT_EQ(ReadFile(chosen), "new bytes");
  EXPECT_EQ(FolderEntries(fDir), std::vector<std::string>{"figures.bin"});
}

TEST_F(DownloadTargetFiles, ADiscardedDownloadLeavesNothingAndTheEarlierFileUntouched) {
  Write("figures.bin", "earlier");
  {
    TDownloadTarget target((fDir / "figures.bin").string());
    std::string why;
    ASSERT_TRUE(target.Prepare(why));
    std::ofstream(target.StagedPath(), std::ios::binary) << "half";
    target.Discard();
    EXPECT_EQ(FolderEntries(fDir), std::vector<std::string>{"figures.bin"});
  }
  {
    // Going without a word discards too.
    TDownloadTarget target((fDir / "other.bin").string());
    std::string why;
    ASSERT_TRUE(target.Prepare(why));
    std::ofstream(target.StagedPath(), std::ios::binary) << "half";
  }
  EXPECT_EQ(FolderEntries(fDir), std::vector<std::string>{"figures.bin"});
  EXPECT_EQ(ReadFile(fDir / "figures.bin"), "earlier");
}

// The engine ends a stopped download on a thread of its own: a late step of
// it makes the staging folder again, with what it had received moved in,
// after the folder was discarded. That folder goes as well.
TEST_F(DownloadTargetFiles, AStagingFolderTheEngineMakesAgainAfterTheStopGoesToo) {
  TDownloadTarget target((fDir / "stream.bin").string());
  std::string why;
  ASSERT_TRUE(target.Prepare(why)) << why;
  const fs::path staged = target.StagedPath();
  target.Discard(true);
  EXPECT_TRUE(FolderEntries(fDir).empty());
  ASSERT_TRUE(fs::create_directory(staged.parent_path()));
  std::ofstream(staged, std::ios::binary) << "received so far";
  EXPECT_TRUE(ProcessMessagesUntil([&] { return FolderEntries(fDir).empty(); }, 60000))
      << testing::PrintToString(FolderEntries(fDir));
}

TEST_F(DownloadTargetFiles, ACompletePageMovesWithItsFilesFolderReplacingTheEarlierOne) {
  fs::create_directories(fDir / "page_files");
  Write("page_files/old.css", "old");
  Write("page.htm", "old page");
  TDownloadTarget target((fDir / "page.htm").string());
  std::string why;
  ASSERT_TRUE(target.Prepare(why));
  const fs::path staged = target.StagedPath();
  fs::create_directories(staged.parent_path() / "page_files");
  std::ofstream(staged.parent_path() / "page_files" / "new.css") << "new";
  std::ofstream(staged) << "new page";
  ASSERT_TRUE(target.Place(why)) << why;
  EXPECT_EQ(ReadFile(fDir / "page.htm"), "new page");
  EXPECT_EQ(FolderEntries(fDir / "page_files"), std::vector<std::string>{"new.css"});
  EXPECT_EQ(FolderEntries(fDir), (std::vector<std::string>{"page.htm", "page_files"}));
}

// Whatever mode the engine wrote them with, a placed download and a
// complete page's files get the mode the user's umask gives a new file.
TEST_F(DownloadTargetFiles, APlacedFileGetsTheUsersUsualMode) {
  const mode_t before = ::umask(022);
  for (const mode_t umask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
    ::umask(umask);
    TDownloadTarget target((fDir / "page.htm").string());
    std::string why;
    ASSERT_TRUE(target.Prepare(why));
    const fs::path staged = target.StagedPath();
    fs::create_directories(staged.parent_path() / "page_files");
    for (const fs::path& file : {staged, staged.parent_path() / "page_files" / "style.css"}) {
      std::ofstream(file) << "bytes";
      fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    ASSERT_TRUE(target.Place(why)) << why;
    for (const fs::path& file : {fDir / "page.htm", fDir / "page_files" / "style.css"}) {
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
      EXPECT_EQ(st.st_mode & 0777, 0666u & ~umask) << file << " under umask " << std::oct << umask;
    }
  }
  ::umask(before);
}

TEST_F(DownloadTargetFiles, AFolderThatCannotTakeTheDownloadSaysWhyAtOnce) {
  TDownloadTarget missing((fDir / "gone" / "figures.bin").string());
  std::string why;
  EXPECT_FALSE(missing.Prepare(why));
  EXPECT_EQ(why, "No such file or directory");
  // A file where the folder should be.
  Write("plain", "x");
  TDownloadTarget underFile((fDir / "plain" / "figures.bin").string());
  EXPECT_FALSE(underFile.Prepare(why));
  EXPECT_EQ(why, "Not a directory");
  // Placing a download that wrote nothing fails and keeps nothing.
  TDownloadTarget empty((fDir / "empty.bin").string());
  ASSERT_TRUE(empty.Prepare(why));
  EXPECT_FALSE(empty.Place(why));
  empty.Discard();
  EXPECT_EQ(FolderEntries(fDir), std::vector<std::string>{"plain"});
}

// A mail job's attachments: files made from texts stay inside the private
// temporary folder whatever their names, and belong to exactly one job at a
// time, which deletes them once.
#include "core/SendFileParams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "platform/Paths.h"

namespace {

bool AttachedFileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(SendFileParams, TextAttachmentsStayInTheTemporaryFolder) {
  TSendFileParams job;
  for (const std::string name : {"../../outside.htm", "/etc/passwd", "a\\b.htm", "plain.htm"})
    ASSERT_TRUE(job.AddTextAttachment(name, "<p>" + name + "</p>")) << name;
  EXPECT_FALSE(job.AddTextAttachment("..", "x")) << "no name is left";
  ASSERT_EQ(job.Attachments().size(), 4u);
  for (const TSendFileObj& file : job.Attachments()) {
    EXPECT_EQ(file.Path.rfind(TempDir() + "/", 0), 0u) << file.Path;
    EXPECT_EQ(file.Path.find('/', TempDir().size() + 1), std::string::npos) << file.Path;
    EXPECT_EQ(file.Path, JoinPath(TempDir(), file.DisplayName));
    struct stat st;
    ASSERT_EQ(::stat(file.Path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "only the owner reads a mail's files";
  }
  std::ifstream in(job.Attachments()[3].Path);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "<p>plain.htm</p>");
}

TEST(SendFileParams, MovingHandsTheFilesOverAndEachIsDeletedOnce) {
  std::string path, kept;
  {
    TSendFileParams taken;
    {
      TSendFileParams job;
      job.Subject = "s";
      job.AddTo("Ann", "ann@example.invalid");
      ASSERT_TRUE(job.AddTextAttachment("moved.htm", "x"));
      job.AddAttachment(JoinPath(TempDir(), "kept.htm"), "kept.htm", false);
      path = job.Attachments()[0].Path;
      kept = job.Attachments()[1].Path;
      std::ofstream(kept) << "y";
      taken = std::move(job);
      EXPECT_TRUE(job.Attachments().empty());
    }
    EXPECT_TRUE(AttachedFileExists(path)) << "the emptied job deleted nothing";
    EXPECT_EQ(taken.Subject, "s");
    EXPECT_EQ(taken.To(), (std::vector<TSendFilePerson>{{"Ann", "ann@example.invalid"}}));
    taken.DeleteTempFiles();
    EXPECT_FALSE(AttachedFileExists(path));
    // A later file of the same name is not the job's to delete.
    std::ofstream(path) << "someone else's";
  }
  EXPECT_TRUE(AttachedFileExists(path));
  EXPECT_TRUE(AttachedFileExists(kept)) << "a file attached as it is stays";
}

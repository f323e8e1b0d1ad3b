/*
 * Checks the file helpers against a real file system: unique names, streamed copies, links,
 * internet shortcuts and version data. Tests that need known contents work in a folder of their
 * own, while those for temporary names write straight into TempDir(). The latter expect exact
 * names, so they rely on that folder not holding those names beforehand.
 */
#include "core/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/printf.h>

#include <QLocale>
#include <fstream>
#include <sstream>

#include "core/NetworkNames.h"
#include "platform/Paths.h"
#include "TestFiles.h"

namespace {

void WriteTestFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives -1 when stat fails, so a missing file can be told from an empty one, which gives 0.
int64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// A fresh folder of its own for each test.
class FileUtilsFixture : public testing::Test {
 protected:
  // The folder takes the name of the running test, so two tests on this fixture must not share a
  // name. A fatal failure here keeps the test body from running without its folder.
  void SetUp() override {
    dir_ = JoinPath(TempDir(), testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(ForceDirectories(dir_));
  }
  std::string dir_;
};

}  // namespace

// The plain name is tried first and a number is added only when it is taken, counting from 1. Each
// call creates the file it names, which is why the same request gives report.txt, report1.txt and
// then report2.txt.
TEST(FileUtils, CreateUniqueTempFileNumbersBeforeTheExtension) {
  const std::string first = CreateUniqueTempFile("report.txt");
  EXPECT_EQ(first, JoinPath(TempDir(), "report.txt"));
  EXPECT_EQ(FileSize(first), 0);
  EXPECT_EQ(CreateUniqueTempFile("report.txt"), JoinPath(TempDir(), "report1.txt"));
  EXPECT_EQ(CreateUniqueTempFile("report.txt"), JoinPath(TempDir(), "report2.txt"));
  EXPECT_EQ(CreateUniqueTempFile("archive.tar.gz"), JoinPath(TempDir(), "archive.tar.gz"));
  // Only the last extension counts: the number goes before .gz, not before .tar.gz.
  EXPECT_EQ(CreateUniqueTempFile("archive.tar.gz"), JoinPath(TempDir(), "archive.tar1.gz"));
  EXPECT_EQ(CreateUniqueTempFile("noext"), JoinPath(TempDir(), "noext"));
  EXPECT_EQ(CreateUniqueTempFile("noext"), JoinPath(TempDir(), "noext1"));
  struct stat st;
  ASSERT_EQ(stat(first.c_str(), &st), 0);
  // Only the owner may read or write the new file, since a temporary folder may be shared with
  // other users.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FileUtils, OutsideNamesStayInTheTemporaryFolder) {
  EXPECT_EQ(CreateUniqueTempFile("../../escape.txt"), JoinPath(TempDir(), "escape.txt"));
  // A backslash counts as a separator too, although it is an ordinary file name character on this
  // platform.
  EXPECT_EQ(CreateUniqueTempFile("..\\..\\win.txt"), JoinPath(TempDir(), "win.txt"));
  EXPECT_EQ(CreateUniqueTempDir("../up"), JoinPath(TempDir(), "up"));
  // Nothing usable is left of these names once the folder part is cut off, so both functions
  // answer with an empty string and do not make up a name.
  for (const char* bad : {"", "..", "dir/", "."}) {
    EXPECT_EQ(CreateUniqueTempFile(bad), "") << bad;
    EXPECT_EQ(CreateUniqueTempDir(bad), "") << bad;
  }
  const std::string temp = NewTempFileName("a/../b");
  EXPECT_EQ(ExtractFileDir(temp), TempDir());
  // A prefix is treated differently from a full name: its separators become underscores and
  // nothing is cut off, so a/../b turns into a_.._b.
  EXPECT_EQ(ExtractFileName(temp).substr(0, 6), "a_.._b");
}

TEST_F(FileUtilsFixture, CreateUniqueFileBesideThePath) {
  const std::string path = JoinPath(dir_, "doc.htm");
  WriteTestFile(path, "existing");
  EXPECT_EQ(CreateUniqueFile(path), JoinPath(dir_, "doc1.htm"));
  EXPECT_EQ(CreateUniqueFile(path), JoinPath(dir_, "doc2.htm"));
  EXPECT_EQ(ReadFile(path), "existing");
  EXPECT_EQ(CreateUniqueFile(JoinPath(dir_, "missing/doc.htm")), "");  // any failure but "exists" stops
}

TEST(FileUtils, CreateUniqueTempDir) {
  const std::string a = CreateUniqueTempDir("Page SaveDir");
  EXPECT_EQ(a, JoinPath(TempDir(), "Page SaveDir"));
  EXPECT_TRUE(DirectoryExists(a));
  // A plain file blocks a folder name just as a folder does, so the number 1 is passed over and
  // the next call gets 2.
  WriteTestFile(JoinPath(TempDir(), "Page SaveDir1"), "a file of that name");
  EXPECT_EQ(CreateUniqueTempDir("Page SaveDir"), JoinPath(TempDir(), "Page SaveDir2"));
}

TEST(FileUtils, NewTempFileName) {
  const std::string a = NewTempFileName("KVR"), b = NewTempFileName("KVR");
  EXPECT_NE(a, b);
  for (const std::string& path : {a, b}) {
    EXPECT_EQ(ExtractFileDir(path), TempDir());
    EXPECT_EQ(ExtractFileName(path).substr(0, 3), "KVR");
    EXPECT_EQ(FileSize(path), 0);
  }
}

TEST_F(FileUtilsFixture, CopyFileStreamed) {
  std::string big;
  // The pattern runs through all 256 byte values, zero and line breaks included, so a copy that
  // treats the data as text would show up.
  for (int i = 0; i < 200000; ++i) big += static_cast<char>(i * 7);
  const std::string source = JoinPath(dir_, "source.bin"), target = JoinPath(dir_, "target.bin");
  WriteTestFile(source, big);
  // The old target is longer than the source, 300000 bytes against 200000, so a missing truncation
  // would leave a tail of x.
  WriteTestFile(target, std::string(300000, 'x'));  // replaced, not overlaid
  ASSERT_TRUE(CopyFileStreamed(source, target));
  EXPECT_EQ(ReadFile(target), big);

  WriteTestFile(source, "");
  ASSERT_TRUE(CopyFileStreamed(source, target));
  EXPECT_EQ(FileSize(target), 0);

  EXPECT_FALSE(CopyFileStreamed(JoinPath(dir_, "missing"), target));
  EXPECT_FALSE(CopyFileStreamed(source, JoinPath(dir_, "no/such/folder")));
  // A copy onto itself must not truncate the file first.
  WriteTestFile(source, "keep me");
  EXPECT_FALSE(CopyFileStreamed(source, source));
  // The alias has another path but leads to the same file, so comparing the two path strings is
  // not enough to detect a copy onto itself.
  ASSERT_EQ(symlink(source.c_str(), JoinPath(dir_, "alias").c_str()), 0);
  EXPECT_FALSE(CopyFileStreamed(source, JoinPath(dir_, "alias")));
  EXPECT_EQ(ReadFile(source), "keep me");
}

// Blanks around a name and non-ASCII letters are accepted; an empty or all-blank name, both
// separators and the listed special characters are not.
TEST(FileUtils, IsValidFileName) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {{"report.txt", true}, {" spaced name ", true}, {"\xc3\xa9t\xc3\xa9.doc", true}, {"", false},
               {"   ", false},        {"a/b", false},          {"a\\b", false},  {"a|b", false}, {"a<b", false},
               {"a>b", false},        {"a*b", false},          {"a?b", false},   {"a\"b", false}, {"a:b", false},
               {"a[b", false},        {"a]b", false}};
  for (const Case& c : cases) EXPECT_EQ(IsValidFileName(c.name), c.valid) << c.name;
}

TEST_F(FileUtilsFixture, ResolveShellLink) {
  const std::string target = JoinPath(dir_, "target.txt");
  WriteTestFile(target, "x");
  ASSERT_EQ(symlink(target.c_str(), JoinPath(dir_, "absolute.lnk").c_str()), 0);
  ASSERT_EQ(symlink("target.txt", JoinPath(dir_, "relative.lnk").c_str()), 0);
  EXPECT_EQ(ResolveShellLink(JoinPath(dir_, "absolute.lnk")), target);
  // A relative link is read from the folder the link lies in, not from the current directory, so
  // both links give the same full path.
  EXPECT_EQ(ResolveShellLink(JoinPath(dir_, "relative.lnk")), target);
  // An ordinary file is not a link, and the answer is the same empty string as for a missing one.
  EXPECT_EQ(ResolveShellLink(target), "");
  EXPECT_EQ(ResolveShellLink(JoinPath(dir_, "missing.lnk")), "");
}

// The section and key names ignore case, and a byte order mark, blanks around the equals sign and
// quotes are dropped. Only the first URL key inside the InternetShortcut section counts, so
// BASEURL and later URL lines do not.
TEST(FileUtils, InternetShortcutText) {
  struct Case {
    std::string text;
    const char* url;  // nullptr: none
  } cases[] = {
      {"[InternetShortcut]\r\nURL=http://example.com/\r\n", "http://example.com/"},
      {"\xEF\xBB\xBF[internetshortcut]\nurl = \"http://a.b/c d\" \n", "http://a.b/c d"},
      {"[DEFAULT]\nBASEURL=http://wrong/\n[InternetShortcut]\nIconIndex=0\nURL=http://right/\nURL=http://later/\n",
       "http://right/"},
      {"[Other]\nURL=http://wrong/\n", nullptr},
      {"URL=http://no-section/\n", nullptr},
      {"[InternetShortcut]\nURL=\n", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    // The output must keep its old value when no address is found, including when the URL line is
    // empty.
    std::string url = "unchanged";
    EXPECT_EQ(InternetShortcutURL(c.text, url), c.url != nullptr) << c.text;
    EXPECT_EQ(url, c.url ? c.url : "unchanged") << c.text;
  }
}

TEST_F(FileUtilsFixture, ResolveInternetShortcut) {
  const std::string path = JoinPath(dir_, "site.url");
  WriteTestFile(path, "[InternetShortcut]\r\nURL=https://example.org/page\r\n");
  EXPECT_EQ(ResolveInternetShortcut(path), "https://example.org/page");
  EXPECT_EQ(ResolveInternetShortcut(JoinPath(dir_, "missing.url")), "");
  // The address at the top is valid, so the size alone causes the rejection.
  WriteTestFile(path, "[InternetShortcut]\nURL=http://x/\n" + std::string(70000, ';'));
  EXPECT_EQ(ResolveInternetShortcut(path), "");  // not a shortcut: too large
}

TEST(FileUtils, ProgramFileAndVersion) {
  EXPECT_EQ(GetProgramDir(), ExtractFileDir(ProgramFilePath()));
  EXPECT_FALSE(RunsFromNetworkDrive());  // the tests run from a local build folder
  EXPECT_FALSE(IsOnNetworkFileSystem("/no/such/path"));

  TFixedFileInfo info;
  ASSERT_TRUE(GetFixedFileInfo(ProgramFilePath(), info));
  EXPECT_EQ(info.FileVersion[0], 1);
  EXPECT_EQ(info.FileType, 1u);
  EXPECT_FALSE(GetFixedFileInfo("/bin/sh", info));
  EXPECT_FALSE(GetFixedFileInfo("/no/such/file", info));

  // The default locale belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  const QLocale saved;
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(ProgramVersionText(), fmt::sprintf("v%d.%d.%d b%d", info.FileVersion[0], info.FileVersion[1],
                                               info.FileVersion[2], info.FileVersion[3]));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The separators follow the locale: with German settings the dot after the major version becomes
  // a comma.
  EXPECT_EQ(ProgramVersionText().substr(0, 4), "v1,0");
  QLocale::setDefault(saved);
}

TEST(FileUtils, NetworkNames) {
  EXPECT_FALSE(GetComputerNameStr().empty());
  std::string path = "/home/user/file.txt";
  EXPECT_FALSE(LocalPathToShare(path));
  EXPECT_FALSE(DrivePathToUNC(path));
  EXPECT_EQ(path, "/home/user/file.txt");
}

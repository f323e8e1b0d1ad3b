// The file-backed registry store: typed values, key paths, durability of
// every change, the file format and what happens to files it cannot use.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/RegistryFile.h"
#include "TestFiles.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode and truncation give a file of exactly these bytes. The stream closes on return, so
  // the store can read the file right away.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Sorted, because readdir returns names in no fixed order. Names that begin with a dot are left
// out, which covers "." and "..", and a folder that can't be opened gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

unsigned ModeOf(const std::string& path) {
  // Zeroed first, so a path that stat can't read gives mode 0 and fails the comparison.
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

// Little-endian pieces of the file layout, written out by hand.
std::string U32(uint32_t v) {
  std::string s;
  // Lowest byte first: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  return s;
}
// A string is stored as its length in bytes and then the bytes, with no terminator: "Ab" becomes
// 02 00 00 00 and the two letters. Zero bytes inside it are therefore allowed.
std::string Str(const std::string& s) { return U32(static_cast<uint32_t>(s.size())) + s; }
// Eight marker bytes and the version number 1, twelve bytes together.
const std::string kHeader = std::string("CVREG\r\n\x1a", 8) + U32(1);

// After a failed save of changes to key K ("a" from "old", "added" new,
// "gone" deleted, key New made): memory is as before them.
void ExpectTheChangesUndone(TRegistry& reg) {
  // Opened from the root, because the caller may have left another key open, even one that was
  // just undone.
  ASSERT_TRUE(reg.OpenKey("\\K", false));
  std::string s;
  EXPECT_TRUE(reg.ReadString("a", s));
  EXPECT_EQ(s, "old");
  EXPECT_FALSE(reg.ValueExists("added"));
  EXPECT_TRUE(reg.ValueExists("gone"));
  EXPECT_FALSE(reg.KeyExists("\\New"));
}

// Gives each test a folder of its own, named after the test, so no test finds another one's files.
// The folder and the save fault are settings of the whole process and not of a TRegistry, so they
// are set and reset here around each test.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = JoinPath(DataDir(), std::string("reg-") +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    RegistrySetFolder(folder_);
  }
  void TearDown() override {
    // The value -1 switches the fault off. A test that stops at a failed ASSERT may leave it on,
    // and every save of the next test would then fail.
    RegistryInjectSaveFault(HKEY_CURRENT_USER, -1);
    RegistryInjectSaveFault(HKEY_LOCAL_MACHINE, -1);
    RegistrySetFolder("");
  }
  std::string UserFile() const { return JoinPath(folder_, "user.reg"); }
  std::string MachineFile() const { return JoinPath(folder_, "machine.reg"); }

  std::string folder_;
};

TEST_F(RegistryTest, TypedValuesSurviveAReload) {
  {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("Software\\Test", true));
    EXPECT_TRUE(reg.WriteString("Name", "Zoë \xE2\x82\xAC"));
    EXPECT_TRUE(reg.WriteInteger("Count", -7));
    EXPECT_TRUE(reg.WriteBool("On", true));
    // The length is given because the data begins with a zero byte, where a plain literal would
    // end.
    EXPECT_TRUE(reg.WriteBinary("Blob", std::string("\0\x01\xFF", 3)));
    EXPECT_TRUE(reg.WriteString("Empty", ""));
  }
  // Drops what is held in memory, so the values read below have to come from the file.
  RegistryReload();
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Test"));
  std::string s;
  int32_t i = 0;
  bool b = false;
  EXPECT_TRUE(reg.ReadString("Name", s));
  EXPECT_EQ(s, "Zoë \xE2\x82\xAC");
  EXPECT_TRUE(reg.ReadInteger("Count", i));
  EXPECT_EQ(i, -7);
  EXPECT_TRUE(reg.ReadBool("On", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(reg.ReadBinary("Blob", s));
  EXPECT_EQ(s, std::string("\0\x01\xFF", 3));
  EXPECT_TRUE(reg.ReadString("Empty", s));
  EXPECT_EQ(s, "");
  EXPECT_EQ(reg.GetDataType("Count"), TRegDataType::rdInteger);
  EXPECT_EQ(reg.GetDataSize("Blob"), 3);
  // A size of -1 sets a missing value apart from an empty one, whose read above succeeds.
  EXPECT_EQ(reg.GetDataSize("Missing"), -1);
  EXPECT_EQ(reg.GetDataType("Missing"), TRegDataType::rdUnknown);
  // A value is read only as the type it was written with.
  EXPECT_FALSE(reg.ReadString("Count", s));
  EXPECT_FALSE(reg.ReadInteger("Name", i));
  EXPECT_FALSE(reg.ReadBinary("Name", s));
  EXPECT_FALSE(reg.ReadString("Missing", s));
}

TEST_F(RegistryTest, NamesIgnoreLetterCaseAndKeepTheirSpelling) {
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey("Software\\Orbelle.Hub\\Corvallumen Browser\\1.0", true));
  ASSERT_TRUE(reg.WriteString("WebHomeUrl", "a"));
  // Finds the value stored as WebHomeUrl and replaces its data. The list of names below shows one
  // entry, in the first spelling.
  ASSERT_TRUE(reg.WriteString("WEBHOMEURL", "b"));  // the same value
  // The literal is split because a hex escape takes in every hex digit that follows: without the
  // break, the "e" would become part of \x9F.
  ASSERT_TRUE(reg.WriteString("Stra\xC3\x9F" "e\xC3\xA9", "c"));
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"Stra\xC3\x9F" "e\xC3\xA9", "WebHomeUrl"}));
  std::string s;
  EXPECT_TRUE(reg.ReadString("webhomeurl", s));
  EXPECT_EQ(s, "b");
  // The stored name ends in the small letter, so ignoring case has to work beyond ASCII.
  EXPECT_TRUE(reg.ReadString("STRA\xC3\x9F" "E\xC3\x89", s));  // é and É are one letter
  EXPECT_EQ(s, "c");
  // With no key open, the path below counts from the root.
  reg.CloseKey();
  EXPECT_TRUE(reg.KeyExists("SOFTWARE\\orbelle.hub\\CORVALLUMEN browser\\1.0"));
  ASSERT_TRUE(reg.OpenKeyReadOnly("software"));
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Orbelle.Hub"});
}

TEST_F(RegistryTest, KeyPathsAbsoluteRelativeAndReadOnly) {
  TRegistry reg(HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.OpenKey("A\\B", false));  // not created without canCreate
  EXPECT_FALSE(reg.OpenKeyReadOnly("A"));
  ASSERT_TRUE(reg.OpenKey("A\\B", true));
  EXPECT_EQ(reg.CurrentPath(), "A\\B");
  ASSERT_TRUE(reg.OpenKey("C", true));  // relative to the open key
  EXPECT_EQ(reg.CurrentPath(), "A\\B\\C");
  ASSERT_TRUE(reg.OpenKey("\\A", false));  // a leading "\" starts at the root
  EXPECT_EQ(reg.CurrentPath(), "A");
  // Relative to the open key A, while the next line names the same key from the root.
  EXPECT_TRUE(reg.KeyExists("B\\C"));
  EXPECT_TRUE(reg.KeyExists("\\A\\B\\C"));

  ASSERT_TRUE(reg.OpenKeyReadOnly("\\A\\B"));
  // A key opened read-only refuses every change, and the reason can be read from ErrorText.
  EXPECT_FALSE(reg.WriteString("x", "y"));
  EXPECT_FALSE(reg.ErrorText().empty());
  EXPECT_FALSE(reg.DeleteValue("x"));
  reg.CloseKey();
  std::string s;
  EXPECT_FALSE(reg.ReadString("x", s));  // no key open
  EXPECT_FALSE(reg.WriteString("x", "y"));
}

TEST_F(RegistryTest, DeleteKeyTakesTheSubtreeAndDeleteValueOneValue) {
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey("\\Top\\Mid\\Low", true));
  ASSERT_TRUE(reg.WriteInteger("v", 1));
  ASSERT_TRUE(reg.OpenKey("\\Top", false));
  ASSERT_TRUE(reg.WriteInteger("keep", 2));
  // Deletes the value written as "keep", so the next call, with that very spelling, finds nothing.
  EXPECT_TRUE(reg.DeleteValue("KEEP"));
  EXPECT_FALSE(reg.DeleteValue("keep"));
  EXPECT_TRUE(reg.DeleteKey("\\Top\\Mid"));
  EXPECT_FALSE(reg.DeleteKey("\\Top\\Mid"));
  // The root itself can't be deleted.
  EXPECT_FALSE(reg.DeleteKey("\\"));
  // Read again from the file: the deletion was saved, and Low went together with its parent Mid.
  RegistryReload();
  EXPECT_TRUE(reg.KeyExists("\\Top"));
  EXPECT_FALSE(reg.KeyExists("\\Top\\Mid\\Low"));
}

TEST_F(RegistryTest, RootsAreSeparateFilesReadableByTheirOwnerOnly) {
  TRegistry user(HKEY_CURRENT_USER), machine(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(user.OpenKey("K", true));
  ASSERT_TRUE(user.WriteString("who", "user"));
  // The same path under the other root: the key written by user must not appear here.
  EXPECT_FALSE(machine.KeyExists("K"));
  ASSERT_TRUE(machine.OpenKey("K", true));
  ASSERT_TRUE(machine.WriteString("who", "machine"));
  EXPECT_EQ(RegistryFilePath(HKEY_CURRENT_USER), UserFile());
  EXPECT_EQ(RegistryFilePath(HKEY_LOCAL_MACHINE), MachineFile());
  // Octal 0600 lets the owner read and write and nobody else; 0700 does the same for the folder,
  // which needs the execute bit to be entered.
  EXPECT_EQ(ModeOf(UserFile()), 0600u);
  EXPECT_EQ(ModeOf(MachineFile()), 0600u);
  EXPECT_EQ(ModeOf(folder_), 0700u);
  EXPECT_EQ(FilesIn(folder_), (std::vector<std::string>{"machine.reg", "user.reg"}));
}

// A key is stored as its name, the number of values, the values, the number of sub-keys and then
// the sub-keys in the same form. A value is its name, one type byte (1 text, 2 integer, 3 binary)
// and its data as a string. The file here has 75 bytes: 12 of header, 12 for the root and 51 for
// key "Ab".
TEST_F(RegistryTest, FileBytesFollowTheLayout) {
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey("Ab", true));
  // Four different bytes, so a wrong byte order would show. The values are written as n, S, b, and
  // the file must hold them sorted as b, n, S.
  ASSERT_TRUE(reg.WriteInteger("n", 0x01020304));
  ASSERT_TRUE(reg.WriteString("S", "xy"));
  ASSERT_TRUE(reg.WriteBinary("b", std::string("\0", 1)));
  // Root: no name, no values, one key "Ab" with its values ordered by their
  // upper-cased names (B, N, S) and no sub-keys.
  const std::string expected = kHeader + Str("") + U32(0) + U32(1) +                //
                               Str("Ab") + U32(3) +                                  //
                               Str("b") + "\x03" + Str(std::string("\0", 1)) +       //
                               Str("n") + "\x02" + Str("\x04\x03\x02\x01") +         //
                               Str("S") + "\x01" + Str("xy") + U32(0);
  EXPECT_EQ(ReadFile(UserFile()), expected);
  std::string error;
  EXPECT_TRUE(RegistryParseFile(expected, error)) << error;
}

TEST_F(RegistryTest, ReaderRefusesMalformedFiles) {
  // A valid integer value, since its data has four bytes. The duplicate case repeats it as "V"
  // with another type, because names ignore letter case.
  const std::string value = Str("v") + "\x02" + Str("abcd");
  const std::string goodRoot = Str("") + U32(1) + value + U32(0);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"bad magic", "CVREG\r\n\x1b" + U32(1) + goodRoot},
      {"unknown version", std::string("CVREG\r\n\x1a", 8) + U32(2) + goodRoot},
      {"truncated header", kHeader.substr(0, 10)},
      {"string longer than the file", kHeader + U32(1000)},
      {"value count beyond the file", kHeader + Str("") + U32(0x7FFFFFFF)},
      {"key count beyond the file", kHeader + Str("") + U32(0) + U32(0x10000000)},
      {"truncated value", kHeader + Str("") + U32(1) + Str("v") + "\x02" + U32(4) + "ab"},
      {"unknown type", kHeader + Str("") + U32(1) + Str("v") + "\x07" + Str("abcd") + U32(0)},
      {"integer not 4 bytes", kHeader + Str("") + U32(1) + Str("v") + "\x02" + Str("abc") + U32(0)},
      {"duplicate value", kHeader + Str("") + U32(2) + value + Str("V") + "\x01" + Str("") + U32(0)},
      {"root with a name", kHeader + Str("x") + U32(0) + U32(0)},
      {"empty key name", kHeader + Str("") + U32(0) + U32(1) + Str("") + U32(0) + U32(0)},
      {"key name with a backslash",
       kHeader + Str("") + U32(0) + U32(1) + Str("a\\b") + U32(0) + U32(0)},
      {"duplicate key",
       kHeader + Str("") + U32(0) + U32(2) + Str("k") + U32(0) + U32(0) + Str("K") + U32(0) + U32(0)},
      {"trailing bytes", kHeader + goodRoot + "x"},
  };
  std::string error;
  // The base of the cases is accepted, so a refusal below comes from the one thing that a case
  // changes.
  ASSERT_TRUE(RegistryParseFile(kHeader + goodRoot, error)) << error;
  for (const auto& c : cases) {
    // Emptied for each case, so a text left by the case before can't pass as this one's reason.
    error.clear();
    EXPECT_FALSE(RegistryParseFile(c.bytes, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST_F(RegistryTest, NestingIsBoundedWithoutExhaustingTheStack) {
  auto nested = [](int depth) {
    // Each key holds one sub-key and the last holds none. With depth 2 the root announces one key,
    // the first "k" one more, and the second "k" none. An only child directly follows its parent's
    // counts, so a loop can write the nesting.
    std::string keys = Str("") + U32(0) + U32(depth > 0 ? 1 : 0);
    for (int d = 1; d <= depth; ++d) keys += Str("k") + U32(0) + U32(d < depth ? 1 : 0);
    return kHeader + keys;
  };
  std::string error;
  EXPECT_TRUE(RegistryParseFile(nested(kRegMaxDepth), error)) << error;
  // One level beyond the limit. The file is well formed otherwise, so the depth alone is refused.
  EXPECT_FALSE(RegistryParseFile(nested(kRegMaxDepth + 1), error));
  EXPECT_FALSE(RegistryParseFile(nested(100000), error));
}

TEST_F(RegistryTest, UnparsableFileIsSetAsideAndTheStoreStartsEmpty) {
  // The files have to be in place before the first call that loads this root, which is the load
  // report below.
  ForceDirectories(folder_);
  WriteFile(UserFile(), "not a registry");
  WriteFile(UserFile() + ".bad", "an older casualty");

  TRegLoadReport report = RegistryLoadReport(HKEY_CURRENT_USER);
  EXPECT_TRUE(report.setAside);
  EXPECT_FALSE(report.unreadable);
  EXPECT_EQ(report.path, UserFile());
  EXPECT_EQ(report.asidePath, UserFile() + ".bad1");  // the older one is kept
  EXPECT_EQ(ReadFile(UserFile() + ".bad1"), "not a registry");
  EXPECT_EQ(ReadFile(UserFile() + ".bad"), "an older casualty");
  EXPECT_FALSE(report.reason.empty());

  TRegistry reg(HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.KeyExists("\\Software"));
  ASSERT_TRUE(reg.OpenKey("\\Software", true));  // the store works again
  EXPECT_TRUE(reg.WriteInteger("x", 1));
  std::string error;
  // The first change wrote a new, valid file under the original name, while the damaged one stays
  // aside.
  EXPECT_TRUE(RegistryParseFile(ReadFile(UserFile()), error)) << error;
  // The other root is unaffected.
  EXPECT_FALSE(RegistryLoadReport(HKEY_LOCAL_MACHINE).setAside);
}

TEST_F(RegistryTest, UnreadableFileIsNeverOverwritten) {
  // A folder where the file should be: it opens but cannot be read.
  ASSERT_TRUE(ForceDirectories(UserFile()));
  TRegLoadReport report = RegistryLoadReport(HKEY_CURRENT_USER);
  EXPECT_TRUE(report.unreadable);
  EXPECT_FALSE(report.setAside);
  TRegistry reg(HKEY_CURRENT_USER);
  // Creating a key needs a save, and saving over something that could not be read might destroy
  // it, so the change fails with an error text.
  EXPECT_FALSE(reg.OpenKey("K", true));
  EXPECT_FALSE(reg.ErrorText().empty());
  EXPECT_TRUE(DirectoryExists(UserFile()));
  // The machine root is a different file and keeps working.
  TRegistry machine(HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(machine.OpenKey("K", true));
}

TEST_F(RegistryTest, FailedSaveKeepsTheOldFileAndUndoesTheChange) {
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey("K", true));
  ASSERT_TRUE(reg.WriteString("a", "old"));
  ASSERT_TRUE(reg.WriteInteger("gone", 5));
  const std::string before = ReadFile(UserFile());

  // Ten bytes don't even hold the twelve-byte header, so every save fails halfway, whatever the
  // change is.
  RegistryInjectSaveFault(HKEY_CURRENT_USER, 10);  // a disk that fills after 10 bytes
  EXPECT_FALSE(reg.WriteString("a", "new"));
  EXPECT_NE(reg.ErrorText().find("No space"), std::string::npos) << reg.ErrorText();
  EXPECT_FALSE(reg.WriteString("added", "x"));
  EXPECT_FALSE(reg.DeleteValue("gone"));
  EXPECT_FALSE(reg.DeleteKey("\\K"));
  EXPECT_FALSE(reg.OpenKey("\\New", true));
  // The key exists, so a check that only looked for it would say yes. The answer must come from a
  // save that is really tried.
  EXPECT_FALSE(RegKeyWritable(HKEY_CURRENT_USER, "\\K"));

  EXPECT_EQ(ReadFile(UserFile()), before);
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"user.reg"});  // no temporary left
  // Memory matches the disk: every change was undone.
  ExpectTheChangesUndone(reg);

  RegistryInjectSaveFault(HKEY_CURRENT_USER, -1);
  std::string s;
  // The helper above left \K open, so this writes to the same value as before, now with the fault
  // gone.
  EXPECT_TRUE(reg.WriteString("a", "new"));
  RegistryReload();
  EXPECT_TRUE(reg.ReadString("a", s));
  EXPECT_EQ(s, "new");
}

TEST_F(RegistryTest, WritingAValueItAlreadyHasSavesNothing) {
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey("K", true));
  ASSERT_TRUE(reg.WriteString("s", "text"));
  ASSERT_TRUE(reg.WriteInteger("i", 7));
  ASSERT_TRUE(reg.WriteBinary("b", std::string("\0\1", 2)));
  const std::string before = ReadFile(UserFile());

  // Any save now fails: only writes that change nothing still succeed.
  RegistryInjectSaveFault(HKEY_CURRENT_USER, 0);
  EXPECT_TRUE(reg.WriteString("S", "text"));  // names ignore letter case
  EXPECT_TRUE(reg.WriteInteger("i", 7));
  EXPECT_TRUE(reg.WriteBinary("b", std::string("\0\1", 2)));
  const struct {
    const char* What;
    std::function<bool()> Write;
  } changes[] = {
      {"other text", [&] { return reg.WriteString("s", "text2"); }},
      {"other number", [&] { return reg.WriteInteger("i", 8); }},
      {"same bytes, other type", [&] { return reg.WriteBinary("s", "text"); }},
      {"new value", [&] { return reg.WriteString("new", ""); }},
  };
  // Run in order on the same key. Each failed write is undone, so the next one starts from the
  // same values. Equal bytes with another type count as a change too.
  for (const auto& c : changes) EXPECT_FALSE(c.Write()) << c.What;
  EXPECT_EQ(ReadFile(UserFile()), before);
  std::string s;
  ASSERT_TRUE(reg.ReadString("s", s));
  EXPECT_EQ(s, "text");
}

TEST_F(RegistryTest, ABatchSavesItsChangesAtItsCommitAndAnInnerBatchAddsToIt) {
  TRegistry reg(HKEY_CURRENT_USER);
  {
    // From here on, changes of this root made by this thread stay in memory until the commit.
    TRegBatch batch(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("K\\Sub", true));
    ASSERT_TRUE(reg.WriteString("s", "text"));
    {
      TRegBatch inner(HKEY_CURRENT_USER);
      ASSERT_TRUE(reg.WriteInteger("i", 7));
      std::string error;
      // Succeeds although nothing reaches the disk: the inner batch only hands its changes to the
      // outer one.
      EXPECT_TRUE(inner.Commit(error));
    }
    EXPECT_FALSE(FileExists(UserFile()));  // nothing on disk before the commit
    std::string s;
    EXPECT_TRUE(reg.ReadString("s", s));  // but the batch's thread reads its changes
    std::string error;
    ASSERT_TRUE(batch.Commit(error)) << error;
    EXPECT_TRUE(FileExists(UserFile()));
    ASSERT_TRUE(reg.WriteString("late", "x"));  // waits for the batch's end
  }
  // The outer batch has ended with the block, and that saved the late value. After the reload all
  // three values must come from the file.
  RegistryReload();
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\K\\Sub"));
  int32_t i = 0;
  EXPECT_TRUE(reg.ReadInteger("i", i));
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(reg.ValueExists("s"));
  EXPECT_TRUE(reg.ValueExists("late"));
  EXPECT_FALSE(FileExists(MachineFile()));  // a batch is of one root
}

TEST_F(RegistryTest, ABatchWhoseCommitFailsUndoesEveryChangeOfIt) {
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey("K", true));
  ASSERT_TRUE(reg.WriteString("a", "old"));
  ASSERT_TRUE(reg.WriteInteger("gone", 5));
  ASSERT_TRUE(reg.OpenKey("\\Other", true));
  // Back to K, because the value changes in the batch use the open key and have to go there.
  ASSERT_TRUE(reg.OpenKey("\\K", false));
  const std::string before = ReadFile(UserFile());
  {
    TRegBatch batch(HKEY_CURRENT_USER);
    // One value changed twice, then its key's neighbours and the keys.
    ASSERT_TRUE(reg.WriteString("a", "new"));
    // The second change of one value: the undo has to go back to "old" and not stop at "new".
    ASSERT_TRUE(reg.WriteString("a", "newer"));
    ASSERT_TRUE(reg.WriteString("added", "x"));
    ASSERT_TRUE(reg.DeleteValue("gone"));
    ASSERT_TRUE(reg.DeleteKey("\\Other"));
    // Creates two keys at once, and both must vanish. The key left open here is undone as well,
    // which is why the checks open \K from the root.
    ASSERT_TRUE(reg.OpenKey("\\New\\Deeper", true));
    ASSERT_TRUE(reg.WriteString("in new", "y"));
    RegistryInjectSaveFault(HKEY_CURRENT_USER, 10);  // a disk that fills after 10 bytes
    std::string error;
    EXPECT_FALSE(batch.Commit(error));
    EXPECT_NE(error.find("No space"), std::string::npos) << error;
    // Lifted before the batch ends: a change that was still pending would now be saved, and the
    // comparison with the old file would show it.
    RegistryInjectSaveFault(HKEY_CURRENT_USER, -1);
  }  // nothing left to save at the end
  EXPECT_EQ(ReadFile(UserFile()), before);
  ExpectTheChangesUndone(reg);
  EXPECT_TRUE(reg.KeyExists("\\Other"));
}

TEST_F(RegistryTest, FolderThatCannotBeCreatedFailsEveryChange) {
  // Even root cannot make a folder below a regular file.
  const std::string blocker = JoinPath(DataDir(), "reg-blocker");
  WriteFile(blocker, "x");
  // Replaces the folder set by the fixture, which resets it after the test. A folder can't be made
  // under blocker, since that is a file.
  RegistrySetFolder(JoinPath(blocker, "registry"));
  TRegistry reg(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.OpenKey("Software", true));
  EXPECT_FALSE(reg.ErrorText().empty());
  std::string error;
  // Passes back the reason through its last argument, which the other calls leave out.
  EXPECT_FALSE(RegKeyWritable(HKEY_LOCAL_MACHINE, "Software", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(RegistryTest, KeyWritableCreatesTheKeyAndProvesTheFile) {
  EXPECT_TRUE(RegKeyWritable(HKEY_LOCAL_MACHINE, "Software\\Orbelle.Hub"));
  EXPECT_TRUE(FileExists(MachineFile()));
  // After the reload the key has to come from the file, so the check really saved the key it
  // created.
  RegistryReload();
  TRegistry reg(HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(reg.KeyExists("Software\\Orbelle.Hub"));
  EXPECT_TRUE(RegKeyWritable(HKEY_LOCAL_MACHINE, "Software\\Orbelle.Hub"));  // existing key
}

TEST_F(RegistryTest, WritersOnManyThreadsLoseNothing) {
  constexpr int kThreads = 4, kValues = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Even threads use the user root and odd ones the machine root, so two threads write to each
      // file at the same time.
      TRegistry reg(t % 2 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER);
      // A thread that can't open its key just ends. The check on the main thread then fails, as
      // that key is missing.
      if (!reg.OpenKey("Shared\\T" + std::to_string(t), true)) return;
      // The number shows thread and index: thread 3 writes 3049 for v49. Each write saves the
      // whole file, so a save that missed the other thread's changes would lose values.
      for (int i = 0; i < kValues; ++i) reg.WriteInteger("v" + std::to_string(i), t * 1000 + i);
    });
  for (auto& th : threads) th.join();
  RegistryReload();
  for (int t = 0; t < kThreads; ++t) {
    TRegistry reg(t % 2 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyReadOnly("Shared\\T" + std::to_string(t)));
    // Fifty names per key mean that no thread's save has overwritten what the other one wrote to
    // the same root.
    EXPECT_EQ(reg.GetValueNames().size(), static_cast<size_t>(kValues));
    int32_t v = 0;
    EXPECT_TRUE(reg.ReadInteger("v49", v));
    EXPECT_EQ(v, t * 1000 + 49);
  }
}

}  // namespace

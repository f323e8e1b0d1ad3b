// The journal and the undo log beside a table after a crash are matched to
// their table by what a copy of the folder keeps: a folder copied with
// cp -a, rsync -a or tar (other inodes, the same bytes) opens with the rows
// the original rolls back to, while a journal beside a table it was not
// written for is dropped and the table keeps its own rows. Their byte
// layouts are built here from the layout by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

#include "storage/TableFormat.h"
#include "storage/TableJournal.h"
#include "storage/TableUndo.h"
#include "tests/storage/CrashChildRun.h"
#include "tests/storage/TableTestUtil.h"
#include "tests/storage/helper/CrashWorkload.h"

using namespace tabletest;
namespace fs = std::filesystem;

namespace {

bool RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The ways an administrator copies a data folder.
struct TCopyTool {
  const char* Name;
  const char* Program;
  std::string (*Command)(const std::string& from, const std::string& to);
};
const TCopyTool kCopyTools[] = {
    {"cp -a", "cp", [](const std::string& from, const std::string& to) { return "cp -a '" + from + "/.' '" + to + "/'"; }},
    {"rsync -a", "rsync",
     [](const std::string& from, const std::string& to) { return "rsync -a '" + from + "/' '" + to + "/'"; }},
    {"tar", "tar",
     [](const std::string& from, const std::string& to) {
       return "tar -C '" + from + "' -cf - . | tar -C '" + to + "' -xf -";
     }},
};

bool Installed(const TCopyTool& tool) {
  static std::map<std::string, bool> known;
  auto [it, added] = known.try_emplace(tool.Program);
  if (added) it->second = RunShell(std::string("command -v ") + tool.Program + " >/dev/null 2>&1");
  return it->second;
}

std::string FreshFolder(const std::string& path) {
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

bool JournalWhole(const std::string& tablePath) {
  return ReadFileBytes(table::JournalPath(tablePath)).compare(0, 8, "CVTBLJR2") == 0;
}

void ExpectRows(const std::string& path, const crashload::TModel& model) {
  TDWTable t;
  ASSERT_TRUE(t.Open(path)) << LastErr().Text;
  EXPECT_EQ(Integrity(t), "");
  EXPECT_EQ(crashload::Compare(t, model), "");
  EXPECT_TRUE(t.Close());
  EXPECT_FALSE(FileExists(table::JournalPath(path)));
}

struct TStatIds {
  uint64_t Device = 0, Inode = 0;
};
TStatIds StatIds(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

template <typename T>
void Add(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string Block(const std::string& file, int32_t n) { return file.substr(static_cast<size_t>(n) * 4096, 4096); }

uint32_t Crc(const std::string& bytes) { return table::Crc32(bytes.data(), bytes.size()); }

std::string Padded(const std::string& text, size_t size) {
  std::string out = text.substr(0, size);
  out.resize(size, '\0');
  return out;
}

// A whole journal of a flush written through that took the table from
// `before` to `after`, overwriting `runs` (consecutive blocks each).
std::string JournalFromLayout(const std::string& before, const std::string& after,
                              const std::vector<std::vector<int32_t>>& runs, const TStatIds& ids, uint64_t tableId,
                              const std::string& boot) {
  std::string j = "CVTBLJR2";
  Add<uint32_t>(j, 4096);
  Add<uint32_t>(j, static_cast<uint32_t>(runs.size()));
  Add<int64_t>(j, static_cast<int64_t>(before.size()));
  Add<int64_t>(j, static_cast<int64_t>(after.size()));
  Add<uint64_t>(j, ids.Device);
  Add<uint64_t>(j, ids.Inode);
  Add<uint64_t>(j, tableId);
  j += Padded(boot, 40);
  const size_t crcAt = j.size();
  Add<uint32_t>(j, 0);
  Add<uint32_t>(j, 1);  // written without fsync
  for (const std::vector<int32_t>& run : runs) {
    Add<int32_t>(j, run.front());
    Add<int32_t>(j, static_cast<int32_t>(run.size()));
    for (int32_t n : run) Add<uint32_t>(j, Crc(Block(after, n)));
    for (int32_t n : run) j += Block(before, n);
  }
  const uint32_t crc = Crc(j);
  std::memcpy(j.data() + crcAt, &crc, sizeof crc);
  return j;
}

// The blocks below the old length that differ, in runs of consecutive ones.
std::vector<std::vector<int32_t>> ChangedRuns(const std::string& before, const std::string& after) {
  std::vector<std::vector<int32_t>> runs;
  for (int32_t n = 0; n < static_cast<int32_t>(before.size() / 4096); ++n) {
    if (Block(before, n) == Block(after, n)) continue;
    if (runs.empty() || runs.back().back() + 1 != n) runs.emplace_back();
    runs.back().push_back(n);
  }
  return runs;
}

}  // namespace

// The child dies in a flush, with the last few blocks of the table not
// yet written (none, one, two): the folder is copied three ways before the
// original, served in place, rolls back.
TEST(TableCopyAfterCrash, AFolderCopiedAfterACrashOpensWithTheRowsOfTheOriginal) {
  const std::string root = FreshFolder(TablePath(".folders"));
  const std::string original = FreshFolder(root + "/original"), path = original + "/BM.dat";
  const std::string errFile = root + "/child.stderr";
  crashload::TModel model;
  MakeBase(path, model, 4);
  for (const TCopyTool& tool : kCopyTools)
    if (!Installed(tool))
      std::cout << tool.Program << " is not installed (scripts/install-deps.sh installs it): the copy by " << tool.Name
                << " is left out\n";
  for (int32_t blocksLeft : {0, 1, 2, 0, 1, 2}) {
    SCOPED_TRACE("generation " + std::to_string(model.Gen + 1) + ", " + std::to_string(blocksLeft) +
                 " blocks not written");
    ASSERT_TRUE(DieInAFlush(path, model.Gen, blocksLeft, errFile)) << ReadFileBytes(errFile);
    ASSERT_TRUE(JournalWhole(path));
    const std::string crashed = ReadFileBytes(path);
    std::vector<std::string> copies;
    for (size_t i = 0; i < std::size(kCopyTools); ++i) {
      const std::string copy = FreshFolder(root + "/copy" + std::to_string(i));
      copies.push_back(Installed(kCopyTools[i]) ? copy + "/BM.dat" : std::string());
      if (!copies.back().empty()) {
        ASSERT_TRUE(RunShell(kCopyTools[i].Command(original, copy))) << kCopyTools[i].Name;
      }
    }
    // The original, served in place, rolls back to its last flush.
    ExpectRows(path, model);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::string rolledBack = ReadFileBytes(path);
    ASSERT_NE(rolledBack, crashed) << "the crash left nothing for the rollback to undo";
    for (size_t i = 0; i < copies.size(); ++i) {
      if (copies[i].empty()) continue;
      SCOPED_TRACE(kCopyTools[i].Name);
      ASSERT_NE(StatIds(copies[i]).Inode, StatIds(path).Inode);
      ExpectRows(copies[i], model);
      EXPECT_TRUE(ReadFileBytes(copies[i]) == rolledBack) << "the copy rolled back to other bytes";
    }
    // The next crash cuts the flush after.
    TDWTable t;
    ASSERT_TRUE(t.Open(path));
    ASSERT_TRUE(crashload::ApplyToTable(t, model.Gen + 1, static_cast<int32_t>(model.Rows.size())));
    ASSERT_TRUE(t.Close());
    model.Apply(model.Gen + 1);
  }
}

// The journal of a crashed table put beside other files: only its own
// table, in the state the crash left, takes it; every other file keeps
// its rows.
TEST(TableCopyAfterCrash, AJournalBesideATableItWasNotWrittenForIsDropped) {
  const std::string root = FreshFolder(TablePath(".folders"));
  const std::string path = FreshFolder(root + "/original") + "/BM.dat";
  crashload::TModel model;
  MakeBase(path, model, 4);
  const std::string earlier = ReadFileBytes(path);
  const crashload::TModel earlierModel = model;
  {
    TDWTable t;
    ASSERT_TRUE(t.Open(path));
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(crashload::ApplyToTable(t, model.Gen + 1, static_cast<int32_t>(model.Rows.size())));
      ASSERT_TRUE(t.Flush());
      model.Apply(model.Gen + 1);
    }
    ASSERT_TRUE(t.Close());
  }
  const std::string errFile = root + "/child.stderr";
  ASSERT_TRUE(DieInAFlush(path, model.Gen, 1, errFile)) << ReadFileBytes(errFile);
  ASSERT_TRUE(JournalWhole(path));
  const std::string crashed = ReadFileBytes(path), journal = ReadFileBytes(table::JournalPath(path));

  // The flush the crash interrupted, once undone and once completed.
  ExpectRows(path, model);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const crashload::TModel undone = model;
  crashload::TModel completed = model;
  completed.Apply(model.Gen + 1);
  const std::string completedPath = root + "/completed.dat";
  WriteFileBytes(completedPath, ReadFileBytes(path));
  {
    TDWTable t;
    ASSERT_TRUE(t.Open(completedPath));
    ASSERT_TRUE(crashload::ApplyToTable(t, completed.Gen, static_cast<int32_t>(undone.Rows.size())));
    ASSERT_TRUE(t.Close());
  }
  const std::string completedBytes = ReadFileBytes(completedPath);
  std::string otherIdentity = completedBytes;
  const uint64_t otherId = table::NewTableId();
  std::memcpy(otherIdentity.data() + table::kHeaderOffset + table::hdr::TableId, &otherId, sizeof otherId);

  const std::string otherKindPath = root + "/other-kind.dat";
  {
    TDWTable t;
    DefineSample(t);
    ASSERT_TRUE(t.CreateTable(otherKindPath, 1));
    for (const char* name : {"north", "south", "west"}) ASSERT_TRUE(AddRow(t, name, 1.5, std::string(300, 'n')));
    ASSERT_TRUE(t.Close());
  }
  auto holds = [](const crashload::TModel& m) {
    return [m](TDWTable& t) { return crashload::Compare(t, m); };
  };
  const struct TCase {
    const char* Name;
    std::string Table;
    std::function<std::string(TDWTable&)> Rows;  // empty when the table holds what it should
  } cases[] = {
      {"the journal's own table as the crash left it, copied", crashed, holds(undone)},
      {"its own table with the flush completed: undone", completedBytes, holds(undone)},
      {"another table of the same rows and bytes, another identity", otherIdentity, holds(completed)},
      {"an earlier copy of its own table (a restored backup)", earlier, holds(earlierModel)},
      {"a table of another kind", ReadFileBytes(otherKindPath),
       [](TDWTable& t) { return t.RecordCount() == 3 ? std::string() : "rows " + std::to_string(t.RecordCount()); }},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.Name);
    const std::string beside = FreshFolder(root + "/case" + std::to_string(i)) + "/BM.dat";
    WriteFileBytes(beside, c.Table);
    WriteFileBytes(table::JournalPath(beside), journal);
    TDWTable t;
    ASSERT_TRUE(t.Open(beside)) << LastErr().Text;
    EXPECT_EQ(Integrity(t), "");
    EXPECT_EQ(c.Rows(t), "");
    EXPECT_TRUE(t.Close());
    EXPECT_FALSE(FileExists(table::JournalPath(beside)));
  }
}

// The journal and the undo log of a flush written through, byte for byte
// from their layouts: the old images and the checksums of the new ones of
// the blocks it overwrote, the lengths, the file's device and inode, the
// table's identity and the boot.
TEST(TableCopyAfterCrash, TheJournalAndTheUndoLogOfAFlushAreGolden) {
  const std::string path = TablePath();
  {
    TDWTable t;
    DefineSample(t);
    ASSERT_TRUE(t.CreateTable(path, 1));
    ASSERT_TRUE(AddRow(t, "alpha", 1, "first notes"));
    ASSERT_TRUE(AddRow(t, "beta", 2));
    ASSERT_TRUE(t.Close());
  }
  const std::string before = ReadFileBytes(path);
  table::SetBootIdForTests("golden boot");
  TDWTable t;
  ASSERT_TRUE(t.Open(path));
  ASSERT_TRUE(AddRow(t, "gamma", 3, std::string(5000, 'g')));  // grows the file
  ASSERT_TRUE(t.WriteThrough());
  table::SetBootIdForTests("");
  const std::string after = ReadFileBytes(path), journal = ReadFileBytes(table::JournalPath(path)),
                    undo = ReadFileBytes(table::UndoPath(path));
  ASSERT_TRUE(t.Close());
  ASSERT_GT(after.size(), before.size());
  const std::vector<std::vector<int32_t>> runs = ChangedRuns(before, after);
  ASSERT_FALSE(runs.empty());
  const TStatIds ids = StatIds(path);
  uint64_t tableId = 0;
  std::memcpy(&tableId, after.data() + table::kHeaderOffset + table::hdr::TableId, sizeof tableId);
  EXPECT_NE(tableId, 0u);

  std::string expected = JournalFromLayout(before, after, runs, ids, tableId, "golden boot");
  expected[0] = '\0';  // committed: the first byte of its magic zeroed
  EXPECT_EQ(journal.size(), expected.size());
  EXPECT_TRUE(journal == expected) << "the journal differs from its layout";

  std::string log = "CVTBLUN2";
  Add<uint32_t>(log, 4096);
  Add<uint32_t>(log, 0);
  Add<int64_t>(log, static_cast<int64_t>(before.size()));  // synced at the open
  Add<uint64_t>(log, ids.Device);
  Add<uint64_t>(log, ids.Inode);
  Add<uint64_t>(log, tableId);
  log += Padded("golden boot", 40);
  Add<uint32_t>(log, Crc(log));
  for (const std::vector<int32_t>& run : runs) {
    std::string record;
    Add<int32_t>(record, run.front());
    Add<int32_t>(record, static_cast<int32_t>(run.size()));
    for (int32_t n : run) record += Block(before, n);
    Add<uint32_t>(record, Crc(record));
    log += record;
  }
  EXPECT_EQ(undo.size(), log.size());
  EXPECT_TRUE(undo == log) << "the undo log differs from its layout";
}

// A journal of the earlier layout, which names the file by device and
// inode only, is still applied beside that file and dropped in a copy.
TEST(TableCopyAfterCrash, AJournalOfTheEarlierLayoutIsAppliedOnlyBesideItsFile) {
  const std::string path = TablePath(), copy = TablePath(".copy.dat");
  {
    TDWTable t;
    DefineSample(t);
    ASSERT_TRUE(t.CreateTable(path, 1));
    ASSERT_TRUE(AddRow(t, "kept one"));
    ASSERT_TRUE(AddRow(t, "kept two"));
    ASSERT_TRUE(t.Close());
  }
  const std::string before = ReadFileBytes(path);
  {
    TDWTable t;
    ASSERT_TRUE(t.Open(path));
    ASSERT_TRUE(AddRow(t, "undone", 0, std::string(6000, 'u')));
    ASSERT_TRUE(t.Close());
  }
  const std::string after = ReadFileBytes(path);
  WriteFileBytes(copy, after);
  auto oldJournal = [&](const std::string& file) {
    const TStatIds ids = StatIds(file);
    std::string j = "CVTBLJR1";
    Add<uint32_t>(j, 4096);
    Add<uint32_t>(j, 1);
    Add<int64_t>(j, static_cast<int64_t>(before.size()));
    Add<uint64_t>(j, ids.Device);
    Add<uint64_t>(j, ids.Inode);
    Add<uint32_t>(j, 0);  // CRC
    Add<uint32_t>(j, 0);  // flags: written with fsync
    Add<int32_t>(j, 0);
    Add<int32_t>(j, static_cast<int32_t>(before.size() / 4096));
    j += before;
    const uint32_t crc = Crc(j);
    std::memcpy(j.data() + 40, &crc, sizeof crc);
    return j;
  };
  WriteFileBytes(table::JournalPath(path), oldJournal(path));
  // Written for `path`, beside its copy.
  WriteFileBytes(table::JournalPath(copy), oldJournal(path));
  for (const auto& [file, rows] : {std::pair{path, 2}, std::pair{copy, 3}}) {
    SCOPED_TRACE(file);
    TDWTable t;
    ASSERT_TRUE(t.Open(file)) << LastErr().Text;
    EXPECT_EQ(Integrity(t), "");
    EXPECT_EQ(t.RecordCount(), rows);
    EXPECT_TRUE(t.Close());
    EXPECT_FALSE(FileExists(table::JournalPath(file)));
  }
  EXPECT_EQ(ReadFileBytes(path), before);
}

// A flush that leaves block 0 alone has a journal that names its table
// only by the identity: beside a copy of the table it undoes the flush,
// beside a table of the very same bytes but another identity it is
// dropped. (The engine rewrites block 0 at nearly every flush; this
// journal is built from the layout for a flush that did not.)
TEST(TableCopyAfterCrash, AJournalThatLeavesTheHeaderAloneGoesByTheTablesIdentity) {
  const std::string path = TablePath();
  {
    TDWTable t;
    DefineSample(t);
    ASSERT_TRUE(t.CreateTable(path, 1));
    for (const char* name : {"one", "two", "three"}) ASSERT_TRUE(AddRow(t, name, 1));
    ASSERT_TRUE(t.Close());
  }
  const std::string before = ReadFileBytes(path);
  // A value changed in place: only the record's bytes differ.
  std::string after = before;
  size_t at = after.find("two");
  ASSERT_NE(at, std::string::npos);
  ASSERT_GE(at, 4096u);
  after[at] = 'T';
  uint64_t tableId = 0;
  std::memcpy(&tableId, before.data() + table::kHeaderOffset + table::hdr::TableId, sizeof tableId);
  const std::string journal =
      JournalFromLayout(before, after, ChangedRuns(before, after), StatIds(path), tableId, table::BootId());
  std::string otherIdentity = after;
  const uint64_t otherId = table::NewTableId();
  std::memcpy(otherIdentity.data() + table::kHeaderOffset + table::hdr::TableId, &otherId, sizeof otherId);
  const struct {
    const char* Name;
    std::string Table;
    const char* Second;  // the second row's name, once opened
  } cases[] = {{"a copy of its table", after, "two"}, {"the same bytes, another identity", otherIdentity, "Two"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string beside = TablePath(".beside.dat");
    WriteFileBytes(beside, c.Table);
    WriteFileBytes(table::JournalPath(beside), journal);
    TDWTable t;
    ASSERT_TRUE(t.Open(beside)) << LastErr().Text;
    EXPECT_EQ(Integrity(t), "");
    ASSERT_TRUE(t.SetRecNo(2));
    EXPECT_EQ(t.GetFieldValue("Name").AsString(), c.Second);
    EXPECT_TRUE(t.Close());
    EXPECT_FALSE(FileExists(table::JournalPath(beside)));
  }
}

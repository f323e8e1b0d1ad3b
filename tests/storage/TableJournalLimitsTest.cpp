// What a file beside a table (rollback journal, undo log) declares is held
// to what a table can be before anything is written: a rollback only ever
// cuts the file back to a length a table may have, never grows it, and a
// journal or log that says otherwise was not written for the table and is
// dropped, the table left as it is. The inputs are the fuzz target's
// (fuzz/TableJournalInput.h): the table of three rows, the journal beside it.
//
// Every open here runs under a file-size limit: the code before these rules
// took the kept input's length at its word and filled the disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/TableJournalInput.h"
#include "storage/TableFormat.h"
#include "storage/TableJournal.h"
#include "storage/TableUndo.h"
#include "tests/storage/TableTestUtil.h"

using namespace tabletest;

namespace {

// No file may grow past 64 MB while it lives (a write past it fails with
// EFBIG instead of raising SIGXFSZ).
class TFileSizeLimit {
 public:
  TFileSizeLimit() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = rlim_t{64} << 20;
    setrlimit(RLIMIT_FSIZE, &limit);
    previous_ = signal(SIGXFSZ, SIG_IGN);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

template <typename T>
void Put(std::string& bytes, size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

// A journal of the earlier layout naming the file it lies beside (its
// device field starts with a zero byte) with no runs and `oldLength`.
std::string EarlierJournal(int64_t oldLength) {
  std::string bytes(48, '\0');
  std::memcpy(bytes.data(), "CVTBLJR1", 8);
  Put<uint32_t>(bytes, 8, table::kBlockSize);
  Put<int64_t>(bytes, 16, oldLength);
  return bytes;
}

// An undo log of another boot beside the very file, with no records.
std::string OtherBootUndoLog(const std::string& tablePath, int64_t syncedLength) {
  struct stat info {};
  EXPECT_EQ(::stat(tablePath.c_str(), &info), 0);
  std::string bytes(92, '\0');
  std::memcpy(bytes.data(), "CVTBLUN2", 8);
  Put<uint32_t>(bytes, 8, table::kBlockSize);
  Put<int64_t>(bytes, 16, syncedLength);
  Put<uint64_t>(bytes, 24, static_cast<uint64_t>(info.st_dev));
  Put<uint64_t>(bytes, 32, static_cast<uint64_t>(info.st_ino));
  std::memcpy(bytes.data() + 48, "a-boot-long-gone", 16);
  Put<uint32_t>(bytes, 88, table::Crc32(bytes.data(), 88));
  return bytes;
}

// The table opens with its three rows, as the template holds them, and
// nothing beside it is left or made.
void ExpectOpensUntouched(const std::string& path) {
  const std::string before = ReadFileBytes(path);
  {
    TFileSizeLimit limit;
    TDWTable t;
    ASSERT_TRUE(t.Open(path)) << LastErr().Text;
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(Integrity(t), "");
    ASSERT_TRUE(t.Close());
  }
  EXPECT_EQ(ReadFileBytes(path), before);
  for (const char* beside : {".journal", ".undo", ".bak"}) EXPECT_FALSE(FileExists(path + beside)) << beside;
}

TEST(TableJournalLimits, KeptInputOfTheFuzzTargetOpensWithoutWriting) {
  // Its journal says the file was 90 GB long before the flush: the old
  // rollback cut the file "back" to that, and the failed open copied it.
  const std::string input = ReadFileBytes(std::string(CV_TESTS_SOURCE_DIR) + "/storage/fixtures/table-journal-slow-open.bin");
  ASSERT_EQ(input.size(), 4152u);
  const std::string path = TablePath();
  journalinput::Prepare(path, reinterpret_cast<const uint8_t*>(input.data()), input.size());
  ExpectOpensUntouched(path);
}

TEST(TableJournalLimits, RollbacksThatWouldGrowTheFileOrLeaveNoTableAreDropped) {
  const std::string path = TablePath();
  const int64_t size = static_cast<int64_t>(journalinput::TableBytes(TempDir()).size());
  struct TCase {
    const char* What;
    std::string Journal;
  };
  const std::vector<TCase> cases = {
      {"an old length ten blocks past the file", EarlierJournal(size + 10 * table::kBlockSize)},
      {"an old length past any table", EarlierJournal(table::kMaxTableBytes + table::kBlockSize)},
      {"an old length of no whole block", EarlierJournal(size - 100)},
      {"an old length of nothing", EarlierJournal(0)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    journalinput::Prepare(path, reinterpret_cast<const uint8_t*>(c.Journal.data()), c.Journal.size());
    ExpectOpensUntouched(path);
  }
  // The undo log of a sync the file never reached.
  journalinput::Prepare(path, nullptr, 0);
  table::RemoveFile(table::JournalPath(path));
  WriteFileBytes(table::UndoPath(path), OtherBootUndoLog(path, size + 4 * table::kBlockSize));
  ExpectOpensUntouched(path);
}

}  // namespace

// The client's cache files: cache tables (created, damaged, restructured),
// whole-file caches (file type, version, block) and the trim of the cache
// folder by the last use the program noted itself.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "ReplicaTestUtil.h"
#include "core/ErrorRec.h"
#include "core/FileHeader.h"
#include "platform/Paths.h"
#include "rpc/CacheCloser.h"
#include "rpc/ClientCache.h"
#include "storage/odwtable.h"

using namespace replicatest;

namespace {

// A cache file of `size` bytes whose last use was `ageSeconds` ago.
std::string CacheFileOfSize(const std::string& folder, const std::string& name, off_t size, int ageSeconds) {
  std::string path = JoinPath(folder, name);
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[1]);
  times[1].tv_sec -= ageSeconds;
  times[0] = times[1];
  EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  return path;
}

// Sets only the file system's access time (which the trim must ignore).
void SetAccessTime(const std::string& path, time_t seconds) {
  timespec times[2];
  times[0].tv_sec = seconds;
  times[0].tv_nsec = 0;
  times[1].tv_nsec = UTIME_OMIT;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ClientCacheTable, ATableOfAnOlderSchemaIsRestructuredKeepingItsRows) {
  const std::string file = JoinPath(FreshFolder("tables"), "old.dat");
  {
    std::unique_ptr<TDWTable> old;
    ASSERT_TRUE(OpenCacheTable(file, old, CacheTableDefs, 4));
    for (int32_t id : {-1, 3, 8}) {
      old->Append();
      old->SetFieldValue("Id", TVariant(id));
      old->SetFieldValue("Blob", TVariant("row " + std::to_string(id)));
      ASSERT_TRUE(old->Post());
    }
    old->Close();
  }
  std::unique_ptr<TDWTable> table;
  ASSERT_TRUE(OpenCacheTable(file, table));
  EXPECT_EQ(table->SchemaVersion(), kCacheSchemaVersion);
  ASSERT_EQ(table->RecordCount(), 3);
  table->SetIndexFieldNames("Id");
  ASSERT_TRUE(table->FindKey({TVariant(8)}));
  EXPECT_EQ(table->GetFieldValue("Blob").AsString(), "row 8");
}

TEST(ClientCacheTable, ADamagedTableIsCreatedAfreshAndAnEmptyNameOpensNothing) {
  // A cache table is made without waiting for the disk: a power loss soon
  // after may leave its file empty or cut within its first block.
  const struct {
    const char* Name;
    std::string Bytes;
  } damaged[] = {
      {"bytes of no table", std::string(5000, '\x7f')},
      {"an empty file", std::string()},
      {"half a first block", std::string(2048, '\0')},
  };
  std::unique_ptr<TDWTable> table;
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.Name);
    const std::string file = JoinPath(FreshFolder("tables"), "damaged.dat");
    {
      std::ofstream out(file, std::ios::binary);
      out << c.Bytes;
    }
    ASSERT_TRUE(OpenCacheTable(file, table));
    EXPECT_EQ(table->RecordCount(), 0);
    EXPECT_EQ(table->FieldDefs().Count(), 2);
    // Usable at once, and after the next open.
    table->Append();
    table->SetFieldValue("Id", TVariant(7));
    table->SetFieldValue("Blob", TVariant(std::string("row 7")));
    ASSERT_TRUE(table->Post());
    table.reset();
    ASSERT_TRUE(OpenCacheTable(file, table));
    EXPECT_EQ(table->RecordCount(), 1);
    table.reset();
  }

  EXPECT_FALSE(OpenCacheTable("", table));
  EXPECT_EQ(table, nullptr);
  // A folder that cannot hold the file: the create fails and says so.
  EXPECT_FALSE(OpenCacheTable("/proc/no-such-folder/x.dat", table));
  EXPECT_NE(LastErr().Text.find("Error creating dataset /proc/no-such-folder/x.dat"), std::string::npos) << LastErr().Text;
}

// The trim at a session's end runs on the closer's worker: after the
// closes handed over before it, and an open of any cache file waits for it.
TEST(ClientCacheCloser, AJobRunsAfterTheClosesBeforeItAndOpensWaitForIt) {
  const std::string folder = FreshFolder("closer");
  const std::string closed = JoinPath(folder, "closed.dat");
  std::unique_ptr<TDWTable> table;
  ASSERT_TRUE(OpenCacheTable(closed, table));
  table->Append();
  table->SetFieldValue("Id", TVariant(3));
  table->SetFieldValue("Blob", TVariant(std::string("row 3")));
  ASSERT_TRUE(table->Post());
  CloseCacheTableLater(std::move(table), closed);

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> rowsSeen{-1};
  std::atomic<bool> jobEnded{false}, releasing{false};
  RunAfterCacheCloses([&] {
    // The close before it has ended: the file is free, its row on disk.
    TDWTable after;
    if (after.Open(closed)) rowsSeen = after.RecordCount();
    after.Close();
    released.wait();
    jobEnded = true;
  });
  std::thread releaser([&] {
    releasing = true;
    release.set_value();
  });
  WaitForCacheClose(JoinPath(folder, "another.dat"));
  EXPECT_TRUE(jobEnded) << "an open went ahead of the job (released: " << releasing << ")";
  releaser.join();
  WaitForCacheCloses();
  EXPECT_EQ(rowsSeen, 1);
}

// A program that ends its threads before its exit handlers ends the
// worker: what was handed over runs first, the thread has ended on return,
// and a later hand-over runs on a new one.
TEST(ClientCacheCloser, EndingTheWorkerRunsWhatWasHandedOverAndEndsItsThread) {
  // Set by the worker thread's own end (its thread-local objects go then).
  static std::atomic<int> threadsEnded{0};
  struct TThreadEnd {
    ~TThreadEnd() { ++threadsEnded; }
  };
  std::atomic<int> ran{0};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const int endedBefore = threadsEnded;
    RunAfterCacheCloses([&] {
      thread_local TThreadEnd end;
      (void)&end;
      ++ran;
    });
    EndCacheCloser();
    EXPECT_EQ(ran, round + 1);
    EXPECT_EQ(threadsEnded, endedBefore + 1);
  }
  EndCacheCloser();  // no worker: nothing to end
}

TEST(ClientCacheFile, WholeFileCachesCheckTheirTypeVersionAndBlock) {
  const std::string folder = FreshFolder("whole");
  const std::string file = JoinPath(folder, "chat.dat");
  ASSERT_TRUE(SaveCacheFile(file, kFileTypeChatCache, [](TStream& s, uint16_t) { WriteStr(s, "lines"); }));

  std::string read;
  auto reader = [&read](TStream& s, uint16_t) { read = ReadStr(s); };
  EXPECT_TRUE(LoadCacheFile(file, kFileTypeChatCache, reader));
  EXPECT_EQ(read, "lines");

  // A newer version, a foreign type, a block that does not read, nothing.
  const std::string newer = JoinPath(folder, "newer.dat");
  {
    TFileStream out(newer, TFileStream::Create);
    WriteFileHeader(out, kFileTypeChatCache, 121, 0);
    SaveBlock(out, 121, 0, [](TStream& s, uint16_t) { WriteStr(s, "future"); });
  }
  const std::string cut = JoinPath(folder, "cut.dat");
  {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream out(cut, std::ios::binary);
    out << bytes.substr(0, bytes.size() - 3);
  }
  struct TCase {
    const char* Name;
    std::string File;
    TGuid Type;
  };
  const TCase cases[] = {
      {"newer version", newer, kFileTypeChatCache},
      {"other file type", file, kFileTypeBlockedUrlCache},
      {"block cut short", cut, kFileTypeChatCache},
      {"missing file", JoinPath(folder, "none.dat"), kFileTypeChatCache},
      {"empty name", "", kFileTypeChatCache},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    read.clear();
    EXPECT_FALSE(LoadCacheFile(c.File, c.Type, reader));
  }
  EXPECT_FALSE(SaveCacheFile("", kFileTypeChatCache, [](TStream&, uint16_t) {}));
  // A writer that fails leaves no half-written file.
  const std::string failed = JoinPath(folder, "failed.dat");
  EXPECT_FALSE(SaveCacheFile(failed, kFileTypeChatCache, [](TStream&, uint16_t) { throw EStreamError("full"); }));
  EXPECT_FALSE(FileExists(failed));
}

TEST(ClientCacheFolder, TrimDeletesTheLeastRecentlyUsedFilesAboveTheLimit) {
  struct TCase {
    const char* Name;
    int64_t Limit;
    std::vector<std::string> Left;
  };
  // Sizes 100 + 200 + 300 = 600; "old" was used longest ago.
  const TCase cases[] = {
      {"exactly the limit stays", 600, {"mid.dat", "new.dat", "old.dat"}},
      {"one byte less deletes the oldest", 599, {"mid.dat", "new.dat"}},
      {"until the total fits", 300, {"new.dat"}},
      {"nothing fits", 0, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string folder = FreshFolder("trim");
    const std::string old = CacheFileOfSize(folder, "old.dat", 100, 300);
    CacheFileOfSize(folder, "mid.dat", 200, 200);
    CacheFileOfSize(folder, "new.dat", 300, 100);
    CacheFileOfSize(folder, "notes.txt", 5000, 1000);  // not a cache file
    // The file system's access time says "old" was read just now: not a use.
    SetAccessTime(old, time(nullptr));
    TrimCacheFolder(folder, c.Limit);
    std::vector<std::string> left;
    for (const TClientCacheEntry& e : ListCacheFiles(folder)) left.push_back(ExtractFileName(e.FileName));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.Left);
    EXPECT_TRUE(FileExists(JoinPath(folder, "notes.txt")));
  }
}

TEST(ClientCacheFolder, UsingAFileMakesItTheLastToGoAndHugeFilesCountTheirLow32Bits) {
  const std::string folder = FreshFolder("use");
  const std::string a = CacheFileOfSize(folder, "a.dat", 100, 500);
  CacheFileOfSize(folder, "b.dat", 100, 400);
  ASSERT_TRUE(SaveCacheFile(a, kFileTypeChatCache, [](TStream& s, uint16_t) { WriteStr(s, "x"); }));
  ASSERT_TRUE(LoadCacheFile(a, kFileTypeChatCache, [](TStream& s, uint16_t) { ReadStr(s); }));
  TrimCacheFolder(folder, 150);
  EXPECT_TRUE(FileExists(a));
  EXPECT_FALSE(FileExists(JoinPath(folder, "b.dat")));

  // 4 GiB + 10 bytes (sparse) counts as 10.
  const std::string huge = CacheFileOfSize(folder, "huge.dat", (off_t{1} << 32) + 10, 1000);
  std::vector<TClientCacheEntry> entries = ListCacheFiles(folder);
  auto it = std::find_if(entries.begin(), entries.end(), [&](const TClientCacheEntry& e) { return e.FileName == huge; });
  ASSERT_NE(it, entries.end());
  EXPECT_EQ(it->Size, 10u);
  const int deleted = TrimCacheFolder(folder, 1 << 20);
  EXPECT_EQ(deleted, 0);
  EXPECT_TRUE(FileExists(huge));
}

}  // namespace

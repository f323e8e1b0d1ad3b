// The bookmark replica without a server: the requests it sends (kept by a
// detached client API), the server's messages delivered on the hub, the
// events it fires and the cache table it keeps.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReplicaTestUtil.h"
#include "core/HookIds.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "rpc/ClientCache.h"
#include "rpc/EnumBookmarks2.h"

using namespace replicatest;

namespace {

constexpr int32_t kProject = 7;

struct TEnumRequest {
  uint32_t RequestId;
  int32_t ProjectId;
  double LatestModified;
  uint8_t Deleted;
  int32_t Low, High;
};
TEnumRequest ReadEnum(TRPCData* p) {
  TEnumRequest r{};
  if (!p) return r;
  r.RequestId = p->GetU32();
  r.ProjectId = p->GetI32();
  r.LatestModified = p->GetF64();
  r.Deleted = p->GetU8();
  r.Low = p->GetI32();
  r.High = p->GetI32();
  return r;
}

class BookmarkReplica : public testing::Test {
 protected:
  void SetUp() override {
    SetMainHub(&Hub);
    Client.SetHub(&Hub);
    TEnumFolder* node = Folders.AddNew();
    node->Id = kProject;
    node->Name = "Optics";
    Context = {&Client, &Hub, &Transfers, &Folders};
    CacheFile = JoinPath(FreshFolder("cache"), "SRV93{X}7bmark.dat");
  }
  void TearDown() override { SetMainHub(nullptr); }

  std::unique_ptr<TEnumBookmarks2> NewReplica(int sliceMs = 3600000) {
    auto r = std::make_unique<TEnumBookmarks2>(Context);
    r->HookId = hidBookmarks;
    r->Options.SliceIntervalMs = sliceMs;  // tests step the load themselves unless they ask for the timer
    return r;
  }
  void Deliver(const TEnumBookmarks2& r, int32_t code, const std::string& text = {}) {
    Client.SendMessage(code | chBookmarks, static_cast<int32_t>(r.RequestId), text);
  }
  void Window(const TEnumBookmarks2& r, int32_t low, int32_t high) { Deliver(r, scKeepWindow, Ints({low, high})); }
  // The records as chunks of `perChunk`, the last without the "more" bit.
  void Chunks(const TEnumBookmarks2& r, const std::vector<TEnumBookmark>& records, size_t perChunk) {
    const int32_t total = static_cast<int32_t>(records.size());
    if (records.empty()) return Deliver(r, scChunk, ChunkText({}, 0));
    for (size_t at = 0; at < records.size(); at += perChunk) {
      std::vector<TEnumBookmark> part(records.begin() + at, records.begin() + std::min(records.size(), at + perChunk));
      const bool more = at + perChunk < records.size();
      Deliver(r, scChunk | (at == 0 ? mcFirstChunk : 0) | (more ? mcMoreChunks : 0), ChunkText(part, total));
    }
  }
  static std::vector<TEnumBookmark> Range(int32_t first, int32_t last, double modified = 45000) {
    std::vector<TEnumBookmark> out;
    for (int32_t id = first; id <= last; ++id) out.push_back(Bookmark(id, "https://example.org/" + std::to_string(id), modified));
    return out;
  }
  // A cache file holding the records, written by a replica that downloaded them.
  void FillCache(const std::vector<TEnumBookmark>& records) {
    auto r = NewReplica();
    r->SetProject(kProject, CacheFile);
    Window(*r, 0, 0);
    Chunks(*r, records, 100);
    r->Unbind();
  }
  // Rows of the cache file without the header row.
  int CacheRows() {
    std::unique_ptr<TDWTable> table;
    if (!OpenCacheTable(CacheFile, table)) return -1;
    int rows = table->RecordCount();
    table->SetIndexFieldNames("Id");
    if (table->FindKey({TVariant(-1)})) --rows;
    table->Close();
    return rows;
  }

  // Runs `work` in a child process that is then killed.
  static void RunKilled(const std::function<void()>& work) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      work();
      raise(SIGKILL);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  // A new replica bound to the cache file with its rows loaded: every row
  // the header's marks (into `request`) claim is held.
  void ReopenCache(std::unique_ptr<TEnumBookmarks2>& r, TEnumRequest& request) {
    r = NewReplica();
    r->SetProject(kProject, CacheFile);
    ASSERT_NE(r->CacheTable, nullptr);
    request = ReadEnum(Client.Last(opBookmarkEnum));
    Window(*r, 1, 30000);
    while (!r->CacheLoaded) r->LoadStep();
    for (int32_t id = request.Low; id >= 1 && id <= request.High; ++id) ASSERT_NE(r->FindById(id), nullptr) << id;
  }

  THooks Hub{MainHubFirst, MainHubLast};
  TCapturingClient Client;
  TDownloadStatus Transfers;
  TEnumFolders Folders;
  TReplicaContext Context;
  std::string CacheFile;
  TEventLog Log{Hub, hidBookmarks};
};

TEST_F(BookmarkReplica, BindingRequestsWithTheCacheMarksAndRebindingCancels) {
  auto r = NewReplica();
  r->SetProject(0, "");  // unbound to unbound: nothing
  EXPECT_EQ(Client.Sent.size(), 0u);
  EXPECT_TRUE(r->IsComplete());

  r->SetProject(kProject, CacheFile);
  r->SetProject(kProject, CacheFile);  // the bound project: nothing
  ASSERT_EQ(Client.Count(opBookmarkEnum), 1);
  TEnumRequest first = ReadEnum(Client.Last(opBookmarkEnum));
  EXPECT_EQ(first.RequestId, r->RequestId);
  EXPECT_EQ(first.ProjectId, kProject);
  EXPECT_EQ(first.LatestModified, 0);
  EXPECT_EQ(first.Low, 0);
  EXPECT_EQ(first.High, 0);
  ASSERT_EQ(Transfers.Count(), 1);
  EXPECT_EQ(Transfers.GetItem(0)->Text, "Downloading bookmarks");

  Window(*r, 0, 0);
  std::vector<TEnumBookmark> records = Range(10, 14);
  records[2].LastModified = 46000.5;
  Chunks(*r, records, 2);
  EXPECT_TRUE(r->DownloadComplete);
  EXPECT_EQ(Transfers.Count(), 0);
  EXPECT_EQ(r->WindowLow, r->CacheLow);
  EXPECT_EQ(r->WindowHigh, r->CacheHigh);
  EXPECT_EQ(r->CacheLow, 10);
  EXPECT_EQ(r->CacheHigh, 14);

  const uint32_t oldRequest = r->RequestId;
  r->SetProject(0, "");
  ASSERT_EQ(Client.Count(opAsyncCancel), 1);
  EXPECT_EQ(Client.Last(opAsyncCancel)->GetU32(), oldRequest);
  EXPECT_EQ(r->Count(), 0);
  EXPECT_EQ(r->CacheTable, nullptr);
  EXPECT_EQ(CacheRows(), 5);

  // The next binding sends what the closed cache's header row says.
  auto again = NewReplica();
  again->SetProject(kProject, CacheFile);
  TEnumRequest next = ReadEnum(Client.Last(opBookmarkEnum));
  EXPECT_NE(next.RequestId, oldRequest);
  EXPECT_EQ(next.LatestModified, 46000.5);
  EXPECT_EQ(next.Low, 10);
  EXPECT_EQ(next.High, 14);
  // An answer to the cancelled request reaches nobody.
  Client.SendMessage(ccAdd | chBookmarks, static_cast<int32_t>(oldRequest), BookmarkText(Bookmark(99, "https://x/")));
  EXPECT_EQ(again->Count(), 0);
}

TEST_F(BookmarkReplica, EveryChunkWithMoreAsksOnceAndOneAheadAndCompletionFiresOnceWhicheverEndsLast) {
  struct TCase {
    const char* Name;
    bool WithCache;
    bool CacheFirst;  // the cache load ends before the last chunk
    int Records;
  };
  const TCase cases[] = {
      {"no cache", false, false, 7},
      {"cache load ends first", true, true, 7},
      {"download ends first", true, false, 7},
      {"empty project", false, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.WithCache) FillCache(Range(1, 900));
    Client.Sent.clear();
    Log.Events.clear();
    auto r = NewReplica();
    r->SetProject(kProject, c.WithCache ? CacheFile : "");
    EXPECT_EQ(r->Count(), 0);  // nothing from the cache before the server accepted
    Window(*r, 1, 900);
    if (c.CacheFirst) {
      while (!r->CacheLoaded) r->LoadStep();
    }
    std::vector<TEnumBookmark> records = Range(901, 900 + c.Records);
    Chunks(*r, records, 3);
    const int chunks = c.Records == 0 ? 1 : (c.Records + 2) / 3;
    // The first chunk with more asks for one more ahead (the server ignores
    // a step past the end).
    EXPECT_EQ(Client.Count(opAsyncStep), chunks > 1 ? chunks : 0);
    EXPECT_TRUE(r->DownloadComplete);
    EXPECT_EQ(Log.Count(ccDownloadComplete), c.CacheFirst || !c.WithCache ? 1 : 0);
    while (!r->CacheLoaded) r->LoadStep();
    EXPECT_EQ(Log.Count(ccDownloadComplete), 1);
    EXPECT_TRUE(r->IsComplete());
    EXPECT_EQ(r->Count(), (c.WithCache ? 900 : 0) + c.Records);
    r.reset();
    ::unlink(CacheFile.c_str());
  }
}

// A first visit: the cache file is new and holds nothing to load, so the
// download's last chunk completes the list (no load step to wait for).
TEST_F(BookmarkReplica, AnEmptyCacheCompletesWithTheLastChunk) {
  auto r = NewReplica();
  r->SetProject(kProject, CacheFile);
  Window(*r, 1, 900);
  EXPECT_TRUE(r->CacheLoaded);
  EXPECT_EQ(Log.Count(ccDownloadComplete), 0);
  Chunks(*r, Range(901, 907), 3);
  EXPECT_EQ(Log.Count(ccDownloadComplete), 1);
  EXPECT_TRUE(r->IsComplete());
  EXPECT_EQ(r->Count(), 7);
}

TEST_F(BookmarkReplica, CachedRowsComeInSlicesOnlyAfterTheKeepWindowAndOnTheTimer) {
  FillCache(Range(1, 1000));
  auto r = NewReplica(1);
  r->SetProject(kProject, CacheFile);
  ProcessMessages(50);
  EXPECT_EQ(r->Count(), 0);
  Log.Events.clear();
  Window(*r, 1, 1000);
  EXPECT_EQ(Log.Count(ccPurged), 1);
  Log.Events.clear();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return r->CacheLoaded; }, 30000));
  EXPECT_EQ(r->Count(), 1000);
  // Three slices (400, 400, 200), each in one begin/end pair; no record was written back.
  EXPECT_EQ(Log.Count(ccBeginUpdate), 3);
  EXPECT_EQ(Log.Count(ccEndUpdate), 3);
  EXPECT_EQ(Log.Count(ccAdd), 1000);
}

// The cache load reads what the cache held when it started, not the rows the
// running download writes meanwhile.
TEST_F(BookmarkReplica, TheCacheLoadEndsAtTheRowsCachedBeforeTheDownload) {
  FillCache(Range(1, 50));
  auto r = NewReplica();
  r->SetProject(kProject, CacheFile);
  Window(*r, 1, 5000);
  Chunks(*r, Range(51, 5000), 100);
  ASSERT_TRUE(r->DownloadComplete);
  Log.Events.clear();
  r->LoadStep();  // one slice: the 50 cached rows, then the end
  EXPECT_TRUE(r->CacheLoaded);
  EXPECT_EQ(Log.Count(ccUpdate), 0);
  EXPECT_EQ(Log.Count(ccAdd), 50);
  EXPECT_EQ(Log.Count(ccDownloadComplete), 1);
  EXPECT_EQ(r->Count(), 5000);
}

TEST_F(BookmarkReplica, MergeKeepsTheHeldRecordAndTakesOnlyNewerData) {
  auto r = NewReplica();
  r->SetProject(kProject, CacheFile);
  Window(*r, 0, 0);
  Chunks(*r, {Bookmark(5, "https://example.org/Page", 45000)}, 10);
  TEnumBookmark* held = r->FindById(5);
  ASSERT_NE(held, nullptr);

  struct TCase {
    const char* Name;
    TEnumBookmark Incoming;
    int CountAfter;
    std::string HeldDescription;
  };
  TEnumBookmark older = Bookmark(5, "https://example.org/Page", 44000);
  older.Description = "older";
  TEnumBookmark byUrl = Bookmark(0, "https://example.org/Page", 46000);
  byUrl.Description = "newer by url";
  TEnumBookmark otherCase = Bookmark(0, "https://example.org/page", 47000);
  const TCase cases[] = {
      {"an older record changes nothing", older, 1, "bookmark 5"},
      {"id 0 takes the held id by exact URL", byUrl, 1, "newer by url"},
      {"the URL match is case-sensitive", otherCase, 2, "newer by url"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Log.Events.clear();
    Deliver(*r, ccUpdate, BookmarkText(c.Incoming));
    EXPECT_EQ(r->Count(), c.CountAfter);
    EXPECT_EQ(r->FindById(5), held);
    EXPECT_EQ(held->Description, c.HeldDescription);
    if (c.CountAfter == 1) {
      EXPECT_EQ(Log.Codes(), (std::vector<int32_t>{ccPreUpdate, ccUpdate}));
      EXPECT_EQ(Log.Events[0].Data, reinterpret_cast<intptr_t>(held));
    }
  }
  EXPECT_EQ(r->LatestModified, 46000);  // the id-0 record without an id never reached the cache
}

TEST_F(BookmarkReplica, DeletionsLeaveMemoryAndCache) {
  auto r = NewReplica();
  r->SetProject(kProject, CacheFile);
  Window(*r, 0, 0);
  Chunks(*r, Range(1, 20), 5);
  ASSERT_EQ(r->CacheTable->RecordCount(), 20);

  Deliver(*r, ccDelete, Ints({3, 4, 99}));
  Deliver(*r, scRemovedRanges, Ints({10, 12, 15, 15}));
  EXPECT_EQ(r->Count(), 14);
  EXPECT_EQ(r->CacheTable->RecordCount(), 14);
  EXPECT_EQ(r->FindById(11), nullptr);

  // A new download's keep window drops what the server no longer has.
  Log.Events.clear();
  Window(*r, 5, 18);
  std::vector<int32_t> ids;
  for (int i = 0; i < r->Count(); ++i) ids.push_back(r->GetItem(i)->Id);
  EXPECT_EQ(ids, (std::vector<int32_t>{5, 6, 7, 8, 9, 13, 14, 16, 17, 18}));
  EXPECT_EQ(r->CacheTable->RecordCount(), 10);
  EXPECT_EQ(Log.Count(ccDelete), 4);
  EXPECT_EQ(Log.Count(ccPurged), 1);

  Deliver(*r, ccClear);
  EXPECT_EQ(r->Count(), 0);
  EXPECT_EQ(r->CacheTable->RecordCount(), 0);
}

TEST_F(BookmarkReplica, BulkUpdatesFollowTheirLayouts) {
  auto r = NewReplica();
  r->SetProject(kProject, CacheFile);
  Window(*r, 0, 0);
  std::vector<TEnumBookmark> records = Range(1, 3);
  records[1].Status = kBookmarkMarked;
  Chunks(*r, records, 10);

  struct TCase {
    const char* Name;
    int32_t Code;
    std::string Payload;
    int Changed;  // update events
    bool Bracketed;  // the count is above 1
    std::function<void(const TEnumBookmark&)> Check;
  };
  const TCase cases[] = {
      {"status", 0x8000, TBytes().I32(42).F64(47000).I32(2).I32(1).U8(0x81).I32(3).U8(0x01).Str(), 2, true,
       [](const TEnumBookmark& b) {
         EXPECT_EQ(b.Status, 0x81);
         EXPECT_EQ(b.ModifierId, 42);
         EXPECT_EQ(b.LastModified, 47000);
       }},
      {"verify", 0x8100, TBytes().I32(43).F64(47001).I32(1).I32(1).U8(0x05).F64(46999).U32(404).Str(), 1, false,
       [](const TEnumBookmark& b) {
         EXPECT_EQ(b.Status, 0x05);
         EXPECT_EQ(b.FlagTime, 46999);
         EXPECT_EQ(b.FlagValue, 404u);
         EXPECT_EQ(b.ModifierId, 43);
       }},
      {"category", 0x8200, TBytes().I32(9).I32(44).F64(47002).I32(3).I32(1).I32(2).I32(77).Str(), 2, true,
       [](const TEnumBookmark& b) {
         EXPECT_EQ(b.CategoryId, 9);
         EXPECT_EQ(b.ModifierId, 44);
       }},
      {"deletion mark: only where it differs", 0x8300, TBytes().U8(1).I32(45).F64(47003).I32(2).I32(1).I32(2).Str(), 1, true,
       [](const TEnumBookmark& b) {
         EXPECT_NE(b.Status & kBookmarkMarked, 0);
         EXPECT_EQ(b.ModifierId, 45);
       }},
      {"a count beyond the bytes changes nothing", 0x8000, TBytes().I32(46).F64(1).I32(1000000).I32(1).U8(0).Str(), 0, false,
       [](const TEnumBookmark& b) { EXPECT_NE(b.ModifierId, 46); }},
      {"a negative count changes nothing", 0x8200, TBytes().I32(1).I32(47).F64(1).I32(-1).Str(), 0, false,
       [](const TEnumBookmark& b) { EXPECT_NE(b.ModifierId, 47); }},
      {"a short payload changes nothing", 0x8100, TBytes().I32(48).Str(), 0, false,
       [](const TEnumBookmark& b) { EXPECT_NE(b.ModifierId, 48); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Log.Events.clear();
    Deliver(*r, c.Code, c.Payload);
    EXPECT_EQ(Log.Count(ccUpdate), c.Changed);
    EXPECT_EQ(Log.Count(ccBeginUpdate), c.Bracketed ? 1 : 0);
    c.Check(*r->FindById(1));
  }
  // What the bulk updates set went through to the cache.
  r->Unbind();
  auto again = NewReplica();
  again->SetProject(kProject, CacheFile);
  Window(*again, 1, 3);
  while (!again->CacheLoaded) again->LoadStep();
  ASSERT_NE(again->FindById(1), nullptr);
  EXPECT_EQ(again->FindById(1)->CategoryId, 9);
  EXPECT_NE(again->FindById(1)->Status & kBookmarkMarked, 0);
}

TEST_F(BookmarkReplica, ProgressTextNamesTheProjectAndRoundsHalvesToEven) {
  auto r = NewReplica();
  r->SetProject(kProject, "");
  struct TCase {
    int Held, Total;
    const char* Text;
  };
  const TCase cases[] = {
      {1, 8, "Project: Optics, 1 of 8 received (12%)"},
      {3, 8, "Project: Optics, 3 of 8 received (38%)"},
      {0, 0, "Project: Optics, 0 of 0 received (0%)"},
  };
  int32_t next = 1;
  for (const TCase& c : cases) {
    r->Clear();
    for (int i = 0; i < c.Held; ++i, ++next) r->Merge(std::make_unique<TEnumBookmark>(Bookmark(next, "u" + std::to_string(next))));
    r->MaxCount = c.Total;
    std::string text = "kept";
    EXPECT_TRUE(r->ProgressText(r.get(), text));
    EXPECT_EQ(text, c.Text);
  }
  std::string text = "kept";
  EXPECT_FALSE(r->ProgressText(&text, text));  // another owner's entry
  EXPECT_EQ(text, "kept");
  Folders.Clear();
  EXPECT_FALSE(r->ProgressText(r.get(), text));  // the folder tree does not know the project
  EXPECT_EQ(text, "kept");
}

TEST_F(BookmarkReplica, ADamagedCacheIsRebuiltAndNeverStopsTheDownload) {
  {
    std::ofstream out(CacheFile, std::ios::binary);
    out << std::string(9000, 'x');
  }
  auto r = NewReplica();
  r->SetProject(kProject, CacheFile);
  ASSERT_NE(r->CacheTable, nullptr);
  EXPECT_EQ(ReadEnum(Client.Last(opBookmarkEnum)).High, 0);
  Window(*r, 0, 0);
  Chunks(*r, Range(1, 10), 4);
  while (!r->CacheLoaded) r->LoadStep();
  EXPECT_TRUE(r->IsComplete());
  EXPECT_EQ(r->Count(), 10);
  r->Unbind();
  EXPECT_EQ(CacheRows(), 10);
}

// A client killed with SIGKILL in the middle of a download: the cache table
// opens again, and its header row never claims rows the table lacks.
TEST_F(BookmarkReplica, AClientKilledDuringADownloadReopensItsCache) {
  FillCache(Range(1, 500));
  RunKilled([&] {
    auto r = NewReplica();
    r->SetProject(kProject, CacheFile);
    Window(*r, 1, 500);
    // Changes and new records, many table flushes on the way, then killed.
    for (int32_t first = 501; first <= 9100; first += 100) Chunks(*r, Range(first, first + 99, 46000), 100);
  });
  std::unique_ptr<TEnumBookmarks2> r;
  TEnumRequest request{};
  ReopenCache(r, request);
  // The header of the last close (rows 1..500), or of a later flush when the
  // killed client got that far on a busy machine; ReopenCache checked that
  // every row it names is held.
  EXPECT_EQ(request.Low, 1);
  EXPECT_GE(request.High, 500);
  EXPECT_LE(request.High, 9199);
}

// The close of a cache runs on a worker, its flush unwaited for: a client
// killed right after handing it over (the close cut short or never begun)
// finds at its next start a table that opens with the rows its header
// names, or one made again empty; either way the download brings every
// record again and the cache holds them all after the next close.
TEST_F(BookmarkReplica, AClientKilledWhileItsCacheClosesStartsCleanAndDownloadsAgain) {
  FillCache(Range(1, 500));
  for (int killAfterMs : {0, 1, 5}) {
    SCOPED_TRACE(killAfterMs);
    RunKilled([&] {
      auto r = NewReplica();
      r->SetProject(kProject, CacheFile);
      Window(*r, 1, 500);
      Chunks(*r, Range(1, 3000, 46000), 250);
      r->Unbind();
      if (killAfterMs) usleep(static_cast<useconds_t>(killAfterMs) * 1000);
    });
    std::unique_ptr<TEnumBookmarks2> r;
    TEnumRequest request{};
    ReopenCache(r, request);
    // The header of the last close that ended, or none.
    EXPECT_TRUE((request.Low == 1 && (request.High == 500 || request.High == 3000)) ||
                (request.Low == 0 && request.High == 0))
        << request.Low << ".." << request.High;
    Chunks(*r, Range(1, 3000, 47000), 500);
    EXPECT_TRUE(r->IsComplete());
    EXPECT_EQ(r->Count(), 3000);
    r->Unbind();
    EXPECT_EQ(CacheRows(), 3000);
  }
}

// A deleted list holds only marked bookmarks; a mark naming one it never
// saw makes it fetch the bookmarks marked since, under a request id of its
// own, and take nothing but that fetch's records.
class DeletedBookmarkList : public BookmarkReplica {
 protected:
  std::unique_ptr<TEnumBookmarks2> NewDeletedList() {
    auto r = NewReplica();
    r->DeletedList = 1;
    r->SetProject(kProject, {});
    Window(*r, 0, 0);
    std::vector<TEnumBookmark> held = Range(5, 5);
    held[0].Status = kBookmarkMarked;
    Chunks(*r, held, 10);
    return r;
  }
  static std::string Mark(uint8_t state, double time, std::initializer_list<int32_t> ids) {
    TBytes b;
    b.U8(state).I32(45).F64(time).I32(static_cast<int32_t>(ids.size()));
    for (int32_t id : ids) b.I32(id);
    return b.Str();
  }
  void DeliverTo(uint32_t requestId, int32_t code, const std::string& text) {
    Client.SendMessage(code | chBookmarks, static_cast<int32_t>(requestId), text);
  }
  static TEnumBookmark Marked(int32_t id, double modified) {
    TEnumBookmark b = Bookmark(id, "https://example.org/" + std::to_string(id), modified);
    b.Status = kBookmarkMarked;
    return b;
  }
};

TEST_F(DeletedBookmarkList, AMarkOfAnUnseenBookmarkFetchesItAndOnlyItsRecordsCount) {
  auto r = NewDeletedList();
  ASSERT_EQ(Client.Count(opBookmarkEnum), 1);
  Log.Events.clear();

  Deliver(*r, 0x8300, Mark(1, 47003.25, {5, 9}));
  ASSERT_EQ(Client.Count(opBookmarkEnum), 2);
  const TEnumRequest fetch = ReadEnum(Client.Last(opBookmarkEnum));
  EXPECT_NE(fetch.RequestId, r->RequestId);
  EXPECT_EQ(r->RunningFetches(), std::vector<uint32_t>{fetch.RequestId});
  EXPECT_EQ(fetch.ProjectId, kProject);
  EXPECT_EQ(fetch.Deleted, 1);
  // Everything counts as held up to just before the mark: only what the mark
  // stamped (and anything later) comes back.
  EXPECT_LT(fetch.LatestModified, 47003.25);
  EXPECT_EQ(std::nextafter(fetch.LatestModified, 1e9), 47003.25);
  EXPECT_EQ(fetch.Low, 1);
  EXPECT_EQ(fetch.High, INT32_MAX);

  // The fetch's header and id gaps describe its pretended holdings: ignored.
  DeliverTo(fetch.RequestId, scKeepWindow, Ints({9, 9}));
  DeliverTo(fetch.RequestId, scRemovedRanges, Ints({1, 8}));
  ASSERT_NE(r->FindById(5), nullptr);
  DeliverTo(fetch.RequestId, scChunk | mcFirstChunk | mcMoreChunks, ChunkText({}, 2));
  ASSERT_EQ(Client.Count(opAsyncStep), 1);
  EXPECT_EQ(Client.Last(opAsyncStep)->GetU32(), fetch.RequestId);
  EXPECT_EQ(Client.Count(opAsyncCancel), 0);

  DeliverTo(fetch.RequestId, scChunk, ChunkText({Marked(9, 47003.25)}, 2));
  ASSERT_NE(r->FindById(9), nullptr);
  EXPECT_NE(r->FindById(9)->Status & kBookmarkMarked, 0);
  EXPECT_EQ(Log.Count(ccAdd), 1);
  // The finished stream would carry changes twice: it is cancelled.
  ASSERT_EQ(Client.Count(opAsyncCancel), 1);
  EXPECT_EQ(Client.Last(opAsyncCancel)->GetU32(), fetch.RequestId);
  EXPECT_TRUE(r->RunningFetches().empty());
  DeliverTo(fetch.RequestId, ccAdd, BookmarkText(Marked(10, 47004)));
  EXPECT_EQ(r->FindById(10), nullptr);

  // Restored: it stays held, unmarked, so the log drops it.
  Deliver(*r, 0x8300, Mark(0, 47005, {9}));
  EXPECT_EQ(r->FindById(9)->Status & kBookmarkMarked, 0);
  EXPECT_EQ(Client.Count(opBookmarkEnum), 2);
}

// Removed for good, a bookmark comes as a newer unmarked copy and then its
// mark: the mark is older than what is held and must not mark it again.
TEST_F(DeletedBookmarkList, AMarkNoNewerThanTheHeldCopyChangesNothing) {
  auto r = NewDeletedList();
  TEnumBookmark purged = Bookmark(5, "https://example.org/5", 47010);
  Deliver(*r, ccUpdate, BookmarkText(purged));
  ASSERT_EQ(r->FindById(5)->Status & kBookmarkMarked, 0);
  Log.Events.clear();
  Deliver(*r, 0x8300, Mark(1, 47009, {5}));
  Deliver(*r, 0x8300, Mark(1, 47010, {5}));
  EXPECT_EQ(r->FindById(5)->Status & kBookmarkMarked, 0);
  EXPECT_EQ(Log.Count(ccUpdate), 0);
  Deliver(*r, 0x8300, Mark(1, 47011, {5}));  // a later mark still counts
  EXPECT_NE(r->FindById(5)->Status & kBookmarkMarked, 0);
}

TEST_F(DeletedBookmarkList, NoFetchWhereNothingIsMissing) {
  struct TCase {
    const char* Name;
    uint8_t DeletedList;
    uint8_t State;
    std::initializer_list<int32_t> Ids;
  };
  const TCase cases[] = {
      {"the live list", 0, 1, {9}},
      {"a restore of a bookmark never held", 1, 0, {9}},
      {"a mark of held bookmarks only", 1, 1, {5}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto r = NewDeletedList();
    r->DeletedList = c.DeletedList;
    const int before = Client.Count(opBookmarkEnum);
    Deliver(*r, 0x8300, Mark(c.State, 47003, c.Ids));
    EXPECT_EQ(Client.Count(opBookmarkEnum), before);
    EXPECT_TRUE(r->RunningFetches().empty());
  }
}

TEST_F(DeletedBookmarkList, AFailedFetchEndsAndRebindingCancelsARunningOne) {
  auto r = NewDeletedList();
  Deliver(*r, 0x8300, Mark(1, 47003, {9}));
  const uint32_t failed = ReadEnum(Client.Last(opBookmarkEnum)).RequestId;
  DeliverTo(failed, scFailed, {});
  EXPECT_TRUE(r->RunningFetches().empty());

  Deliver(*r, 0x8300, Mark(1, 47004, {11}));
  const uint32_t running = ReadEnum(Client.Last(opBookmarkEnum)).RequestId;
  ASSERT_EQ(r->RunningFetches().size(), 1u);
  const uint32_t binding = r->RequestId;
  r->Unbind();
  std::vector<uint32_t> cancelled;
  for (const auto& sent : Client.Sent)
    if (sent.Function == opAsyncCancel) cancelled.push_back(sent.Packet->GetU32());
  EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), running), cancelled.end());
  EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), binding), cancelled.end());
  EXPECT_TRUE(r->RunningFetches().empty());
  // A late answer finds nobody.
  DeliverTo(running, scChunk, ChunkText({Marked(11, 47004)}, 1));
  EXPECT_EQ(r->Count(), 0);
}

}  // namespace

// The two URL result streams: a project's navigation history (UrlEnum, an
// id-range walk that sends only rows above the client's highest id) and the
// server's blocked URLs (BanUrlEnum, a cursor over one server-wide table with
// a deleted-only filter). What a client receives step by step: the header,
// the deleted ranges, the chunks and their flags, the batch sizes, and what
// reaches it after the download.
#include <algorithm>

#include "NavigationTestUtil.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

constexpr int32_t kUrlsHeader = 0x8100 | chURLs;
constexpr int32_t kBannedHeader = 0x8000 | chBannedURLs;
constexpr int32_t kBannedObject = TBrowserServer::kBannedUrlObject;

// What one whole download brought.
struct TReceived {
  std::vector<TMessage> Messages;
  std::vector<TMessage> Chunks;
  std::pair<int32_t, int32_t> Header{-1, -1};
  bool HasHeader = false;
  TRanges Gaps;
  std::vector<int32_t> Ids;               // in arrival order
  std::vector<int32_t> RecordsPerChunk;
  std::vector<size_t> BytesPerChunk;
};

template <class List>
TReceived Collect(const std::vector<TMessage>& messages, int32_t channel, int32_t headerCode) {
  TReceived out;
  out.Messages = messages;
  for (const TMessage& m : messages) {
    if (m.Code == headerCode) {
      EXPECT_FALSE(out.HasHeader) << "a second header";
      EXPECT_TRUE(out.Chunks.empty()) << "the header comes before the first chunk";
      out.HasHeader = true;
      out.Header = HeaderOf(m.Text);
    } else if (m.Code == (scDeletedRanges | channel)) {
      TRanges ranges = RangesOf(m.Text);
      out.Gaps.insert(out.Gaps.end(), ranges.begin(), ranges.end());
    } else if (IsChunk(m, channel)) {
      out.Chunks.push_back(m);
      auto list = ListOf<List>(m.Text);
      std::vector<int32_t> ids;
      for (const auto& item : list->Items()) ids.push_back(item->Id);
      std::sort(ids.begin(), ids.end());  // some lists keep their own order
      out.Ids.insert(out.Ids.end(), ids.begin(), ids.end());
      out.RecordsPerChunk.push_back(list->Count());
      out.BytesPerChunk.push_back(m.Text.size());
    }
  }
  return out;
}

// Only the first chunk has the "first" bit; all but the last have "more".
void ExpectChunkFlags(const TReceived& r) {
  ASSERT_FALSE(r.Chunks.empty());
  for (size_t i = 0; i < r.Chunks.size(); ++i) {
    EXPECT_EQ(IsFirst(r.Chunks[i]), i == 0) << "chunk " << i;
    EXPECT_EQ(HasMore(r.Chunks[i]), i + 1 < r.Chunks.size()) << "chunk " << i;
  }
}

// ---------------------------------------------------------------------------
// Navigation history

class UrlEnumStream : public NavigationTest {
 protected:
  // `count` pages visited, each with a title long enough to make the batch adapt.
  std::vector<int32_t> Visit(int count, const std::string& prefix = "page") {
    std::vector<TEnumUrl> pages;
    for (int i = 0; i < count; ++i) {
      TEnumUrl page = ::servertest::Visit("https://example.test/" + prefix + "/" + std::to_string(i), i + 1);
      page.Title = std::string(400, 't');
      pages.push_back(page);
    }
    AddUrls(pages);
    return IdsOf(NavRows());
  }
  TReceived Download(uint32_t handle, double since, int32_t low, int32_t high, TRecordedSession* session = nullptr,
                     std::shared_ptr<TMessageLog> log = nullptr) {
    if (!session) session = Browser, log = BrowserLog;
    log->Clear();
    OnServer([&] { session->UrlEnum(handle, Project, since, 0, low, high); });
    return Collect<TEnumURLs>(Drive(session, *log, handle, chURLs), chURLs, kUrlsHeader);
  }
};

TEST_F(UrlEnumStream, AWholeDownloadSendsEveryRowOnceInBatchesThatAdapt) {
  const std::vector<int32_t> ids = Visit(75);
  ASSERT_EQ(ids.size(), 75u);
  const TReceived r = Download(11, 0, 0, 0);
  ASSERT_TRUE(r.HasHeader);
  EXPECT_EQ(r.Messages.front().Code, kUrlsHeader);
  EXPECT_EQ(r.Header, std::make_pair(ids.front(), ids.back()));
  EXPECT_EQ(r.Ids, ids);
  EXPECT_TRUE(r.Gaps.empty());
  ExpectChunkFlags(r);
  // The first step takes 20 rows; each later one as many as make about 5000 bytes.
  ASSERT_GE(r.RecordsPerChunk.size(), 3u);
  EXPECT_EQ(r.RecordsPerChunk[0], 20);
  EXPECT_EQ(r.RecordsPerChunk[1], std::min<int32_t>(TAsyncEnum::AdaptBatch(20, r.BytesPerChunk[0]), 55));
  EXPECT_LT(r.RecordsPerChunk[1], 20);  // 400-byte titles: fewer than 20 fit in 5000 bytes
  for (size_t i = 1; i + 1 < r.BytesPerChunk.size(); ++i)
    EXPECT_LE(r.BytesPerChunk[i], kChunkTargetBytes + r.BytesPerChunk[i] / r.RecordsPerChunk[i] + 64) << i;
}

TEST_F(UrlEnumStream, OnlyRowsAboveTheClientsHighestIdAreSentAndDeletedOnesComeAsRanges) {
  const std::vector<int32_t> ids = Visit(30);
  ASSERT_EQ(ids.size(), 30u);
  // Rows 5..8 and the last two deleted.
  const std::vector<int32_t> gone = {ids[4], ids[5], ids[6], ids[7], ids[28], ids[29]};
  OnServer([&] { Browser->DeleteUrls(Project, 0, 0, PackedIds(gone)); });
  const std::vector<int32_t> kept = IdsOf(NavRows());
  ASSERT_EQ(kept.size(), 24u);
  auto above = [&](int32_t high) {
    std::vector<int32_t> out;
    std::copy_if(kept.begin(), kept.end(), std::back_inserter(out), [&](int32_t id) { return id > high; });
    return out;
  };

  struct Case {
    const char* Name;
    double Since;  // the request's time field: the highest id when no window is given
    int32_t Low, High;
    int32_t ClientHigh;  // the highest id the client holds
  } cases[] = {
      {"holds nothing", 0, 0, 0, 0},
      {"holds up to the tenth row", 0, 1, ids[9], ids[9]},
      {"gives the tenth row's id in the time field", static_cast<double>(ids[9]), 0, 0, ids[9]},
      {"holds ids the table no longer has", 0, 1, ids[29] + 5, ids[29] + 5},
  };
  uint32_t handle = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TReceived r = Download(++handle, c.Since, c.Low, c.High);
    EXPECT_EQ(r.Header, std::make_pair(kept.front(), kept.back()));
    EXPECT_EQ(r.Ids, above(c.ClientHigh));
    // Every gap walked, then the one from the last row up to the client's highest id.
    TRanges gaps = {{ids[4], ids[7]}};
    if (c.ClientHigh > kept.back()) gaps.emplace_back(kept.back() + 1, c.ClientHigh);
    EXPECT_EQ(r.Gaps, gaps);
    ExpectChunkFlags(r);
    // The ranges go out before the chunk of the step that found them.
    for (size_t i = 0; i < r.Messages.size(); ++i)
      if (r.Messages[i].Code == (scDeletedRanges | chURLs)) {
        ASSERT_LT(i + 1, r.Messages.size());
        EXPECT_TRUE(IsChunk(r.Messages[i + 1], chURLs));
      }
  }
}

TEST_F(UrlEnumStream, AnEmptyHistoryEndsAtOnceAndDropsWhatTheClientHeld) {
  const TReceived r = Download(31, 0, 1, 12);
  EXPECT_EQ(r.Header, std::make_pair(1, 0));
  EXPECT_EQ(r.Gaps, (TRanges{{1, 12}}));
  ASSERT_EQ(r.Chunks.size(), 1u);
  EXPECT_EQ(r.Chunks[0].Code, scChunk | mcFirstChunk | chURLs);
  EXPECT_TRUE(r.Ids.empty());
}

TEST_F(UrlEnumStream, PagesVisitedDuringTheDownloadComeOnlyAsBroadcastsAndLaterOnesUnderTheHandle) {
  const std::vector<int32_t> ids = Visit(45);
  constexpr uint32_t kHandle = 41;
  BrowserLog->Clear();
  OnServer([&] { Browser->UrlEnum(kHandle, Project, 0, 0, 0, 0); });
  ASSERT_EQ(Chunks(WithValue(*BrowserLog, kHandle), chURLs).size(), 1u);

  Visit(2, "late");
  auto blocks = BrowserLog->WithCode(ccBlockAdded | chURLs);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].Value, static_cast<int32_t>(kHandle));
  auto announced = ListOf<TEnumURLs>(blocks[0].Text);
  ASSERT_EQ(announced->Count(), 2);

  // The download ends with the row that was last when it started.
  const TReceived r = Collect<TEnumURLs>(Drive(Browser, *BrowserLog, kHandle, chURLs), chURLs, kUrlsHeader);
  EXPECT_EQ(r.Ids, ids);
  EXPECT_EQ(r.Header.second, ids.back());

  BrowserLog->Clear();
  Visit(1, "later");
  blocks = BrowserLog->WithCode(ccBlockAdded | chURLs);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].Value, static_cast<int32_t>(kHandle));
  BrowserLog->Clear();
  OnServer([&] { Browser->AsyncCancel(kHandle); });
  Visit(1, "after-cancel");
  EXPECT_TRUE(WithValue(*BrowserLog, kHandle).empty());
}

TEST_F(UrlEnumStream, WithoutTheViewRightOrForAnUnknownProjectTheDownloadEndsEmpty) {
  Visit(3);
  const int32_t stranger = NewUser("stranger");
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);
  SetSessionUser(session, stranger);
  log->Clear();
  OnServer([&] { session->UrlEnum(51, Project, 0, 0, 0, 0); });
  EXPECT_EQ(ErrorCodes(*log), (std::vector<uint16_t>{srverr::kUrlsViewRefused}));
  auto all = WithValue(*log, 51);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Code, scChunk | chURLs);
  EXPECT_TRUE(all[0].Text.empty());

  BrowserLog->Clear();
  OnServer([&] { Browser->UrlEnum(52, 987654, 0, 0, 0, 0); });
  all = WithValue(*BrowserLog, 52);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Code, scChunk | chURLs);
  EXPECT_TRUE(all[0].Text.empty());
  EXPECT_TRUE(ErrorCodes(*BrowserLog).empty());
}

// ---------------------------------------------------------------------------
// Blocked URLs

class BanUrlEnumStream : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    Session = LoggedOn(Log_);
  }
  // `count` entries; every third one (from the first) marked deleted. Their ids.
  std::vector<int32_t> Store(int count, const std::string& prefix = "blocked") {
    std::vector<int32_t> ids;
    OnServer([&] {
      for (int i = 0; i < count; ++i) {
        TBannedURL entry;
        entry.UrlPattern = prefix + std::to_string(i) + ".example.test";
        entry.ContentPattern = std::string(150, 'c');
        ASSERT_TRUE(Server->UpdateBannedUrl(Session->User->Id, kBannedObject, entry)) << LastErr().Text;
        ids.push_back(entry.Id);
        if (i % 3 == 0) {
          ASSERT_TRUE(Server->SetBannedUrlsDeleted(Session->User->Id, kBannedObject, {entry.Id}, 1));
        }
      }
    });
    return ids;
  }
  TReceived Download(uint32_t handle, bool deletedOnly, int32_t projectId = 5) {
    Log_->Clear();
    OnServer([&] { Session->BanUrlEnum(handle, projectId, 0, deletedOnly ? 1 : 0, 0, 0); });
    return Collect<TBannedUrls>(Drive(Session, *Log_, handle, chBannedURLs), chBannedURLs, kBannedHeader);
  }

  std::shared_ptr<TMessageLog> Log_;
  TRecordedSession* Session = nullptr;
};

TEST_F(BanUrlEnumStream, EveryEntryOrOnlyTheMarkedOnesOnceWithTheHeaderFirst) {
  const std::vector<int32_t> ids = Store(70);
  std::vector<int32_t> marked;
  for (size_t i = 0; i < ids.size(); i += 3) marked.push_back(ids[i]);

  struct Case {
    bool DeletedOnly;
    std::vector<int32_t> Expected;
  } cases[] = {{false, ids}, {true, marked}};
  uint32_t handle = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.DeletedOnly ? "deleted only" : "all");
    const TReceived r = Download(++handle, c.DeletedOnly);
    ASSERT_TRUE(r.HasHeader);
    EXPECT_EQ(r.Messages.front().Code, kBannedHeader);
    EXPECT_EQ(r.Header, std::make_pair(ids.front(), ids.back()));  // the table's, whatever the filter
    std::vector<int32_t> got = r.Ids;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.Expected);
    EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << "an entry sent twice";
    EXPECT_TRUE(r.Gaps.empty());
    ExpectChunkFlags(r);
    // The first step takes 20 entries (of those the filter keeps); the batch then adapts.
    EXPECT_EQ(r.RecordsPerChunk[0], 20);
    if (r.RecordsPerChunk.size() > 2) {
      EXPECT_EQ(r.RecordsPerChunk[1], TAsyncEnum::AdaptBatch(20, r.BytesPerChunk[0]));
    }
  }
}

TEST_F(BanUrlEnumStream, AnEmptyListIsOneFinalChunkAfterTheHeader) {
  const TReceived r = Download(71, false);
  EXPECT_EQ(r.Header, std::make_pair(1, 0));
  ASSERT_EQ(r.Chunks.size(), 1u);
  EXPECT_EQ(r.Chunks[0].Code, scChunk | mcFirstChunk | chBannedURLs);
  EXPECT_TRUE(r.Ids.empty());
  // Only marked entries asked for: the one marked of two, in one final chunk.
  Store(2, "few");
  const TReceived marked = Download(72, true);
  EXPECT_EQ(marked.Ids.size(), 1u);
  EXPECT_EQ(marked.Chunks.size(), 1u);
}

TEST_F(BanUrlEnumStream, TheListIsTheServersWhateverProjectAsksAndChangesFollowTheFinishedStream) {
  const std::vector<int32_t> ids = Store(4);
  constexpr uint32_t kHandle = 81;
  const TReceived r = Download(kHandle, false, 987654);  // no such project: the same list
  std::vector<int32_t> got = r.Ids;
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, ids);

  Log_->Clear();
  const std::vector<int32_t> later = Store(1, "later");
  auto added = Log_->WithCode(ccAdd | chBannedURLs);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].Value, static_cast<int32_t>(kHandle));
  TBannedURL heard;
  ASSERT_TRUE(LoadRecordText(added[0].Text, heard));
  EXPECT_EQ(heard.Id, later[0]);
  // Its deleted mark is a change of the same entry.
  auto changed = Log_->WithCode(ccUpdate | chBannedURLs);
  ASSERT_EQ(changed.size(), 1u);
  ASSERT_TRUE(LoadRecordText(changed[0].Text, heard));
  EXPECT_EQ(heard.Flags & kBannedDeleted, kBannedDeleted);

  // A cancelled stream hears nothing more.
  Log_->Clear();
  OnServer([&] { Session->AsyncCancel(kHandle); });
  Store(1, "after-cancel");
  EXPECT_TRUE(WithValue(*Log_, kHandle).empty());
}

TEST_F(BanUrlEnumStream, NobodyLoggedOnGetsNoStream) {
  Store(2);
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* anonymous = NewSession(&log);
  log->Clear();
  OnServer([&] { anonymous->BanUrlEnum(91, 1, 0, 0, 0, 0); });
  EXPECT_TRUE(log->All().empty());
}

}  // namespace

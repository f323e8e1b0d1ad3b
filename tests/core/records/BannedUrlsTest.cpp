/*
 * Checks the banned address list: the order it keeps, how an address is matched, how the latest
 * change time is tracked, which events deletions raise and how older records are read. Entries
 * arrive through Merge, which files them by descending id, and FindMatch and the id listings rely
 * on that order. Streams written by one list are loaded or merged into another, and a tape on the
 * hub records what the list announces under its HookId. The tape is set up before the list and
 * reset before the step under test, so that earlier merges don't show.
 */
#include <gtest/gtest.h>

#include "HubTape.h"
#include "RecordBytes.h"
#include "core/records/BannedUrls.h"

namespace {

std::unique_ptr<TBannedURL> Entry(int32_t id, const std::string& url = {}, const std::string& content = {},
                                  double modified = 0, uint16_t flags = 0) {
  auto e = std::make_unique<TBannedURL>();
  e->Id = id;
  e->UrlPattern = url;
  e->ContentPattern = content;
  e->Modified = modified;
  e->Flags = flags;
  return e;
}

std::vector<int32_t> Ids(const TBannedUrls& list) {
  std::vector<int32_t> ids;
  for (int i = 0; i < list.Count(); ++i) ids.push_back(list.GetItem(i)->Id);
  return ids;
}

TEST(BannedUrls, NewestFirstWhateverTheMergeOrder) {
  // The same three ids arrive in three orders, so neither first-in nor last-in placement could
  // pass by luck.
  for (auto order : {std::vector<int32_t>{3, 9, 5}, {9, 5, 3}, {5, 3, 9}}) {
    TBannedUrls list;
    for (int32_t id : order) list.Merge(Entry(id));
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{9, 5, 3}));
    EXPECT_EQ(list.MaxCount, 3);
  }
}

TEST(BannedUrls, FindMatch) {
  TBannedUrls list;
  list.Merge(Entry(1, "", "casino"));
  list.Merge(Entry(2, "ADS.example", ""));
  list.Merge(Entry(3, "shop", "*/checkout?*"));
  // Two empty patterns restrict nothing, and id 4 sorts ahead of the others. If the deleted flag
  // were not honoured, this entry would be the answer even for addresses expected to pass.
  list.Merge(Entry(4, "", "", 0, kBannedDeleted));  // would block everything
  struct TCase {
    const char* Address;
    int32_t Blocker;  // 0: not blocked
  };
  // Letter case is ignored on both sides, as "ADS.example" against "ads.EXAMPLE.net" shows. An
  // entry with two patterns needs both to match: the last shop address contains "shop" but has no
  // checkout part, so entry 3 lets it through.
  const TCase cases[] = {
      {"http://www.CASINO.com/", 1},
      {"https://example.org/best-casinos", 1},
      {"https://example.org/cards", 0},
      {"http://ads.EXAMPLE.net/banner", 2},
      {"https://shop.example.org/cart/checkout?step=2", 3},
      {"https://shop.example.org/cart", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    const TBannedURL* found = list.FindMatch(c.Address);
    EXPECT_EQ(found ? found->Id : 0, c.Blocker) << c.Address;
  }
  // Entry 1 matches this address as well, so the result 5 depends on the order of the list alone.
  list.Merge(Entry(5, "casino"));  // newer entries are met first
  EXPECT_EQ(list.FindMatch("http://casino.example/")->Id, 5);
}

TEST(BannedUrls, LatestChangeFollowsLoadsAndTrackedMerges) {
  TBannedUrls source;
  source.Merge(Entry(1, "a", "", 46000.5));
  source.Merge(Entry(2, "b", "", 46002.0));
  source.Merge(Entry(3, "c", "", 46001.0));
  EXPECT_EQ(source.LatestChange, 0);  // not tracking
  TMemoryStream s;
  ASSERT_TRUE(source.SaveToStream(s));

  TBannedUrls list;
  // Saving leaves the position at the end of what was written, so the stream is rewound before it
  // is read.
  s.SetPosition(0);
  ASSERT_TRUE(list.LoadFromStream(s));
  // Loading works out the greatest Modified itself, with TrackLatest still off: of 46000.5,
  // 46002.0 and 46001.0 it keeps the middle record's value, so the last one read does not win.
  EXPECT_EQ(list.LatestChange, 46002.0);
  EXPECT_EQ(list.MaxCount, 3);
  // Without tracking the newer 46005.0 is stored in the entry but LatestChange stays at 46002.0.
  // The next merge updates the same id with tracking on, so updates count as well as additions.
  list.Merge(Entry(4, "d", "", 46005.0));
  EXPECT_EQ(list.LatestChange, 46002.0);
  list.TrackLatest = 1;
  list.Merge(Entry(4, "d", "", 46006.0));
  EXPECT_EQ(list.LatestChange, 46006.0);

  TBannedUrls later;
  later.Merge(Entry(7, "e", "", 46009.0));
  TMemoryStream m;
  ASSERT_TRUE(later.SaveToStream(m));
  m.SetPosition(0);
  ASSERT_TRUE(list.MergeFromStream(m));
  EXPECT_EQ(list.LatestChange, 46009.0);
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{7, 4, 3, 2, 1}));

  list.Clear();
  EXPECT_EQ(list.LatestChange, 0);
  EXPECT_EQ(list.MaxCount, 0);
}

TEST(BannedUrls, DeletionBrackets) {
  THubTape tape({hidBannedURLs});
  TBannedUrls list;
  list.HookId = hidBannedURLs;
  for (int32_t id : {1, 2, 3, 4, 5, 6}) list.Merge(Entry(id));
  tape.Reset();
  // An empty id list opens no bracket at all, unlike a range that covers nothing, which is tried
  // below.
  list.DeleteIds({});
  EXPECT_TRUE(tape.Events.empty());
  const int32_t one[] = {6};
  list.DeleteIds(one);
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccBeginUpdate, ccDelete, ccEndUpdate}));
  tape.Reset();
  // The range runs from 5 down to 3 and so selects no id, yet the bracket is still announced.
  const TIdRange backwards[] = {{5, 3}};
  list.DeleteIdRanges(backwards);
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccBeginUpdate, ccEndUpdate}));
  tape.Reset();
  // Both ends belong to the range: 3, 4 and 5 go, one ccDelete for each. Id 6 went earlier, which
  // leaves 2 and 1.
  const TIdRange ranges[] = {{3, 5}};
  list.DeleteIdRanges(ranges);
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccBeginUpdate, ccDelete, ccDelete, ccDelete, ccEndUpdate}));
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{2, 1}));
}

TEST(BannedUrls, Version69RecordsHaveNoContentPattern) {
  // The bytes follow the reading order of version 69: id, address pattern, flags, modification
  // time, modifier. ContentPattern is filled beforehand to show that the reader leaves the field
  // alone instead of emptying it.
  std::string record = LegacyRecord(69, TBytes().I32(8).Str("tracker").U16(1).F64(46000.0).I32(3).Data);
  TBannedURL entry;
  entry.ContentPattern = "kept";
  ASSERT_TRUE(LoadBlockFromStr(record, rtBannedUrl, [&](TStream& s, uint16_t v) { entry.ReadFromStream(s, v); }));
  EXPECT_EQ(entry.Id, 8);
  EXPECT_EQ(entry.UrlPattern, "tracker");
  EXPECT_EQ(entry.ContentPattern, "kept");
  EXPECT_EQ(entry.Flags, 1);
  EXPECT_EQ(entry.ModifierId, 3);

  TBannedURL blob;
  // The table form carries neither the id nor the modification time. Nothing may remain unread,
  // since a leftover byte would mean that the reader and this layout disagree.
  TMemoryStream old(TBytes().Str("tracker").U16(0).I32(3).Data);
  blob.ReadTableBlob(old, 69);
  EXPECT_EQ(old.Remaining(), 0);
  EXPECT_EQ(blob.ModifierId, 3);
}

}  // namespace

// The tour operations of a session: listing in steps of five, storing a
// tour with new sites, changing, moving and removing sites, marking and
// deleting tours, and the Project Access rights they need.
#include "ItemTransferTestUtil.h"
#include "server/AsyncStreams.h"
#include "server/PackedIds.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// Works the tour calls of a session the way a client does, with a header text and a sites text,
// and then judges them by what the server has stored. The helpers pack those two texts, store a
// tour without going through a session, and read tours, site URLs and error codes back. Calls that
// reach the server or a session run inside OnServer.
class TourOps : public ItemTransferTest {
 protected:
  static std::string HeaderText(const TEnumTour& tour) {
    std::string out;
    SaveBlockToStr(
        kRecordVersion, TEnumTour::HeaderTag, [&](TStream& s, uint16_t v) { tour.WriteHeader(s, v); }, out);
    return out;
  }
  // Each pair is a site id and a URL; id 0 stands for a new site. Kind and item id are fixed at 1,
  // as these tests compare only ids and URLs. The holder tour is there because WriteSites belongs
  // to TEnumTour.
  static std::string SitesText(const std::vector<std::pair<uint16_t, std::string>>& sites) {
    TEnumTour holder;
    for (const auto& [id, url] : sites) {
      auto site = std::make_unique<TEnumTourSite>();
      site->SiteId = id;
      site->ItemKind = 1;
      site->ItemId = 1;
      site->Url = url;
      holder.Sites.push_back(std::move(site));
    }
    std::string out;
    SaveBlockToStr(
        kRecordVersion, TEnumTour::SitesTag, [&](TStream& s, uint16_t v) { holder.WriteSites(s, v); }, out);
    return out;
  }
  // Goes straight to SaveTour, so a test can have tours before any session exists and without
  // granting rights. The id is read from the tour after the save.
  int32_t StoreTour(const std::string& name, bool deleted = false) {
    TEnumTour tour;
    tour.Name = name;
    tour.Flags = deleted ? tfDeleted : 0;
    OnServer([&] { ASSERT_TRUE(Server->SaveTour(nullptr, Source, false, tour)); });
    return tour.Id;
  }
  std::vector<std::unique_ptr<TEnumTour>> AllTours() {
    std::vector<std::unique_ptr<TEnumTour>> out;
    OnServer([&] { ReadTourRows(*Server, Source, out); });
    return out;
  }
  // Keeps the order of the tour's sites, so one comparison checks both their URLs and their
  // places.
  std::vector<std::string> SiteUrls(int32_t tourId) {
    std::vector<std::string> out;
    TEnumTour tour;
    OnServer([&] { EXPECT_TRUE(Server->FindTour(Source, tourId, tour)); });
    for (const auto& site : tour.Sites) out.push_back(site->Url);
    return out;
  }
  // Repeated codes stay in the list, so a test can count refusals as well as name them.
  std::vector<uint16_t> ErrorCodes(const TMessageLog& log) {
    std::vector<uint16_t> out;
    for (const TDoErrorRec& e : SessionErrors(log)) out.push_back(e.Code);
    return out;
  }
};

TEST_F(TourOps, EnumOfTwelveToursTakesStepsOfFiveFiveAndTwo) {
  std::vector<int32_t> ids;
  // Tours 4 and 9 carry the deleted mark; the listing with 0 must still return them among the
  // twelve.
  for (int i = 0; i < 12; ++i) ids.push_back(StoreTour("tour " + std::to_string(i), i == 4 || i == 9));
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* owner = Member(Owner, Source, &log);
  log->Clear();
  OnServer([&] { owner->ToursEnum(70, Source, 0); });
  auto chunks = DriveChunks(owner, *log, 70, chTours);
  // Must stop the test on a mismatch, because chunks[0] and chunks[2] are read below.
  ASSERT_EQ(chunks.size(), 3u);
  std::vector<int> sizes;
  std::vector<int32_t> seen;
  for (const TMessage& chunk : chunks) {
    TEnumTours list;
    TMemoryStream s(chunk.Text);
    ASSERT_TRUE(list.LoadFromStream(s));
    sizes.push_back(list.Count());
    for (const auto& tour : list.Items()) seen.push_back(tour->Id);
  }
  EXPECT_EQ(sizes, (std::vector<int>{5, 5, 2}));
  EXPECT_EQ(seen, ids);
  EXPECT_TRUE(IsFirst(chunks[0]));
  EXPECT_FALSE(HasMore(chunks[2]));

  // Deleted only.
  log->Clear();
  OnServer([&] { owner->ToursEnum(71, Source, 1); });
  chunks = DriveChunks(owner, *log, 71, chTours);
  // Without this the twelve ids of the first listing would still be in front.
  seen.clear();
  for (const TMessage& chunk : chunks) {
    TEnumTours list;
    TMemoryStream s(chunk.Text);
    ASSERT_TRUE(list.LoadFromStream(s));
    for (const auto& tour : list.Items()) seen.push_back(tour->Id);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{ids[4], ids[9]}));
}

TEST_F(TourOps, UpdateStoresANewTourWithItsSitesAndLaterOnlyItsHeader) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* owner = Member(Owner, Source, &log);
  TEnumTour tour;
  tour.Name = "Walk";
  tour.Description = "first";
  // The tour is new, so the 7 sent for "b" matches no site of it and gives way to 2, just as the 0
  // of "a" becomes 1.
  OnServer([&] { owner->ToursUpdate(Source, HeaderText(tour), SitesText({{0, "a"}, {7, "b"}})); });
  auto tours = AllTours();
  ASSERT_EQ(tours.size(), 1u);
  const int32_t id = tours[0]->Id;
  EXPECT_EQ(tours[0]->Name, "Walk");
  EXPECT_EQ(tours[0]->CreatorId, Owner);
  EXPECT_GT(tours[0]->Created, 0);
  ASSERT_EQ(tours[0]->Sites.size(), 2u);
  EXPECT_EQ(tours[0]->Sites[0]->SiteId, 1);
  EXPECT_EQ(tours[0]->Sites[1]->SiteId, 2);  // appended: ids of this tour
  EXPECT_FALSE(Heard(bkTours, ccAdd).empty());

  tour.Id = id;
  tour.Name = "Long walk";
  // An empty sites text leaves the stored sites alone; it does not clear them.
  OnServer([&] { owner->ToursUpdate(Source, HeaderText(tour), {}); });
  tours = AllTours();
  ASSERT_EQ(tours.size(), 1u);
  EXPECT_EQ(tours[0]->Name, "Long walk");
  EXPECT_EQ(SiteUrls(id), (std::vector<std::string>{"a", "b"}));
  // A site added later still gets a fresh id.
  OnServer([&] { owner->ToursUpdate(Source, HeaderText(tour), SitesText({{0, "c"}})); });
  tours = AllTours();
  ASSERT_EQ(tours[0]->Sites.size(), 3u);
  // The header-only update did not restart the numbering: after 1 and 2 comes 3.
  EXPECT_EQ(tours[0]->Sites[2]->SiteId, 3);

  // An unknown tour id changes nothing.
  tour.Id = id + 50;
  OnServer([&] { owner->ToursUpdate(Source, HeaderText(tour), {}); });
  // Still one tour, so an id that matches nothing is not taken as a request to add.
  EXPECT_EQ(AllTours().size(), 1u);
}

TEST_F(TourOps, SitesAreChangedMovedAndRemovedByIdAndIndex) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* owner = Member(Owner, Source, &log);
  TEnumTour tour;
  tour.Name = "Stops";
  // The three zeros become site ids 1, 2 and 3, which the calls below rely on.
  OnServer([&] { owner->ToursUpdate(Source, HeaderText(tour), SitesText({{0, "one"}, {0, "two"}, {0, "three"}})); });
  const int32_t id = AllTours().at(0)->Id;

  OnServer([&] { owner->ToursUpdateSite(Source, id, SitesText({{2, "TWO"}}), {}); });
  EXPECT_EQ(SiteUrls(id), (std::vector<std::string>{"one", "TWO", "three"}));

  // Ids come first, then indexes, then the target: site 3, at index 2, goes to index 0.
  OnServer([&] { owner->ToursMoveSite(Source, id, PackIds({3}), PackIds({2}), 0); });
  EXPECT_EQ(SiteUrls(id), (std::vector<std::string>{"three", "one", "TWO"}));

  // A pair whose index no longer holds its id is skipped.
  OnServer([&] { owner->ToursDeleteSite(Source, id, PackIds({1, 2}), PackIds({1, 0})); });
  EXPECT_EQ(SiteUrls(id), (std::vector<std::string>{"three", "TWO"}));
  // A skipped pair is not reported as an error.
  EXPECT_TRUE(SessionErrors(*log).empty());
}

TEST_F(TourOps, DeleteMarksRestoresAndRemoves) {
  const int32_t a = StoreTour("a"), b = StoreTour("b");
  TRecordedSession* owner = Member(Owner, Source);
  // 999 is no stored tour, yet the other two are still marked. The last argument chooses: 1 marks,
  // 0 takes the mark off, 2 removes the tour.
  OnServer([&] { owner->ToursDelete(Source, PackIds({a, b, 999}), 1); });
  auto tours = AllTours();
  ASSERT_EQ(tours.size(), 2u);
  EXPECT_TRUE(tours[0]->IsDeleted());
  EXPECT_TRUE(tours[1]->IsDeleted());
  EXPECT_EQ(tours[0]->ModifierId, Owner);
  OnServer([&] { owner->ToursDelete(Source, PackIds({a}), 0); });
  OnServer([&] { owner->ToursDelete(Source, PackIds({b}), 2); });
  tours = AllTours();
  ASSERT_EQ(tours.size(), 1u);
  EXPECT_EQ(tours[0]->Id, a);
  EXPECT_FALSE(tours[0]->IsDeleted());
}

TEST_F(TourOps, ListingNeedsViewAndChangesNeedModify) {
  const int32_t id = StoreTour("guarded");
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* other = Member(Other, Source, &log);
  log->Clear();
  OnServer([&] { other->ToursEnum(80, Source, 0); });
  EXPECT_EQ(ErrorCodes(*log), std::vector<uint16_t>{srverr::kTourViewRefused});
  // A refused listing answers twice: with the error and with one chunk whose text is empty.
  auto chunks = log->WithCode(scChunk | chTours);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_TRUE(chunks[0].Text.empty());

  // View alone opens the listing, while the five changes below stay refused.
  Grant(Other, Source, pcProjectAccess, prView);
  log->Clear();
  TEnumTour tour;
  tour.Name = "intruder";
  OnServer([&] {
    other->ToursUpdate(Source, HeaderText(tour), {});
    other->ToursDelete(Source, PackIds({id}), 2);
    other->ToursUpdateSite(Source, id, SitesText({{0, "x"}}), {});
    other->ToursDeleteSite(Source, id, PackIds({1}), PackIds({0}));
    other->ToursMoveSite(Source, id, PackIds({1}), PackIds({0}), 0);
  });
  // Parentheses matter here: five copies of the code, one per call. Braces would make a list of
  // two values.
  EXPECT_EQ(ErrorCodes(*log), std::vector<uint16_t>(5, srverr::kTourModifyRefused));
  auto tours = AllTours();
  ASSERT_EQ(tours.size(), 1u);
  // No site "x" was added; the count above shows that "intruder" was not stored and the tour not
  // removed.
  EXPECT_TRUE(tours[0]->Sites.empty());

  log->Clear();
  OnServer([&] { other->ToursEnum(81, Source, 0); });
  EXPECT_TRUE(SessionErrors(*log).empty());
  chunks = DriveChunks(other, *log, 81, chTours);
  ASSERT_EQ(chunks.size(), 1u);
  // Text in the chunk tells a granted listing from the refused one above.
  EXPECT_FALSE(chunks[0].Text.empty());
}

}  // namespace

// Tours and their sites on the server: new site ids and their notes, pairs
// of index and id that must still match, moves that keep the moved sites
// together, sites whose items are gone, and the deleted mark.
#include "ContentTestUtil.h"

using namespace servertest;

namespace {

std::unique_ptr<TEnumTourSite> Site(uint16_t siteId, uint8_t kind, uint32_t itemId, const std::string& url = {}) {
  auto site = std::make_unique<TEnumTourSite>();
  site->SiteId = siteId;
  site->ItemKind = kind;
  site->ItemId = itemId;
  site->Url = url;
  return site;
}

class TourSites : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    UserId = NewUser("tess");
  }
  // A stored tour whose sites are named by their URLs ("A", "B", ...), with
  // site ids 1, 2, ... and the counter after the last.
  int32_t StoreTour(const std::string& urls) {
    int32_t id = 0;
    OnServer([&] {
      TEnumTour tour;
      tour.Name = "Walk";
      for (char c : urls) tour.Sites.push_back(Site(static_cast<uint16_t>(tour.Sites.size() + 1), 1, 0, {c}));
      tour.Counter = static_cast<uint32_t>(urls.size());
      tour.SiteCount = tour.Counter;
      ASSERT_TRUE(Server->SaveTour(nullptr, Project, false, tour));
      id = tour.Id;
    });
    Forget();
    return id;
  }
  std::string SiteUrls(int32_t tourId) {
    std::string out;
    OnServer([&] {
      TEnumTour tour;
      ASSERT_TRUE(Server->FindTour(Project, tourId, tour));
      for (const auto& site : tour.Sites) out += site->Url;
      EXPECT_EQ(tour.SiteCount, tour.Sites.size());
    });
    return out;
  }
  int32_t UserId = 0;
};

TEST_F(TourSites, NewSitesTakeTheNextIdsAreJournaledAndAnnounced) {
  const int32_t tourId = StoreTour("AB");
  std::vector<std::unique_ptr<TEnumTourSite>> sites;
  sites.push_back(Site(0, 2, 40, "C"));
  sites.push_back(Site(2, 3, 41, "b"));  // a known id: changed in place
  sites.push_back(Site(0, 1, 42, "D"));
  OnServer([&] { ASSERT_TRUE(Server->UpdateTourSites(UserId, Project, sites, tourId)); });
  EXPECT_EQ(sites[0]->SiteId, 3);
  EXPECT_EQ(sites[2]->SiteId, 4);
  EXPECT_EQ(NotedOf(jkTourSite), (std::vector<TNotedId>{{jkTourSite, Project, tourId, 3}, {jkTourSite, Project, tourId, 4}}));
  EXPECT_EQ(SiteUrls(tourId), "AbCD");
  OnServer([&] {
    TEnumTour stored;
    ASSERT_TRUE(Server->FindTour(Project, tourId, stored));
    EXPECT_EQ(stored.Counter, 4u);  // the next new site gets 5
  });

  std::vector<TNotice> notes = Heard(bkTours, ccNote0);
  ASSERT_EQ(notes.size(), 1u);
  TMemoryStream s(notes[0].Data);
  EXPECT_EQ(ReadI32(s), tourId);
  ASSERT_EQ(ReadI32(s), 3);
  for (const char* url : {"C", "b", "D"}) {
    TEnumTourSite site;
    recio::GetRecord(s, kRecordVersion, TEnumTourSite::Tag, site);
    EXPECT_EQ(site.Url, url);
  }
  EXPECT_EQ(s.Remaining(), 0);
  // The tour itself was touched by the user.
  std::vector<TNotice> header = Heard(bkTours, ccUpdate);
  ASSERT_EQ(header.size(), 1u);
  TEnumTour touched;
  ASSERT_TRUE(LoadBlockFromStr(header[0].Data, TEnumTour::HeaderTag,
                               [&](TStream& p, uint16_t v) { touched.ReadHeader(p, v); }));
  EXPECT_EQ(touched.ModifierId, UserId);

  // Only changes: the other note.
  Forget();
  sites.clear();
  sites.push_back(Site(1, 1, 7, "a"));
  OnServer([&] { ASSERT_TRUE(Server->UpdateTourSites(UserId, Project, sites, tourId)); });
  EXPECT_EQ(Heard(bkTours, ccNote1).size(), 1u);
  EXPECT_TRUE(Heard(bkTours, ccNote0).empty());
  EXPECT_TRUE(NotedOf(jkTourSite).empty());
  EXPECT_EQ(SiteUrls(tourId), "abCD");

  OnServer([&] { EXPECT_FALSE(Server->UpdateTourSites(UserId, Project, sites, tourId + 100)); });
}

// Site ids are 16 bits: past 65535 the counter wraps, and a new site never
// gets 0 or the id of a site the tour still holds.
TEST_F(TourSites, NewSiteIdsSkipZeroAndIdsInUseWhenTheCounterWraps) {
  int32_t tourId = 0;
  OnServer([&] {
    TEnumTour tour;
    tour.Sites.push_back(Site(1, 1, 0, "A"));
    tour.Counter = 0xFFFF;
    ASSERT_TRUE(Server->SaveTour(nullptr, Project, false, tour));
    tourId = tour.Id;
    std::vector<std::unique_ptr<TEnumTourSite>> sites;
    sites.push_back(Site(0, 1, 0, "B"));
    ASSERT_TRUE(Server->UpdateTourSites(0, Project, sites, tourId));
    EXPECT_EQ(sites[0]->SiteId, 2);
  });
  EXPECT_EQ(SiteUrls(tourId), "AB");
}

TEST_F(TourSites, RemovingWithAStaleIndexRemovesNothing) {
  const int32_t tourId = StoreTour("ABCD");
  OnServer([&] {
    // Index 1 holds B (id 2), not C (id 3).
    EXPECT_EQ(Server->DeleteTourSites(UserId, Project, {1}, {3}, tourId), 0);
    EXPECT_EQ(Server->DeleteTourSites(UserId, Project, {9, -1}, {2, 1}, tourId), 0);
  });
  EXPECT_EQ(SiteUrls(tourId), "ABCD");
  EXPECT_TRUE(Heard(bkTours).empty());

  // Indexes count in the list the earlier pairs left: B at 1, then D at 2.
  OnServer([&] { EXPECT_EQ(Server->DeleteTourSites(UserId, Project, {1, 2, 0}, {2, 4, 9}, tourId), 2); });
  EXPECT_EQ(SiteUrls(tourId), "AC");
  std::vector<TNotice> notes = Heard(bkTours, ccNote2);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(Int32s(notes[0].Data), (std::vector<int32_t>{tourId, 2, 2, 4, 1, 2}));
  EXPECT_TRUE(Heard(bkTours, ccUpdate).empty());  // stored without a broadcast of the tour
}

TEST_F(TourSites, MovedSitesStayTogetherAndInOrder) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> Indexes;
    std::vector<uint16_t> Ids;
    int32_t Target;
    const char* After;
    int Moved;
  };
  // Sites A..F have ids 1..6; indexes count after the earlier removals.
  const TCase cases[] = {
      {"up before itself", {4, 4}, {5, 6}, 1, "AEFBCD", 2},
      {"down past itself", {1, 1}, {2, 3}, 4, "ADEBCF", 2},
      {"target inside the selection", {1, 3}, {2, 5}, 2, "ACBEDF", 2},
      {"contiguous onto itself", {2, 2}, {3, 4}, 3, "ABCDEF", 2},
      {"target past the end", {0}, {1}, 40, "BCDEFA", 1},
      {"stale pair skipped", {0, 1}, {4, 2}, 4, "ACDEBF", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int32_t tourId = StoreTour("ABCDEF");
    int moved = -1;
    OnServer([&] { moved = Server->MoveTourSites(UserId, Project, c.Target, c.Indexes, c.Ids, tourId); });
    EXPECT_EQ(moved, c.Moved);
    EXPECT_EQ(SiteUrls(tourId), c.After);
    std::vector<TNotice> notes = Heard(bkTours, ccNote3);
    ASSERT_EQ(notes.size(), 1u);
    std::vector<int32_t> values = Int32s(notes[0].Data);
    ASSERT_EQ(values.size(), 3u + 2u * c.Moved);
    EXPECT_EQ(values[0], tourId);
    EXPECT_EQ(values[1], c.Moved);
    EXPECT_EQ(values.back(), c.Target);
  }
  const int32_t tourId = StoreTour("ABC");
  OnServer([&] { EXPECT_EQ(Server->MoveTourSites(UserId, Project, 0, {2}, {1}, tourId), 0); });
  EXPECT_TRUE(Heard(bkTours).empty());
  EXPECT_EQ(SiteUrls(tourId), "ABC");
}

// A tour whose second site points to a deleted snippet loses that site; the
// note lists its site id and the index 1.
TEST_F(TourSites, SitesWhoseItemsAreGoneAreRemovedFromEveryTour) {
  const int32_t bookmark = AddBareRow(TServerTable::Bookmarks, "BookmarkId");
  const int32_t resource = AddBareRow(TServerTable::Resources, "ResourceId");
  const int32_t snippet = AddBareRow(TServerTable::Snippets, "SnippetId");
  int32_t tourA = 0, tourB = 0, tourC = 0;
  OnServer([&] {
    TEnumTour a, b, c;
    a.Sites.push_back(Site(1, 1, bookmark));
    a.Sites.push_back(Site(2, 3, snippet + 10));  // its snippet is gone
    a.Sites.push_back(Site(3, 2, resource));
    b.Sites.push_back(Site(7, 2, resource + 10));
    b.Sites.push_back(Site(8, 9, bookmark));  // not a kind of item
    b.Sites.push_back(Site(9, 3, snippet));
    c.Sites.push_back(Site(1, 1, bookmark));
    for (TEnumTour* t : {&a, &b, &c}) ASSERT_TRUE(Server->SaveTour(nullptr, Project, false, *t));
    tourA = a.Id, tourB = b.Id, tourC = c.Id;
  });
  Forget();
  OnServer([&] { Server->CheckProjectTours(Project); });
  std::vector<TNotice> notes = Heard(bkTours, ccNote2);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(Int32s(notes[0].Data), (std::vector<int32_t>{tourA, 1, 2, 1}));
  EXPECT_EQ(Int32s(notes[1].Data), (std::vector<int32_t>{tourB, 2, 8, 7, 1, 0}));  // last to first
  OnServer([&] {
    TEnumTour a, b, c;
    ASSERT_TRUE(Server->FindTour(Project, tourA, a));
    ASSERT_TRUE(Server->FindTour(Project, tourB, b));
    ASSERT_TRUE(Server->FindTour(Project, tourC, c));
    EXPECT_EQ(a.Sites.size(), 2u);
    ASSERT_EQ(b.Sites.size(), 1u);
    EXPECT_EQ(b.Sites[0]->SiteId, 9);
    EXPECT_EQ(c.Sites.size(), 1u);
  });
  EXPECT_TRUE(Heard(bkTours, ccUpdate).empty());

  // Nothing left to clean: nothing heard.
  Forget();
  OnServer([&] { Server->CleanProjectTours(Project); });
  EXPECT_TRUE(Heard(bkTours).empty());
}

TEST_F(TourSites, TheDeletedMarkChangesOnlyWhenItDiffers) {
  const int32_t tourId = StoreTour("A");
  auto setMode = [&](int mode) {
    bool ok = false;
    OnServer([&] {
      TEnumTour tour;
      ASSERT_TRUE(Server->FindTour(Project, tourId, tour));
      ok = Server->SetTourDeleted(UserId, Project, mode, tour);
    });
    return ok;
  };
  auto flags = [&] {
    uint32_t f = 0;
    OnServer([&] {
      TEnumTour tour;
      if (Server->FindTour(Project, tourId, tour)) f = tour.Flags;
    });
    return f;
  };
  EXPECT_TRUE(setMode(1));
  EXPECT_EQ(flags(), tfDeleted);
  EXPECT_EQ(Heard(bkTours, ccUpdate).size(), 1u);
  EXPECT_TRUE(setMode(1));
  EXPECT_EQ(Heard(bkTours, ccUpdate).size(), 1u);  // already marked: nothing stored
  EXPECT_TRUE(setMode(0));
  EXPECT_EQ(flags(), 0u);
  EXPECT_EQ(Heard(bkTours, ccUpdate).size(), 2u);
  EXPECT_FALSE(setMode(5));
  EXPECT_EQ(RowCount(TServerTable::Tours), 1);
  EXPECT_TRUE(setMode(2));
  EXPECT_EQ(RowCount(TServerTable::Tours), 0);
  std::vector<TNotice> gone = Heard(bkTours, ccDelete);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].Data, IdText(tourId));
}

}  // namespace

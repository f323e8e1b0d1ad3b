// Bookmarks, resources, tours and the connection records.
#include <gtest/gtest.h>

#include <cstring>

#include "HubTape.h"
#include "RecordSamples.h"
#include "core/TimeUtils.h"
#include "core/records/ResourceFields.h"

namespace {

// --- bookmarks ---------------------------------------------------------------

TEST(BookmarksComments, EditComment) {
  // An index within the list edits that comment, and an index equal to the count appends one. Text
  // that is unchanged, an empty new text and an index outside that span return false and leave the
  // number of comments as it was.
  struct TRow {
    const char* Name;
    int Index;
    std::string Text;
    bool Result;
    size_t Count;
  } rows[] = {
      {"same text", 0, "first", false, 1},
      {"other letter case counts as a change", 0, "FIRST", true, 1},
      {"append at the count", 1, "second", true, 2},
      {"append with an empty text", 1, "", false, 1},
      {"beyond the count", 2, "x", false, 1},
      {"negative", -1, "x", false, 1},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TEnumBookmark bookmark;
    bookmark.Comments.push_back({1, "first", 0, 7, 1.0});
    // Taken before the call, so that the new time can be checked without knowing the exact clock
    // value.
    double before = NowUTC();
    EXPECT_EQ(bookmark.EditComment(row.Index, row.Text, 9), row.Result);
    ASSERT_EQ(bookmark.Comments.size(), row.Count);
    if (!row.Result) continue;
    const TBookmarkCommentRec& c = bookmark.Comments[row.Index];
    EXPECT_EQ(c.Text, row.Text);
    EXPECT_GE(c.Time, before);
    // An edit keeps the original author, user 7, although user 9 makes the change. A new comment
    // belongs to user 9 and has id 0 until one is assigned.
    if (row.Index == 0) {
      EXPECT_EQ(c.Flags, bcfChanged);
      EXPECT_EQ(c.UserId, 7u);
    } else {
      EXPECT_EQ(c.Flags, bcfNew);
      EXPECT_EQ(c.Id, 0);
      EXPECT_EQ(c.UserId, 9u);
    }
  }
}

TEST(BookmarksComments, TextOfAllComments) {
  TEnumBookmark bookmark;
  // A line break pair becomes one space, and another space separates the comments. The lone
  // carriage return at the end is not a pair and stays in the text.
  bookmark.Comments = {{1, "line one\r\nline two", 0, 0, 0}, {2, "tail\r", 0, 0, 0}};
  EXPECT_EQ(bookmark.GetCommentsText(), "line one line two tail\r");
  EXPECT_EQ(bookmark.GetComment(1)->Id, 2);
  EXPECT_EQ(bookmark.GetComment(2), nullptr);
}

TEST(BookmarksList, IndexOfURLIsExact) {
  TEnumBookmarks bookmarks;
  for (int id : {1, 2}) samples::Fill(*bookmarks.AddNew(), id);
  // Addresses are compared letter by letter, so the same address in capitals is not found, unlike
  // the file name and tour name lookups further down.
  EXPECT_EQ(bookmarks.IndexOfURL("https://example.invalid/2"), 1);
  EXPECT_EQ(bookmarks.IndexOfURL("HTTPS://EXAMPLE.INVALID/2"), -1);
}

TEST(BookmarksRecord, TableBlobWithoutCreationTimeGetsTheCallersTime) {
  TEnumBookmark source;
  samples::Fill(source);
  // A creation time of zero counts as not stored, and the reader then uses the time passed in by
  // its caller.
  source.CreatedTime = 0;
  std::string blob;
  ASSERT_TRUE(SaveBlockToStr(120, TEnumBookmark::Tag, [&](TStream& s, uint16_t v) { source.WriteTableBlob(s, v); }, blob));
  TEnumBookmark back;
  ASSERT_TRUE(
      LoadBlockFromStr(blob, TEnumBookmark::Tag, [&](TStream& s, uint16_t v) { back.ReadTableBlob(s, v, 45123.5); }));
  EXPECT_EQ(back.CreatedTime, 45123.5);
}

// --- resources ---------------------------------------------------------------

TEST(ResourcesList, FindByIdAndRevision) {
  TEnumResources resources;
  // Id 7 comes in two revisions and Merge keeps both, so a resource is identified by id and
  // revision together.
  for (auto [id, revision] : {std::pair{3, 1}, {7, 1}, {7, 2}, {9, 1}}) {
    auto r = std::make_unique<TEnumResource>();
    r->Id = id;
    r->Revision = revision;
    resources.Merge(std::move(r));
  }
  // A revision of 0 or -1 means the first one with that id, here index 1. A positive revision must
  // match exactly: 7 with revision 3 finds nothing and does not fall back to 2.
  struct TRow {
    int32_t Id, Revision;
    int Index;
  } rows[] = {{7, 0, 1}, {7, -1, 1}, {7, 1, 1}, {7, 2, 2}, {7, 3, -1}, {8, 0, -1}};
  for (const TRow& row : rows) {
    int index = -1;
    TEnumResource* found = resources.FindById(row.Id, row.Revision, &index);
    EXPECT_EQ(found ? index : -1, row.Index) << row.Id << "/" << row.Revision;
  }
}

TEST(ResourcesList, FindByFileNameTakesLiveResourcesOnly) {
  TEnumResources resources;
  // Resources 1 and 2 bear the wanted name and stand ahead of 3, so finding 3 shows that their
  // flags ruled them out, while the bits in 0x50 do not. Folders are stripped from both the stored
  // and the searched path, and letter case is ignored.
  struct TItem {
    int32_t Id;
    uint8_t Flags;
    const char* File;
  } items[] = {{1, 0x80, "REPORT.DOC"}, {2, 0x02, "report.doc"}, {3, 0x50, "/srv/share/REPORT.DOC"}, {4, 0, "x.doc"}};
  for (const TItem& item : items) {
    TEnumResource* r = resources.AddNew();
    r->Id = item.Id;
    r->Flags = item.Flags;
    r->FileName = item.File;
  }
  ASSERT_NE(resources.FindByFileName("/home/user/report.doc"), nullptr);
  EXPECT_EQ(resources.FindByFileName("/home/user/report.doc")->Id, 3);
  EXPECT_EQ(resources.FindByFileName("missing.doc"), nullptr);
}

TEST(ResourcesList, FindByFileNameReadsTheAddedNameBeforeTheStoredOne) {
  TEnumResources resources;
  const struct {
    int32_t Id;
    const char* Stored;
    const char* Added;
  } items[] = {{1, "res000001AbCdEf.dat", "Lens Report.pdf"}, {2, "plan.doc", ""}, {3, "old.doc", "renamed.doc"}};
  for (const auto& item : items) {
    TEnumResource* r = resources.AddNew();
    r->Id = item.Id;
    SetStoredFileName(*r, item.Stored);
    SetAddedFileName(*r, item.Added);
  }
  // An added name hides the stored one: resource 3 answers to "renamed.doc" and no longer to
  // "old.doc". The stored name counts when the added one is empty, as with "plan.doc".
  const struct {
    const char* Path;
    int32_t Id;  // 0: none
  } finds[] = {{"/home/user/lens report.pdf", 1}, {"plan.doc", 2}, {"renamed.doc", 3},
               {"res000001AbCdEf.dat", 0}, {"old.doc", 0}};
  for (const auto& f : finds) {
    const TEnumResource* found = resources.FindByFileName(f.Path);
    EXPECT_EQ(found ? found->Id : 0, f.Id) << f.Path;
  }
}

// --- tours -------------------------------------------------------------------

std::unique_ptr<TEnumTourSite> Site(uint16_t id, const std::string& url = {}) {
  auto site = std::make_unique<TEnumTourSite>();
  site->SiteId = id;
  site->Url = url;
  return site;
}

// Provides one tour with six sites whose addresses are the letters A to F, so that Order() shows
// an arrangement as a short string. The tape starts empty for each test.
class ToursSites : public testing::Test {
 protected:
  void SetUp() override {
    tours.HookId = hidTours;
    auto tour = std::make_unique<TEnumTour>();
    tour->Id = 4;
    tour->Name = "Walk";
    for (uint16_t id = 1; id <= 6; ++id) tour->Sites.push_back(Site(id, std::string(1, char('A' + id - 1))));
    tour->SiteCount = 6;
    // The local variable hides the member of the same name and is empty after the move, so the
    // member takes the pointer that Merge returns. The list owns the tour.
    this->tour = tours.Merge(std::move(tour));
    tape.Reset();
  }
  std::string Order() const {
    std::string order;
    for (const auto& s : tour->Sites) order += s->Url;
    return order;
  }
  // Declared before the list and therefore destroyed after it, so the tape is still there when the
  // list clears itself.
  THubTape tape{hidTours, hidTourSites};
  TEnumTours tours;
  TEnumTour* tour = nullptr;
};

TEST_F(ToursSites, MergeOfAnExistingTourKeepsItsSites) {
  auto incoming = std::make_unique<TEnumTour>();
  incoming->Id = 4;
  incoming->Name = "Renamed";
  // Merging a known tour updates its own fields, but the sites that come along are dropped: site
  // 99 does not appear and the six old ones stay.
  incoming->Sites.push_back(Site(99));
  EXPECT_EQ(tours.Merge(std::move(incoming)), tour);
  EXPECT_EQ(tour->Name, "Renamed");
  EXPECT_EQ(Order(), "ABCDEF");
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccPreUpdate, ccUpdate}));
  EXPECT_EQ(tape.Events[0].HookId, hidTours);
}

TEST_F(ToursSites, MergeSite) {
  // MergeSite takes the pointer by reference and empties it once the list has used the site. With
  // an unknown tour the caller still owns the site and can use it again, as happens below.
  std::unique_ptr<TEnumTourSite> stray = Site(2, "Z");
  EXPECT_EQ(tours.MergeSite(77, stray), nullptr);  // unknown tour: nothing, the site stays with the caller
  ASSERT_NE(stray, nullptr);
  EXPECT_TRUE(tape.Events.empty());

  // Site 2 exists, so its contents are replaced in place and B turns into Z at the same address.
  // Site 9 is unknown and goes to the end, which raises SiteCount to 7.
  TEnumTourSite* kept = tour->Sites[1].get();
  EXPECT_EQ(tours.MergeSite(4, stray), kept);
  EXPECT_EQ(stray, nullptr);
  EXPECT_EQ(Order(), "AZCDEF");
  auto added = Site(9, "G");
  TEnumTourSite* raw = added.get();
  EXPECT_EQ(tours.MergeSite(4, added), raw);
  EXPECT_EQ(tour->SiteCount, 7u);
  ASSERT_EQ(tape.Codes(), (std::vector<int32_t>{ccPreUpdate, ccUpdate, ccAdd}));
  // Changes to sites are announced under their own hook id, although the sender is the tour list.
  for (const TAnnounced& e : tape.Events) EXPECT_EQ(e.HookId, hidTourSites);
  EXPECT_EQ(tape.Events[2].Sender, &tours);
}

TEST_F(ToursSites, DeleteSites) {
  // One pair: no bracket; an index that no longer holds the id keeps its site.
  uint16_t ids[] = {2, 5};
  int32_t one[] = {1};
  // Ids and indexes are read in pairs, and a site goes only if the index still holds that id.
  // Index 1 holds B with id 2, so it is removed.
  tours.DeleteSites(4, std::span(ids, 1), one);
  EXPECT_EQ(Order(), "ACDEF");
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccDelete}));
  tape.Reset();
  // Two pairs open a bracket even when neither of them matches.
  int32_t two[] = {0, 0};  // index 0 holds A (id 1), not 2 or 5
  tours.DeleteSites(4, ids, two);
  EXPECT_EQ(Order(), "ACDEF");
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccBeginUpdate, ccEndUpdate}));
  EXPECT_EQ(tour->SiteCount, 6u);  // left as it was
}

TEST_F(ToursSites, MoveSitesBeforeThemselves) {
  uint16_t ids[] = {5, 6};  // E and F
  // The second index counts after the first site has been taken out: once E leaves index 4, F
  // moves from 5 to 4. The pair is then placed ahead of B, which stood at the target index 1.
  int32_t indexes[] = {4, 4};
  tours.MoveSites(4, ids, indexes, 1);
  EXPECT_EQ(Order(), "AEFBCD");
  ASSERT_EQ(tape.Codes(), (std::vector<int32_t>{ccBeginUpdate, ccUpdate, ccUpdate, ccEndUpdate}));
  // The text of each update event holds the target place as four raw bytes, not as digits, and
  // both sites report the same place, 1.
  for (int i : {1, 2}) {
    int32_t place = -1;
    ASSERT_EQ(tape.Events[i].Text.size(), 4u);
    std::memcpy(&place, tape.Events[i].Text.data(), 4);
    EXPECT_EQ(place, 1);
  }
}

TEST_F(ToursSites, MoveSitesAfterThemselves) {
  uint16_t ids[] = {2, 3};  // B and C
  int32_t indexes[] = {1, 1};
  // Moving down, the sites land behind the one that stood at the target. B and C leave A, D, E and
  // F, and index 4 was E, so they follow it. Moving up, as above, puts them in front of it.
  tours.MoveSites(4, ids, indexes, 4);
  EXPECT_EQ(Order(), "ADEBCF");
}

TEST_F(ToursSites, NamesSkipDeletedTours) {
  auto other = std::make_unique<TEnumTour>();
  other->Id = 8;
  other->Name = "Gone";
  // A deleted tour stays in the list but is left out of the names and can't be found by name.
  // DeleteIds removes the record itself, which brings the count from two to one.
  other->Flags = tfDeleted;
  tours.Merge(std::move(other));
  EXPECT_EQ(tours.GetNames(), (std::vector<std::pair<std::string, int32_t>>{{"Walk", 4}}));
  EXPECT_EQ(tours.FindByName("WALK"), tour);
  EXPECT_EQ(tours.FindByName("gone"), nullptr);
  EXPECT_EQ(tours.FindSite(tour, 3)->Url, "C");
  int32_t ids[] = {8};
  tours.DeleteIds(ids);
  EXPECT_EQ(tours.Count(), 1);
}

// --- connection records ---------------------------------------------------------

TEST(ConnInfoConfig, AssignKeepsTheTargetsHttpsKey) {
  TServerConfig source, target;
  samples::Fill(source);
  // The key belongs to the receiving configuration, so Assign copies the other settings around it.
  target.HttpsKey = "mine";
  target.Changed = 1;
  target.Assign(source);
  EXPECT_EQ(target.HttpsKey, "mine");
  EXPECT_EQ(target.ServerPorts, source.ServerPorts);
  EXPECT_EQ(target.Limits, source.Limits);
  EXPECT_EQ(target.NavHistoryLimit(), 500u);
}

TEST(ConnInfoConnections, Lookups) {
  TEnumConnections list;
  // Session 10 has user 7 and project 3, the reverse of the others, so a lookup that mixes up the
  // two numbers would return it. Sessions 11 and 12 both match project 7 and user 3, and the first
  // one wins.
  struct TSession {
    uint32_t Session;
    uint16_t User, Project;
  } sessions[] = {{10, 7, 3}, {11, 3, 7}, {12, 3, 7}, {13, 4, 7}};
  for (const TSession& s : sessions) {
    auto c = std::make_unique<TEnumConnection>();
    c->Session = s.Session;
    c->UserId = s.User;
    c->ProjectId = s.Project;
    list.Merge(std::move(c));
  }
  int index = 99;
  EXPECT_EQ(list.FindByUserAndProject(7, 3, &index)->Session, 11u);  // project 7, user 3
  EXPECT_EQ(index, 1);
  // 0x10007 is 7 once cut to 16 bits, so it finds the same session as before.
  EXPECT_EQ(list.FindByUserAndProject(0x10007, 3)->Session, 11u);  // the low 16 bits, as stored
  // A miss sets the index to -1 here, whereas FindById on the folders reports an insertion index.
  EXPECT_EQ(list.FindByUserAndProject(9, 9, &index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(list.CountInProject(7), 3);
  EXPECT_EQ(list.FindBySession(14, &index), nullptr);
  EXPECT_EQ(index, -1);
  ASSERT_TRUE(list.IndexOf(list.FindBySession(12), index));
  EXPECT_EQ(index, 2);

  THubTape tape({hidConnections});
  // The hook id is set after the merges, so those were not announced and the tape needs no reset.
  list.HookId = hidConnections;
  // Session 99 is unknown and passes without an event. Unlike DeleteIds, this call announces no
  // bracket around its deletions.
  uint32_t gone[] = {11, 99, 13};
  list.DeleteSessions(gone);
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccDelete, ccDelete}));
  EXPECT_EQ(list.Count(), 2);
}

}  // namespace

// The shared routines of the workspace views: tip texts byte for byte, the
// rating a tip and a sort see, week folders seen from a fixed today in a
// fixed time zone, the site of a URL, and the two three-way compares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "core/TimeUtils.h"
#include "core/UrlUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "core/records/EnumUser.h"
#include "core/records/ProjectCategories.h"
#include "workspace/ItemTips.h"

namespace {

// Only users 3 and 4 and category 2 can be found, so ids such as 99, 8 or 77 in a test bring out
// the fallback texts.
class ItemTips : public testing::Test {
 protected:
  ItemTips() {
    for (auto [id, name] : {std::pair{3, "Ann Smith"}, std::pair{4, "Bo Chen"}}) {
      auto user = std::make_unique<TEnumUser>();
      user->Id = id;
      user->FullName = name;
      Users.Merge(std::move(user));
    }
    Categories.AddWithId("Lasers", 2);
  }
  TEnumUsers Users;
  TProjectCategories Categories;
};

TEnumBookmark TipBookmark() {
  TEnumBookmark b;
  b.Description = "Laser optics";
  b.Url = "http://127.0.0.1/l";
  b.CreatorId = 3;
  b.Rating = 40;
  b.Visits = 5;
  b.CategoryId = 2;
  // Indexed by rating mode: mode 1 reads -1, mode 2 reads 17, mode 4 reads 250. None equals
  // Rating, so a wrong choice shows in the text.
  b.Measures = {11, -1, 17, 0, 250};
  return b;
}

TEST_F(ItemTips, BookmarkTipShowsTheRatingOfTheModeByteForByte) {
  struct Case {
    uint8_t Unknown;
    int32_t Mode;
    int32_t CreatorId;
    int32_t CategoryId;
    const char* Text;
  };
  // With the unknown mark set, the mode picks a measure: mode 2 gives 17, mode 1 gives -1 and so
  // the word unrated, and mode 255 is outside the five measures and falls back to Rating, 40. With
  // the mark clear the mode is ignored, so mode 4 shows 40 and not 250.
  const Case cases[] = {
      {1, 2, 3, 2, "Description: Laser optics\x0A\x0DURL: http://127.0.0.1/l\x0A\x0DUser: Ann Smith, Rating: 17, Visits: 5, Category: Lasers"},
      {1, 1, 3, 2, "Description: Laser optics\x0A\x0DURL: http://127.0.0.1/l\x0A\x0DUser: Ann Smith, Rating: unrated, Visits: 5, Category: Lasers"},
      {1, 255, 3, 2, "Description: Laser optics\x0A\x0DURL: http://127.0.0.1/l\x0A\x0DUser: Ann Smith, Rating: 40, Visits: 5, Category: Lasers"},
      {0, 2, 4, 2, "Description: Laser optics\x0A\x0DURL: http://127.0.0.1/l\x0A\x0DUser: Bo Chen, Rating: 40, Visits: 5, Category: Lasers"},
      {0, 4, 99, 77, "Description: Laser optics\x0A\x0DURL: http://127.0.0.1/l\x0A\x0DUser: ??, Rating: 40, Visits: 5, Category: Unknown"},
  };
  for (const Case& c : cases) {
    TEnumBookmark b = TipBookmark();
    b.RatingUnknown = c.Unknown;
    b.CreatorId = c.CreatorId;
    b.CategoryId = c.CategoryId;
    EXPECT_EQ(BookmarkTipText(b, kBookmarkTipTemplate, c.Mode, &Users, &Categories), c.Text) << c.Mode;
  }
  // The line break is a line feed, then a carriage return.
  const std::string tip = BookmarkTipText(TipBookmark(), kBookmarkTipTemplate, 0, &Users, &Categories);
  EXPECT_EQ(tip.substr(tip.find("optics") + 6, 2), std::string("\n\r"));
}

TEST_F(ItemTips, RatingFollowsTheUnknownMarkAndTheMode) {
  struct Case {
    uint8_t Unknown;
    int32_t Mode;
    int32_t Rating;
    const char* Text;
  };
  const Case cases[] = {
      {1, 0, 11, "11"},   {1, 1, -1, "unrated"}, {1, 4, 250, "250"}, {1, 255, 40, "40"},
      {1, 7, 40, "40"},   {0, 0, 40, "40"},      {0, 255, 40, "40"},
  };
  for (const Case& c : cases) {
    TEnumBookmark b = TipBookmark();
    b.RatingUnknown = c.Unknown;
    EXPECT_EQ(BookmarkRating(b, c.Mode), c.Rating) << int(c.Unknown) << " mode " << c.Mode;
    // The word for -1 comes in this second step; BookmarkRating itself hands on the plain number.
    EXPECT_EQ(RatingText(BookmarkRating(b, c.Mode)), c.Text) << int(c.Unknown) << " mode " << c.Mode;
  }
}

TEST_F(ItemTips, UrlResourceAndSnippetTipsByteForByte) {
  TEnumUrl entry;
  entry.Title = "Fibre & glass";
  entry.Url = "http://127.0.0.1/f";
  entry.UserId = 4;
  // A URL entry takes its measure straight from the mode, here 3 for mode 2. Mode 3 reads -1,
  // which prints as a number, unlike the unrated of a bookmark tip.
  entry.Measures = {1, 2, 3, -1, 5};
  EXPECT_EQ(UrlTipText(entry, kUrlTipTemplate, 2, &Users),
            "Title: Fibre & glass\x0A\x0DURL: http://127.0.0.1/f\x0A\x0DUser: Bo Chen, Rating: 3");
  EXPECT_EQ(UrlTipText(entry, kUrlTipTemplate, 3, &Users),
            "Title: Fibre & glass\x0A\x0DURL: http://127.0.0.1/f\x0A\x0DUser: Bo Chen, Rating: -1");
  entry.UserId = 5;
  EXPECT_EQ(UrlTipText(entry, kUrlTipTemplate, 0, nullptr),
            "Title: Fibre & glass\x0A\x0DURL: http://127.0.0.1/f\x0A\x0DUser: ??, Rating: 1");

  TEnumResource resource;
  resource.Description = "Spectra table";
  resource.CreatorId = 3;
  EXPECT_EQ(ResourceTipText(resource, kResourceTipTemplate, &Users), "Description: Spectra table\x0A\x0DUser: Ann Smith");
  TEnumSnippet snippet;
  snippet.Caption = "Quote";
  snippet.CreatorId = 8;
  EXPECT_EQ(SnippetTipText(snippet, kSnippetTipTemplate, &Users), "Title: Quote\x0A\x0DUser: ??");
  // A template that does not take the fields gives no tip.
  EXPECT_EQ(SnippetTipText(snippet, "%d %d %d", &Users), "");
}

// Runs the test body in a fixed time zone and restores the one before.
class TTimeZoneScope {
 public:
  // The old value is copied before setenv runs, because the pointer from getenv may not survive a
  // change of the variable. tzset then makes the C library take up the new zone.
  explicit TTimeZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) fSaved = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // A TZ that was not set is removed again, since an empty string would count as a value of its
  // own. Without the second tzset later tests could still compute in this zone.
  ~TTimeZoneScope() {
    if (fSaved)
      setenv("TZ", fSaved->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> fSaved;
};

// Gives a date as a count of days; callers add the time of day as a fraction. A date that cannot
// be encoded fails the test but does not stop it.
double CalendarDay(int year, int month, int day) {
  TDateFields f;
  f.Year = year;
  f.Month = month;
  f.Day = day;
  double value = 0;
  EXPECT_TRUE(TryEncodeDateTime(f, value));
  return value;
}

TEST(WeekFolders, GroupByDayThisWeekAndByWeekBeforeIt) {
  TTimeZoneScope zone("JST-9");  // nine hours east of UTC, no daylight time
  const int32_t today = static_cast<int32_t>(CalendarDay(2025, 3, 5));  // a Wednesday
  const double nineHours = 9.0 / 24;
  struct Case {
    double Utc;
    const char* Caption;
    int32_t Key;
  };
  // Noon is 0.5 of a day, less 0.375 for the nine hours, so the UTC value is the same date plus
  // 0.125, or 03:00.
  const auto localNoon = [&](int y, int m, int d) { return CalendarDay(y, m, d) + 0.5 - nineHours; };
  // Weeks begin on Monday. A day of the current week is keyed by its own day number, an earlier
  // one by the Monday of its week: Sunday 2 March belongs to the week of 24 February, nine days
  // before the 5th, hence today - 9. The local day decides: 16:00 UTC on the 2nd is already 01:00
  // on Monday the 3rd, while 14:00 is still 23:00 on Sunday.
  const Case cases[] = {
      {localNoon(2025, 3, 5), "Today (Wednesday 05Mar2025)", today},
      {localNoon(2025, 3, 7), "Friday (07Mar2025)", today + 2},  // after today: its own day
      {localNoon(2025, 3, 3), "Monday (03Mar2025)", today - 2},
      {localNoon(2025, 3, 2), "Last Week (Monday 24Feb2025)", today - 9},
      {localNoon(2025, 2, 24), "Last Week (Monday 24Feb2025)", today - 9},
      {localNoon(2025, 2, 23), "2 weeks ago (Monday 17Feb2025)", today - 16},
      {localNoon(2025, 2, 16), "3 weeks ago (Monday 10Feb2025)", today - 23},
      // 20:00 UTC on the 4th is 05:00 on the 5th here; 16:00 UTC on the 5th is the 6th.
      {CalendarDay(2025, 3, 4) + 20.0 / 24, "Today (Wednesday 05Mar2025)", today},
      {CalendarDay(2025, 3, 5) + 16.0 / 24, "Thursday (06Mar2025)", today + 1},
      {CalendarDay(2025, 3, 2) + 16.0 / 24, "Monday (03Mar2025)", today - 2},
      {CalendarDay(2025, 3, 2) + 14.0 / 24, "Last Week (Monday 24Feb2025)", today - 9},
  };
  for (const Case& c : cases) {
    int32_t key = 0;
    std::string caption;
    WeekFolderName(c.Utc, key, caption, today);
    EXPECT_EQ(caption, c.Caption) << c.Utc;
    EXPECT_EQ(key, c.Key) << c.Caption;
  }
}

TEST(UrlSites, HostAsWrittenAndTheFileUrlStandIn) {
  struct Case {
    const char* Url;
    const char* Site;
  };
  // The site drops user part, port and path but keeps the letter case. For a file URL it is the
  // drive, with d| turned into d:, or the server of a share, and localhost when there is neither.
  const Case cases[] = {
      {"http://WWW.Example.COM:8080/x", "WWW.Example.COM"},
      {"https://user:pw@127.0.0.1/a?b", "127.0.0.1"},
      {"ftp://Files.example.org", "Files.example.org"},
      {"file:///C:/a", "C:"},
      {"file:///d|/a/b", "d:"},
      {"file://fs1/share/a", "fs1"},
      {"file:///home/a", "localhost"},
      {"file:///", "localhost"},
  };
  for (const Case& c : cases) {
    TURLParts parts;
    ASSERT_TRUE(CrackURL(c.Url, parts)) << c.Url;
    EXPECT_EQ(UrlSiteName(parts), c.Site) << c.Url;
  }
}

TEST(KeyCompares, SignedThreeWay) {
  struct Case {
    double A, B;
    int Result;
  };
  // The last pair is the smallest and the largest 32-bit value. Subtracting them would give
  // -4294967295, which wraps to 1 and has the wrong sign. Doubles hold these integers exactly, so
  // the casts lose nothing.
  for (const Case& c : {Case{-5, 3, -1}, Case{3, 3, 0}, Case{3, -5, 1}, Case{-2147483647.0 - 1, 2147483647.0, -1}}) {
    EXPECT_EQ(CompareKeys(static_cast<int32_t>(c.A), static_cast<int32_t>(c.B)), c.Result) << c.A << " " << c.B;
  }
  // The first pair is a quarter of a day apart on the same day, so cutting the times to whole days
  // would wrongly make them equal.
  for (const Case& c : {Case{45721.25, 45721.5, -1}, Case{45721.5, 45721.5, 0}, Case{1.0, -1.0, 1}})
    EXPECT_EQ(CompareTimes(c.A, c.B), c.Result) << c.A << " " << c.B;
}

}  // namespace

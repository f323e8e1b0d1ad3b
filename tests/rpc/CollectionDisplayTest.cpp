// What views show of client records: image indexes, local date texts, the
// tours menu model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include <fmt/format.h>

#include "core/TimeUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "core/records/ResourceFields.h"
#include "core/records/EnumTours.h"
#include "rpc/CollectionDisplay.h"
#include "tests/TimeZoneScope.h"

namespace {


// Checks the pure display helpers: image numbers for addresses, bookmarks, folders and resources,
// date texts in the local zone, and the nested menu of tours. Most tests walk a table of inputs
// and expected results, where the order of precedence between flags shows in the rows that set
// several at once. The menu tests fill a tour list through AddTour, build the model from it and
// compare captions, tags and click handlers. Date values are encoded as UTC here and fail the
// running test if the fields are not a valid date.
double DateTime(int year, int month, int day, int hour, int minute, int second, int millis = 0) {
  TDateFields fields{year, month, day, hour, minute, second, millis};
  double value = 0;
  EXPECT_TRUE(TryEncodeDateTime(fields, value));
  return value;
}

// Only the captions of the given level are taken; submenus are left out, so each level is compared
// by itself.
std::vector<std::string> Captions(const std::vector<TMenuModelItem>& items) {
  std::vector<std::string> captions;
  for (const TMenuModelItem& item : items) captions.push_back(item.Caption);
  return captions;
}

// Merge takes ownership of the tour. The tests below read the tours back in caption order,
// whatever the order of these calls.
void AddTour(TEnumTours& tours, int32_t id, const std::string& name, uint32_t flags = 0) {
  auto tour = std::make_unique<TEnumTour>();
  tour->Id = id;
  tour->Name = name;
  tour->Flags = flags;
  tours.Merge(std::move(tour));
}

}  // namespace

TEST(CollectionDisplay, UrlImageIndexByScheme) {
  const struct {
    const char* Url;
    uint8_t Flags;
    int32_t Image;
  } cases[] = {
      {"http://example.com/", 0, 8},   {"https://example.com/", 0, 8}, {"ftp://files.example.com/a", 0, 27},
      {"gopher://old.example.com/", 0, 27}, {"file:///home/a.txt", 0, 26}, {"news:comp.lang", 0, 31},
      {"mailto:a@example.com", 0, 30}, {"javascript:void(0)", 0, 23},   {"not a url at all", 0, 23},
      {"", 0, 23},                     {"http://example.com/", 0x80, 29}, {"mailto:a@example.com", 0xFF, 29},
      {"http://example.com/", 0x7F, 8},
  };
  // Flag 0x80 overrides the scheme, so a mail address with 0xFF gives 29 and not 30. With 0x7F
  // that bit is clear and the web address keeps 8.
  for (const auto& c : cases) EXPECT_EQ(UrlImageIndex(c.Url, c.Flags), c.Image) << c.Url << " flags " << int(c.Flags);
}

TEST(CollectionDisplay, BookmarkStateImageTakesTheFirstThatApplies) {
  const struct {
    uint8_t Status;
    int32_t Visits;
    int32_t Image;
  } cases[] = {
      {0x00, 3, -1}, {0x00, 0, 23}, {0x40, 0, 24}, {0x40 | 0x20 | 0x08 | 0x80, 3, 24},
      {0x20, 3, 23}, {0x08, 0, 23}, {0x08 | 0x80, 3, 25}, {0x80, 3, 22}, {0x01 | 0x02 | 0x04 | 0x10, 1, -1},
  };
  for (const auto& c : cases) {
    TEnumBookmark bookmark;
    bookmark.Status = c.Status;
    bookmark.Visits = c.Visits;
    // Bit 0x40 wins over all others, then 0x20 or no visits gives 23. Status 0x88 with 3 visits
    // gives 25, while 0x80 alone gives 22; bits 0x01, 0x02, 0x04 and 0x10 have no image.
    EXPECT_EQ(BookmarkStateImageIndex(bookmark), c.Image) << "status " << int(c.Status) << " visits " << c.Visits;
  }
}

TEST(CollectionDisplay, FolderImagesByKindAndState) {
  const struct {
    uint8_t Kind;
    int32_t Closed, Open;
  } cases[] = {
      {0, 4, 4},   {9, 4, 4},   {1, 15, 15}, {2, 6, 6},  {3, 43, 43}, {5, 5, 5},
      {6, 11, 11}, {7, 10, 10}, {8, 34, 34}, {16, 0, 1}, {4, 7, 7},   {17, 7, 7}, {255, 7, 7},
  };
  for (const auto& c : cases) {
    TEnumFolder node;
    node.Kind = c.Kind;
    // Kind 16 is the one row whose open and closed images differ. Kinds without an image of their
    // own, such as 4, 17 and 255, fall back to 7.
    EXPECT_EQ(FolderImageIndex(node, false), c.Closed) << "kind " << int(c.Kind);
    EXPECT_EQ(FolderImageIndex(node, true), c.Open) << "kind " << int(c.Kind);
  }
  TEnumFolder node;
  // Every flag but the deleted one is set, to show that no other bit brings up the state image.
  node.Flags = 0xFF & ~ffDeleted;
  EXPECT_EQ(FolderStateImageIndex(node), -1);
  node.Flags = ffDeleted;
  EXPECT_EQ(FolderStateImageIndex(node), 24);
}

TEST(CollectionDisplay, ResourceImageIndex) {
  EXPECT_EQ(ResourceImageIndex(nullptr), 38);
  const struct {
    uint8_t Flags;
    const char* FileName;
    int32_t Image;
  } cases[] = {
      {0, "notes.txw", 38}, {0, "NOTES.TXW", 38}, {0, "report.pdf", 16}, {0, "", 16},
      {0, "txw", 16},       {0, "a.txw.bak", 16}, {0x20, "notes.txw", 21}, {0x20, "report.pdf", 21},
      {0xDF, "report.pdf", 16},
  };
  for (const auto& c : cases) {
    TEnumResource resource;
    resource.Flags = c.Flags;
    resource.FileName = c.FileName;
    // Flag 0x20 wins over the file name. 0xDF sets every other bit and still leaves the image to
    // the name, whose ending is compared without regard to case.
    EXPECT_EQ(ResourceImageIndex(&resource), c.Image) << c.FileName << " flags " << int(c.Flags);
  }
  // A stored resource's picture follows the name it was added under, not
  // the server's stored name.
  const struct {
    const char* Stored;
    const char* Added;
    int32_t Image;
  } stored[] = {{"res000012AbCdEf.dat", "notes.txw", 38}, {"notes.txw", "report.pdf", 16}, {"notes.txw", "", 38}};
  for (const auto& c : stored) {
    TEnumResource resource;
    SetStoredFileName(resource, c.Stored);
    SetAddedFileName(resource, c.Added);
    EXPECT_EQ(ResourceImageIndex(&resource), c.Image) << c.Stored << " added as " << c.Added;
  }
}

TEST(CollectionDisplay, LocalDateTextIsEmptyForZeroAndInTheLocalZone) {
  // The rule names the zone's own clock changes, so the expected texts do not depend on the
  // machine: 17:05 UTC is 12:05 in January and 13:05 in July.
  TTimeZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_EQ(FormatLocalDateTime("yyyy-mm-dd hh:nn:ss", 0), "");
  EXPECT_EQ(FormatLocalDateTime("", 0), "");
  // Values that are no number or lie beyond the range of dates give an empty text.
  for (double outside : {std::nan(""), 1e300, -1e300}) EXPECT_EQ(FormatLocalDateTime("yyyy", outside), "");
  const double winter = DateTime(2024, 1, 15, 17, 5, 9, 42);  // UTC
  const double summer = DateTime(2024, 7, 15, 17, 5, 9);
  const struct {
    const char* Format;
    double Value;
    const char* Text;
  } cases[] = {
      {"yyyy-mm-dd hh:nn:ss", winter, "2024-01-15 12:05:09"},
      {"yyyy-mm-dd hh:nn:ss", summer, "2024-07-15 13:05:09"},
      {"", winter, "2024-01-15 12:05:09"},
      {"c", summer, "2024-07-15 13:05:09"},
      {"d/m/yy h:mm", winter, "15/1/24 12:05"},
      {"dddd d mmmm yyyy", winter, "Monday 15 January 2024"},
      {"ddd dd mmm", summer, "Mon 15 Jul"},
      {"hh:nn:ss.zzz", winter, "12:05:09.042"},
      {"h:nn am/pm", summer, "1:05 pm"},
      {"'at' hh\"h\"", winter, "at 12h"},
  };
  // The letters "mm" mean the month, but after an hour they mean minutes: in "h:mm" the January
  // value gives 05, not 01. An empty format and "c" give the same full text.
  for (const auto& c : cases) EXPECT_EQ(FormatLocalDateTime(c.Format, c.Value), c.Text) << c.Format;
}

TEST(CollectionDisplay, ThirtyThreeToursGiveTwoMoreLevels) {
  TEnumTours tours;
  // The first tour added is "Tour 33" with id 1 and the last is "Tour 01" with id 33, so captions
  // and ids run in opposite directions and cannot be mistaken for each other.
  for (int i = 1; i <= 33; ++i) AddTour(tours, i, fmt::format("Tour {:02d}", 34 - i));  // added in reverse
  // Flag 1 marks the tour deleted; it must not appear in the menu or in its counts.
  AddTour(tours, 99, "Zz deleted", 1);
  std::vector<intptr_t> clicked;
  TMenuModelItem menu;
  // An item already in the menu must be replaced by the build and not kept beside the new ones.
  menu.Items.push_back({"stale", 0, -1, {}, {}});
  BuildToursMenu(
      menu, &tours, [&](const TMenuModelItem& item) { clicked.push_back(item.Tag); },
      [&](const TMenuModelItem& item) { clicked.push_back(item.Tag); });

  ASSERT_EQ(menu.Items.size(), 19u);  // 16 tours, "&More...", "-", "New Tour..."
  EXPECT_EQ(menu.Items[0].Caption, "Tour 01");
  EXPECT_EQ(menu.Items[0].Tag, 33);  // the tour's id, whatever its place in the menu
  EXPECT_EQ(menu.Items[15].Caption, "Tour 16");
  const TMenuModelItem& more = menu.Items[16];
  EXPECT_EQ(more.Caption, "&More...");
  ASSERT_EQ(more.Items.size(), 17u);
  EXPECT_EQ(more.Items[0].Caption, "Tour 17");
  EXPECT_EQ(more.Items[15].Caption, "Tour 32");
  const TMenuModelItem& more2 = more.Items[16];
  EXPECT_EQ(more2.Caption, "&More...");
  EXPECT_EQ(Captions(more2.Items), (std::vector<std::string>{"Tour 33"}));
  EXPECT_TRUE(more2.Items[0].Items.empty());

  EXPECT_EQ(menu.Items[17].Caption, "-");
  const TMenuModelItem& newTour = menu.Items[18];
  EXPECT_EQ(newTour.Caption, "New Tour...");
  EXPECT_EQ(newTour.Tag, -1);
  EXPECT_EQ(newTour.ImageIndex, kNewTourImage);

  // "Tour 33" sits two levels down and carries id 1, so the handler must have been attached at
  // each depth.
  more2.Items[0].OnClick(more2.Items[0]);
  newTour.OnClick(newTour);
  EXPECT_EQ(clicked, (std::vector<intptr_t>{1, -1}));
}

TEST(CollectionDisplay, TourMenuCaptionsAndLevelEdges) {
  const struct {
    std::vector<std::string> Names;
    std::vector<std::string> TopCaptions;
  } cases[] = {
      {{}, {"New Tour..."}},
      {{"R&D", "&&x", "plain"}, {"&&&&x", "plain", "R&&D", "-", "New Tour..."}},
      {{"beta", "Alpha", "alpha2", "Gamma"}, {"Alpha", "alpha2", "beta", "Gamma", "-", "New Tour..."}},
  };
  for (const auto& c : cases) {
    TEnumTours tours;
    for (size_t i = 0; i < c.Names.size(); ++i) AddTour(tours, static_cast<int32_t>(i + 1), c.Names[i]);
    TMenuModelItem menu;
    BuildToursMenu(menu, &tours, {}, {});
    // Single ampersands are doubled in captions, and sorting ignores case: "beta" comes before
    // "Gamma". With no tours the separator is left out as well.
    EXPECT_EQ(Captions(menu.Items), c.TopCaptions);
  }
  // Exactly 16 tours need no "&More..."; 17 do.
  for (int count : {16, 17}) {
    TEnumTours tours;
    for (int i = 0; i < count; ++i) AddTour(tours, i + 1, fmt::format("T{:02d}", i));
    TMenuModelItem menu;
    BuildToursMenu(menu, &tours, {}, {});
    // 16 tours, the separator and "New Tour..." make 18; the seventeenth tour adds the "&More..."
    // item and goes inside it, which makes 19.
    EXPECT_EQ(menu.Items.size(), count == 16 ? 18u : 19u);
    EXPECT_EQ(menu.Items[16].Caption, count == 16 ? "-" : "&More...");
  }
  TMenuModelItem menu;
  // A missing list is treated like an empty one.
  BuildToursMenu(menu, nullptr, {}, {});
  EXPECT_EQ(Captions(menu.Items), (std::vector<std::string>{"New Tour..."}));
}

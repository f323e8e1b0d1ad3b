// The navigation-history list, driven by a real URL list announcing on the
// hub: which entries show, the four orders (one by one and rebuilt at once),
// the rows as drawn, brackets, selection across a reload, navigation with
// its end report, hints, tips, keys and clicks, and rebuild progress.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <random>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/records/EnumUser.h"
#include "platform/Messages.h"
#include "workspace/HistoryListFixture.h"
#include "workspace/UrlVLBProxy.h"

namespace {

using historylisttest::THistoryListFixture;

// Adds two ways of filling the base fixture's list. Pages makes plain entries in rising order, and
// UrlWith also sets the depth, flags and tab of one record.
class UrlVLBProxyTest : public THistoryListFixture {
 protected:
  // Entries "Page 1" ... "Page n" at times 1 ... n.
  void Pages(int32_t n) {
    // The id doubles as the time, so in date order the entry with id n stands at row n - 1. The
    // tests below count on this when they compare row indexes.
    for (int32_t id = 1; id <= n; ++id) Url(id, "Page " + std::to_string(id), "http://127.0.0.1/" + std::to_string(id), id);
  }
  // The tab number is kept in the record's Spare field, which is what the tab filter is tested
  // against. Depth becomes FrameLevel, which RowsAsDrawn shows as indentation.
  TEnumUrl* UrlWith(int32_t id, const std::string& title, const std::string& url, double time, uint8_t depth,
                    uint8_t flags = 0, uint16_t tab = 0, uint16_t user = 1) {
    auto rec = NewUrl(id, title, url, time, user);
    rec->FrameLevel = depth;
    rec->Flags = flags;
    rec->Spare = tab;
    // Every field is set before the merge, because an adapter on the list takes in the entry
    // during this call and would otherwise filter or draw it by its default values.
    return Urls.Merge(std::move(rec));
  }
};

// Filter -1 shows all tabs, while 0 is a filter of its own that shows just the entries with tab 0.
// A URL of nothing but white space is left out whatever the filter is.
TEST_F(UrlVLBProxyTest, ShowsEntriesWithAUrlOfTheFilteredTab) {
  // On tab 1 with a user of its own, so that if the blank URL were let through, user 7 would turn
  // up under both filter -1 and filter 1.
  UrlWith(1, "Blank", "   ", 1, 0, 0, 1, 7);
  UrlWith(2, "Tab one", "http://127.0.0.1/1", 2, 0, 0, 1, 2);
  UrlWith(3, "Tab two", "http://127.0.0.1/2", 3, 0, 0, 2, 3);
  UrlWith(4, "No tab", "http://127.0.0.1/0", 4, 0, 0, 0, 4);
  TUrlVLBProxy proxy(&View);
  proxy.SetUrls(&Urls);
  struct Case {
    int32_t Tab;
    std::vector<std::string> Captions;
    std::vector<int32_t> Users;
  };
  const Case cases[] = {
      {-1, {"Tab one", "Tab two", "No tab"}, {2, 3, 4}},
      {1, {"Tab one"}, {2}},
      {2, {"Tab two"}, {3}},
      {0, {"No tab"}, {4}},
      {5, {}, {}},
  };
  // One adapter goes through all the cases, so the set of users has to be made anew for each
  // filter. A user left over from the case before would show in UserSet.
  for (const Case& c : cases) {
    proxy.SetTabFilter(c.Tab);
    EXPECT_EQ(Captions(), c.Captions) << "tab " << c.Tab;
    EXPECT_EQ(proxy.UserSet(), c.Users) << "tab " << c.Tab << ": a blank URL records no user";
    EXPECT_EQ(proxy.GetCount(), static_cast<int32_t>(c.Captions.size()));
  }
  // Later arrivals follow the same rules.
  proxy.SetTabFilter(-1);
  UrlWith(5, "Blank too", "\t ", 5, 0, 0, 0, 9);
  EXPECT_FALSE(proxy.HasUser(9));
  EXPECT_EQ(proxy.GetCount(), 3);
}

// Gives the same four entries to two adapters, one that is on the list while they arrive and one
// that gets the full list afterwards, and expects the same rows from both.
TEST_F(UrlVLBProxyTest, OrdersOfTheFourSortModesOneByOneAndRebuilt) {
  // Entry: id, title, time, measure 2.
  struct Entry {
    int32_t Id;
    const char* Title;
    double Time;
    int16_t Measure;
  };
  // Each sorted mode has a tie here: entries 3 and 4 share time 2, entries 1 and 3 share measure
  // 5, and entries 2 and 4 differ in letter case alone. By date, "Apple" comes last at time 2 and
  // so goes before "cherry".
  const Entry entries[] = {{1, "Banana", 3, 5}, {2, "apple", 1, 9}, {3, "cherry", 2, 5}, {4, "Apple", 2, 1}};
  struct Case {
    int32_t SortMode;
    std::vector<std::string> Order;
  };
  const Case cases[] = {
      // Equal times: the later entry first (a new row goes before its equals).
      {smDate, {"apple", "Apple", "cherry", "Banana"}},
      // Letter case ignored, locale order; "apple" and "Apple" are equal.
      {smName, {"Apple", "apple", "Banana", "cherry"}},
      {smRating, {"apple", "cherry", "Banana", "Apple"}},
      // No order at all: each new entry goes first.
      {smPopularity, {"Apple", "cherry", "apple", "Banana"}},
  };
  for (const Case& c : cases) {
    Urls.Clear();
    // Each adapter needs a view of its own, as it puts its model into the view. Captions() reads
    // the fixture's View, so it tells the rows of oneByOne.
    QListView otherView;
    TUrlVLBProxy oneByOne(&View), rebuilt(&otherView);
    oneByOne.SetRatingMode(2);
    rebuilt.SetRatingMode(2);
    oneByOne.SetSortMode(c.SortMode);
    oneByOne.SetUrls(&Urls);
    for (const Entry& e : entries) {
      auto rec = NewUrl(e.Id, e.Title, "http://127.0.0.1/" + std::to_string(e.Id), e.Time);
      // The rating mode set above is 2, so the rating order reads this measure, highest first: 9,
      // 5, 5, 1.
      rec->Measures[2] = e.Measure;
      Urls.Merge(std::move(rec));
    }
    // Here the list comes first and the sort mode second, so the change of mode has to put rows
    // that already exist in order.
    rebuilt.SetUrls(&Urls);
    rebuilt.SetSortMode(c.SortMode);
    EXPECT_EQ(Captions(), c.Order) << "sort mode " << c.SortMode;
    // Rows() holds pointers to the records, so this also tells equal entries apart, which
    // comparing captions could not do for entries that have the same title.
    EXPECT_EQ(oneByOne.Rows(), rebuilt.Rows()) << "sort mode " << c.SortMode;
  }
}

// The same comparison with many random ties. A sort of the whole list must place equal entries as
// single insertion does, the later one first, or the rows would change places on a rebuild.
TEST_F(UrlVLBProxyTest, RebuildSortsAtOnceIntoTheOrderOfOneByOneInsertion) {
  // The fixed seed makes a failing run repeat with the same entries.
  std::mt19937 random(38);
  const char* titles[] = {"apple", "Apple", "APPLE", "banana", "Banana", "éclair", "Eclair", "zebra", "", "10", "9"};
  for (int32_t mode = smDate; mode <= smPopularity; ++mode) {
    Urls.Clear();
    QListView otherView;
    TUrlVLBProxy oneByOne(&View), rebuilt(&otherView);
    oneByOne.SetRatingMode(4);
    oneByOne.SetSortMode(mode);
    oneByOne.SetUrls(&Urls);
    for (int32_t id = 1; id <= 400; ++id) {
      // Only 11 titles and 20 times for 400 entries, so about 20 entries share each time and ties
      // are the rule. The empty title, digits and accented letters test the name order.
      auto rec = NewUrl(id, titles[random() % std::size(titles)], "http://127.0.0.1/" + std::to_string(id),
                        static_cast<double>(random() % 20));
      // Gives -1 to 4. The generator's result is unsigned, so it is made an int before 1 is taken
      // off; otherwise 0 would wrap to a huge number instead of giving -1.
      rec->Measures[4] = static_cast<int16_t>(static_cast<int>(random() % 6) - 1);
      Urls.Merge(std::move(rec));
    }
    rebuilt.SetRatingMode(4);
    rebuilt.SetSortMode(mode);
    rebuilt.SetUrls(&Urls);
    // The count is read straight after SetUrls with no events run, so a list of this length must
    // be rebuilt within the call.
    ASSERT_EQ(rebuilt.GetCount(), 400);
    EXPECT_EQ(oneByOne.Rows(), rebuilt.Rows()) << "sort mode " << mode;
  }
}

// In the dump "*" marks the selected row and two dashes stand for each level of depth. "same site"
// depends on the row directly above, so the rising times, which fix the order, matter here.
TEST_F(UrlVLBProxyTest, RowsAsDrawn) {
  UrlWith(1, "Home", "http://Example.com/", 1, 0);
  // The same host as "Home" although the letter case differs and a port is given: neither counts
  // when sites are compared.
  UrlWith(2, "Docs", "http://example.COM:81/docs", 2, 2);
  UrlWith(3, "Local", "file:///home/a", 3, 0);
  // For file URLs the path decides, again without regard to letter case. This one matches /home/a
  // above it, while /home/b in the next row does not.
  UrlWith(4, "Local again", "FILE:///home/A", 4, 1);
  UrlWith(5, "Other file", "file:///home/b", 5, 0);
  // The "&" must come out as it is in the drawn title and not be taken for a shortcut mark.
  UrlWith(6, "Broken & mended", "http://127.0.0.1/x", 6, 0, 0x80);
  UrlWith(7, "Mail", "mailto:a@127.0.0.1", 7, 0);
  TUrlVLBProxy proxy(&View);
  proxy.SetUrls(&Urls);
  proxy.SetSelection({2});
  EXPECT_EQ(Dump(),
            " Home | 8\n"
            "*----Docs | 8 same site\n"
            " Local | 26\n"
            " --Local again | 26 same site\n"
            " Other file | 26\n"
            " Broken & mended | 29\n"
            " Mail | 30\n");
}

// The darkest pixel of a row's text area.
QColor DarkestText(const QImage& image, const QRect& row) {
  // Starts from white, so an area with nothing drawn on it gives white. The text has to be darker
  // than its background for the result to be the text's colour; smoothed edges are lighter and
  // lose to the core of a stroke.
  QColor darkest(255, 255, 255);
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left() + kListTextOffset; x < std::min(row.right(), row.left() + 120); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.lightness() < darkest.lightness()) darkest = c;
    }
  return darkest;
}

// Allows 24 steps in each channel separately, for smoothed text: 0 and 24 are near, 0 and 25 are
// not.
bool Near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 && std::abs(a.blue() - b.blue()) <= 24;
}

TEST_F(UrlVLBProxyTest, ARowOnTheSiteAboveIsGreyUnlessSelected) {
  // The titles begin with "HHHH" because its upright strokes give pixels of nearly the full text
  // colour, within the part of the row that DarkestText scans.
  UrlWith(1, "HHHH first", "http://127.0.0.1/1", 1, 0);
  UrlWith(2, "HHHH second", "http://127.0.0.1/2", 2, 0);
  UrlWith(3, "HHHH elsewhere", "http://localhost/3", 3, 0);
  UrlWith(4, "HHHH selected", "http://localhost/4", 4, 0);
  TUrlVLBProxy proxy(&View);
  proxy.SetUrls(&Urls);
  proxy.SetSelection({4});
  View.show();
  QApplication::processEvents();
  const QImage image = View.viewport()->grab().toImage();
  const QPalette palette = View.palette();
  const QColor normal = palette.color(QPalette::Active, QPalette::Text);
  const QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
  ASSERT_FALSE(Near(normal, grey)) << "the style must tell the two apart";
  // visualRect counts in the viewport's coordinates, which is why the image is grabbed from the
  // viewport and not from the whole view with its frame.
  const auto rowRect = [&](int row) { return View.visualRect(View.model()->index(row, 0)); };
  EXPECT_TRUE(Near(DarkestText(image, rowRect(0)), normal));
  EXPECT_TRUE(Near(DarkestText(image, rowRect(1)), grey)) << DarkestText(image, rowRect(1)).name().toStdString();
  EXPECT_TRUE(Near(DarkestText(image, rowRect(2)), normal));
  // The selected row on the same site is painted as selected.
  const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
  // Taken near the right edge at half height, clear of the short title, so the pixel is the row's
  // background.
  EXPECT_TRUE(Near(image.pixelColor(rowRect(3).right() - 2, rowRect(3).center().y()), highlight));
}

TEST_F(UrlVLBProxyTest, RowsSpanTheViewAsItIsNowAndNeverScrollSideways) {
  // A list box's rows are as wide as the box: a view made narrower after
  // its rows were first measured shows no horizontal scroll bar, and a long
  // title ends elided at the view's edge.
  View.resize(640, 200);
  UrlWith(1, "Short", "http://127.0.0.1/1", 1, 0);
  // 200 wide letters fit neither the first width nor the second, so a row sized by its text would
  // bring up the horizontal scroll bar.
  UrlWith(2, std::string(200, 'W'), "http://localhost/2", 2, 0);
  TUrlVLBProxy proxy(&View);
  proxy.SetUrls(&Urls);
  View.show();
  QApplication::processEvents();
  // The events run before this have laid the rows out at the wide size. Without that step no old
  // width would be there to go wrong.
  View.resize(200, 200);
  QApplication::processEvents();
  EXPECT_EQ(View.horizontalScrollBar()->maximum(), 0);
  for (int row = 0; row < 2; ++row)
    EXPECT_EQ(View.visualRect(View.model()->index(row, 0)).width(), View.viewport()->width()) << row;
}

// Between BeginUpdate and EndUpdate the adapter holds its announcement and the model's rows back,
// then gives a single change for all of them.
TEST_F(UrlVLBProxyTest, HundredAddsInABracketChangeOnce) {
  TUrlVLBProxy proxy(&View);
  Log.Follow(proxy);
  proxy.SetUrls(&Urls);
  // Setting the list logs events of its own, which are dropped here so that the log holds just
  // what the bracket causes.
  Log.Clear();
  Urls.BeginUpdate();
  Pages(100);
  EXPECT_EQ(View.model()->rowCount(), 0) << "the list shows the new rows at the bracket's end";
  Urls.EndUpdate();
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"change"});
  EXPECT_EQ(View.model()->rowCount(), 100);
  // Outside a bracket each change is heard.
  Log.Clear();
  Url(101, "One more", "http://127.0.0.1/101", 101);
  Urls.DeleteId(5);
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"change", "change"}));
  // 100 rows, one added and one deleted.
  EXPECT_EQ(proxy.GetCount(), 100);
}

TEST_F(UrlVLBProxyTest, SelectionByIdSurvivesAReload) {
  Pages(4);
  TUrlVLBProxy proxy(&View);
  Log.Follow(proxy);
  proxy.SetUrls(&Urls);
  Log.Clear();
  // The entry is looked up by its id, 3, alone. The other two values have no part in a URL list.
  proxy.SetSelection({3, 9, 1.5});
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"select url 3"});
  TProxySelection selection;
  // Preset so that the check below can tell a field left alone from one written.
  selection.Stamp = 7;
  proxy.GetSelection(selection);
  EXPECT_EQ(selection.Id, 3);
  EXPECT_EQ(selection.Stamp, 7) << "a URL list writes only the id";
  EXPECT_EQ(proxy.GetSelectedUrl(), "http://127.0.0.1/3");

  proxy.SetSelection({-1});  // ignored
  EXPECT_EQ(proxy.SelectedIndex(), 2);

  // The replica reloads: cleared, filled again, then complete.
  Urls.Clear();
  // The row is gone but id 3 stays remembered, which is what lets the reload bring the selection
  // back.
  EXPECT_EQ(proxy.SelectedIndex(), -1);
  // Filled in backwards on purpose. The times still put id 3 at index 2, so the selection is found
  // by id and not by order of arrival.
  for (int32_t id = 4; id >= 1; --id) Url(id, "Page " + std::to_string(id), "http://127.0.0.1/" + std::to_string(id), id);
  Log.Clear();
  // List id and kind of change travel in one number. This event is the point where the adapter
  // looks for the remembered id again.
  Hub.FireFrom(&Urls, hidURLs | ccDownloadComplete);
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"select url 3"});
  EXPECT_EQ(proxy.SelectedIndex(), 2);
  // An id the list does not hold selects nothing but is remembered.
  proxy.SetSelection({42});
  EXPECT_EQ(proxy.SelectedIndex(), 2);
  // Time 9 makes it the last row. The arrival alone is not relied on to select it; the complete
  // event that follows is.
  Url(42, "Arrives late", "http://127.0.0.1/42", 9);
  Hub.FireFrom(&Urls, hidURLs | ccDownloadComplete);
  EXPECT_EQ(proxy.GetSelectedUrl(), "http://127.0.0.1/42");
}

// Walks off both ends of three rows. Going past an end keeps the selection, reports an error text
// and fires the list-end hook, once per attempt.
TEST_F(UrlVLBProxyTest, GoNextAndPreviousWalkTheRowsAndReportTheEnds) {
  Pages(3);
  TUrlVLBProxy proxy(&View);
  Log.Follow(proxy);
  proxy.SetUrls(&Urls);
  std::vector<std::string> reports;
  SetThreadErrorHandler([&](const TDoErrorRec& rec) { reports.push_back(std::to_string(rec.Flags) + " " + rec.Text); });
  int ends = 0;
  // Only its address matters: together with the fixture's pointer it identifies the hook, so the
  // removal at the end can pass an empty function and still match.
  const char tag = 0;
  Hub.AddHook(hkListEnd, MakeHookFn(this, &tag, [&](int32_t, intptr_t data, const std::string& text) {
                // Counts an event only when it has data 0 and no text, so a list-end event of
                // another shape would leave the count short.
                ends += data == 0 && text.empty();
              }));

  std::string hint = "old";
  proxy.GetPreviousHint(hint);
  EXPECT_EQ(hint, "[no URL available]");
  proxy.GetNextHint(hint);
  EXPECT_EQ(hint, "Visit Page 1") << "with no selection the next row is the first";
  Log.Clear();
  proxy.GoNext();
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"open url 1"});
  proxy.GoNext();
  proxy.GoNext();
  EXPECT_EQ(proxy.SelectedIndex(), 2);
  proxy.GetNextHint(hint);
  EXPECT_EQ(hint, "[no URL available]");
  proxy.GetPreviousHint(hint);
  EXPECT_EQ(hint, "Visit Page 2");
  Log.Clear();
  proxy.GoNext();
  EXPECT_TRUE(Log.Lines.empty());
  EXPECT_EQ(proxy.SelectedIndex(), 2);
  ASSERT_EQ(reports, std::vector<std::string>{"1 You have reached the end of navigation history"});
  EXPECT_EQ(ends, 1);
  // From index 2 the first two calls reach index 0, and the third finds no row before it and
  // reports the start.
  proxy.GoPrevious();
  proxy.GoPrevious();
  proxy.GoPrevious();
  EXPECT_EQ(reports.back(), "1 You have reached the start of navigation history");
  EXPECT_EQ(ends, 2);
  // The remembered selection follows the walk.
  TProxySelection selection;
  proxy.GetSelection(selection);
  EXPECT_EQ(selection.Id, 1);
  Urls.Clear();
  // On an empty list there is no next row either, so the end is reported. The last report before
  // this was about the start, so the check cannot pass on an old one.
  proxy.GoNext();
  EXPECT_EQ(reports.back(), "1 You have reached the end of navigation history");
  // The handler and the hook hold references to local variables, so both must be gone before the
  // test returns.
  SetThreadErrorHandler(nullptr);
  Hub.RemoveHook(MakeHookFn(this, &tag, nullptr));
}

TEST_F(UrlVLBProxyTest, KeysClicksAndTips) {
  AddUser(1, "ann", "Ann Smith");
  for (int32_t id = 1; id <= 3; ++id) {
    auto rec = NewUrl(id, "Page " + std::to_string(id), "http://127.0.0.1/" + std::to_string(id), id);
    // The first measure equals the id, which is where the tip's "Rating: 1" for the first page
    // comes from.
    rec->Measures = {int16_t(id), 0, 0, 0, 0};
    Urls.Merge(std::move(rec));
  }
  TUrlVLBProxy proxy(&View);
  proxy.SetUsers(&Client.Users);
  Log.Follow(proxy);
  proxy.SetUrls(&Urls);
  View.show();
  QApplication::processEvents();
  Log.Clear();

  QTest::keyClick(&View, Qt::Key_Return);
  EXPECT_TRUE(Log.Lines.empty()) << "Enter without a row opens nothing";
  // A click is logged as "by the list", unlike a selection made through SetSelection, so listeners
  // can tell the two apart.
  QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, RowCentre(1));
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"select url 2 by the list"});
  QTest::keyClick(&View, Qt::Key_Return);
  QTest::keyClick(&View, Qt::Key_Enter);
  EXPECT_EQ(Log.Count("open url 2"), 2);
  int32_t kind = -1;
  EXPECT_NE(proxy.GetSelectedItem(kind), nullptr);
  EXPECT_EQ(kind, kSelectedItem);
  int param = 0;
  Log.Clear();
  EXPECT_TRUE(proxy.OpenSelected(&param));
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"open url 2 with param"});

  // The finder continues from the clicked row.
  proxy.SetOnFindMatch([](TListFind&, void* item, bool& found) {
    // Matches anything but the clicked entry. A search that began at the top would stop at row 0;
    // going on from row 1 it stops at row 2.
    found = static_cast<TEnumUrl*>(item)->Id != 2;
  });
  EXPECT_TRUE(proxy.FindNext());
  EXPECT_EQ(proxy.SelectedIndex(), 2);

  // The tip sets top, bottom and right from the row and the view but keeps the caller's left,
  // hence the recognisable 5 and the impossible -1.
  QRect rect(5, -1, 0, 0);
  std::string text;
  const QRect row = View.visualRect(View.model()->index(0, 0));
  proxy.GetItemTip(row.center(), rect, text);
  // The lines are parted by a line feed and then a carriage return, in that order.
  EXPECT_EQ(text, "Title: Page 1\x0A\x0DURL: http://127.0.0.1/1\x0A\x0DUser: Ann Smith, Rating: 1");
  EXPECT_EQ(rect.left(), 5);
  EXPECT_EQ(rect.top(), row.top());
  EXPECT_EQ(rect.bottom(), row.bottom());
  EXPECT_EQ(rect.right(), View.viewport()->width());
  const QRect before = rect;
  // A point below the last row clears the text and leaves the rectangle as it was.
  proxy.GetItemTip(QPoint(5, View.viewport()->height() - 2), rect, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(rect, before);
}

TEST_F(UrlVLBProxyTest, RebuildReportsProgressEveryTenShownEntries) {
  // Every fifth id gets a blank URL, so 20 of the 25 entries show. Progress steps are counted in
  // shown entries.
  for (int32_t id = 1; id <= 25; ++id)
    Url(id, "Page", id % 5 == 0 ? " " : "http://127.0.0.1/" + std::to_string(id), id);
  TUrlVLBProxy proxy(&View);
  Log.Follow(proxy);
  proxy.SetUrls(&Urls);
  // 20 entries show; the 10th is entry 12 (index 11), the 20th entry 24 (index 23).
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"change", "select none", "progress 1 'Refreshing folders...' 0",
                                                 "progress 3 '' 44", "progress 3 '' 92", "progress 2 '' 0", "change"}));
}

TEST_F(UrlVLBProxyTest, UpdatesMoveRowsAndKeepFilteredUsersHidden) {
  Url(1, "Alpha", "http://127.0.0.1/1", 1, 1);
  Url(2, "Beta", "http://127.0.0.1/2", 2, 2);
  Url(3, "Gamma", "http://127.0.0.1/3", 3, 1);
  TUrlVLBProxy proxy(&View);
  Log.Follow(proxy);
  proxy.SetUserFilter({"1"});
  proxy.SetUserFilterOn(true);
  proxy.SetUrls(&Urls);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Alpha", "Gamma"}));
  // A user hidden by the filter is still recorded, unlike the user of a blank URL.
  EXPECT_TRUE(proxy.HasUser(2));
  proxy.SetSelection({1});
  Log.Clear();

  // The selected entry moves to the end: the row at the selected index now
  // shows another entry, so no selection event.
  TEnumUrl* alpha = Urls.FindById(1);
  // Time 9 is later than Gamma's 3, so the update must move the row as well as redraw it.
  alpha->Time = 9;
  Announce(Urls, alpha, ccUpdate);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Gamma", "Alpha"}));
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"change"});
  // The entry now at the selected index changes: selection event.
  Log.Clear();
  TEnumUrl* gamma = Urls.FindById(3);
  gamma->Title = "Gamma 2";
  Announce(Urls, gamma, ccUpdate);
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"select url 3", "change"}));
  // An update of the hidden user's entry leaves it hidden.
  TEnumUrl* beta = Urls.FindById(2);
  // Time 0 would make Beta the first row if the update went past the user filter.
  beta->Time = 0;
  Announce(Urls, beta, ccUpdate);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Gamma 2", "Alpha"}));
  // An update of an entry never seen changes nothing.
  TEnumUrl stranger;
  stranger.Id = 99;
  Log.Clear();
  Announce(Urls, &stranger, ccUpdate);
  Announce(Urls, &stranger, ccDelete);
  EXPECT_TRUE(Log.Lines.empty());
}

}  // namespace

namespace {

TEST_F(UrlVLBProxyTest, SettingsRebuildTheRealListOnlyWhenTheyShould) {
  Pages(3);
  TUrlVLBProxy proxy(&View);
  Log.Follow(proxy);
  proxy.SetUrls(&Urls);
  // A rebuild logs this line once when it starts, so counting it counts rebuilds.
  const std::string started = "progress 1 'Refreshing folders...' 0";
  struct Step {
    const char* What;
    std::function<void()> Do;
    int Rebuilds;
  };
  // The steps run in order on one adapter and build on each other: "tab 1 again" is free because
  // the step before set the same value. A sort mode of 7 is refused, and a font size changes the
  // look without a rebuild.
  const Step steps[] = {
      {"sort 7", [&] { proxy.SetSortMode(7); }, 0},
      {"sort 2", [&] { proxy.SetSortMode(2); }, 1},
      {"same filter", [&] { proxy.SetUserFilter({}); }, 0},
      {"font 1", [&] { proxy.SetFontSize(1); }, 0},
      {"tab 1", [&] { proxy.SetTabFilter(1); }, 1},
      {"tab 1 again", [&] { proxy.SetTabFilter(1); }, 0},
      {"view mode", [&] { proxy.SetViewMode(vmByDate); }, 1},
  };
  for (const Step& step : steps) {
    Log.Clear();
    step.Do();
    EXPECT_EQ(Log.Count(started), step.Rebuilds) << step.What;
  }
  // Medium: rows of 19 pixels in a 10-point font.
  proxy.SetTabFilter(-1);
  View.show();
  QApplication::processEvents();
  EXPECT_EQ(View.visualRect(View.model()->index(0, 0)).height(), 19);
  EXPECT_EQ(View.font().pointSize(), 10);
  // A size out of range falls back to size 0, with rows of 17 pixels and an 8-point font, and does
  // not keep the size set before.
  proxy.SetFontSize(5);
  QApplication::processEvents();
  EXPECT_EQ(proxy.GetFontSize(), 0);
  EXPECT_EQ(View.visualRect(View.model()->index(0, 0)).height(), 17);
  EXPECT_EQ(View.font().pointSize(), 8);
}

TEST_F(UrlVLBProxyTest, DestroyingTheAdapterHandsTheViewBack) {
  Url(1, "Page", "http://127.0.0.1/1", 1);
  QAbstractItemModel* before = View.model();
  {
    // The inner scope ends the adapter while both the view and the list live on.
    TUrlVLBProxy proxy(&View);
    proxy.SetUrls(&Urls);
    EXPECT_NE(View.model(), before);
  }
  EXPECT_EQ(View.model(), before);
  // The collection's later events reach no adapter.
  Url(2, "Page 2", "http://127.0.0.1/2", 2);
  Urls.Clear();
  // A view that goes first leaves the adapter working.
  auto view = std::make_unique<QListView>();
  TUrlVLBProxy proxy(view.get());
  proxy.SetUrls(&Urls);
  // From here the adapter has a list but no view, and must still take in the entry that follows.
  // The list was cleared before, so that entry is the only one.
  view.reset();
  Url(3, "Page 3", "http://127.0.0.1/3", 3);
  EXPECT_EQ(proxy.GetCount(), 1);
}

}  // namespace

namespace {

TEST_F(UrlVLBProxyTest, FindWrapsOnTheWindowsAnswer) {
  Pages(3);
  TUrlVLBProxy proxy(&View);
  Log.Follow(proxy);
  proxy.SetUrls(&Urls);
  proxy.SetOnFindMatch([](TListFind&, void* item, bool& found) { found = static_cast<TEnumUrl*>(item)->Id == 2; });
  std::vector<void*> askedBy;
  // The answer is given through restart. With true the search does not go on in the same call: it
  // selects the first row and returns false, and the next FindNext finds the match again.
  proxy.SetOnFindWrap([&](void* owner, bool& restart) {
    askedBy.push_back(owner);
    restart = true;
  });
  Log.Clear();
  EXPECT_TRUE(proxy.FindNext());
  EXPECT_EQ(proxy.SelectedIndex(), 1);
  EXPECT_TRUE(Log.Lines.empty()) << "a found row is selected without an event";
  EXPECT_FALSE(proxy.FindNext()) << "no further match";
  // The owner arrives as a void pointer, so the expected address is taken through the same base
  // class; a pointer to the whole object may have another value.
  EXPECT_EQ(askedBy, std::vector<void*>{static_cast<IHistoryProxy*>(&proxy)});
  EXPECT_EQ(proxy.SelectedIndex(), 0) << "starting over shows the first row";
  EXPECT_TRUE(proxy.FindNext());
  EXPECT_EQ(proxy.SelectedIndex(), 1);
  TProxySelection selection;
  proxy.GetSelection(selection);
  EXPECT_EQ(selection.Id, 2);
}

}  // namespace

namespace {

TEST_F(UrlVLBProxyTest, ChangesKeepWhereTheUserScrolledTo) {
  Pages(60);
  TUrlVLBProxy proxy(&View);
  proxy.SetUrls(&Urls);
  proxy.SetSelection({2});
  View.show();
  QApplication::processEvents();
  QScrollBar* bar = View.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 10);
  // Away from the very end, so that a list that jumps to its top or bottom after a change is
  // noticed.
  bar->setValue(bar->maximum() - 3);
  const int scrolled = bar->value();
  Url(100, "Page 100", "http://127.0.0.1/100", 100);  // at the end
  Urls.DeleteId(40);
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), scrolled);
  EXPECT_EQ(proxy.SelectedIndex(), 1);
  // Walking scrolls the selected row into view.
  proxy.GoNext();
  QApplication::processEvents();
  // The selection moves from index 1 to 2, far above the visible rows, so the view has to scroll
  // up.
  EXPECT_LT(bar->value(), scrolled);
}

}  // namespace

// A long history rebuilds in the turns of the event loop (a share each)
// and ends in the order a rebuild at once gives; a visit that comes or goes
// meanwhile starts it again, and a selection asked for meanwhile is made
// once the rows show.
TEST_F(UrlVLBProxyTest, ALongHistoryRebuildsInTurnsAndEndsAsARebuildAtOnce) {
  // 3000 entries over the limit, which forces the rebuild in turns. The random titles and times
  // below repeat often, so ties must survive the slicing too.
  const int32_t count = THistoryListProxy::kRebuildAtOnce + 3000;
  std::mt19937 random(7);
  for (int32_t id = 1; id <= count; ++id)
    Url(id, "Page " + std::to_string(random() % 1000), "http://127.0.0.1/" + std::to_string(id), random() % 500);
  for (const int32_t mode : {smName, smDate}) {
    TUrlVLBProxy proxy(&View);
    proxy.SetSortMode(mode);
    proxy.SetUrls(&Urls);
    EXPECT_EQ(proxy.GetCount(), 0) << "the rebuild goes on in the loop's turns";
    ASSERT_TRUE(ProcessMessagesUntil([&] { return proxy.GetCount() > 0; }, 20000));
    // The wait ends at the first count above zero, so this also shows that the rows appear all
    // together and never as a part of the list.
    ASSERT_EQ(proxy.GetCount(), count);

    // The same rows rebuilt at once: the list shortened below the limit
    // ends the same way, on the same records.
    std::vector<const void*> sliced(proxy.Rows().begin(), proxy.Rows().end());
    std::vector<const void*> atOnce = sliced;
    {
      TEnumURLs few;
      few.HookId = hidURLs;
      // These are copies in a list of their own, so the two orders can be compared by id but not
      // by record pointer.
      for (int32_t id = 1; id <= THistoryListProxy::kRebuildAtOnce; ++id) few.Merge(std::make_unique<TEnumUrl>(*Urls.FindById(id)));
      TUrlVLBProxy small(&View);
      small.SetSortMode(mode);
      small.SetUrls(&few);
      ASSERT_EQ(small.GetCount(), THistoryListProxy::kRebuildAtOnce) << "a list at the limit rebuilds at once";
      std::vector<std::string> smallOrder, slicedOrder;
      for (const void* rec : small.Rows()) smallOrder.push_back(std::to_string(static_cast<const TEnumUrl*>(rec)->Id));
      // Leaving out the entries above the limit does not change the order of the rest, so what
      // remains must match the short list, ties included.
      for (const void* rec : sliced)
        if (static_cast<const TEnumUrl*>(rec)->Id <= THistoryListProxy::kRebuildAtOnce)
          slicedOrder.push_back(std::to_string(static_cast<const TEnumUrl*>(rec)->Id));
      EXPECT_EQ(slicedOrder, smallOrder) << mode;
    }
    proxy.SetUrls(static_cast<const TEnumURLs*>(nullptr));
  }

  // Changes while a rebuild runs: it starts again and ends with them.
  TUrlVLBProxy proxy(&View);
  proxy.SetSortMode(smDate);
  proxy.SetUrls(&Urls);
  TProxySelection wanted;
  wanted.Id = 42;
  // No row shows yet, so the id can only be remembered and applied when the rebuild is done.
  proxy.SetSelection(wanted);
  // The random times stay below 500, so time 1000 puts this visit last.
  Url(count + 1, "Late visit", "http://127.0.0.1/late", 1000);
  // Runs some of the rebuild first, so that the deletion below falls in the middle of it.
  QCoreApplication::processEvents();
  Urls.DeleteId(7);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return proxy.GetCount() > 0; }, 20000));
  // One visit came and one went, so the count is the old one. The checks on the last row and the
  // selection show that the rows are the new ones.
  EXPECT_EQ(proxy.GetCount(), count);
  EXPECT_EQ(static_cast<const TEnumUrl*>(proxy.Rows().back())->Id, count + 1) << "the latest visit last";
  int32_t kind = 0;
  const auto* selected = static_cast<const TEnumUrl*>(proxy.GetSelectedItem(kind));
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->Id, 42);
}

// The bookmark list, driven by a real bookmark list announcing on the hub:
// its orders, state overlays, the window's filter, changes inside brackets,
// selection by id and date across a reload, keys, navigation texts, tips
// and the progress of a rebuild that a throwing filter cuts short.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/records/ProjectCategories.h"
#include "ui/pictures/images.h"
#include "workspace/BookmarkVLBProxy.h"
#include "workspace/HistoryListFixture.h"

namespace {

using historylisttest::THistoryListFixture;

// Letter case counts in the bookmark orders; the C locale makes the order
// of "Beta" and "alpha" the same on every machine.
class BookmarkVLBProxyTest : public THistoryListFixture {
 protected:
  // The current default is saved by the member initialiser, before the body replaces it.
  BookmarkVLBProxyTest() : fSavedLocale(QLocale()) { QLocale::setDefault(QLocale::c()); }
  // The default locale is shared by the whole process, so it must be put back for the tests that
  // run after this one.
  ~BookmarkVLBProxyTest() override { QLocale::setDefault(fSavedLocale); }

  // Relevance is stored as the bookmark's Rating and Measure1 as its Measures[1]. Unknown says
  // that the rating is not known, in which case the order of rmProximity falls back on the
  // measure.
  struct TMarkFields {
    int32_t Id;
    const char* Description;
    double Date;
    uint8_t Relevance;
    bool Unknown;
    int16_t Measure1;
    int32_t Visits;
  };
  // Merges the marks one at a time, so a list adapter already attached gets an event and finds a
  // place for each of them.
  void AddMarks(const std::vector<TMarkFields>& fields) {
    for (const TMarkFields& s : fields) {
      auto rec = NewMark(s.Id, s.Description, s.Date);
      rec->Rating = s.Relevance;
      rec->RatingUnknown = s.Unknown;
      rec->Measures[1] = s.Measure1;
      rec->Visits = s.Visits;
      Bookmarks.Merge(std::move(rec));
    }
  }

 private:
  QLocale fSavedLocale;
};

TEST_F(BookmarkVLBProxyTest, OrdersOfTheSortModesOneByOneAndRebuilt) {
  // Two marks share the date 2 and two share the rating 40, so the tie rules decide part of the
  // order.
  const std::vector<TMarkFields> marks = {
      {1, "beta", 2, 10, false, 0, 5},
      {2, "Alpha", 1, 40, false, 0, 3},
      {3, "alpha", 0, 25, true, 50, 1},
      {4, "Beta", 2, 40, false, 0, 9},
  };
  struct Case {
    int32_t SortMode;
    int32_t RatingMode;
    std::vector<std::string> Order;
  };
  const Case cases[] = {
      {smDate, 0, {"alpha", "Alpha", "Beta", "beta"}},  // same date: by description, case counts
      {smName, 0, {"Alpha", "Beta", "alpha", "beta"}},
      // User relevance: known 40 above 10, the unknown one by its relevance
      // value; of two equal ratings the later bookmark first.
      {smRating, rmUserRelevance, {"Beta", "Alpha", "alpha", "beta"}},
      {smRating, rmProximity, {"alpha", "Beta", "Alpha", "beta"}},  // unknown: its measure 1 (50)
      {smPopularity, 0, {"alpha", "Alpha", "beta", "Beta"}},          // fewest visits first
  };
  for (const Case& c : cases) {
    // The adapters of the previous pass are already destroyed here, so clearing the list reaches
    // none of them.
    Bookmarks.Clear();
    QListView otherView;
    TBookmarkVLBProxy oneByOne(&View), rebuilt(&otherView);
    oneByOne.SetRatingMode(c.RatingMode);
    oneByOne.SetSortMode(c.SortMode);
    // Attached while the list is still empty, so each mark added below is inserted at its own
    // place.
    oneByOne.SetBookmarks(&Bookmarks);
    AddMarks(marks);
    // Gets the full list first and its modes afterwards, so the final order comes from sorting
    // rows that are already there.
    rebuilt.SetBookmarks(&Bookmarks);
    rebuilt.SetRatingMode(c.RatingMode);
    rebuilt.SetSortMode(c.SortMode);
    EXPECT_EQ(Captions(), c.Order) << "sort mode " << c.SortMode << " rating " << c.RatingMode;
    // Inserting and sorting must agree row by row, ties included. The captions above are read from
    // the first view only, so this check covers the second.
    EXPECT_EQ(oneByOne.Rows(), rebuilt.Rows()) << "sort mode " << c.SortMode << " rating " << c.RatingMode;
  }
}

TEST_F(BookmarkVLBProxyTest, RebuildSortsAtOnceIntoTheOrderOfOneByOneInsertion) {
  // The fixed seed makes a failure repeat. The generator runs on from mode to mode, so each mode
  // gets other data.
  std::mt19937 random(103);
  const char* descriptions[] = {"alpha", "Alpha", "beta", "Beta", "gamma", "", "10", "9"};
  // Relies on the sort modes being consecutive numbers from smDate to smPopularity.
  for (int32_t mode = smDate; mode <= smPopularity; ++mode) {
    Bookmarks.Clear();
    QListView otherView;
    TBookmarkVLBProxy oneByOne(&View), rebuilt(&otherView);
    oneByOne.SetRatingMode(rmUserRelevance);
    oneByOne.SetSortMode(mode);
    oneByOne.SetBookmarks(&Bookmarks);
    for (int32_t id = 1; id <= 300; ++id) {
      auto rec = NewMark(id, descriptions[random() % std::size(descriptions)], static_cast<double>(random() % 8));
      // Gives 0, 10, 20 or 30. With so few ratings, dates, descriptions and visit counts for 300
      // marks, ties are frequent, and two sorts that break them differently would show it.
      rec->Rating = static_cast<uint8_t>(random() % 4 * 10);
      rec->Visits = static_cast<int32_t>(random() % 5);
      Bookmarks.Merge(std::move(rec));
    }
    // Here the modes are set before the list, so the bookmarks are sorted straight into their
    // final order.
    rebuilt.SetRatingMode(rmUserRelevance);
    rebuilt.SetSortMode(mode);
    rebuilt.SetBookmarks(&Bookmarks);
    ASSERT_EQ(rebuilt.GetCount(), 300);
    EXPECT_EQ(oneByOne.Rows(), rebuilt.Rows()) << "sort mode " << mode;
  }
}

TEST_F(BookmarkVLBProxyTest, RowsShowTheStateImageAsOverlay) {
  struct TStateRow {
    int32_t Id;
    const char* Description;
    uint8_t Status;
    int32_t Visits;
    uint8_t PageFlags;
    const char* Url;
  };
  // The base image follows the URL: 8 for http, 26 for file, 27 for ftp, while page flag 0x80
  // gives 29 even for an http address. The overlay follows the state: 24 for status 0x40, 25 for
  // 0x08, 22 for 0x80, and 23 for a bookmark without visits.
  const TStateRow stateRows[] = {
      {1, "Marked deleted", 0x40, 3, 0, "http://127.0.0.1/1"},
      {2, "Never visited", 0, 0, 0, "http://127.0.0.1/2"},
      {3, "Link failed", 0x08, 2, 0, "http://127.0.0.1/3"},
      {4, "Changed", 0x80, 2, 0, "file:///home/4"},
      {5, "Plain & simple", 0x01, 2, 0x80, "http://127.0.0.1/5"},
      {6, "----Dashes stay", 0x01, 2, 0, "ftp://127.0.0.1/6"},
      {7, "Plain web page", 0x01, 2, 0, "http://127.0.0.1/7"},
  };
  for (const TStateRow& s : stateRows) {
    // The id also serves as the date, so the rows come out in the order of this table, and the
    // selection below can name bookmark 3 by the date 3.0.
    auto rec = NewMark(s.Id, s.Description, s.Id);
    rec->Status = s.Status;
    rec->Visits = s.Visits;
    rec->PageFlags = s.PageFlags;
    rec->Url = s.Url;
    Bookmarks.Merge(std::move(rec));
  }
  TBookmarkVLBProxy proxy(&View);
  proxy.SetBookmarks(&Bookmarks);
  proxy.SetSelection({3, 0, 3.0});
  EXPECT_EQ(Dump(),
            " Marked deleted | 8 ovl 24\n"
            " Never visited | 8 ovl 23\n"
            "*Link failed | 8 ovl 25\n"
            " Changed | 26 ovl 22\n"
            " Plain & simple | 29\n"
            " ----Dashes stay | 27\n"
            " Plain web page | 8\n");
  // The first and the last row show the same icon; only the first carries
  // the overlay.
  View.show();
  QApplication::processEvents();
  const QImage image = View.viewport()->grab().toImage();
  // Cuts the 16 by 16 pixels at the left edge of a row out of the grabbed picture, so the captions
  // do not take part in the comparison.
  const auto icon = [&](int row) {
    const QRect r = View.visualRect(View.model()->index(row, 0));
    return image.copy(r.left(), r.top(), 16, 16);
  };
  EXPECT_NE(icon(0), icon(6));
  // The overlay slot is shared and set again for each row that needs it. "Changed" is the last row
  // with a state, so its picture, 22, is what remains.
  EXPECT_EQ(ProjectImages().OverlayImage(kStateOverlay), 22) << "the last state image drawn stays registered";
}

TEST_F(BookmarkVLBProxyTest, TheWindowsFilterDecidesWhatIsListedAndCounted) {
  bool acceptTwo = false;
  TBookmarkVLBProxy proxy(&View);
  proxy.OnFilter = [&](const TEnumBookmark& b, bool& accept) {
    EXPECT_TRUE(accept) << "asked with accept set";
    accept = b.Id != 2 || acceptTwo;
  };
  Log.Follow(proxy);
  proxy.SetBookmarks(&Bookmarks);
  Mark(1, "one", 1, 5);
  Mark(3, "three", 3, 5);
  Log.Clear();
  // User 7 appears only on this refused bookmark, so HasUser must not know that user: the filter
  // also decides whose users are counted.
  Mark(2, "two", 2, 7);
  EXPECT_TRUE(Log.Lines.empty()) << "a refused bookmark: no change";
  EXPECT_EQ(Captions(), (std::vector<std::string>{"one", "three"}));
  EXPECT_FALSE(proxy.HasUser(7));

  // The filter turns; the update brings the bookmark in at its place.
  acceptTwo = true;
  // The record has not changed. The announced update makes the adapter ask the filter again, and
  // the bookmark goes in between its neighbours by date.
  Announce(Bookmarks, Bookmarks.FindById(2), ccUpdate);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"change"});
  // ...and out again.
  acceptTwo = false;
  Announce(Bookmarks, Bookmarks.FindById(2), ccUpdate);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"one", "three"}));
  // An update counts the bookmark's second user.
  TEnumBookmark* one = Bookmarks.FindById(1);
  // The record is edited in place, which the adapter cannot notice by itself. Only the
  // announcement makes it read the second user.
  one->UserId2 = 12;
  Announce(Bookmarks, one, ccUpdate);
  EXPECT_TRUE(proxy.HasUser(12));
}

TEST_F(BookmarkVLBProxyTest, UpdatesAndDeletesChangeAlsoInsideABracket) {
  for (int32_t id = 1; id <= 4; ++id) Mark(id, "Mark " + std::to_string(id), id);
  TBookmarkVLBProxy proxy(&View);
  Log.Follow(proxy);
  proxy.SetBookmarks(&Bookmarks);
  Log.Clear();
  Bookmarks.BeginUpdate();
  Mark(5, "Mark 5", 5);  // an add waits for the bracket's end
  Announce(Bookmarks, Bookmarks.FindById(2), ccUpdate);
  Bookmarks.DeleteId(3);
  // These two changes are the update of 2 and the deletion of 3, both made at once. The added
  // bookmark 5 has reported nothing yet.
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"change", "change"}));
  Bookmarks.EndUpdate();
  // The third change comes from the end of the bracket, which brings in bookmark 5.
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"change", "change", "change"}));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Mark 1", "Mark 2", "Mark 4", "Mark 5"}));
}

TEST_F(BookmarkVLBProxyTest, SelectionByIdAndDateSurvivesAReload) {
  // The dates are 11, 12 and 13, so bookmark 2 is found only together with the date 12.0.
  for (int32_t id = 1; id <= 3; ++id) Mark(id, "Mark " + std::to_string(id), 10.0 + id);
  TBookmarkVLBProxy proxy(&View);
  Log.Follow(proxy);
  proxy.SetBookmarks(&Bookmarks);
  Log.Clear();
  proxy.SetSelection({2, 0, 99.0});
  EXPECT_TRUE(Log.Lines.empty()) << "the id matches, the date does not";
  EXPECT_EQ(proxy.SelectedIndex(), -1);
  proxy.SetSelection({2, 6, 12.0});
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"select bookmark 2"});
  TProxySelection selection;
  proxy.GetSelection(selection);
  // The selection was set with mark 6, but reading it into a fresh record leaves the mark at 0.
  EXPECT_EQ(selection, (TProxySelection{2, 0, 12.0})) << "id and date; the mark is the caller's";
  EXPECT_EQ(ToHistorySelection({2, 6, 12.0}).Flag, 6);

  Bookmarks.Clear();
  // The bookmarks come back in reverse order, so the selection has to be found by id and date, not
  // by its old position.
  for (int32_t id = 3; id >= 1; --id) Mark(id, "Mark " + std::to_string(id), 10.0 + id);
  // Drops what clearing and refilling logged, so that only the effect of the completed download is
  // checked.
  Log.Clear();
  Hub.FireFrom(&Bookmarks, hidBookmarks | ccDownloadComplete);
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"select bookmark 2"});
  EXPECT_EQ(proxy.GetSelectedUrl(), "http://127.0.0.1/b2");
  // The bookmark came back with another date: not the remembered one.
  Bookmarks.Clear();
  Mark(2, "Mark 2", 30.0);
  Log.Clear();
  // Bookmark 2 is back with date 30.0 while 12.0 is remembered, so nothing is selected.
  Hub.FireFrom(&Bookmarks, hidBookmarks | ccDownloadComplete);
  EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(BookmarkVLBProxyTest, DeleteKeyWithoutModifiersAndEnter) {
  for (int32_t id = 1; id <= 2; ++id) Mark(id, "Mark " + std::to_string(id), id);
  TBookmarkVLBProxy proxy(&View);
  Log.Follow(proxy);
  std::vector<int32_t> deletes;
  proxy.OnDeleteKey = [&](const TProxySender& sender, const TEnumBookmark& b) {
    EXPECT_EQ(sender.Adapter, static_cast<IProxyInfo*>(&proxy));
    deletes.push_back(b.Id);
  };
  proxy.SetBookmarks(&Bookmarks);
  View.show();
  QApplication::processEvents();
  QTest::keyClick(&View, Qt::Key_Delete);
  EXPECT_TRUE(deletes.empty()) << "no row selected";
  QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, RowCentre(1));
  struct Case {
    Qt::KeyboardModifiers Modifiers;
    size_t Deletes;
  };
  // The case without modifiers must be last: each pass empties the list of deletes, and the check
  // after the loop reads what the final pass left.
  for (const Case& c : {Case{Qt::ShiftModifier, 0}, Case{Qt::ControlModifier, 0}, Case{Qt::AltModifier, 0},
                        Case{Qt::NoModifier, 1}}) {
    deletes.clear();
    QTest::keyClick(&View, Qt::Key_Delete, c.Modifiers);
    EXPECT_EQ(deletes.size(), c.Deletes) << c.Modifiers;
  }
  EXPECT_EQ(deletes, std::vector<int32_t>{2});
  // The key only reports the bookmark. The row would go when the bookmark list announces the
  // deletion.
  EXPECT_EQ(proxy.SelectedIndex(), 1) << "the list itself removes nothing";
  Log.Clear();
  QTest::keyClick(&View, Qt::Key_Return);
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"open bookmark 2"});
}

TEST_F(BookmarkVLBProxyTest, NavigationTextsHintsAndTips) {
  AddUser(4, "bo", "Bo Chen");
  TProjectCategories categories;
  categories.AddWithId("Lasers", 2);
  for (int32_t id = 1; id <= 2; ++id) {
    auto rec = NewMark(id, "Mark " + std::to_string(id), id, 4);
    rec->CategoryId = 2;
    rec->Visits = 3;
    rec->Rating = 60;
    Bookmarks.Merge(std::move(rec));
  }
  TBookmarkVLBProxy proxy(&View);
  proxy.SetUsers(&Client.Users);
  proxy.SetCategories(&categories);
  proxy.SetRatingMode(rmUserRelevance);
  proxy.SetBookmarks(&Bookmarks);
  std::vector<std::string> reports;
  // The navigation texts are reported as errors of the thread, so a handler collects them here.
  SetThreadErrorHandler([&](const TDoErrorRec& rec) { reports.push_back(rec.Text); });
  std::string hint;
  proxy.GetNextHint(hint);
  EXPECT_EQ(hint, "Visit Mark 1");
  // With nothing selected, going back reports the start at once. The three steps forward then
  // reach Mark 1, Mark 2 and the end, so exactly two texts are collected.
  proxy.GoPrevious();
  proxy.GoNext();
  proxy.GoNext();
  proxy.GoNext();
  // The handler refers to a local variable of this test and must be removed before that variable
  // goes out of scope.
  SetThreadErrorHandler(nullptr);
  EXPECT_EQ(reports, (std::vector<std::string>{"You have reached the start of project bookmarks",
                                               "You have reached the end of project bookmarks"}));
  View.show();
  QApplication::processEvents();
  QRect rect;
  std::string text;
  proxy.GetItemTip(RowCentre(1), rect, text);
  EXPECT_EQ(text,
            "Description: Mark 2\x0A\x0DURL: http://127.0.0.1/b2\x0A\x0DUser: Bo Chen, Rating: 60, Visits: 3, "
            "Category: Lasers");
}

TEST_F(BookmarkVLBProxyTest, ProgressEndsAlsoWhenTheFilterThrows) {
  for (int32_t id = 1; id <= 20; ++id) Mark(id, "Mark", id);
  TBookmarkVLBProxy proxy(&View);
  Log.Follow(proxy);
  proxy.SetBookmarks(&Bookmarks);
  // With 20 bookmarks, progress is reported at the tenth and the twentieth, as 9/20 = 45 and 19/20
  // = 95 percent.
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"change", "select none", "progress 1 'Refreshing folders...' 0",
                                                 "progress 3 '' 45", "progress 3 '' 95", "progress 2 '' 0", "change"}));
  proxy.OnFilter = [](const TEnumBookmark& b, bool&) {
    if (b.Id == 15) throw std::runtime_error("the window's filter failed");
  };
  Log.Clear();
  // The new sort mode starts a rebuild that stops at bookmark 15, after the step at 45 and before
  // the one at 95. The closing stage 2 is still sent, but the final "change" is not, because the
  // rebuild did not finish.
  EXPECT_THROW(proxy.SetSortMode(smName), std::runtime_error);
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"change", "select none", "progress 1 'Refreshing folders...' 0",
                                                 "progress 3 '' 45", "progress 2 '' 0"}));
}

}  // namespace

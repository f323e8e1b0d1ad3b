// Random event sequences into both lists: adds, in-place updates, deletes,
// brackets, clears, reloads, re-attaching and setting changes. After every
// step outside a bracket, each row must be a record the collection holds,
// the rows must be exactly the entries that should show, in order, and the
// model must show as many rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "HistoryViewChecks.h"
#include "workspace/BookmarkVLBProxy.h"
#include "workspace/HistoryListFixture.h"
#include "workspace/UrlVLBProxy.h"

namespace {

using historylisttest::THistoryListFixture;

class HistoryListEvents : public THistoryListFixture {};

// Each step draws a number from 0 to 99 and the first branch whose range and condition both hold
// runs. A draw can fall through: 50 with an empty collection skips update and remove and opens a
// bracket, or closes one if three are already open. The proxy is then checked against a list
// worked out afresh from the collection.
TEST_F(HistoryListEvents, UrlListRowsStayTheShownEntriesInOrder) {
  // The fixed seed gives the same sequence on each run, so the step number in a failure message
  // leads back to the same state.
  std::mt19937 random(2025);
  TUrlVLBProxy proxy(&View);
  proxy.SetUrls(&Urls);
  const char* urls[] = {"http://127.0.0.1/a", "  ", "file:///home/x", "http://localhost/b", ""};
  int depth = 0;
  int32_t nextId = 1;
  for (int step = 0; step < 3000; ++step) {
    const int what = static_cast<int>(random() % 100);
    if (what < 40) {
      auto rec = NewUrl(nextId++, "T" + std::to_string(random() % 7), urls[random() % 5],
                        static_cast<double>(random() % 9), static_cast<uint16_t>(random() % 4));
      // Spare is what the tab filter is compared with; its values 0 to 2 match the filters drawn
      // further down.
      rec->Spare = static_cast<uint16_t>(random() % 3);
      Urls.Merge(std::move(rec));
    } else if (what < 60 && Urls.Count() > 0) {
      TEnumUrl* rec = Urls.GetItem(static_cast<int>(random() % Urls.Count()));
      // Time is the sort key and UserId the filter key, so an in-place update can move a row, drop
      // it or bring it in.
      rec->Time = static_cast<double>(random() % 9);
      rec->UserId = static_cast<uint16_t>(random() % 4);
      Announce(Urls, rec, ccUpdate);
    } else if (what < 75 && Urls.Count() > 0) {
      Urls.Remove(Urls.GetItem(static_cast<int>(random() % Urls.Count())));
    } else if (what < 78 && depth < 3) {  // brackets stay short, so most steps are checked
      Urls.BeginUpdate();
      ++depth;
    } else if (what < 85 && depth > 0) {
      Urls.EndUpdate();
      --depth;
    } else if (what < 87) {
      // The ids go on counting after a clear, so no id is used twice in a run.
      Urls.Clear();
    } else if (what < 89) {
      Hub.FireFrom(&Urls, hidURLs | ccLoaded);
    } else if (what < 91) {
      proxy.SetUrls(static_cast<const TEnumURLs*>(nullptr));
      proxy.SetUrls(&Urls);
      depth = 0;  // a new attachment knows no open bracket
    } else if (what < 94) {
      // The draw gives -1 to 2, where -1 lets every tab through.
      proxy.SetTabFilter(static_cast<int32_t>(random() % 4) - 1);
    } else if (what < 97) {
      proxy.SetUserFilterOn(random() % 2);
      // User ids are compared as decimal text, so "x" matches no record and only the number can
      // let rows in.
      proxy.SetUserFilter({std::to_string(random() % 4), "x"});
    } else {
      proxy.SetSortMode(random() % 2 ? smDate : smPopularity);
    }
    // Every row is a record the collection still holds, also inside a bracket.
    ASSERT_EQ(historycheck::ListProblem(proxy, View, depth == 0,
                                        [&](const void* row) { return historycheck::ListHolds(Urls, row); }),
              "")
        << "step " << step;
    // Inside a bracket the rows may lag behind the collection, so contents and order are compared
    // only once it is closed.
    if (depth > 0) continue;

    // A multiset keeps duplicates, so a record listed twice fails the comparison, which a plain
    // set would miss.
    std::multiset<const void*> expected;
    for (int i = 0; i < Urls.Count(); ++i) {
      const TEnumUrl* e = Urls.GetItem(i);
      // A URL of spaces or tabs alone stays in the collection but must have no row.
      const bool accepted = e->Url.find_first_not_of(" \t") != std::string::npos &&
                            (proxy.TabFilter() == -1 || e->Spare == proxy.TabFilter());
      const auto& filter = proxy.GetUserFilter();
      const bool shown = !proxy.GetUserFilterOn() ||
                         std::find(filter.begin(), filter.end(), std::to_string(e->UserId)) != filter.end();
      if (accepted && shown) expected.insert(e);
    }
    ASSERT_EQ(std::multiset<const void*>(proxy.Rows().begin(), proxy.Rows().end()), expected) << "step " << step;
    // Times run only from 0 to 8, so ties are common and may stand in either order. Under
    // smPopularity only the set of rows is compared.
    if (proxy.GetSortMode() == smDate)
      for (size_t i = 1; i < proxy.Rows().size(); ++i)
        ASSERT_LE(static_cast<const TEnumUrl*>(proxy.Rows()[i - 1])->Time,
                  static_cast<const TEnumUrl*>(proxy.Rows()[i])->Time)
            << "step " << step;
  }
}

TEST_F(HistoryListEvents, BookmarkListRowsStayTheAcceptedBookmarksInOrder) {
  std::mt19937 random(103);
  std::set<int32_t> refused;
  TBookmarkVLBProxy proxy(&View);
  // The filter reads the refused set by reference, so a later change to the set counts without
  // setting the filter again. The set is declared before the proxy and so outlives it.
  proxy.OnFilter = [&](const TEnumBookmark& b, bool& accept) { accept = !refused.count(b.Id); };
  proxy.SetSortMode(smPopularity);
  proxy.SetBookmarks(&Bookmarks);
  int depth = 0;
  int32_t nextId = 1;
  // Bookmarks of a blank URL let in by an update (the update asks only the
  // filter); a rebuild tests the URL again.
  std::set<int32_t> blankIn;
  int checked = 0;
  for (int step = 0; step < 3000; ++step) {
    const int what = static_cast<int>(random() % 100);
    if (what < 35) {
      auto rec = NewMark(nextId++, "M", 0, static_cast<int32_t>(random() % 4));
      rec->Visits = static_cast<int32_t>(random() % 5);
      if (random() % 6 == 0) rec->Url = " ";
      Bookmarks.Merge(std::move(rec));
    } else if (what < 55 && Bookmarks.Count() > 0) {
      TEnumBookmark* rec = Bookmarks.GetItem(static_cast<int>(random() % Bookmarks.Count()));
      rec->Visits = static_cast<int32_t>(random() % 5);
      Announce(Bookmarks, rec, ccUpdate);
      if (rec->Url == " ") blankIn.insert(rec->Id);
    } else if (what < 68 && Bookmarks.Count() > 0) {
      // Ids of removed bookmarks may stay in refused and blankIn. That does no harm, as ids are
      // not reused and the expected rows come only from bookmarks still held.
      Bookmarks.Remove(Bookmarks.GetItem(static_cast<int>(random() % Bookmarks.Count())));
    } else if (what < 71 && depth < 3) {  // brackets stay short, so most steps are checked
      Bookmarks.BeginUpdate();
      ++depth;
    } else if (what < 78 && depth > 0) {
      Bookmarks.EndUpdate();
      --depth;
    } else if (what < 80) {
      Bookmarks.Clear();
    } else if (what < 83) {
      Hub.FireFrom(&Bookmarks, hidBookmarks | ccLoaded);
      blankIn.clear();
    } else if (what < 93) {
      // The window's filter changes its mind about one bookmark and has it
      // announced again.
      const int32_t id = static_cast<int32_t>(1 + random() % nextId);
      // This is a toggle: erase returns 0 when the id was not refused, and only then is it
      // inserted.
      if (!refused.erase(id)) refused.insert(id);
      if (TEnumBookmark* rec = Bookmarks.FindById(id)) {
        Announce(Bookmarks, rec, ccUpdate);
        if (rec->Url == " ") blankIn.insert(id);
      }
    } else {
      proxy.SetUserFilterOn(random() % 2);
      proxy.SetUserFilter({std::to_string(random() % 4)});
      blankIn.clear();
    }
    ASSERT_EQ(historycheck::ListProblem(proxy, View, depth == 0,
                                        [&](const void* row) { return historycheck::ListHolds(Bookmarks, row); }),
              "")
        << "step " << step;
    if (depth > 0) continue;
    for (size_t i = 1; i < proxy.Rows().size(); ++i)
      ASSERT_LE(static_cast<const TEnumBookmark*>(proxy.Rows()[i - 1])->Visits,
                static_cast<const TEnumBookmark*>(proxy.Rows()[i])->Visits)
          << "step " << step;
    std::multiset<const void*> expected;
    for (int i = 0; i < Bookmarks.Count(); ++i) {
      const TEnumBookmark* b = Bookmarks.GetItem(i);
      const auto& filter = proxy.GetUserFilter();
      const bool shown = !proxy.GetUserFilterOn() ||
                         std::find(filter.begin(), filter.end(), std::to_string(b->CreatorId)) != filter.end();
      // A bookmark with the URL " " that was updated since the last rebuild is expected, but not
      // if it is refused or its creator is filtered out.
      if (!refused.count(b->Id) && shown && (b->Url != " " || blankIn.count(b->Id))) expected.insert(b);
    }
    ASSERT_EQ(std::multiset<const void*>(proxy.Rows().begin(), proxy.Rows().end()), expected) << "step " << step;
    ++checked;
  }
  // Steps inside a bracket skip the full comparison, so without this count a run spent mostly in
  // brackets would pass having compared little.
  EXPECT_GT(checked, 500) << "many steps end outside a bracket";
}

}  // namespace

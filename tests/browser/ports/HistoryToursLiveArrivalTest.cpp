// A tour another session makes reaches the open history window of the
// assembled main window: the second client of admin's ("Other") makes a
// tour of the survey's two bookmarks and its snippet while the window shows
// its Tours tab; the tour arrives in the client's tour list and in the tree,
// and every entry shows its item's caption. Reopened, the project shows the
// same entries.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <utility>
#include <vector>

#include "HistoryWindowLive.h"
#include "core/records/EnumTours.h"

namespace {


struct TEntryCase {
  uint8_t Kind;
  const char* Caption;  // the item's caption, as the entry must show it
};

// Entries of both kinds the survey holds, in tour order.
const TEntryCase kEntries[] = {{1, "Laser patents"}, {3, "Quote"}, {1, "Optics overview"}};

class HistoryToursLiveArrival : public THistoryWindowLive {
 protected:
  HistoryToursLiveArrival() : THistoryWindowLive("history-tours-arrival") {}

  // The survey open with the snippet "Quote" arrived, the window on its Tours tab.
  void OpenSurveyOnTours() {
    OpenLoggedOnWindow();
    ASSERT_NO_FATAL_FAILURE(OpenSurvey());
    historylive::TResearcher researcher{Other, Project};
    ASSERT_TRUE(researcher.KeepsASnippet());
    ASSERT_TRUE(RunUntil([&] { return ItemId(3, "Quote") != 0; })) << "the snippet reached the window's client";
    ASSERT_TRUE(ClickRoamrecorder());
    ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabTours));
  }

  // The id of the window's bookmark (kind 1, by description) or snippet
  // (kind 3, by caption); 0 when the window's lists lack it.
  int32_t ItemId(uint8_t kind, const std::string& caption) {
    const TProjectLists& lists = Session().Projects()->Switch.Lists();
    if (kind == 1 && lists.Bookmarks)
      for (const auto& bm : lists.Bookmarks->Items())
        if (bm->Description == caption) return bm->Id;
    if (kind == 3 && lists.Snippets)
      for (const auto& sn : lists.Snippets->Items())
        if (sn->Caption == caption) return sn->Id;
    return 0;
  }

  // The tour's node in the window's Tours tree; null when it is not there.
  QTreeWidgetItem* TourNode(const QString& name) {
    QTreeWidget* tree = History()->tvTours;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->text(0).contains(name)) return tree->topLevelItem(i);
    return nullptr;
  }
  std::vector<std::string> EntryCaptions(QTreeWidgetItem* tour) {
    std::vector<std::string> captions;
    for (int i = 0; tour && i < tour->childCount(); ++i) captions.push_back(tour->child(i)->text(0).toStdString());
    return captions;
  }

  // The second client makes the tour of the survey's entries; the captions
  // the entries must show.
  std::vector<std::string> MakeWalkthrough() {
    std::vector<std::pair<uint8_t, int32_t>> items;
    std::vector<std::string> expected;
    for (const TEntryCase& entry : kEntries) {
      const int32_t id = ItemId(entry.Kind, entry.Caption);
      EXPECT_NE(id, 0) << entry.Caption;
      items.emplace_back(entry.Kind, id);
      expected.emplace_back(entry.Caption);
    }
    TEnumTour tour;
    tour.Name = "Walkthrough";
    Other.Api.ToursUpdate(Project, historylive::TourHeaderText(tour), historylive::TourSitesText(items));
    EXPECT_TRUE(Other.Sync());
    return expected;
  }
};


}  // namespace

// The window's tour list asks for the tours long after the client's
// permission lists asked for theirs: the two request ids must never meet
// (the server refuses a stream under an id still in use, and the list then
// never hears of the tour).
TEST_F(HistoryToursLiveArrival, AnotherSessionsTourArrivesLiveWithItsEntriesCaptioned) {
  ASSERT_NO_FATAL_FAILURE(OpenSurveyOnTours());
  TBrowserClient& client = *Window->Client();
  ASSERT_EQ(client.Tours.Count(), 0);
  const std::vector<std::string> expected = MakeWalkthrough();
  ASSERT_TRUE(RunUntil([&] { return client.Tours.Count() == 1 && client.Tours.GetItem(0)->Sites.size() == 3; }))
      << client.Tours.Count() << " tours in the client's list, bound to " << client.Tours.ProjectId() << " (survey "
      << Project << "), request " << client.Tours.RequestId();
  ASSERT_TRUE(RunUntil([&] { return TourNode("Walkthrough") && TourNode("Walkthrough")->childCount() == 3; }))
      << "the tour reached the Tours tree";
  EXPECT_EQ(EntryCaptions(TourNode("Walkthrough")), expected);
}

TEST_F(HistoryToursLiveArrival, AReopenedProjectShowsAnotherSessionsTourWithItsEntriesCaptioned) {
  ASSERT_NO_FATAL_FAILURE(OpenSurveyOnTours());
  TBrowserClient& client = *Window->Client();
  const std::vector<std::string> expected = MakeWalkthrough();

  // Opened anew, the project's tour comes with the list and its entries
  // resolve to their bookmarks and snippet.
  ASSERT_TRUE(CloseProject());
  Session().SetProject(Project);
  ASSERT_TRUE(RunUntil([&] { return Window->CurrentProjectId() == Project && History(); }));
  ASSERT_TRUE(RunUntil([&] { return client.Tours.Count() == 1; }));
  if (!Frame().CurrentBrowserTab()) ASSERT_NE(Frame().GoUrl(kHistoryPage, kGoNewTab), nullptr);
  ASSERT_TRUE(RunUntil([&] { return Frame().CurrentBrowserTab() != nullptr; }));
  if (!HistoryShows()) Click(Roamrecorder());
  ASSERT_TRUE(HistoryShows());
  ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabTours));
  ASSERT_TRUE(RunUntil([&] {
    return TourNode("Walkthrough") && EntryCaptions(TourNode("Walkthrough")) == expected;
  })) << (TourNode("Walkthrough") ? EntryCaptions(TourNode("Walkthrough")).front() : "no tour node");
}

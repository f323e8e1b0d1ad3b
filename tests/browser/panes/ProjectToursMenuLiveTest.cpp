// The Project menu's "Add to Tour" over a browser tab in the whole window:
// the page's project bookmark goes into the chosen tour at the server; a
// page that is no bookmark finds the tours greyed and sends nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../LoggedOnWindowTest.h"
#include "FakeBrowserEngine.h"
#include "browser/chrome/MainMenu.h"
#include "browser/viewer/FHtmlViewer.h"
#include "core/records/EnumTours.h"
#include "rpc/ReplicasProject.h"
#include "server/OBrowserServer.h"
#include "testsupport/LiveClient.h"
#include "web/tab/OBrowserTab.h"
#include "workspace/ToursMenu.h"

namespace {

class ProjectToursMenuLive : public TLoggedOnWindowTest {
 protected:
  ProjectToursMenuLive() : TLoggedOnWindowTest("project-tours-menu") { Engine = &FakeEngine; }

  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  // A browser tab showing the page, current.
  bool OpenPage(const std::string& url) {
    Frame().GoUrl(url, kGoNewTab);
    return ProcessMessagesUntil(
        [&] {
          TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
          return tab && tab->URL() == url && !tab->Frames().empty();
        },
        5000);
  }
  // The tour's sites as the server keeps them.
  std::vector<int32_t> TourSiteIds(int32_t tourId) {
    TEnumTour tour;
    std::lock_guard guard(Window->Server()->ServerLock());
    EXPECT_TRUE(Window->Server()->FindTour(Project, tourId, tour));
    std::vector<int32_t> ids;
    for (const auto& site : tour.Sites) ids.push_back(static_cast<int32_t>(site->ItemId));
    return ids;
  }
  // Project > Add to Tour > the tour, by keys from a click on the menu's
  // title. With `greyed`: only whether the tour is greyed there.
  void ChooseTour(const QString& tourName, bool* greyed = nullptr) {
    QMenuBar* bar = Window->menuBar();
    QMenu* project = Window->MainMenu().Menu("miProject");
    QAction* addToTour = Window->MainMenu().Item("miProjectAddToTour");
    ASSERT_TRUE(project && addToTour && addToTour->menu());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(project->menuAction()).center());
    ASSERT_TRUE(RunUntil([&] { return QApplication::activePopupWidget() == project; }));
    ASSERT_TRUE(addToTour->isVisible()) << "shown";
    ASSERT_TRUE(addToTour->isEnabled()) << "enabled";
    std::set<QAction*> passed;
    while (project->activeAction() != addToTour) {
      ASSERT_TRUE(!project->activeAction() || passed.insert(project->activeAction()).second) << "not reached";
      QTest::keyClick(project, Qt::Key_Down);
    }
    QTest::keyClick(project, Qt::Key_Right);
    QMenu* tours = addToTour->menu();
    ASSERT_TRUE(RunUntil([&] { return QApplication::activePopupWidget() == tours; }));
    if (greyed) {
      // The keys pass a greyed tour by: the user sees it greyed and leaves.
      QAction* tour = nullptr;
      for (QAction* item : tours->actions())
        if (item->text() == tourName) tour = item;
      ASSERT_TRUE(tour) << "no such tour";
      *greyed = !tour->isEnabled();
      QTest::keyClick(tours, Qt::Key_Escape);
      QTest::keyClick(project, Qt::Key_Escape);
      ProcessMessages();
      return;
    }
    passed.clear();
    while (!tours->activeAction() || tours->activeAction()->text() != tourName) {
      ASSERT_TRUE(!tours->activeAction() || passed.insert(tours->activeAction()).second) << "no such tour";
      QTest::keyClick(tours, Qt::Key_Down);
    }
    QTest::keyClick(tours, Qt::Key_Return);
    ProcessMessages();
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
  testsupport::TLiveClient Other;
  int32_t Project = 0;
};

}  // namespace

TEST_F(ProjectToursMenuLive, ThePagesBookmarkGoesIntoTheTourAndAnUnbookmarkedPageSendsNothing) {
  OpenLoggedOnWindow();
  Window->show();
  ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
  Project = Other.NewProject("Trips");
  ASSERT_GT(Project, 0);
  TEnumBookmark kept;
  kept.Url = "http://127.0.0.1:9/kept.html";
  kept.Description = "kept";
  kept.CategoryId = 1;
  ASSERT_TRUE(Other.AddBookmarks(Project, {kept}));
  ASSERT_TRUE(OpenProject(Project));
  ASSERT_TRUE(RunUntil([&] { return Frame().EventsEnabled(); }));
  TBrowserClient& client = *Window->Client();
  TEnumTour reading;
  reading.Name = "Reading";
  reading.Description = "to read";
  client.ToursUpdate(Project, TourHeaderRecord(reading), TourEntriesText(std::vector<TEnumTourSite>{}));
  ASSERT_TRUE(RunUntil([&] { return client.Tours.Count() == 1; }));
  const int32_t tourId = client.Tours.GetItem(0)->Id;
  const TEnumBookmarks* bookmarks = Session().Projects()->Switch.Lists().Bookmarks;
  ASSERT_TRUE(RunUntil([&] { return bookmarks->IndexOfURL(kept.Url) >= 0; }));
  const int32_t keptId = bookmarks->GetItem(bookmarks->IndexOfURL(kept.Url))->Id;

  // A page that is no bookmark of the project has nothing a tour can take:
  // the tour is greyed, and nothing reaches the server.
  ASSERT_TRUE(OpenPage("http://127.0.0.1:9/other.html"));
  bool greyed = false;
  ASSERT_NO_FATAL_FAILURE(ChooseTour("Reading", &greyed));
  EXPECT_TRUE(greyed) << "a tour for a page that is no bookmark";
  ASSERT_TRUE(Other.Sync());
  EXPECT_TRUE(TourSiteIds(tourId).empty()) << "no bookmark of the page: nothing sent";

  ASSERT_TRUE(OpenPage(kept.Url));
  ASSERT_NO_FATAL_FAILURE(ChooseTour("Reading"));
  EXPECT_TRUE(RunUntil([&] { return TourSiteIds(tourId) == std::vector<int32_t>{keptId}; }))
      << "the page's bookmark at the server";
}

// All eight history views of client A at once, on the live copies of a
// project, while client B (another user) spends a researcher's afternoon in
// it: the server in this process on a free loopback port, both clients over
// loopback. After every step A's views, without a reload, must show what
// one golden file says; A's user filter hides B's items and shows them
// again. On a real display (CTest label "xvfb") the host is captured after
// the afternoon and its picture checked for icons, an overlay, a grey row
// and folder images.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HistoryViewsHost.h"
#include "core/FileHeader.h"
#include "core/Streams.h"
#include "server/ProjectProperties.h"
#include "server/ResourceFiles.h"

namespace {

using historylive::THistoryViewsHost;
using historylive::TProjectReplicas;
using testsupport::Pump;
using testsupport::TLiveClient;

const char kGoldenFile[] = CV_TESTS_SOURCE_DIR "/workspace/golden/history-adapters-afternoon.txt";

// The golden file's sections: "== step ==" lines, each followed by the dump.
std::map<std::string, std::string> GoldenSections(std::vector<std::string>& order) {
  std::map<std::string, std::string> out;
  QFile file(QString::fromUtf8(kGoldenFile));
  if (!file.open(QIODevice::ReadOnly)) return out;
  std::string current;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const std::string text = line.toStdString();
    if (text.rfind("== ", 0) == 0 && text.size() > 6) {
      current = text.substr(3, text.size() - 6);
      order.push_back(current);
      out[current];
    } else if (!current.empty() && !text.empty()) {
      out[current] += text + "\n";
    }
  }
  return out;
}

class THistoryAfternoon : public historylive::THistoryLiveServer {
 protected:
  // A makes the project and shows it in the host; B may work in it.
  void SetUp() override {
    project = AdminAndGuest(a, b, "Research", {pcProjectAccess, pcProjectProperties, pcBookmarks, pcSnippets});
    ASSERT_GT(project, 0);
    Lists = std::make_unique<TProjectReplicas>(a, project);
    ASSERT_TRUE(Pump([&] { return Lists->Complete(); }));
    Host = std::make_unique<THistoryViewsHost>(*Lists, a);
  }
  void TearDown() override {
    Host.reset();
    Lists.reset();
  }

  // Runs the afternoon: each step, then waiting until A's views show the
  // golden dump of that step (CV_HISTORY_UPDATE_GOLDEN=1: until the step's
  // own condition holds, and the dumps are written as the new golden file).
  void WalkTheAfternoon() {
    THistoryViewsHost& host = *Host;
    TProjectReplicas& lists = *Lists;
    const bool update = std::getenv("CV_HISTORY_UPDATE_GOLDEN") != nullptr;
    std::vector<std::string> order;
    const std::map<std::string, std::string> golden = GoldenSections(order);
    ASSERT_TRUE(update || !golden.empty()) << kGoldenFile;
    std::string written;
    std::vector<std::string> walked;
    auto settle = [&](const std::string& step, const std::function<bool()>& ready) {
      walked.push_back(step);
      if (update) {
        EXPECT_TRUE(Pump(ready, 8000)) << step << "\n" << host.Dump();
        written += "== " + step + " ==\n" + host.Dump();
        return;
      }
      const auto expected = golden.find(step);
      ASSERT_NE(expected, golden.end()) << step;
      Pump([&] { return ready() && host.Dump() == expected->second; }, 8000);
      EXPECT_EQ(host.Dump(), expected->second) << "after: " << step;
    };

    settle("A opens the project", [] { return true; });

    auto shown = [&](const std::string& line) { return host.Dump().find(line) != std::string::npos; };
    historylive::TResearcher researcher{b, project};
    ASSERT_TRUE(researcher.VisitsThreePages());
    settle("B visits three pages", [&] { return host.UrlList.GetCount() == 3 && host.UrlTree.GetCount() == 3; });

    ASSERT_TRUE(researcher.BookmarksTwoPages());
    settle("B bookmarks two pages", [&] {
      return host.BookmarkList.GetCount() == 2 && host.Contents.GetCount() == 2 && shown("Optics [0] key=");
    });
    const int32_t laserId = lists.BookmarkId("Laser patents"), opticsId = lists.BookmarkId("Optics overview");
    ASSERT_TRUE(laserId && opticsId);

    ASSERT_TRUE(researcher.KeepsASnippet());
    settle("B keeps a snippet", [&] { return host.Contents.GetCount() == 3 && shown("    Quote [36]"); });

    // B's resource reaches the server (stored there, its row broadcast).
    ASSERT_GT(StoreResource(project, b.UserId, "Spectra table", "spectra.csv", "Optics"), 0) << LastErr().Text;
    settle("B adds a resource", [&] { return host.Contents.GetCount() == 4 && shown("    Spectra table ["); });

    ASSERT_TRUE(researcher.MakesATour(laserId, opticsId));
    settle("B makes a tour", [&] { return host.Tours.GetCount() == 2; });

    // The folders follow the rename without a rebuild.
    ASSERT_TRUE(researcher.RenamesCategory(lists.Bookmarks.FindById(opticsId)->CategoryId, "Photonics"));
    settle("B renames Optics to Photonics", [&] { return !shown("Optics [0] key=") && shown("Photonics [0] key="); });

    ASSERT_TRUE(researcher.MarksBookmarkDeleted(opticsId));
    settle("B marks a bookmark deleted", [&] { return shown("Optics overview [8/24]"); });

    ASSERT_TRUE(researcher.MovesSecondEntryFirst(lists.Tours.Count() ? lists.Tours.GetItem(0)->Id : 0));
    settle("B moves a tour entry", [&] {
      const QTreeWidgetItem* tourNode = host.ToursView.topLevelItem(0);
      return tourNode && tourNode->childCount() == 2 && tourNode->child(0)->text(0) == "Optics overview";
    });

    ASSERT_TRUE(researcher.DeletesSnippet(lists.Snippets.Count() ? lists.Snippets.GetItem(0)->Id : 0));
    settle("B deletes the snippet", [&] { return host.Contents.GetCount() == 3 && !shown("Quote"); });

    EXPECT_EQ(host.Rebuilds, 0) << "B's steps reach A's views one by one, never by a rebuild";

    // A's user filter: A alone hides B's items; B shows them again.
    EXPECT_TRUE(host.Contents.HasUser(b.UserId));
    host.FilterUsers(true, {std::to_string(a.UserId)});
    settle("A filters by A", [&] { return host.UrlList.GetCount() == 0; });
    EXPECT_GT(host.Rebuilds, 0) << "a new filter rebuilds";
    EXPECT_TRUE(host.UrlList.HasUser(b.UserId)) << "a hidden user still counts";
    host.FilterUsers(true, {std::to_string(b.UserId)});
    settle("A filters by B", [&] { return host.UrlList.GetCount() == 3; });

    if (update) {
      QFile out(QString::fromUtf8(kGoldenFile));
      ASSERT_TRUE(QDir().mkpath(QFileInfo(out).absolutePath()) && out.open(QIODevice::WriteOnly));
      out.write(written.data(), static_cast<qint64>(written.size()));
    } else {
      EXPECT_EQ(walked, order) << "the golden file names every step, in order";
    }
  }

  TLiveClient a, b;
  int32_t project = 0;
  std::unique_ptr<TProjectReplicas> Lists;
  std::unique_ptr<THistoryViewsHost> Host;
};

class HistoryAdaptersLive : public THistoryAfternoon {};

TEST_F(HistoryAdaptersLive, AllEightViewsFollowTheAfternoonWithoutAReload) {
  EXPECT_EQ(Host->BookmarkTree.GetSourceKey(), project);
  EXPECT_EQ(Host->Contents.GetSourceKey(), project);
  EXPECT_EQ(Host->Tours.GetSourceKey(), project);
  WalkTheAfternoon();
}

// ---- on a real display ------------------------------------------------------

bool OnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

// The rectangle of a list row's icon, and of its text, in the window.
QRect InWindow(const QWidget& window, const QAbstractItemView& view, const QRect& rect) {
  return QRect(view.viewport()->mapTo(&window, rect.topLeft()), rect.size());
}
QRect ListIconRect(const QWidget& window, const QListView& view, int row) {
  const QRect r = view.visualRect(view.model()->index(row, 0));
  return InWindow(window, view, QRect(r.left(), r.top(), 16, r.height()));
}
QRect ListTextRect(const QWidget& window, const QListView& view, int row) {
  const QRect r = view.visualRect(view.model()->index(row, 0));
  return InWindow(window, view, QRect(r.left() + kListTextOffset, r.top(), 60, r.height()));
}
QRect TreeIconRect(const QWidget& window, const QTreeWidget& tree, const QTreeWidgetItem* node) {
  // The item's rectangle starts after its branch indicator, with the icon.
  const QRect r = tree.visualItemRect(node);
  return InWindow(window, tree, QRect(r.left(), r.top(), 20, r.height()));
}

// The pixels of a rectangle differing from the window's background.
int InkIn(const QImage& picture, const QRect& rect, QRgb background) {
  int ink = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (picture.rect().contains(x, y) && picture.pixel(x, y) != background) ++ink;
  return ink;
}
// The darkest grey level in a rectangle (text is drawn darkest).
int DarkestIn(const QImage& picture, const QRect& rect) {
  int darkest = 255;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (picture.rect().contains(x, y)) darkest = std::min(darkest, qGray(picture.pixel(x, y)));
  return darkest;
}
bool SamePixels(const QImage& picture, const QRect& a, const QRect& b) {
  return picture.copy(a) == picture.copy(b);
}

class HistoryAdaptersOnDisplay : public THistoryAfternoon {
 protected:
  void SetUp() override {
    if (!OnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
    THistoryAfternoon::SetUp();
  }
};

TEST_F(HistoryAdaptersOnDisplay, PictureShowsIconsAnOverlayAGreyRowAndFolderImages) {
  WalkTheAfternoon();
  THistoryViewsHost& host = *Host;

  // Every folder open but the navigation tree's second ("localhost").
  host.BookmarkTree.FullExpand();
  host.ResourceTreeView.expandAll();
  host.Contents.FullExpand();
  host.Tours.FullExpand();
  host.UrlTree.FullExpand();
  host.UrlTreeView.topLevelItem(1)->setExpanded(false);
  host.Window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.Window));
  QCoreApplication::processEvents();
  const QImage picture = host.Window.grab().toImage();
  const QString file = QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/history-adapters.png");
  ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  ASSERT_TRUE(picture.save(file, "PNG"));

  const QRgb base = picture.pixel(InWindow(host.Window, host.UrlListView, QRect(0, 0, 1, 1)).topLeft() +
                                  QPoint(host.UrlListView.viewport()->width() - 2,
                                         host.UrlListView.viewport()->height() - 2));
  // Icons drawn at the start of every list row.
  for (int row = 0; row < 3; ++row)
    EXPECT_GT(InkIn(picture, ListIconRect(host.Window, host.UrlListView, row), base), 20) << "navigation row " << row;
  // The deleted bookmark's icon carries the state overlay: the same page
  // picture as the other bookmark's, but not the same pixels.
  ASSERT_EQ(host.BookmarkList.GetCount(), 2);
  const QRect plainIcon = ListIconRect(host.Window, host.BookmarkListView, 0);
  const QRect markedIcon = ListIconRect(host.Window, host.BookmarkListView, 1);
  EXPECT_GT(InkIn(picture, plainIcon, base), 20);
  EXPECT_FALSE(SamePixels(picture, plainIcon, markedIcon)) << "no overlay drawn";
  // The second navigation row is on the site of the first: greyed text.
  const int normal = DarkestIn(picture, ListTextRect(host.Window, host.UrlListView, 0));
  const int grey = DarkestIn(picture, ListTextRect(host.Window, host.UrlListView, 1));
  EXPECT_LT(normal, 100) << "the first row's text is dark";
  EXPECT_GT(grey, normal + 40) << "the same-site row is drawn in the disabled colour";
  // In the bookmark tree too: the same page picture, with the overlay on the
  // deleted one.
  const QTreeWidgetItem* laserNode = host.BookmarkTreeView.topLevelItem(0)->child(0);
  const QTreeWidgetItem* opticsNode = host.BookmarkTreeView.topLevelItem(1)->child(0);
  EXPECT_FALSE(SamePixels(picture, TreeIconRect(host.Window, host.BookmarkTreeView, laserNode),
                          TreeIconRect(host.Window, host.BookmarkTreeView, opticsNode)))
      << "no overlay drawn in the tree";
  // Folder images: an open and a closed folder differ, and both are drawn.
  const QRect openFolder = TreeIconRect(host.Window, host.UrlTreeView, host.UrlTreeView.topLevelItem(0));
  const QRect closedFolder = TreeIconRect(host.Window, host.UrlTreeView, host.UrlTreeView.topLevelItem(1));
  EXPECT_GT(InkIn(picture, openFolder, base), 20);
  EXPECT_GT(InkIn(picture, closedFolder, base), 20);
  EXPECT_FALSE(SamePixels(picture, openFolder, closedFolder)) << "open and closed folders alike";
}

}  // namespace

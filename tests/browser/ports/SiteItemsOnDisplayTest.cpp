// Domainsift's site map on a real X display (xvfb-run, label "xvfb"): the
// survey of SiteItemsLive.h, the window opened through the View menu on
// p1's page. The picture is saved in test-artefacts and checked for what it
// must show.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <cstdlib>

#include "ScreenInk.h"

#include "SiteItemsLive.h"

namespace {

bool SiteItemsShotsOnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

class TSiteItemsShots : public TSiteItemsLive {
 public:
  TSiteItemsShots() : TSiteItemsLive("site-items-shots") {}
  void TestBody() override {}
  using TSiteItemsLive::ChooseDomainsift;
  using TSiteItemsLive::Node;
  using TSiteItemsLive::OpenSurvey;
  using TSiteItemsLive::RunUntil;
  using TSiteItemsLive::SetUp;
  using TSiteItemsLive::SiteItems;
  using TSiteItemsLive::TearDown;
  ~TSiteItemsShots() override {
    if (Window) TearDown();
  }
};

}  // namespace

TEST(SiteItemsOnDisplay, SiteMapOfThePagesSite) {
  if (!SiteItemsShotsOnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
  TSiteItemsShots scene;
  scene.SetUp();
  ASSERT_NO_FATAL_FAILURE(scene.OpenSurvey());
  ASSERT_EQ(scene.ChooseDomainsift(), "Show Domain&sift...");
  TSiteItemsForm& f = *scene.SiteItems();
  f.move(0, 0);
  f.resize(420, 360);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QTreeWidget* tree = f.tvItems;
  ASSERT_TRUE(scene.RunUntil([&] { return TSiteItemsShots::Node(tree, "Second page") != nullptr; }));
  QTreeWidgetItem* first = TSiteItemsShots::Node(tree, "First page");
  ASSERT_NE(first, nullptr);
  tree->setCurrentItem(first);
  QTest::qWait(500);  // painted
  QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(f.geometry());
  ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  EXPECT_TRUE(picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/domainsift-sitemap.png"), "PNG"));
  auto inShot = [&](const QWidget* w, const QRect& rect) { return QRect(w->mapTo(&f, rect.topLeft()), rect.size()); };
  const QRgb base = tree->palette().color(QPalette::Base).rgb();
  // The root, the "docs" folder, both pages and the selected row are drawn;
  // below the last row the view is empty.
  for (const QString& text : {QString("127.0.0.1"), QString("docs"), QString("First page"), QString("Second page")}) {
    QTreeWidgetItem* node = TSiteItemsShots::Node(tree, text);
    ASSERT_NE(node, nullptr) << text.toStdString();
    EXPECT_GT(InkOnScreenBand(picture, inShot(tree->viewport(), tree->visualItemRect(node)), base), 20) << text.toStdString();
  }
  QTreeWidgetItem* last = TSiteItemsShots::Node(tree, "Second page");
  const QRect below(0, tree->visualItemRect(last).bottom() + 30, tree->viewport()->width(), 40);
  EXPECT_EQ(InkOnScreenBand(picture, inShot(tree->viewport(), below), base), 0);
}

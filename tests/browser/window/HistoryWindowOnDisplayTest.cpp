// The history window of the assembled main window on a real X display
// (xvfb-run, label "xvfb"): "Laser survey" with three visits and two
// bookmarks, the window shown by its button. Each picture is saved in
// test-artefacts and checked for what it must show.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QListView>
#include <QScreen>
#include <QTreeWidget>
#include <cstdlib>

#include "HistoryWindowLive.h"

namespace {

bool HistoryShotsOnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

// The scene of the pictures (the suite's tests are plain ones).
class THistoryShots : public THistoryWindowLive {
 public:
  THistoryShots() : THistoryWindowLive("history-shots") {}
  void TestBody() override {}
  using THistoryWindowLive::ClickHistoryTab;
  using THistoryWindowLive::History;
  using THistoryWindowLive::RunUntil;
  using THistoryWindowLive::SetUp;
  using THistoryWindowLive::TearDown;
  ~THistoryShots() override {
    if (Window) TearDown();  // also after a failed assertion, before the engine goes
  }

  // The survey open, the window shown.
  void Prepare() {
    OpenLoggedOnWindow();
    ASSERT_NO_FATAL_FAILURE(OpenSurvey());
    Click(Roamrecorder());
    ASSERT_TRUE(HistoryShows());
    // Whole on the display's screen.
    History()->move(0, 0);
    History()->resize(420, 440);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(History()));
  }

  // What the display shows of the history window, saved under the name.
  QImage Shot(const char* name) {
    QTest::qWait(300);  // painted
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage picture = screen->grabWindow(0).toImage().copy(History()->geometry());
    EXPECT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
    EXPECT_TRUE(picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR) + "/" + name, "PNG"));
    return picture;
  }
  // The rectangle of a widget in the picture of the window.
  QRect InShot(const QWidget* widget, const QRect& rect) {
    return QRect(widget->mapTo(History(), rect.topLeft()), rect.size());
  }
};

// Pixels of a band of a view that differ from the view's background.
int InkInBand(const QImage& picture, const QRect& band, const QWidget* view) {
  const QRect r = band.intersected(picture.rect());
  if (r.isEmpty()) return 0;
  const QRgb background = view->palette().color(QPalette::Base).rgb();
  int ink = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (picture.pixel(x, y) != background) ++ink;
  return ink;
}

}  // namespace

TEST(WindowOnDisplay, HistoryWindowContentsAndNavHistory) {
  if (!HistoryShotsOnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
  THistoryShots scene;
  scene.SetUp();
  ASSERT_NO_FATAL_FAILURE(scene.Prepare());
  THistoryForm& form = *scene.History();

  // Contents: the two bookmarks under their categories, unfolded.
  ASSERT_NO_FATAL_FAILURE(scene.ClickHistoryTab(THistoryForm::tabContents));
  form.tvBookmarks->expandAll();
  ASSERT_TRUE(scene.RunUntil([&] { return form.tvBookmarks->topLevelItemCount() >= 2; }));
  QImage contents = scene.Shot("history-window-contents.png");
  for (int folder = 0; folder < 2; ++folder) {
    QTreeWidgetItem* node = form.tvBookmarks->topLevelItem(folder);
    ASSERT_GE(node->childCount(), 1) << node->text(0).toStdString();
    const QRect row = form.tvBookmarks->visualItemRect(node->child(0));
    EXPECT_GT(InkInBand(contents, scene.InShot(form.tvBookmarks->viewport(), row), form.tvBookmarks), 40)
        << "the bookmark row under " << node->text(0).toStdString();
  }

  // Nav. History: the three visits, one a row.
  ASSERT_NO_FATAL_FAILURE(scene.ClickHistoryTab(THistoryForm::tabNavHistory));
  ASSERT_TRUE(
      scene.RunUntil([&] { return form.vlbNavHistory->model() && form.vlbNavHistory->model()->rowCount() >= 3; }));
  QImage visits = scene.Shot("history-window-nav-history.png");
  for (int row = 0; row < 3; ++row) {
    const QRect rect = form.vlbNavHistory->visualRect(form.vlbNavHistory->model()->index(row, 0));
    EXPECT_GT(InkInBand(visits, scene.InShot(form.vlbNavHistory->viewport(), rect), form.vlbNavHistory), 40)
        << "visit row " << row;
  }
  const QRect below(0, form.vlbNavHistory->visualRect(form.vlbNavHistory->model()->index(2, 0)).bottom() + 30,
                    form.vlbNavHistory->viewport()->width(), 20);
  EXPECT_EQ(InkInBand(visits, scene.InShot(form.vlbNavHistory->viewport(), below), form.vlbNavHistory), 0)
      << "nothing below the third";
}

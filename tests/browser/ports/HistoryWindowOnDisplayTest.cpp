// The history window of the assembled main window on a real X display
// (xvfb-run, label "xvfb"): "Laser survey" with three visits and two
// bookmarks, the window shown by its button. Each picture is saved in
// test-artefacts and checked for what it must show.
#include <gtest/gtest.h>

#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QListView>
#include <QScreen>
#include <QTreeWidget>
#include <cstdlib>

#include "HistoryWindowLive.h"
#include "workspace/HistoryTours.h"

namespace {

bool HistoryShotsOnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

// The scene of the pictures (the suite's tests are plain ones).
class THistoryShots : public THistoryWindowLive {
 public:
  THistoryShots() : THistoryWindowLive("history-shots") {}
  void TestBody() override {}
  using THistoryWindowLive::ClickHistoryTab;
  using THistoryWindowLive::DragOnTours;
  using THistoryWindowLive::History;
  using THistoryWindowLive::RunUntil;
  using THistoryWindowLive::SetUp;
  using THistoryWindowLive::TearDown;
  ~THistoryShots() override {
    if (Window) TearDown();  // also after a failed assertion, before the engine goes
  }

  // The survey open (with the tours "Patents" and "Suppliers" when asked), the window shown.
  void Prepare(bool tours = false) {
    OpenLoggedOnWindow();
    ASSERT_NO_FATAL_FAILURE(OpenSurvey());
    if (tours) ASSERT_NO_FATAL_FAILURE(MakeTours());
    ASSERT_TRUE(ClickRoamrecorder());
    // Whole on the display's screen.
    History()->move(0, 0);
    History()->resize(420, 440);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(History()));
  }

  void MakeTours() {
    std::vector<int32_t> marks;
    for (const auto& bookmark : Session().Projects()->Switch.Lists().Bookmarks->Items())
      if (bookmark->Status & kBookmarked) marks.push_back(bookmark->Id);
    ASSERT_GE(marks.size(), 2u);
    historylive::TResearcher researcher{Other, Project};
    ASSERT_TRUE(researcher.MakesATour(marks[0], marks[1]));
    TEnumTour suppliers;
    suppliers.Name = "Suppliers";
    Other.Api.ToursUpdate(Project, historylive::TourHeaderText(suppliers),
                          historylive::TourSitesText(std::vector<int32_t>{marks[1]}));
    ASSERT_TRUE(Other.Sync());
    // Opened anew, the window's copy of the tours holds both.
    ASSERT_TRUE(CloseProject());
    Session().SetProject(Project);
    ASSERT_TRUE(RunUntil([&] { return Window->Client()->Tours.Count() == 2; })) << Window->Client()->Tours.Count();
    if (!Frame().CurrentBrowserTab()) ASSERT_NE(Frame().GoUrl(kHistoryPage, kGoNewTab), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Frame().CurrentBrowserTab() != nullptr; }));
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

TEST(WindowOnDisplay, HistoryWindowToursAndTheirMoveCopyMenu) {
  if (!HistoryShotsOnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
  THistoryShots scene;
  scene.SetUp();
  ASSERT_NO_FATAL_FAILURE(scene.Prepare(true));
  THistoryForm& form = *scene.History();

  // Tours: "Patents" with two entries and "Suppliers" with one, unfolded.
  ASSERT_NO_FATAL_FAILURE(scene.ClickHistoryTab(THistoryForm::tabTours));
  ASSERT_TRUE(scene.RunUntil([&] { return form.tvTours->topLevelItemCount() == 2; }))
      << form.tvTours->topLevelItemCount() << " tours";
  form.tvTours->expandAll();
  // A reopened project's bookmarks come from its cache in timed steps: until
  // they are there, the entries naming them read "(unavailable)".
  ASSERT_TRUE(scene.RunUntil([&] {
    int named = 0;
    for (int i = 0; i < form.tvTours->topLevelItemCount(); ++i)
      for (int c = 0; c < form.tvTours->topLevelItem(i)->childCount(); ++c)
        named += form.tvTours->topLevelItem(i)->child(c)->text(0) != "(unavailable)";
    return named == 3;
  })) << "the three entries show their bookmarks";
  QImage tours = scene.Shot("history-window-tours.png");
  QTreeWidgetItem* patents = nullptr;
  QTreeWidgetItem* suppliers = nullptr;
  for (int i = 0; i < 2; ++i) {
    QTreeWidgetItem* node = form.tvTours->topLevelItem(i);
    (node->text(0).contains("Patents") ? patents : suppliers) = node;
  }
  ASSERT_NE(patents, nullptr);
  ASSERT_NE(suppliers, nullptr);
  ASSERT_EQ(patents->childCount(), 2);
  for (QTreeWidgetItem* node : {patents, patents->child(0), patents->child(1), suppliers})
    EXPECT_GT(InkInBand(tours, scene.InShot(form.tvTours->viewport(), form.tvTours->visualItemRect(node)), form.tvTours),
              40)
        << node->text(0).toStdString();

  // An entry of "Patents" dragged onto "Suppliers" (Qt drag events on the
  // tree): the move/copy menu.
  const QPoint start = form.tvTours->visualItemRect(patents->child(0)).center();
  const QPoint target = form.tvTours->visualItemRect(suppliers).center();
  scene.DragOnTours(start, target);
  QMenu* menu = form.Tours().menuTourMoveCopy;
  ASSERT_TRUE(scene.RunUntil([&] { return menu->isVisible(); }));
  QTest::qWait(300);
  const QRect both = form.geometry().united(menu->geometry());
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(both);
  EXPECT_TRUE(shot.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/history-window-move-copy-menu.png"), "PNG"));
  for (QAction* item : {form.Tours().miDragSiteMove, form.Tours().miDragSiteCopy, form.Tours().miDragSiteCancel}) {
    const QRect rect = menu->actionGeometry(item).translated(menu->geometry().topLeft() - both.topLeft());
    EXPECT_GT(InkInBand(shot, rect, menu), 20) << item->text().toStdString();
  }
  QTest::keyClick(menu, Qt::Key_Escape);
}

// The snippet box of the assembled main window on a real X display
// (xvfb-run on xcb, label "xvfb"): a piece of a page dropped on the box opens the
// category menu where it was dropped, with the open project's categories,
// "New Category..." and "Other Projects...". The picture is saved in
// test-artefacts as snippet-box-drop-menu.png and checked for the menu.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <cstdlib>
#include <vector>

#include "HistoryWindowLive.h"
#include "ScreenInk.h"
#include "snippets/SnippetBox.h"

namespace {

class TSnippetBoxShots : public THistoryWindowLive {
 public:
  TSnippetBoxShots() : THistoryWindowLive("snippet-box-shots") {}
  void TestBody() override {}
  using THistoryWindowLive::RunUntil;
  using THistoryWindowLive::SetUp;
  using THistoryWindowLive::TearDown;
  ~TSnippetBoxShots() override {
    if (Window) TearDown();
  }
  TBrowserForm& Form() { return *Window; }
  void Prepare() {
    OpenLoggedOnWindow();
    ASSERT_NO_FATAL_FAILURE(OpenSurvey());
    // The whole window on the screen, the box at its right with it (the
    // window is wider than the offscreen screen: this suite runs on xcb).
    Window->move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  }
};

}  // namespace

TEST(SnippetBoxOnDisplay, DropMenu) {
  if (!std::getenv("CV_ON_DISPLAY") || !std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (label xvfb)";
  TSnippetBoxShots scene;
  scene.SetUp();
  ASSERT_NO_FATAL_FAILURE(scene.Prepare());
  TZTWSnippetBox& box = *scene.Form().SnippetBox();
  ASSERT_TRUE(scene.RunUntil([&] { return box.isVisible(); }));
  // A sent drag event has no source: the drag is said to come from the page.
  box.DragFromProgram = [] { return true; };

  QMimeData mime;
  mime.setHtml("<p>Lasers focus light.</p>");
  mime.setText("Lasers focus light.");
  const QPoint at = box.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&box, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&box, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&box, &drop);
  ASSERT_TRUE(drop.isAccepted());
  ASSERT_TRUE(scene.RunUntil([&] { return box.CategoryMenu() && box.CategoryMenu()->isVisible(); }));
  QMenu& menu = *box.CategoryMenu();

  QTest::qWait(300);  // painted
  const QRect area = scene.Form().geometry().united(menu.geometry());
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
  EXPECT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  EXPECT_TRUE(shot.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR) + "/snippet-box-drop-menu.png", "PNG"));

  // The menu opens where the piece was dropped (moved left only as far as
  // the screen's edge asks).
  const QPoint dropped = box.mapToGlobal(at);
  const QRect placed = menu.geometry();
  EXPECT_LE(std::abs(placed.top() - dropped.y()), 20) << placed.y() << " dropped at " << dropped.y();
  EXPECT_TRUE(placed.adjusted(-20, 0, 20, 0).contains(QPoint(dropped.x(), placed.center().y())))
      << placed.left() << ".." << placed.right() << " dropped at " << dropped.x();
  // Each entry is drawn: the project's categories first, the two fixed ones last.
  std::vector<QString> entries;
  const QRgb face = menu.palette().color(QPalette::Window).rgb();
  for (QAction* entry : menu.actions()) {
    if (entry->isSeparator()) continue;
    entries.push_back(entry->text());
    const QRect row(menu.mapToGlobal(menu.actionGeometry(entry).topLeft()) - area.topLeft(),
                    menu.actionGeometry(entry).size());
    EXPECT_GT(InkOnScreenBand(shot, row, face), 30) << entry->text().toStdString();
  }
  ASSERT_GE(entries.size(), 3u) << "a category of the project, New Category..., Other Projects...";
  EXPECT_EQ(entries[entries.size() - 2], "New Category...");
  EXPECT_EQ(entries.back(), "Other Projects...");
  menu.close();
}

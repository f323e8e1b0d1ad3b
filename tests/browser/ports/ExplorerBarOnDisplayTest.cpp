// The Explorer bar of the assembled main window on a real X display
// (xvfb-run, label "xvfb"): "Laser survey" with three visits and two
// bookmarks, a page showing, the bar shown by its toolbar button with the
// project's bookmarks unfolded. The picture is saved in test-artefacts and
// checked for what it must show.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTreeWidget>
#include <cstdlib>

#include "HistoryWindowLive.h"
#include "ScreenInk.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/ExplorerBar.h"
#include "browser/viewer/ViewerToolbar.h"
#include "collab/FUserCollab.h"
#include "ui/controls/CPanelBar.h"
#include "ui/controls/EzRgnBtn.h"
#include "web/tab/OBrowserTab.h"

namespace {

bool ExplorerShotsOnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

class TExplorerBarShots : public THistoryWindowLive {
 public:
  TExplorerBarShots() : THistoryWindowLive("explorer-bar-shots") {}
  void TestBody() override {}
  using THistoryWindowLive::Frame;
  using THistoryWindowLive::RunUntil;
  using THistoryWindowLive::SetUp;
  using THistoryWindowLive::TearDown;
  ~TExplorerBarShots() override {
    if (Window) TearDown();
  }

  TExplorerBar* Bar() { return Frame().Documents() ? Frame().Documents()->Bar() : nullptr; }
  void Prepare() {
    OpenLoggedOnWindow();
    ASSERT_NO_FATAL_FAILURE(OpenSurvey());
    // The second client's arrival showed the collaboration window minimised
    // (it outlives the project switch); this display has no window manager
    // to minimise it, so it is put away as the user's window manager would.
    if (TUserCollabForm* collab = Window->CollabWindow().Form()) collab->hide();
    Window->move(0, 0);
    Window->resize(1000, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    // On the X display the new width reaches the bars only once the window
    // has taken the server's answer.
    ASSERT_TRUE(RunUntil([&] { return Frame().Toolbar().width() > 900; })) << Frame().Toolbar().width();
    TEzRgnBtn& button = Frame().Toolbar().Button(TViewerToolbar::btnExBar);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    ASSERT_TRUE(RunUntil([&] { return Frame().ExplorerBarVisible(); }));
    ASSERT_TRUE(RunUntil([&] { return Node(&Bar()->ProjectTree(), "Laser patents") != nullptr; }));
    Bar()->Panel().resize(260, Bar()->Panel().height());
  }
  QImage Shot(const char* name) {
    QTest::qWait(300);  // painted
    QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(Window->geometry());
    EXPECT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
    EXPECT_TRUE(picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR) + "/" + name, "PNG"));
    return picture;
  }
  // A widget's rectangle in the picture of the main window.
  QRect InShot(const QWidget* widget, const QRect& rect) {
    return QRect(widget->mapTo(Window.get(), rect.topLeft()), rect.size());
  }
};

}  // namespace

TEST(WindowOnDisplay, ExplorerBarProjectTree) {
  if (!ExplorerShotsOnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
  TExplorerBarShots scene;
  scene.SetUp();
  ASSERT_NO_FATAL_FAILURE(scene.Prepare());
  QTreeWidget& tree = scene.Bar()->ProjectTree();
  QTreeWidgetItem* bookmarks = tree.topLevelItem(0);
  bookmarks->setExpanded(true);
  for (int i = 0; i < bookmarks->childCount(); ++i) bookmarks->child(i)->setExpanded(true);
  const QImage shot = scene.Shot("explorer-bar-project.png");
  const QRgb background = tree.palette().color(QPalette::Base).rgb();

  // The branches and the unfolded bookmarks each draw a row of ink.
  std::vector<QTreeWidgetItem*> rows;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) rows.push_back(tree.topLevelItem(i));
  for (int i = 0; i < bookmarks->childCount(); ++i) {
    rows.push_back(bookmarks->child(i));
    for (int c = 0; c < bookmarks->child(i)->childCount(); ++c) rows.push_back(bookmarks->child(i)->child(c));
  }
  ASSERT_EQ(rows.size(), 4u + 2u + 2u) << "four branches, two folders, two bookmarks";
  for (QTreeWidgetItem* row : rows)
    EXPECT_GT(InkOnScreenBand(shot, scene.InShot(tree.viewport(), tree.visualItemRect(row)), background), 40)
        << row->text(0).toStdString();
  // Nothing below the last branch.
  const QRect last = tree.visualItemRect(tree.topLevelItem(tree.topLevelItemCount() - 1));
  const QRect below(0, last.bottom() + 20, tree.viewport()->width(), 30);
  EXPECT_EQ(InkOnScreenBand(shot, scene.InShot(tree.viewport(), below), background), 0);
  // The bar's tabs are drawn at its top, the page beside it.
  TPanelBar& panel = scene.Bar()->Panel();
  EXPECT_GT(InkOnScreenBand(shot, scene.InShot(&panel, panel.TabRects()[1]), panel.palette().color(QPalette::Window).rgb()),
            20);
  EXPECT_LT(scene.InShot(&panel, panel.rect()).right(), scene.InShot(scene.Frame().CurrentBrowserTab(), QRect(0, 0, 1, 1)).left() + 1);
}

// The Project Manager of the assembled main window on a real X display
// (xvfb-run, label "xvfb"): opened by Ctrl+O, "Beam" clicked in its tree,
// bob's bookmark in its node list. The picture is saved in test-artefacts
// and checked for what it must show.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <cstdlib>

#include "ScreenInk.h"

#include "ProjectsWindowLive.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "ui/controls/EllipsisLabel.h"

namespace {

bool ProjectsShotsOnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

class TProjectsShots : public TProjectsWindowLive {
 public:
  TProjectsShots() : TProjectsWindowLive("projects-shots") {}
  void TestBody() override {}
  using TProjectsWindowLive::BobBookmarks;
  using TProjectsWindowLive::ClickNode;
  using TProjectsWindowLive::MakeBeam;
  using TProjectsWindowLive::Manager;
  using TProjectsWindowLive::OpenManagerByKey;
  using TProjectsWindowLive::PageShows;
  using TProjectsWindowLive::Project;
  using TProjectsWindowLive::RunUntil;
  using TProjectsWindowLive::SetUp;
  using TProjectsWindowLive::TearDown;
  ~TProjectsShots() override {
    if (Window) TearDown();
  }
  void Open() { OpenLoggedOnWindow(); }
};


}  // namespace

TEST(ProjectsOnDisplay, ManagerWithATreeNodeAndItsContents) {
  if (!ProjectsShotsOnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
  TProjectsShots scene;
  scene.SetUp();
  ASSERT_NO_FATAL_FAILURE(scene.Open());
  ASSERT_NO_FATAL_FAILURE(scene.MakeBeam());
  ASSERT_NO_FATAL_FAILURE(scene.BobBookmarks("Laser patents", "http://127.0.0.1/beam/patents"));
  ASSERT_NO_FATAL_FAILURE(scene.OpenManagerByKey());
  TProjectsForm& f = *scene.Manager();
  f.move(0, 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  f.tvProjects->expandAll();
  ASSERT_NO_FATAL_FAILURE(scene.ClickNode(scene.Project));
  ASSERT_TRUE(scene.PageShows("Project Status"));
  ASSERT_TRUE(scene.RunUntil([&] {
    TEnumBookmarks2* list = f.NodeBookmarks();
    return list && list->Count() > 0 && f.rvProjects->ShowRecord(list->Items().front().get());
  }));
  f.rvProjects->expandAll();
  QTest::qWait(500);  // painted
  QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(f.geometry());
  ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  EXPECT_TRUE(picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/projects-window.png"), "PNG"));
  auto inShot = [&](const QWidget* w, const QRect& rect) { return QRect(w->mapTo(&f, rect.topLeft()), rect.size()); };
  const QRgb base = f.tvProjects->palette().color(QPalette::Base).rgb();
  // The selected node's line is drawn, the node list's bookmark row is drawn.
  QTreeWidgetItem* beam = f.TreeProxy()->FindNode(scene.Project);
  EXPECT_GT(InkOnScreenBand(picture, inShot(f.tvProjects->viewport(), f.tvProjects->visualItemRect(beam)), base), 40);
  const QRect row = f.rvProjects->visualRect(f.rvProjects->currentIndex());
  EXPECT_GT(InkOnScreenBand(picture, inShot(f.rvProjects->viewport(), row), base), 40) << "the bookmark row";
  // The path label beside "Treeview Project:" holds text.
  EXPECT_GT(InkOnScreenBand(picture, inShot(f.txtProject, f.txtProject->rect()),
                              f.palette().color(QPalette::Window).rgb()),
            20);
}

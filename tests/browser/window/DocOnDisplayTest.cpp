// Document tabs of the whole window on a real X display (xvfb-run, label
// "xvfb"): the editor tab with its menu in the window's bar ("Full Screen"
// and "Close Doc" at the right), ruler and page layout; a viewer tab whose
// caption names the user holding the lock. Saved in test-artefacts and
// checked for what they must show.
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

#include "DocTabLive.h"
#include "ScreenInk.h"
#include "browser/viewer/HtmlTabStrip.h"
#include "documents/wp/TXRuler.h"

namespace {

// Presence alone counts: a variable set to an empty value still turns the shots on, and with
// either one unset the tests skip.
bool DocShotsOnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

// The live fixture as a plain object, so that a test can decide to skip before any window or
// server is set up. The using lines lift the fixture's protected members to public, since the TEST
// bodies work on it from outside.
class TDocShots : public doctablive::DocTabLive {
 public:
  // Pure virtual in the test framework's base class; without a body here no object of this type
  // could be made.
  void TestBody() override {}
  using DocTabLive::SetUp;
  using DocTabLive::TearDown;
  using DocTabLive::MakeDocument;
  using DocTabLive::Jobs;
  using DocTabLive::Record;
  using DocTabLive::DocumentTab;
  using DocTabLive::DocumentTabs;
  using DocTabLive::MenuBarButton;
  using DocTabLive::ViewerShown;
  using DocTabLive::Project;
  using DocTabLive::ResourceId;
  using DocTabLive::Window;
  using DocTabLive::Bob;
  using DocTabLive::RunUntil;
  // The framework does not tear down an object built by hand, so this does it, also when a failed
  // ASSERT leaves the test early. With no window there is nothing to take down.
  ~TDocShots() override {
    if (Window) TearDown();
  }
  QImage Shoot(const char* name) {
    // The whole window on the screen, its menu bar's right end too.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Moving places the frame's corner while resizing sets the area inside the frame, so the 10
    // and 40 pixels are what remains for the frame. A 1280 x 1024 screen gives an inside of 1270 x
    // 984.
    Window->move(screen.topLeft());
    Window->resize(screen.width() - 10, screen.height() - 40);
    Window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    QTest::qWait(600);  // painted
    // Grabs the whole screen and cuts the window out of it with its frame, so pixel (0, 0) of the
    // picture is the frame's corner and not that of the window's contents.
    QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(Window->frameGeometry());
    EXPECT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
    EXPECT_TRUE(picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/") + name, "PNG"));
    return picture;
  }
  // The widget's place in a picture from Shoot. mapTo counts from the window's contents and the
  // picture from its frame, so the frame's left and top widths are added: with a border of 4 and a
  // title of 24, a button at (900, 2) is found at (904, 26).
  QRect InShot(const QWidget* widget) const {
    const QPoint topLeft = widget->mapTo(Window.get(), QPoint(0, 0)) + (Window->geometry().topLeft() -
                                                                         Window->frameGeometry().topLeft());
    return QRect(topLeft, widget->size());
  }
};

}  // namespace

TEST(DocOnDisplay, EditorTabWithItsMenuRulerAndPage) {
  if (!DocShotsOnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
  TDocShots scene;
  scene.SetUp();
  ASSERT_NO_FATAL_FAILURE(scene.MakeDocument());
  // No tab is handed over, so the document opens straight in the editor; the closing at the end of
  // the test relies on there being no viewer to go back to.
  scene.Jobs().DownloadAndEdit(scene.Project, scene.Record(), nullptr, 1, ejfLock);
  TBrowserForm& window = *scene.Window;
  ASSERT_TRUE(scene.RunUntil([&] {
    TDocTabSheet* tab = scene.DocumentTab();
    return tab && tab->Editor() && !tab->FileName().empty();
  }));
  TDocTabSheet* tab = scene.DocumentTab();
  QImage picture = scene.Shoot("doc-tab-editor.png");
  QToolButton* fullScreen = scene.MenuBarButton("btnFullScreen");
  QToolButton* closeDoc = scene.MenuBarButton("btnCloseDoc");
  ASSERT_TRUE(fullScreen && closeDoc);
  EXPECT_TRUE(fullScreen->isVisible() && closeDoc->isVisible());
  // Ink is what differs from the background, so each widget is measured against the colour it is
  // painted on: the bar's button colour here, the ruler's own window colour below.
  const QRgb menuBack = window.menuBar()->palette().color(QPalette::Button).rgb();
  EXPECT_GT(InkOnScreenBand(picture, scene.InShot(closeDoc), menuBack), 20) << "\"Close Doc\" is drawn";
  EXPECT_GT(InkOnScreenBand(picture, scene.InShot(fullScreen), menuBack), 20) << "\"Full Screen\" is drawn";
  TTXRuler* ruler = tab->Editor()->EditForm()->TXRuler;
  ASSERT_TRUE(ruler && ruler->isVisible());
  EXPECT_GT(InkOnScreenBand(picture, scene.InShot(ruler), ruler->palette().color(QPalette::Window).rgb()), 40);
  EXPECT_EQ(tab->GetTextControl()->ViewMode(), 2) << "page layout";
  // Set up before the click, because the question comes up while the closing is being handled.
  AnswerNextModal([](QDialog&) { return int(QMessageBox::No); });  // keep the lock? No
  QTest::mouseClick(closeDoc, Qt::LeftButton);
  EXPECT_TRUE(scene.RunUntil([&] { return scene.DocumentTabs() == 0; })) << "opened for editing, closed with it";
}

TEST(DocOnDisplay, ViewerTabNamesTheLockHolder) {
  if (!DocShotsOnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
  TDocShots scene;
  scene.SetUp();
  ASSERT_NO_FATAL_FAILURE(scene.MakeDocument());
  scene.Bob.Api.OpenProject(scene.Project, 0x02);
  scene.Bob.Api.ResourceLock(scene.Project, scene.ResourceId, 1);
  ASSERT_TRUE(scene.Bob.Sync());
  // Bob's lock reaches this window by way of the server, so the test waits until the window's own
  // record shows it. Opening the viewer earlier could give a caption without the holder.
  ASSERT_TRUE(scene.RunUntil([&] { return scene.Record() && scene.Record()->LockedBy == scene.Bob.UserId; }));
  scene.Jobs().DownloadAndView(scene.Project, scene.Record(), 1, 0);
  ASSERT_TRUE(scene.ViewerShown());
  TDocTabSheet* tab = scene.DocumentTab();
  const std::string caption = tab->Caption();
  EXPECT_NE(caption.find("(locked by "), std::string::npos) << caption;
  QImage picture = scene.Shoot("doc-tab-locked.png");
  THtmlTabStrip* strip = scene.Window->findChild<THtmlTabStrip*>();
  ASSERT_NE(strip, nullptr);
  const int index = scene.Window->Viewer()->IndexOfTab(tab);
  // The caption was checked on the tab object; this ties it to what the strip writes, at the index
  // the viewer gives for that tab.
  EXPECT_EQ(strip->tabText(index).toStdString(), caption);
  // tabRect counts from the strip, so its corner is first mapped to the window; the frame's offset
  // is added below, as InShot does for whole widgets.
  const QRect tabRect(strip->mapTo(scene.Window.get(), strip->tabRect(index).topLeft()), strip->tabRect(index).size());
  EXPECT_GT(InkOnScreenBand(picture, tabRect.translated(scene.Window->geometry().topLeft() -
                                                       scene.Window->frameGeometry().topLeft()),
                            strip->palette().color(QPalette::Window).rgb()),
            40)
      << "the caption is drawn";
}

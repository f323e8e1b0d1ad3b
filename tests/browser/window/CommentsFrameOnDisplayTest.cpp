// The bookmark comments frame of the assembled main window on a real X
// display (xvfb-run, label "xvfb"): the page another user bookmarked, a
// second comment added on the "+" tab, the frame expanded. The picture is
// saved in test-artefacts and checked for what it must show.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QToolButton>
#include <cstdlib>

#include "CommentsFrameLive.h"
#include "ui/controls/EllipsisLabel.h"

namespace {

bool CommentsShotsOnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

class TCommentsShots : public TCommentsFrameLive {
 public:
  TCommentsShots() : TCommentsFrameLive("comments-shots") {}
  void TestBody() override {}
  using TCommentsFrameLive::BeaBookmarksThePage;
  using TCommentsFrameLive::Captions;
  using TCommentsFrameLive::Comments;
  using TCommentsFrameLive::OpenThePage;
  using TCommentsFrameLive::RunUntil;
  using TCommentsFrameLive::SetUp;
  using TCommentsFrameLive::TearDown;
  using TCommentsFrameLive::TypeOnPlus;
  using TCommentsFrameLive::Window;
  using TCommentsFrameLive::OpenLoggedOnWindow;
  ~TCommentsShots() override {
    if (Window) TearDown();  // also after a failed assertion, before the engine goes
  }
};

// Pixels of a rectangle of the picture that are the colour.
int PixelsOf(const QImage& picture, const QRect& area, const QColor& colour) {
  const QRect r = area.intersected(picture.rect());
  int count = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (QColor(picture.pixel(x, y)) == colour) ++count;
  return count;
}

// Pixels of a rectangle that differ from the colour.
int InkOn(const QImage& picture, const QRect& area, const QColor& background) {
  const QRect r = area.intersected(picture.rect());
  return r.width() * r.height() - PixelsOf(picture, r, background);
}

}  // namespace

TEST(ProjectsOnDisplay, CommentsFrame) {
  if (!CommentsShotsOnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
  TCommentsShots scene;
  scene.SetUp();
  scene.OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(scene.BeaBookmarksThePage());
  ASSERT_NO_FATAL_FAILURE(scene.OpenThePage());
  ASSERT_NO_FATAL_FAILURE(scene.TypeOnPlus("admin agrees"));
  ASSERT_TRUE(scene.RunUntil([&] { return scene.Captions() == std::vector<std::string>{"1", "2", "+"}; }));
  TBookmarkComments& frame = *scene.Comments();
  // Wide enough for the banner's whole width.
  scene.Window->resize(1260, 700);
  ASSERT_TRUE(scene.RunUntil([&] { return frame.width() >= 460; })) << frame.width();
  frame.SetKeywords("laser, optics+beam profile");
  QTest::mouseClick(frame.btnComment, Qt::LeftButton);
  ASSERT_TRUE(frame.Expanded());

  QTest::qWait(300);  // painted
  // The frame as the display paints it (the display may be narrower than
  // the window, so the frame is taken itself, not the screen).
  const QImage picture = frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  EXPECT_TRUE(picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/comments-frame.png"), "PNG"));

  EXPECT_EQ(picture.height(), 202) << "expanded";
  // The frame's dark blue between the tab strip and the keywords.
  const QColor blue(0, 68, 153);
  EXPECT_GT(PixelsOf(picture, QRect(2, 13 + 60, 60, 80), blue), 2000);
  // The comment field holds the second comment's text: ink on its base colour.
  const QRect field(frame.edtComments->mapTo(&frame, QPoint(0, 0)), frame.edtComments->size());
  EXPECT_GT(InkOn(picture, field.adjusted(4, 2, -20, -field.height() + 16),
                  frame.edtComments->palette().color(QPalette::Base)),
            20);
  // The top strip in the caption colour, with its title.
  const QColor caption = frame.pnlTopStatus->palette().color(QPalette::Window);
  EXPECT_GT(PixelsOf(picture, QRect(0, 0, picture.width(), 13), caption), 1000);
  EXPECT_GT(InkOn(picture, QRect(2, 0, 200, 13), caption), 50);
  // The tab strip shows its items.
  QWidget* strip = frame.tabsComments->Widget();
  EXPECT_GT(InkOn(picture, QRect(strip->mapTo(&frame, QPoint(0, 0)), strip->size()), blue), 20);
  // The keywords and the status lines carry text (white on blue).
  for (QWidget* line : {static_cast<QWidget*>(frame.lblKeywordsValue), static_cast<QWidget*>(frame.lblStatusValue)}) {
    const QRect r(line->mapTo(&frame, QPoint(0, 0)), line->size());
    EXPECT_GT(InkOn(picture, r, blue), 20) << line->objectName().toStdString();
  }
}

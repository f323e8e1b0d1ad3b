// The sticky notes of the assembled window on a real X display (xvfb-run,
// label "xvfb"): four tasks bob gives the window's user, three of them
// folded into one pile by a double-click on a title and the fourth placed
// after them, with "My To-Do Tasks" open from the Tools menu. The screen is
// saved in test-artefacts/todo-list-sticky-notes.png and checked for the
// notes' colours where the notes are.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <cstdlib>

#include "StickyNotesLive.h"
#include "collab/FToDoList.h"
#include "documents/OnDisplayShots.h"

namespace {

bool StickyShotsOnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

class TStickyShots : public TStickyNotesLive {
 public:
  TStickyShots() : TStickyNotesLive("sticky-notes-shots") {}
  void TestBody() override {}
  using TStickyNotesLive::BobGives;
  using TStickyNotesLive::ChooseFromMenuBar;
  using TStickyNotesLive::Notes;
  using TStickyNotesLive::OpenWithBob;
  using TStickyNotesLive::RunUntil;
  using TStickyNotesLive::SetUp;
  using TStickyNotesLive::TearDown;
  using TStickyNotesLive::Window;
  ~TStickyShots() override {
    if (Window) TearDown();
  }
};

// Pixels of exactly the colour within the rectangle of the picture.
int ColourPixels(const QImage& picture, const QRect& area, const QColor& colour) {
  return ondisplay::CountPixels(picture, area, [&colour](QRgb pixel) { return pixel == colour.rgb(); });
}

}  // namespace

TEST(StickyNotesOnDisplay, AFoldedPileAndANoteBesideTheToDoList) {
  if (!StickyShotsOnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
  TStickyShots scene;
  scene.SetUp();
  ASSERT_NO_FATAL_FAILURE(scene.OpenWithBob());
  scene.Window->move(0, 0);
  ASSERT_TRUE(scene.BobGives("Low: tidy the reading list", 0));
  ASSERT_TRUE(scene.BobGives("Normal: summarise the figures", 1));
  ASSERT_TRUE(scene.BobGives("High: send the report to the printer", 2, "http://127.0.0.1/report"));
  TStickyManager& notes = scene.Notes();
  TStickyForm* anchor = notes.Notes().back();
  for (TStickyForm* note : notes.Notes()) ASSERT_TRUE(QTest::qWaitForWindowExposed(note));
  QTest::mouseDClick(anchor->lblTitle, Qt::LeftButton, {}, QPoint(4, 4));
  ASSERT_TRUE(scene.RunUntil([&] { return notes.Notes().front()->x() == anchor->x() - 6; }));
  // Made while folded, the fourth note goes where the cascade goes on.
  ASSERT_TRUE(scene.BobGives("Normal: book the meeting room", 1));
  TStickyForm* single = notes.Notes().back();
  for (TStickyForm* note : notes.Notes()) ASSERT_TRUE(QTest::qWaitForWindowExposed(note));

  QImage picture;
  QRect listArea;
  AnswerNextModal([&](QDialog& dialog) {
    dialog.move(420, 300);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(500);  // painted
    listArea = dialog.frameGeometry();
    picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    return static_cast<int>(QDialog::Rejected);
  });
  ASSERT_TRUE(scene.ChooseFromMenuBar("miTools", "miViewToDoList"));
  ASSERT_TRUE(scene.RunUntil([&] { return !picture.isNull(); }));
  ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  EXPECT_TRUE(picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/todo-list-sticky-notes.png"), "PNG"));

  // The pile: the anchor on top in its colour, the others' strips 6 pixels
  // apart to its left; the fourth note beside them in its own colour.
  EXPECT_GT(ColourPixels(picture, anchor->frameGeometry(), TStickyForm::PriorityColor(2)), 200);
  for (TStickyForm* note : notes.Notes())
    if (note != anchor && note != single)
      EXPECT_GT(ColourPixels(picture, QRect(note->pos(), QSize(6, note->height())),
                             TStickyForm::PriorityColor(note->Task().Priority)),
                20)
          << note->Task().Description;
  EXPECT_GT(ColourPixels(picture, single->frameGeometry(), TStickyForm::PriorityColor(1)), 200);
  EXPECT_FALSE(single->frameGeometry().intersects(anchor->frameGeometry()) &&
               single->pos() == anchor->pos())
      << "the fourth note is not on the pile's top";
  EXPECT_FALSE(listArea.isEmpty());
}

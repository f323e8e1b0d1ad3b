// The button bar, ruler and status bar joined to a control, used through
// clicks and typing as in the editor window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "BarsWindow.h"
#include "ControlInput.h"
#include "documents/wp/TXButtonBar.h"
#include "documents/wp/TXRuler.h"
#include "documents/wp/TXStatusBar.h"

// Drives the bars in both directions: clicks and drags on a bar must change the control, while
// typing, caret moves, zoom and mode switches must show on the bar. Each test builds its own
// control, so state carries over between the steps of a test but not between tests. Passing null
// to SetStatusBar or SetButtonBar detaches that bar.
TEST(WpBars, StatusBarShowsPageLineColumnAndMode) {
  TBarsWindow w;
  Type(*w.control, QStringLiteral("hello"));
  EXPECT_EQ(w.status->PageText(), QStringLiteral("Page 1 of 1"));
  EXPECT_EQ(w.status->LineText(), QStringLiteral("Line 1"));
  // Columns count from 1 and give the caret's place, so after five letters it stands at 6.
  EXPECT_EQ(w.status->ColumnText(), QStringLiteral("Col 6"));
  EXPECT_EQ(w.status->ModeText(), QStringLiteral("Insert"));
  Press(*w.control, Qt::Key_Return);
  Type(*w.control, QStringLiteral("ab"));
  EXPECT_EQ(w.status->LineText(), QStringLiteral("Line 2"));
  EXPECT_EQ(w.status->ColumnText(), QStringLiteral("Col 3"));
  w.control->SetSelText(QStringLiteral("\n\fnext page"));
  EXPECT_EQ(w.status->PageText(), QStringLiteral("Page 2 of 2"));
  Press(*w.control, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(w.status->PageText(), QStringLiteral("Page 1 of 2"));
  w.control->SetInsertionMode(0);
  EXPECT_EQ(w.status->ModeText(), QStringLiteral("Overwrite"));
  // Detached, it shows nothing and follows no more.
  w.control->SetStatusBar(nullptr);
  EXPECT_EQ(w.status->PageText(), QString());
  Type(*w.control, QStringLiteral("x"));
  EXPECT_EQ(w.status->PageText(), QString());
}

TEST(WpBars, ButtonBarShowsAndChangesTheSelectionsFormat) {
  TBarsWindow w;
  Type(*w.control, QStringLiteral("some words here"));
  // Offsets 5 to 9 cover "words", so bold and size reach that word alone.
  w.control->SetSelStart(5);
  w.control->SetSelLength(5);
  QTest::mouseClick(w.buttons->BoldButton(), Qt::LeftButton);
  EXPECT_EQ(w.control->FontBold(), 1);
  QTest::mouseClick(w.buttons->AlignButton(2), Qt::LeftButton);
  EXPECT_EQ(w.control->Alignment(), 2);
  QTest::mouseClick(w.buttons->BulletButton(), Qt::LeftButton);
  EXPECT_EQ(w.control->ListType(), kWpListBullet);
  QTest::mouseClick(w.buttons->NumberButton(), Qt::LeftButton);
  EXPECT_EQ(w.control->ListType(), kWpListNumbered);
  // Clicking the button of the list kind already set removes the list, while clicking the other
  // kind switches it.
  QTest::mouseClick(w.buttons->NumberButton(), Qt::LeftButton);
  EXPECT_EQ(w.control->ListType(), kWpListNone);
  // A size typed into the size box.
  QComboBox* size = w.buttons->SizeBox();
  size->setFocus();
  // With the old size selected, the typed 24 replaces it instead of joining it.
  size->lineEdit()->selectAll();
  QTest::keyClicks(size->lineEdit(), QStringLiteral("24"));
  QTest::keyClick(size->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(w.control->FontSize(), 24);
  w.buttons->FontBox()->setCurrentFont(QFont(QStringLiteral("DejaVu Serif")));
  // Compared with the family the box settled on, so the test does not need that font installed.
  EXPECT_EQ(w.control->FontName(), w.buttons->FontBox()->currentFont().family());

  // Moving the caret shows the format there.
  w.control->SetSelStart(7);
  EXPECT_TRUE(w.buttons->BoldButton()->isChecked());
  EXPECT_TRUE(w.buttons->AlignButton(2)->isChecked());
  EXPECT_EQ(size->currentText(), QStringLiteral("24"));
  // Offset 1 lies in "some", outside the bold word.
  w.control->SetSelStart(1);
  EXPECT_FALSE(w.buttons->BoldButton()->isChecked());
  w.control->SetButtonBar(nullptr);
  EXPECT_FALSE(w.buttons->isEnabled());
}

TEST(WpBars, RulerFollowsZoomAndSetsIndentsAndTabs) {
  TBarsWindow w;
  Type(*w.control, QStringLiteral("a paragraph"));
  for (int zoom : {50, 100, 150}) {
    w.control->SetZoomFactor(zoom);
    // 1440 twips are one inch, 96 pixels at zoom 100, so 48 at 50 and 144 at 150.
    EXPECT_NEAR(w.ruler->XOfTwips(1440) - w.ruler->XOfTwips(0), 96.0 * zoom / 100, 0.5) << zoom;
  }
  w.control->SetZoomFactor(100);
  // A click at 2 cm right of the left margin sets a tab stop there.
  int y = w.ruler->height() - 5;
  // XOfTwips counts from the paper's edge, with the margin at 1440, but tab stops count from the
  // margin, so 1134 is expected back. The 15 twips allowed are one pixel at 96 per inch.
  QTest::mouseClick(w.ruler, Qt::LeftButton, Qt::NoModifier, QPoint(qRound(w.ruler->XOfTwips(1440 + 1134)), y));
  ASSERT_EQ(w.control->TabStops().size(), 1);
  EXPECT_NEAR(w.control->TabStops()[0], 1134, 15);
  // The left indent mark dragged 1 cm right.
  QPoint from(qRound(w.ruler->XOfTwips(1440)), y), to(qRound(w.ruler->XOfTwips(1440 + 567)), y);
  QTest::mousePress(w.ruler, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(w.ruler, to);
  QTest::mouseRelease(w.ruler, Qt::LeftButton, Qt::NoModifier, to);
  EXPECT_NEAR(w.control->IndentL(), 567, 15);
  // The first-line indent is relative to the left one: 567 - 567 = 0, still at the margin.
  EXPECT_NEAR(w.control->IndentFL(), -567, 15);  // the first line stays where it was

  QDir().mkpath(QStringLiteral(CV_TEST_ARTEFACTS_DIR));
  QCoreApplication::sendPostedEvents();  // the labels' new sizes laid out
  QImage shot = w.window.grab().toImage();
  shot.save(QStringLiteral(CV_TEST_ARTEFACTS_DIR "/wp-control-bars.png"));
  // The ruler's white text column begins at the page's left margin.
  QPoint inRuler = w.ruler->mapTo(&w.window, QPoint(qRound(w.ruler->XOfTwips(1440 + 300)), w.ruler->height() / 2 + 6));
  EXPECT_EQ(shot.pixel(inRuler), qRgb(255, 255, 255));
  QPoint inMargin = w.ruler->mapTo(&w.window, QPoint(qRound(w.ruler->XOfTwips(700)), w.ruler->height() / 2 + 6));
  EXPECT_EQ(shot.pixel(inMargin), qRgb(200, 200, 200));
}

TEST(WpBars, BarsLeaveWhenDestroyed) {
  // Declared outside the block so that it outlives the status bar and can be used after the bar is
  // gone.
  TTXTextControl control;
  {
    TTXStatusBar status;
    control.SetStatusBar(&status);
    EXPECT_EQ(control.StatusBar(), &status);
  }
  EXPECT_EQ(control.StatusBar(), nullptr);
  control.SetSelText(QStringLiteral("still fine"));
}

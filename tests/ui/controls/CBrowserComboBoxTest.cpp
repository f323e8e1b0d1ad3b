/*
 * Exercises an editable combo box with a picture beside its edit: where the picture is drawn and
 * how it narrows the edit, dragging the text by it, the keys, the limits on text and rows, and the
 * events raised. A shared fixture writes each event as a word into one string, so a single
 * comparison shows which events came, how often and in what order. A recording subclass takes the
 * place of the real drag, and what it was offered is then delivered to other widgets as drag and
 * drop events. Select stands for the user's choice of a row, change for new text in the edit.
 */
#include "ui/controls/CBrowserComboBox.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <string>

#include "ui/pictures/ImageList.h"

namespace {

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0);

// The size matches the fixture's image list, so pictures are drawn unscaled. The format has no
// transparency, so a grabbed pixel equals the fill colour exactly.
QImage Filled(QRgb colour) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Delivers a drag to the widget as the desktop does: enter, move, drop.
// Whether the drop was taken.
bool DropOn(QWidget& target, const QMimeData& data, Qt::DropActions actions) {
  // The order matters: Qt passes the move and the drop to the widget that accepted the enter, so a
  // refused enter also leaves the drop unaccepted.
  const QPoint at(3, 3);
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(&target, &enter);
  QDragMoveEvent move(at, actions, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(&target, &move);
  QDropEvent drop(at, actions, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(&target, &drop);
  return drop.isAccepted();
}

// Stands in for the desktop's drag: remembers what was offered.
class TDragRecorder : public TBrowserComboBox {
 public:
  int Drags = 0;
  QStringList Formats;
  QString DraggedText;
  Qt::DropActions Actions;

 protected:
  // Never starts the drag, because a real one would run its own event loop until the mouse button
  // is let go and hold up the test. The formats and text are copied out here since the drag object
  // is the caller's and may be gone afterwards.
  Qt::DropAction ExecDrag(QDrag& drag, Qt::DropActions actions) override {
    ++Drags;
    Formats = drag.mimeData()->formats();
    DraggedText = drag.mimeData()->text();
    Actions = actions;
    return Qt::IgnoreAction;
  }
};

class AddressCombo : public ::testing::Test {
 protected:
  void SetUp() override {
    images_.Add(Filled(kRed));
    images_.Add(Filled(kGreen));
    combo_.OnChange = [this](TBrowserComboBox&) { Events += "change "; };
    combo_.OnSelectChange = [this](TBrowserComboBox&) { Events += "select "; };
  }
  void Show() {
    combo_.show();
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo_));
  }
  QRgb PixelAt(QPoint p) { return combo_.grab().toImage().pixel(p); }
  void FillRows() {
    for (const char* row : {"alpha", "beta", "gamma"}) combo_.AddRow(row);
    // Choosing the row from the program must add nothing to Events: the arrow key test compares
    // the string without clearing it first.
    combo_.setCurrentIndex(0);
  }

  // Declared before the box, which is given a pointer to it, so the list is destroyed after the
  // box.
  TImageList images_{"test", QSize(16, 16)};
  TDragRecorder combo_;
  // Every entry ends with a space, which is part of the expected strings. Tests clear it just
  // before the step they measure.
  std::string Events;
};

TEST_F(AddressCombo, NewBoxDefaults) {
  TBrowserComboBox fresh;
  EXPECT_EQ(fresh.size(), QSize(145, 25));
  EXPECT_TRUE(fresh.isEditable());
  EXPECT_EQ(fresh.insertPolicy(), QComboBox::NoInsert);
  EXPECT_EQ(fresh.ImageIndex(), 0);
  EXPECT_EQ(fresh.DropDownCount(), 8);
  EXPECT_EQ(fresh.DragType, TBrowserComboBox::dtVCL);
  EXPECT_EQ(fresh.Images(), nullptr);
  EXPECT_TRUE(fresh.PictureArea().isEmpty());
}

TEST_F(AddressCombo, PictureBesideTheEdit) {
  Show();
  // Measured before there are images, as the baseline for the shifts checked below.
  const QRect usualEdit = combo_.lineEdit()->geometry();
  const QPoint corner = combo_.PicturePosition();
  ASSERT_EQ(corner, QPoint(TBrowserComboBox::kEdge + 1, TBrowserComboBox::kEdge + 1));
  const QColor withoutPicture = combo_.grab().toImage().pixelColor(corner + QPoint(8, 8));

  // The cases run in order on one box, so each also checks that nothing is left of the one before:
  // "none" must wipe the green picture, and "no images again" must give the edit its full width
  // back. An index outside the list, -1 or 2 here, draws nothing.
  const struct {
    const char* name;
    bool images;
    int index;
    QRgb shown;  // 0: no picture drawn
  } cases[] = {
      {"no images", false, 0, 0}, {"first", true, 0, kRed},        {"second", true, 1, kGreen},
      {"none", true, -1, 0},      {"beyond the list", true, 2, 0}, {"no images again", false, 1, 0},
  };
  for (const auto& c : cases) {
    combo_.SetImages(c.images ? &images_ : nullptr);
    combo_.SetImageIndex(c.index);
    const QImage shown = combo_.grab().toImage();
    if (c.shown) {
      // The first and last pixel of a 16 by 16 picture, so both its place and its size are
      // checked.
      EXPECT_EQ(shown.pixel(corner), c.shown) << c.name;
      EXPECT_EQ(shown.pixel(corner + QPoint(15, 15)), c.shown) << c.name;
    } else {
      EXPECT_EQ(shown.pixelColor(corner + QPoint(8, 8)), withoutPicture) << c.name;
    }
    // The area (and the edit's room) stays whenever there are images.
    const QRect edit = combo_.lineEdit()->geometry();
    if (c.images) {
      // The left edge moves in by the picture's 16 pixels plus 5 while the right edge stays, so
      // the edit is 21 pixels narrower.
      EXPECT_EQ(edit.left(), usualEdit.left() + 16 + 5) << c.name;
      EXPECT_EQ(edit.right(), usualEdit.right()) << c.name;
      // Works out as 19 by 19 pixels from (3,3), so the area covers 3 to 21 both ways.
      EXPECT_EQ(combo_.PictureArea(), QRect(3, 3, 2 * 2 + 16 + 2 - 3, 25 - 2 - 1 - 3)) << c.name;
    } else {
      EXPECT_EQ(edit, usualEdit) << c.name;
      EXPECT_TRUE(combo_.PictureArea().isEmpty()) << c.name;
    }
  }
}

TEST_F(AddressCombo, EditStaysBesideThePictureWhenResized) {
  combo_.SetImages(&images_);
  Show();
  // QComboBox places its edit anew on a resize, which would put it back over the picture if the
  // room were not taken off again.
  combo_.resize(300, 25);
  QCoreApplication::processEvents();
  EXPECT_GE(combo_.lineEdit()->geometry().left(), 16 + 5);
  EXPECT_GT(combo_.lineEdit()->width(), 200);
}

TEST_F(AddressCombo, HandOnlyOverThePicture) {
  Show();
  const QPoint overPicture(6, 12), overEdit(60, 12);
  QTest::mouseMove(&combo_, overPicture);
  EXPECT_NE(combo_.cursor().shape(), Qt::PointingHandCursor) << "no images, no picture area";
  combo_.SetImages(&images_);
  combo_.SetImageIndex(-1);  // the area stays without a picture
  // The pointer already stands on the first point, so one pixel further makes this a real move.
  QTest::mouseMove(&combo_, overPicture + QPoint(1, 0));
  EXPECT_EQ(combo_.cursor().shape(), Qt::PointingHandCursor);
  // The first column outside the area, as QRect::right() is the last one inside.
  QTest::mouseMove(&combo_, QPoint(combo_.PictureArea().right() + 1, 12));
  EXPECT_NE(combo_.cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(&combo_, overEdit);
  EXPECT_NE(combo_.cursor().shape(), Qt::PointingHandCursor);
}

// A drop target that takes only moves, like a file manager's trash.
class TMoveOnlyTarget : public QWidget {
 public:
  bool Took = false;

 protected:
  void dropEvent(QDropEvent* event) override {
    if (!(event->possibleActions() & Qt::MoveAction)) return event->ignore();
    Took = true;
    event->acceptProposedAction();
  }
};

// A drag needs three things at once: an image list, DragType dtOLE and a press inside the picture
// area. The first three presses each lack at least one of them, and the fourth has all three.
TEST_F(AddressCombo, DraggingTheAddressByItsPictureOffersTextToCopy) {
  Show();
  combo_.SetText("http://127.0.0.1/page");
  const QPoint onPicture(6, 12);
  QTest::mousePress(&combo_, Qt::LeftButton, {}, onPicture);
  QTest::mouseRelease(&combo_, Qt::LeftButton, {}, onPicture);
  EXPECT_EQ(combo_.Drags, 0) << "no images: no picture to drag by";
  combo_.SetImages(&images_);
  QTest::mousePress(&combo_, Qt::LeftButton, {}, onPicture);
  QTest::mouseRelease(&combo_, Qt::LeftButton, {}, onPicture);
  EXPECT_EQ(combo_.Drags, 0) << "dtVCL";

  combo_.DragType = TBrowserComboBox::dtOLE;
  QTest::mousePress(&combo_, Qt::LeftButton, {}, QPoint(60, 12));
  QTest::mouseRelease(&combo_, Qt::LeftButton, {}, QPoint(60, 12));
  EXPECT_EQ(combo_.Drags, 0) << "a press beside the picture";
  QTest::mousePress(&combo_, Qt::LeftButton, {}, onPicture);
  QTest::mouseRelease(&combo_, Qt::LeftButton, {}, onPicture);
  ASSERT_EQ(combo_.Drags, 1);
  EXPECT_EQ(combo_.Formats, QStringList{"text/plain"});
  EXPECT_EQ(combo_.DraggedText, "http://127.0.0.1/page");
  // Only copying is offered, so no target can take the address away from the box.
  EXPECT_EQ(combo_.Actions, Qt::DropActions(Qt::CopyAction));

  // What the offered drag does to targets on the desktop.
  QMimeData offered;
  offered.setText(combo_.DraggedText);
  QLineEdit takesText;
  EXPECT_TRUE(DropOn(takesText, offered, combo_.Actions));
  EXPECT_EQ(takesText.text(), "http://127.0.0.1/page");
  TMoveOnlyTarget movesOnly;
  movesOnly.setAcceptDrops(true);
  EXPECT_FALSE(DropOn(movesOnly, offered, combo_.Actions));
  EXPECT_FALSE(movesOnly.Took);
}

TEST_F(AddressCombo, EnterReachesTheKeyEventsButNeverTheEdit) {
  Show();
  combo_.activateWindow();
  combo_.setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&combo_));
  int editEnters = 0, returnPressed = 0;
  struct TEnterCounter : QObject {
    int* count;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return) ++*count;
      return false;
    }
  } counter;
  counter.count = &editEnters;
  // Qt asks the filter installed last first, so this one sees every event meant for the edit
  // before another filter could swallow it. A count of zero therefore means that Return was never
  // sent there.
  combo_.lineEdit()->installEventFilter(&counter);
  QObject::connect(combo_.lineEdit(), &QLineEdit::returnPressed, [&] { ++returnPressed; });
  combo_.OnKeyDown = [this](TBrowserComboBox&, int& key, Qt::KeyboardModifiers) {
    Events += "down:" + std::to_string(key) + " ";
  };
  combo_.OnKeyPress = [this](TBrowserComboBox&, QChar& key) {
    Events += "press:" + std::to_string(key.unicode()) + " ";
  };
  // Sent to whichever widget has the focus, as real keys are. Sending them straight to the edit
  // would skip the box's own key handling.
  QTest::keyClicks(QApplication::focusWidget(), "ab");
  EXPECT_EQ(combo_.Text(), "ab");
  Events.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // The first event carries Qt's key code and the second the character, 13 being the carriage
  // return.
  EXPECT_EQ(Events, "down:" + std::to_string(Qt::Key_Return) + " press:13 ");
  EXPECT_EQ(editEnters, 0);
  EXPECT_EQ(returnPressed, 0);
  EXPECT_EQ(combo_.count(), 0) << "nothing inserted";
}

TEST_F(AddressCombo, ArrowsInTheClosedBoxCommitARow) {
  FillRows();
  Show();
  combo_.setFocus();
  QTest::keyClick(&combo_, Qt::Key_Down);
  // The choice is reported before the change of text, and neither is repeated.
  EXPECT_EQ(Events, "select change ");
  EXPECT_EQ(combo_.Text(), "beta");
  EXPECT_EQ(combo_.ItemIndex(), 1);
  Events.clear();
  QTest::keyClicks(&combo_, "x");
  EXPECT_EQ(Events, "change ") << "typing is an edit change";
}

// Typing a row's text and leaving the box by a real focus change (another
// control takes the focus) chooses nothing: the row is chosen from the list
// or by key only.
TEST(AddressComboFocus, LeavingTheBoxWithARowsTextIsNoChoice) {
  QWidget window;
  // The window owns the layout and both controls and deletes them when the test ends.
  auto* layout = new QVBoxLayout(&window);
  auto* box = new TBrowserComboBox(&window);
  auto* other = new QLineEdit(&window);
  layout->addWidget(box);
  layout->addWidget(other);
  for (const char* row : {"alpha", "beta", "gamma"}) box->AddRow(row);
  box->setCurrentIndex(0);
  std::string events;
  box->OnChange = [&](TBrowserComboBox&) { events += "change "; };
  box->OnSelectChange = [&](TBrowserComboBox&) { events += "select "; };
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::mouseClick(box->lineEdit(), Qt::LeftButton, Qt::NoModifier, box->lineEdit()->rect().center());
  // Typing then replaces "alpha" instead of adding to it.
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), "gamma");
  // Typing raised change events; only what leaving the box raises is of interest.
  events.clear();
  QTest::mouseClick(other, Qt::LeftButton, Qt::NoModifier, other->rect().center());
  ASSERT_TRUE(other->hasFocus());
  EXPECT_EQ(events, "");
  // Text and row differ on purpose here: the edit shows the text of row 2 while row 0 stays the
  // current one.
  EXPECT_EQ(box->ItemIndex(), 0) << "the row stays as it was";
  EXPECT_EQ(box->Text(), "gamma");
}

TEST_F(AddressCombo, MovingThroughTheOpenListIsNoChoice) {
  FillRows();
  Show();
  combo_.SetDroppedDown(true);
  ASSERT_TRUE(combo_.DroppedDown());
  // Goes to the list's view, which handles the keys while the list is open. The edit follows the
  // highlighted row, hence a change but no select.
  QTest::keyClick(combo_.view(), Qt::Key_Down);
  EXPECT_EQ(Events, "change ");
  EXPECT_EQ(combo_.Text(), "beta");
  // The program closing the list commits the row, but not as the user's choice.
  Events.clear();
  combo_.SetDroppedDown(false);
  EXPECT_FALSE(combo_.DroppedDown());
  EXPECT_EQ(combo_.ItemIndex(), 1);
  EXPECT_EQ(Events, "change ");
  // The user's choice in the open list counts once the list has closed.
  combo_.SetDroppedDown(true);
  QTest::keyClick(combo_.view(), Qt::Key_Down);
  // Drops the change raised by moving to row 2, so the next comparison holds only what Return
  // raises.
  Events.clear();
  QTest::keyClick(combo_.view(), Qt::Key_Return);
  EXPECT_FALSE(combo_.DroppedDown());
  EXPECT_EQ(combo_.ItemIndex(), 2);
  EXPECT_EQ(Events, "select change ");
  Events.clear();
  QTest::keyClick(&combo_, Qt::Key_Up);
  EXPECT_EQ(Events, "select change ") << "the program's earlier close left nothing behind";
}

TEST_F(AddressCombo, TextLimit) {
  // Not 0, because 0 is itself a limit that the cases set later.
  constexpr int kNotSet = -1;
  // A limit set before the box is shown counts only from 1 to 255; 0 or anything larger ends up as
  // 255. One set afterwards is taken as it is, even 1000, except that 0 gives 32767, the usual
  // maximum of a QLineEdit.
  const struct {
    int atCreation, later, limit;
  } cases[] = {
      {0, kNotSet, 255},  {1000, kNotSet, 255}, {1, kNotSet, 1},  {255, kNotSet, 255},
      {256, kNotSet, 255}, {100, 1000, 1000},   {100, 0, 32767}, {0, 7, 7},
  };
  for (const auto& c : cases) {
    TBrowserComboBox box;
    box.SetMaxLength(c.atCreation);
    box.show();
    if (c.later != kNotSet) box.SetMaxLength(c.later);
    EXPECT_EQ(box.lineEdit()->maxLength(), c.limit) << c.atCreation << " then " << c.later;
  }
}

TEST_F(AddressCombo, DroppedTextIsPlainAndLimited) {
  Show();
  QMimeData longText;
  longText.setText(QString(300, 'u'));
  // The drop is accepted but cut: of 300 characters the 255 allowed by default remain.
  EXPECT_TRUE(DropOn(*combo_.lineEdit(), longText, Qt::CopyAction));
  EXPECT_EQ(combo_.Text().size(), 255);
  combo_.SetText("");
  QMimeData htmlOnly;
  htmlOnly.setHtml("<b>bold</b>");
  EXPECT_FALSE(DropOn(*combo_.lineEdit(), htmlOnly, Qt::CopyAction));
  EXPECT_EQ(combo_.Text(), "");
}

TEST_F(AddressCombo, RowsAreCutAndClearingKeepsTheEdit) {
  combo_.SetText("typed");
  combo_.AddRow(QString(5000, 'r'));
  // QString counts UTF-16 units and this character takes two, so the row is 4096 long and the cut
  // falls between its halves. Both halves go, which leaves 4094.
  combo_.InsertRow(0, QString(4094, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80"));  // a pair at the cut
  EXPECT_EQ(combo_.Text(), "typed") << "adding rows leaves the edit alone";
  // A plain QComboBox makes the first row added to an empty box current, which would also put that
  // row's text in the edit.
  EXPECT_EQ(combo_.ItemIndex(), -1);
  // The long row was added first, but the insertion at 0 pushed it to index 1.
  EXPECT_EQ(combo_.itemText(1).size(), TBrowserComboBox::kMaxRowLength);
  EXPECT_EQ(combo_.itemText(0), QString(4094, 'a')) << "never half a character";
  combo_.ClearRows();
  EXPECT_EQ(combo_.count(), 0);
  EXPECT_EQ(combo_.Text(), "typed");
  // Covers the whole test: setting the text, adding rows and clearing them from the program raise
  // no event.
  EXPECT_EQ(Events, "");
}

}  // namespace

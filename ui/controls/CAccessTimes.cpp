// The week grid (ui/controls/CAccessTimes.h).
#include "ui/controls/CAccessTimes.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>

namespace {

// The step is counted in half-hour columns, so 2, 4 and 6 put a label at every hour, every second
// hour and every third hour. HourLabels relies on each step being even, since it walks the columns
// two at a time.
int AccessTimesTickStep(TAccessTimes::TTickSpacing spacing) {
  switch (spacing) {
    case TAccessTimes::tsSingle: return 2;
    case TAccessTimes::tsDouble: return 4;
    default: return 6;
  }
}

// Qt counts weekdays from Monday (1) to Sunday (7); the grid's first row is Sunday.
int QtDayOfRow(int row) { return row == 1 ? 7 : row - 1; }

}  // namespace

TAccessTimes::TAccessTimes(QWidget* parent) : QWidget(parent) {
  // The member initializer leaves the array at zero, which is kSelected, so a new grid would start
  // fully selected without this fill.
  fCells.fill(kUnselected);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

template <class T>
void TAccessTimes::SetProperty(T& field, const T& value) {
  // Geometry is computed afresh from the fields on each call, so a repaint is all that a changed
  // property needs, even for the border width, which moves the grid.
  if (field == value) return;
  field = value;
  update();
}

void TAccessTimes::SetStyle3D(bool on) { SetProperty(fStyle3D, on); }
void TAccessTimes::SetBorderStyle(TBorderStyle style) { SetProperty(fBorderStyle, style); }
void TAccessTimes::SetTickPlacement(TTickPlacement placement) { SetProperty(fTickPlacement, placement); }
void TAccessTimes::SetTickSpacing(TTickSpacing spacing) { SetProperty(fTickSpacing, spacing); }
void TAccessTimes::SetDisplayTimeZones(bool on) { SetProperty(fDisplayTimeZones, on); }
void TAccessTimes::SetFullSelectedColor(const QColor& color) { SetProperty(fFullColor, color); }
void TAccessTimes::SetPartialSelectedColor(const QColor& color) { SetProperty(fPartialColor, color); }
void TAccessTimes::SetReadOnly(bool on) { SetProperty(fReadOnly, on); }
void TAccessTimes::SetBorderWidth(int width) { SetProperty(fBorderWidth, width); }
void TAccessTimes::SetSelectionMode(TSelectionMode mode) { SetProperty(fSelectionMode, mode); }

// The part-of-day captions only show while DisplayTimeZones is on.
void TAccessTimes::SetCaption(QString& field, const QString& name) {
  if (field == name) return;
  field = name;
  if (fDisplayTimeZones) update();
}
void TAccessTimes::SetMorningName(const QString& name) { SetCaption(fMorningName, name); }
void TAccessTimes::SetNoonName(const QString& name) { SetCaption(fNoonName, name); }
void TAccessTimes::SetAfternoonName(const QString& name) { SetCaption(fAfternoonName, name); }

// --- cells

void TAccessTimes::Clear() {
  fCells.fill(kUnselected);
  update();
}

uint8_t TAccessTimes::Cell(int day, int halfHour) const {
  // Days and half-hours count from 1. Day 2, half-hour 1 lands at index 48, and day 7, half-hour
  // 48 at 335, the last one. Anything outside reads as unselected instead of running past the
  // array.
  if (day < 1 || day > kDays || halfHour < 1 || halfHour > kHalfHours) return kUnselected;
  return fCells[(day - 1) * kHalfHours + halfHour - 1];
}

void TAccessTimes::SetCell(int day, int halfHour, uint8_t value) {
  if (day < 1 || day > kDays || halfHour < 1 || halfHour > kHalfHours) return;
  uint8_t& cell = fCells[(day - 1) * kHalfHours + halfHour - 1];
  if (cell == value) return;
  cell = value;
  // Only this cell's rectangle is repainted, so loading a week that differs in a few cells stays
  // cheap.
  update(CellRect(halfHour, day, false));
}

TWeekMap TAccessTimes::GetTimes() const {
  // The map starts empty and counts days and half-hours from 0, hence the -1 on both. Partly
  // selected cells leave no bit, so they are lost in a round trip through SetTimes.
  TWeekMap times{};
  for (int day = 1; day <= kDays; ++day)
    for (int half = 1; half <= kHalfHours; ++half)
      if (Cell(day, half) == kSelected) WeekMapSet(times, day - 1, half - 1, true);
  return times;
}

void TAccessTimes::SetTimes(const TWeekMap& times) {
  // Every cell is overwritten, partly selected ones included. Going through SetCell keeps OnChange
  // silent, so an owner can load a record without it looking like a user's edit.
  for (int day = 1; day <= kDays; ++day)
    for (int half = 1; half <= kHalfHours; ++half)
      SetCell(day, half, WeekMapAllows(times, day - 1, half - 1) ? kSelected : kUnselected);
}

// --- geometry

int TAccessTimes::TextHeight() const { return fontMetrics().boundingRect(QStringLiteral("ITjgq")).height(); }

QRect TAccessTimes::GridRect() const {
  // The left margin holds the day names, the top margin the hour labels and, when shown, the
  // part-of-day captions above them. All of it follows the widget's font.
  const int th = TextHeight();
  const int left = fontMetrics().horizontalAdvance(QStringLiteral("WWWa"));
  int top = th + 5;
  if (fDisplayTimeZones) top += th + 2;
  const int right = width() - fBorderWidth;
  const int bottom = height() - fBorderWidth;
  // QRect built from two points includes both corners, so 1 is taken off here. Callers add it back
  // with right() + 1 and bottom() + 1 to get the exclusive edges.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRect TAccessTimes::CellRect(int column, int row, bool inset) const {
  const QRect g = GridRect();
  const int left = g.left(), top = g.top();
  // The edges are scaled before dividing, so rounding is spread over the grid and does not pile up
  // at its end. With w = 480, column 1 covers left to left + 9 and column 2 left + 11 to left +
  // 19. The free pixel at left + 10 is where paintEvent draws the black separator.
  const int w = g.right() + 1 - left - 1, h = g.bottom() + 1 - top - 1;
  int x1 = left + w * (column - 1) / kHalfHours + (column > 1 ? 1 : 0);
  int x2 = left + w * column / kHalfHours;
  int y1 = top + h * (row - 1) / kDays + (row > 1 ? 1 : 0);
  int y2 = top + h * row / kDays;
  // The inset spares the outermost pixels of the cell, where paintEvent puts the light and dark
  // relief lines, so that a fill does not cover them.
  if (inset && fStyle3D) {
    ++x1, ++y1, --x2, --y2;
  }
  return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

QPoint TAccessTimes::CellAt(QPoint point) const {
  const QRect g = GridRect();
  const int left = g.left(), right = g.right() + 1, top = g.top(), bottom = g.bottom() + 1;
  // Points right of the grid keep this last column.
  int column = kHalfHours;
  if (point.x() < left) {
    column = 1;
  } else if (point.x() <= right) {
    // Takes the first column whose right boundary lies beyond the point. The + 1 in the width
    // makes the last boundary right + 1, so a point exactly on the right edge still finds a
    // column.
    for (int c = 1; c <= kHalfHours; ++c)
      if (left + c * (right - left + 1) / kHalfHours > point.x()) {
        column = c;
        break;
      }
  }
  int row = kDays;
  if (point.y() < top) {
    row = 1;
  } else if (point.y() > bottom) {
    // One past the last row tells the caller that the point is below the grid; MoveCursor clamps
    // it back to row 7.
    row = kDays + 1;
  } else {
    for (int r = 1; r <= kDays; ++r)
      if (top + r * (bottom - top + 1) / kDays > point.y()) {
        row = r;
        break;
      }
  }
  return {column, row};
}

// In Qt's format strings a capital H is the hour on a 24-hour clock whether or not AM/PM is shown.
// The locale is asked on each call, so nothing is cached here.
bool TAccessTimes::TwentyFourHourClock() { return QLocale().timeFormat(QLocale::ShortFormat).contains(u'H'); }

std::vector<TAccessTimes::THourLabel> TAccessTimes::HourLabels() const {
  const QRect g = GridRect();
  const int left = g.left(), right = g.right() + 1;
  // This is the same width that CellRect divides, so a label centred at left + w * c / 48 stands
  // exactly on the separator after column c.
  const int w = right - left - 1;
  const int y = fDisplayTimeZones ? TextHeight() + 3 : 1;
  const bool h24 = TwentyFourHourClock();
  const int step = AccessTimesTickStep(fTickSpacing);
  const QFontMetrics fm = fontMetrics();
  std::vector<THourLabel> labels;
  auto centred = [&](const QString& text, int x) {
    const int tw = fm.horizontalAdvance(text);
    labels.push_back({text, QRect(x - tw / 2, y, tw, fm.height())});
  };
  if (fTickPlacement == tpTick) {
    // Even columns end on a full hour. With tsTriple, c runs 6, 12, ... 42 and gives hours 3, 6,
    // ... 21; on a 12-hour clock 15 shows as 3 and 12 stays 12. Column 48 is left out because both
    // ends are placed separately below.
    for (int c = 2; c < kHalfHours; c += 2) {
      if (c % step) continue;
      const int hour = c / 2;
      centred(QString::number(h24 ? hour : (hour % 12 == 0 ? 12 : hour % 12)), left + w * c / kHalfHours);
    }
    // The ends sit beside the grid's edges, pushed outwards by at most the border width.
    const QString first = h24 ? QStringLiteral("0") : QStringLiteral("12");
    const QString last = h24 ? QStringLiteral("24") : QStringLiteral("12");
    const int fw = fm.horizontalAdvance(first), lw = fm.horizontalAdvance(last);
    const int firstEnd = left - 2 - std::min(fw / 2, fBorderWidth);
    labels.insert(labels.begin(), {first, QRect(firstEnd - fw, y, fw, fm.height())});
    // The grid ends fBorderWidth short of the widget's right edge, so this limit keeps the last
    // label from being cut off.
    const int lastEnd = right + std::min(lw / 2, fBorderWidth);
    labels.push_back({last, QRect(lastEnd - lw, y, lw, fm.height())});
  } else {
    // Odd columns end on the half hour, which centres the number over the hour it names. Here c =
    // 1 gives hour 0, shown as 12 on a 12-hour clock, and c = 7 gives hour 3.
    for (int c = 1; c < kHalfHours; c += 2) {
      if ((c - 1) % step) continue;
      const int hour = c / 2;
      centred(QString::number(h24 ? hour : (hour % 12 == 0 ? 12 : hour % 12)), left + w * c / kHalfHours);
    }
  }
  return labels;
}

// --- painting

QRect TAccessTimes::RunRect(int row, int firstColumn, int lastColumn) const {
  return CellRect(firstColumn, row, false).united(CellRect(lastColumn, row, false));
}

QRegion TAccessTimes::HighlightRegion() const {
  QRegion shape;
  if (!fContinuous) {
    const int c1 = std::min(fAnchorCol, fCursorCol), c2 = std::max(fAnchorCol, fCursorCol);
    const int r1 = std::min(fAnchorRow, fCursorRow), r2 = std::max(fAnchorRow, fCursorRow);
    const QRect box = CellRect(c1, r1, false).united(CellRect(c2, r2, false));
    // The frame is the box grown by two pixels minus the box shrunk by one, so the cells inside
    // keep their colours when the region is inverted.
    return QRegion(box.adjusted(-2, -2, 2, 2)).subtracted(QRegion(box.adjusted(1, 1, -1, -1)));
  }
  const std::vector<QPoint> cells = RangeCells();
  // RangeCells includes both the anchor and the cursor, so the list is never empty and front() and
  // back() are valid. Being in reading order, they are the start and end of the stretch.
  const QPoint first = cells.front(), last = cells.back();
  for (int row = first.y(); row <= last.y(); ++row) {
    const int c1 = row == first.y() ? first.x() : 1;
    const int c2 = row == last.y() ? last.x() : kHalfHours;
    QRect run = RunRect(row, c1, c2);
    // Without this the separator pixel between two rows would split the shape, and the frame would
    // also run along the inside of the stretch.
    if (row < last.y()) run.setBottom(CellRect(1, row + 1, false).top() - 1);  // no gap between rows
    shape += run;
  }
  // A frame from two pixels outside the shape to one pixel inside it.
  QRegion outer, inner = shape;
  // The shape can have steps at both ends, so it cannot be grown like a box. Uniting its copies
  // shifted by up to two pixels grows it by two; intersecting those shifted by up to one shrinks
  // it by one.
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy) outer += shape.translated(dx, dy);
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) inner &= shape.translated(dx, dy);
  return outer.subtracted(inner);
}

void TAccessTimes::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  // The painting order matters: background, relief lines, black separators, cell fills, outer
  // frame and last the highlight, which inverts whatever is already there.
  p.fillRect(rect(), pal.color(QPalette::Button));
  if (fBorderStyle == bsSingle) {
    p.setPen(pal.color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  const QRect g = GridRect();
  const int left = g.left(), right = g.right() + 1, top = g.top(), bottom = g.bottom() + 1;
  const QFontMetrics fm = fontMetrics();
  p.setPen(Qt::black);

  if (fDisplayTimeZones) {
    const int y = 1 + fm.ascent();
    p.drawText(left, y, fMorningName);
    p.drawText((left + right) / 2 - fm.horizontalAdvance(fNoonName) / 2, y, fNoonName);
    p.drawText(right - fm.horizontalAdvance(fAfternoonName), y, fAfternoonName);
  }

  if (fStyle3D) {
    p.setPen(pal.color(QPalette::Dark));
    for (int r = 2; r <= kDays; ++r) {
      // Two pixels above a cell's top is the last pixel row of the cell before it. The dark line
      // goes there, the light one on the cell's own first row, and the black separator between
      // them.
      const int y = CellRect(1, r, false).top() - 2;
      p.drawLine(left, y, right - 1, y);
    }
    for (int c = 2; c <= kHalfHours; ++c) {
      const int x = CellRect(c, 1, false).left() - 2;
      p.drawLine(x, top, x, bottom - 1);
    }
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(left, top, right - 1, top);
    p.drawLine(left, top, left, bottom - 1);
    for (int r = 2; r <= kDays; ++r) {
      const int y = CellRect(1, r, false).top();
      p.drawLine(left, y, right - 1, y);
    }
    for (int c = 2; c <= kHalfHours; ++c) {
      const int x = CellRect(c, 1, false).left();
      p.drawLine(x, top, x, bottom - 1);
    }
  }

  p.setPen(Qt::black);
  for (int r = 1; r <= kDays; ++r) {
    const QRect row = CellRect(1, r, false);
    p.drawText(1, row.top() + fm.ascent(), QLocale().dayName(QtDayOfRow(r), QLocale::ShortFormat));
    p.drawLine(left - 3, row.bottom() + 1, right - 1, row.bottom() + 1);
  }
  for (int c = 1; c <= kHalfHours; ++c) {
    const int x = CellRect(c, 1, false).right() + 1;
    // Tick height above the grid shows the rank of the boundary: 6 pixels at noon (after column
    // 24), 4 at full hours and 1 at half hours. The two end ticks drawn below match noon.
    const int above = c == 24 ? 6 : (c % 2 == 0 ? 4 : 1);
    p.drawLine(x, top - above, x, bottom - 1);
  }
  for (const THourLabel& label : HourLabels()) p.drawText(label.Rect.left(), label.Rect.top() + fm.ascent(), label.Text);
  p.drawLine(left - 1, top - 6, left - 1, top - 1);
  p.drawLine(right, top - 6, right, top - 1);

  for (int r = 1; r <= kDays; ++r)
    for (int c = 1; c <= kHalfHours; ++c) {
      // Unselected cells are not filled and show the background.
      const uint8_t v = Cell(r, c);
      if (v == kSelected) p.fillRect(CellRect(c, r, true), fFullColor);
      if (v == kPartial) p.fillRect(CellRect(c, r, true), fPartialColor);
    }

  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(QPoint(left - 1, top - 1), QPoint(right, bottom)));

  if (hasFocus()) {
    // The highlight inverts what is under it, as a focus frame does.
    p.setClipRegion(HighlightRegion());
    // This operation flips the destination and ignores the source colour, so the black passed to
    // fillRect has no effect. The clip region confines it to the frame.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.fillRect(rect(), Qt::black);
  }
}

// --- selection

bool TAccessTimes::MoveCursor(int column, int row, bool keepAnchor) {
  // Callers may pass targets just outside the grid, such as column 0 or 49 from the arrow keys or
  // row 8 from CellAt. The comparison below uses the clamped values, so a push against an edge
  // counts as no move.
  column = std::clamp(column, 1, kHalfHours);
  row = std::clamp(row, 1, kDays);
  const bool moved = column != fCursorCol || row != fCursorRow;
  fCursorCol = column;
  fCursorRow = row;
  if (!keepAnchor) {
    fAnchorCol = column;
    fAnchorRow = row;
  }
  // The whole widget is repainted because both the old and the new highlight are affected, and
  // they may span many rows.
  update();
  return moved;
}

std::vector<QPoint> TAccessTimes::RangeCells() const {
  std::vector<QPoint> cells;
  if (fContinuous) {
    // The week is treated as one line of half-hours numbered from 0. An anchor at column 47 of row
    // 1 is 46 and a cursor at column 2 of row 2 is 49, giving columns 47 and 48 of row 1, then 1
    // and 2 of row 2.
    const int a = (fAnchorRow - 1) * kHalfHours + fAnchorCol - 1;
    const int b = (fCursorRow - 1) * kHalfHours + fCursorCol - 1;
    for (int i = std::min(a, b); i <= std::max(a, b); ++i) cells.emplace_back(i % kHalfHours + 1, i / kHalfHours + 1);
    return cells;
  }
  for (int r = std::min(fAnchorRow, fCursorRow); r <= std::max(fAnchorRow, fCursorRow); ++r)
    for (int c = std::min(fAnchorCol, fCursorCol); c <= std::max(fAnchorCol, fCursorCol); ++c) cells.emplace_back(c, r);
  return cells;
}

void TAccessTimes::Toggle() {
  const std::vector<QPoint> cells = RangeCells();
  // Partly selected cells do not count as unselected: a range of only full and partial cells is
  // cleared, while a single unselected cell makes the whole range fully selected.
  const bool anyUnselected =
      std::any_of(cells.begin(), cells.end(), [this](QPoint c) { return Cell(c.y(), c.x()) == kUnselected; });
  for (QPoint c : cells) SetCell(c.y(), c.x(), anyUnselected ? kSelected : kUnselected);
  // Runs once per toggle, after the whole range is written, so the handler can read the final
  // state with GetTimes.
  if (OnChange) OnChange();
}

void TAccessTimes::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  const Qt::KeyboardModifiers mods = event->modifiers();
  // The kind of range is fixed at the press and holds for the whole drag. In smNormal Shift asks
  // for a continuous stretch; in smReversed the mouse always selects one.
  fContinuous = fSelectionMode == smReversed || (mods & Qt::ShiftModifier);
  const QPoint cell = CellAt(event->position().toPoint());
  // Shift or Ctrl extends the range from the existing anchor; a plain click starts a new one.
  // Nothing is toggled until the button is released.
  MoveCursor(cell.x(), cell.y(), mods & (Qt::ShiftModifier | Qt::ControlModifier));
  fDragging = true;
}

void TAccessTimes::mouseMoveEvent(QMouseEvent* event) {
  if (!fDragging) return;
  const QPoint cell = CellAt(event->position().toPoint());
  MoveCursor(cell.x(), cell.y(), true);
}

void TAccessTimes::mouseReleaseEvent(QMouseEvent* event) {
  if (!fDragging || event->button() != Qt::LeftButton) return;
  // The release position is applied before toggling, so the range ends where the button came up.
  // In read-only mode the drag still moves the cursor and highlight.
  fDragging = false;
  const QPoint cell = CellAt(event->position().toPoint());
  MoveCursor(cell.x(), cell.y(), true);
  if (!fReadOnly) Toggle();
}

void TAccessTimes::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
  int column = fCursorCol, row = fCursorRow;
  switch (event->key()) {
    case Qt::Key_Space:
      // Space acts on the current range and leaves anchor and cursor in place, so a second press
      // clears what the first one selected.
      if (!fReadOnly) Toggle();
      event->accept();
      return;
    case Qt::Key_Home:
      column = 1;
      if (ctrl) row = 1;
      break;
    case Qt::Key_End:
      column = kHalfHours;
      if (ctrl) row = kDays;
      break;
    case Qt::Key_Left: --column; break;
    case Qt::Key_Right: ++column; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    default: QWidget::keyPressEvent(event); return;
  }
  // The targets above may lie one step outside the grid; MoveCursor clamps them and returns false,
  // which sounds the beep. Home in column 1 beeps too.
  if (!MoveCursor(column, row, shift || ctrl)) {
    if (Beep) Beep();
    else QApplication::beep();
  }
  if (shift || ctrl) {
    // In smNormal Ctrl extends a continuous stretch and Shift a rectangle; in smReversed it is the
    // other way round. The repaint requested by MoveCursor is only queued, so it already sees the
    // new value. Without a modifier the flag stays as it was, which makes no difference to a
    // one-cell range.
    const bool continuousKey = fSelectionMode == smNormal ? ctrl : shift;
    fContinuous = continuousKey;
  }
  event->accept();
}

void TAccessTimes::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // The highlight is painted only while the control has the focus, so gaining or losing it needs a
  // repaint.
  update();
}

void TAccessTimes::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // Abandons a drag in progress: the later button release finds no drag and toggles nothing.
  fDragging = false;
  update();
  if (OnExit) OnExit();
}

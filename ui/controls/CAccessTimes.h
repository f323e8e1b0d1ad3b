// TAccessTimes: a week as a grid of 7 days (rows, Sunday first) by 48
// half-hours (columns) whose cells the user toggles with the mouse or the
// keyboard. The control knows nothing of users or records: it converts
// between its cells and a 42-byte week map (core/records/UserAccessTimes.h).
//
// Cells hold 0 (selected), 1 (not selected) or 2 (partly selected); only
// selected cells read back as set bits. A click or Space toggles the range
// between the anchor and the cursor: a rectangle of days x half-hours, or a
// continuous stretch of time in reading order. Toggling selects the whole
// range unless every cell in it is already (partly) selected, which clears
// it. ReadOnly lets the cursor move but never toggles.
//
// GUI thread only.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/records/UserAccessTimes.h"

class TAccessTimes : public QWidget {
  Q_OBJECT

 public:
  enum TTickPlacement { tpTick, tpSpace };
  enum TTickSpacing { tsSingle, tsDouble, tsTriple };
  enum TSelectionMode { smNormal, smReversed };
  enum TBorderStyle { bsNone, bsSingle };

  static constexpr int kDays = 7;
  static constexpr int kHalfHours = 48;
  static constexpr uint8_t kSelected = 0;
  static constexpr uint8_t kUnselected = 1;
  static constexpr uint8_t kPartial = 2;

  explicit TAccessTimes(QWidget* parent = nullptr);

  // Every cell unselected; no change event.
  void Clear();
  TWeekMap GetTimes() const;
  void SetTimes(const TWeekMap& times);
  // Ignored outside days 1..7 and half-hours 1..48; no change event.
  void SetCell(int day, int halfHour, uint8_t value);
  uint8_t Cell(int day, int halfHour) const;

  // Geometry, in widget coordinates (right and bottom edges exclusive).
  QRect GridRect() const;
  QRect CellRect(int column, int row, bool inset) const;
  // x = column, y = row; outside the grid the nearest column, row 1 above
  // it and row 8 below it.
  QPoint CellAt(QPoint point) const;

  QPoint CursorCell() const { return {fCursorCol, fCursorRow}; }
  QPoint AnchorCell() const { return {fAnchorCol, fAnchorRow}; }
  bool ContinuousRange() const { return fContinuous; }

  // The hour numbers as painted: text and the rectangle it is drawn in.
  struct THourLabel {
    QString Text;
    QRect Rect;
  };
  std::vector<THourLabel> HourLabels() const;
  // Whether the user's time format is a 24-hour one (QLocale's default).
  static bool TwentyFourHourClock();

  // Properties; every setter repaints when the value changed.
  bool Style3D() const { return fStyle3D; }
  void SetStyle3D(bool on);
  TBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TBorderStyle style);
  TTickPlacement TickPlacement() const { return fTickPlacement; }
  void SetTickPlacement(TTickPlacement placement);
  TTickSpacing TickSpacing() const { return fTickSpacing; }
  void SetTickSpacing(TTickSpacing spacing);
  QString MorningName() const { return fMorningName; }
  void SetMorningName(const QString& name);
  QString NoonName() const { return fNoonName; }
  void SetNoonName(const QString& name);
  QString AfternoonName() const { return fAfternoonName; }
  void SetAfternoonName(const QString& name);
  bool DisplayTimeZones() const { return fDisplayTimeZones; }
  void SetDisplayTimeZones(bool on);
  QColor FullSelectedColor() const { return fFullColor; }
  void SetFullSelectedColor(const QColor& color);
  QColor PartialSelectedColor() const { return fPartialColor; }
  void SetPartialSelectedColor(const QColor& color);
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool on);
  int BorderWidth() const { return fBorderWidth; }
  void SetBorderWidth(int width);
  TSelectionMode SelectionMode() const { return fSelectionMode; }
  void SetSelectionMode(TSelectionMode mode);

  std::function<void()> OnChange;  // after every toggle
  std::function<void()> OnExit;    // the control lost the focus
  // What a cursor move that goes nowhere plays (QApplication::beep when empty).
  std::function<void()> Beep;

  QSize sizeHint() const override { return {560, 170}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int TextHeight() const;
  int HourLabelTop() const;
  // Moves the cursor (clamped); the anchor follows unless keepAnchor.
  // False when the clamped target is where the cursor already was.
  bool MoveCursor(int column, int row, bool keepAnchor);
  void Toggle();
  // The cells of the anchor-cursor range, in reading order.
  std::vector<QPoint> RangeCells() const;
  QRegion HighlightRegion() const;
  // The rectangle a run of cells of one row covers (uninset).
  QRect RunRect(int row, int firstColumn, int lastColumn) const;
  template <class T>
  void SetProperty(T& field, const T& value);
  void SetCaption(QString& field, const QString& name);

  std::array<uint8_t, kDays * kHalfHours> fCells{};
  int fAnchorCol = 1, fAnchorRow = 1, fCursorCol = 1, fCursorRow = 1;
  bool fContinuous = false;
  bool fDragging = false;

  bool fStyle3D = true;
  TBorderStyle fBorderStyle = bsSingle;
  TTickPlacement fTickPlacement = tpTick;
  TTickSpacing fTickSpacing = tsTriple;
  QString fMorningName = QStringLiteral("Morning");
  QString fNoonName = QStringLiteral("Noon");
  QString fAfternoonName = QStringLiteral("Afternoon");
  bool fDisplayTimeZones = true;
  QColor fFullColor = QColor(0, 0, 255);
  QColor fPartialColor = QColor(0, 0, 128);
  bool fReadOnly = false;
  int fBorderWidth = 5;
  TSelectionMode fSelectionMode = smNormal;
};

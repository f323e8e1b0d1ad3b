// A docked side panel with a small strip of text tabs, a close button and a
// 3-pixel sizing edge the user drags to resize it. Beside a left or right
// edge the tabs stand in two rows (the first tab alone, the others side by
// side); along the top or bottom the header is an 18-pixel strip with only
// the close button. While something is dragged over the panel from anywhere,
// resting the pointer on a tab for the hover period activates that tab, so
// the page under another tab can be reached in the middle of a drag; the
// panel never takes the drop. Child widgets get the client area through the
// contents margins.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/controls/HoverRect.h"

class QPainter;

// Turns text drawn afterwards by the angle (degrees, counter-clockwise) about
// the painter's origin, as a rotated font would draw it.
void SetFontEscapement(QPainter& painter, int angle);

class TPanelBar : public QWidget {
  Q_OBJECT

 public:
  enum TAlign { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4 };
  static constexpr int kSizingEdge = 3;
  static constexpr int kVerticalHeader = 18;  // width of the header along the top or bottom
  static constexpr int kCloseSize = 14;
  static constexpr int kEdge = 2;  // the system's sunken edge

  using TNotifyEvent = std::function<void(TPanelBar& sender)>;

  explicit TPanelBar(QWidget* parent = nullptr);

  // Where the panel is docked: it decides the sizing edge and the header.
  void SetAlign(TAlign align);
  TAlign Align() const { return fAlign; }
  // Copies the tabs; the active tab is corrected silently (-1 becomes 0 when
  // tabs arrive, past the end becomes the last, no tabs give -1).
  void SetTabs(const QStringList& tabs);
  const QStringList& Tabs() const { return fTabs; }
  // Any other value is stored and reported through OnTabChange.
  void SetActiveTabIndex(int index);
  int ActiveTabIndex() const { return fActive; }

  TNotifyEvent OnTabChange, OnClose;

  // The layout, computed when needed.
  struct TLayout {
    QRect body;    // all but the sizing edge
    QRect edge;    // the sizing edge (none when not docked)
    QRect header;  // the tabs and the close button
    QRect close;
    QRect client;  // what children get
    int tabHeight = 0;
    int minimumWidth = 0;  // what the tabs need (not along the top or bottom)
  };
  const TLayout& Layout() {
    EnsureLayout();
    return fLayout;
  }
  // The tabs as drawn, by index; none along the top or bottom.
  std::vector<QRect> TabRects();
  // The tab under the point, or -1.
  int TabAt(QPoint point);

  bool CloseHot() const { return fCloseHot; }
  bool ClosePressed() const { return fClosePressed; }
  bool Sizing() const { return fSizing; }
  // What watches a drag resting over the tabs; tests end its period.
  THoverRect& DragHover() { return fHover; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool Vertical() const { return fAlign == alTop || fAlign == alBottom; }
  bool Beside() const { return fAlign == alLeft || fAlign == alRight; }
  void Invalidate();
  void EnsureLayout();
  int TextWidth(const QString& text) const;
  void DragHovered(QPoint point);
  void SizeTo(QPoint pointer);
  void PaintTabs(QPainter& painter);
  void PaintCloseButton(QPainter& painter);

  TAlign fAlign = alLeft;
  QStringList fTabs;
  int fActive = -1;
  bool fLayoutDirty = true;
  QSize fLaidOutSize;
  TLayout fLayout;
  bool fCloseHot = false, fClosePressed = false;
  bool fSizing = false;
  int fGrabOffset = 0;
  THoverRect fHover;
};

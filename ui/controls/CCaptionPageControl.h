// A pane with a coloured caption bar: the title on the left, a row of page
// tabs on its right and, when the tabs do not fit, two 10-pixel arrows at
// the right end that scroll the row, repeating while held. The area below
// the bar takes child controls. The light and dark edges are derived from
// the pane's own Color (51 per channel, clamped), so a coloured pane keeps
// its relief. The layout is cached and redone only after something that
// moves things (caption, fonts, tabs, alignment, size) changed.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class QPainter;

class TCaptionPageControl : public QWidget {
  Q_OBJECT

 public:
  enum TTabAlignment { taLeft, taRight };
  static constexpr int kArrowWidth = 10;
  static constexpr int kFirstRepeatMs = 500, kRepeatMs = 250;

  using TNotifyEvent = std::function<void(TCaptionPageControl& sender)>;
  using TTabChangingEvent = std::function<void(TCaptionPageControl& sender, int newTabIndex, bool& allowChange)>;

  explicit TCaptionPageControl(QWidget* parent = nullptr);

  void SetCaption(const QString& caption);
  QString Caption() const { return fCaption; }
  // Copies the tabs; the active tab is corrected silently (-1 becomes 0 when
  // tabs arrive, an index past the end becomes the last tab).
  void SetTabs(const QStringList& tabs);
  const QStringList& Tabs() const { return fTabs; }
  // Ignores the current index and indexes out of range; OnChanging may veto.
  void SetActiveTabIndex(int index);
  int ActiveTabIndex() const { return fActive; }
  void SetTabAlignment(TTabAlignment alignment);
  TTabAlignment TabAlignment() const { return fAlignment; }
  void SetCaptionFont(const QFont& font);
  QFont CaptionFont() const { return fCaptionFont; }
  void SetColor(const QColor& color);
  QColor Color() const { return fColor; }

  TNotifyEvent OnChange, OnResize;
  TTabChangingEvent OnChanging;

  // The edge colours derived from a face colour.
  static QColor Darker(const QColor& face);
  static QColor Lighter(const QColor& face);

  // The layout, computed when needed.
  struct TLayout {
    QRect caption;  // the bar
    QRect strip;    // where the tabs go, right of the title
    QRect leftButton, rightButton;  // empty when the tabs fit
    int titleWidth = 0;
  };
  const TLayout& Layout() {
    EnsureLayout();
    return fLayout;
  }
  int FirstVisibleTab() const { return fFirstVisible; }
  // The tabs that show, left to right, from the first visible tab.
  struct TTabPlace {
    int index;
    int left, right;
  };
  std::vector<TTabPlace> VisibleTabs();

  // The arrows' repeat timer; tests call RepeatTick in place of waiting.
  const QTimer& RepeatTimer() const { return fRepeat; }
  void RepeatTick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Invalidate();
  void EnsureLayout();
  int TabWidth(const QString& tab) const;
  bool MoreTabsFollow();
  void PaintCaption(QPainter& painter);
  void PaintBody(QPainter& painter);
  void PaintTabs(QPainter& painter);
  void PaintArrow(QPainter& painter, const QRect& rect, bool left, bool pushed);

  QString fCaption;
  QStringList fTabs;
  int fActive = -1;
  TTabAlignment fAlignment = taRight;
  QFont fCaptionFont;
  QColor fColor;
  bool fLayoutDirty = true;
  QSize fLaidOutSize;
  TLayout fLayout;
  int fFirstVisible = 0;
  bool fLeftPressed = false, fRightPressed = false, fPointerInside = false;
  QTimer fRepeat;
};

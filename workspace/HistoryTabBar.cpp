/*
 * Sizes and paints the tabs of the strip, taking icon, caption and arrow from fixed rules by tab
 * index, so the order in which tabs are added must match them. tabSizeHint reserves the room that
 * paintEvent and ArrowRect then use; their gaps have to change together.
 */
#include "workspace/HistoryTabBar.h"

#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

#include "ui/pictures/images.h"

namespace {
constexpr int kArrowImage = 1;
constexpr int kArrowRightGap = 5;
constexpr int kArrowTopGap = 3;
}  // namespace

THistoryTabBar::THistoryTabBar(QWidget* parent) : TZTWTabControl(parent) { setDrawBase(true); }

bool THistoryTabBar::HasArrow(int tab) { return tab == 0 || tab == 2 || tab == 3; }

int THistoryTabBar::IconOf(int tab) {
  static constexpr int kIcons[] = {43, 48, 15, 44};
  return tab >= 0 && tab < 4 ? kIcons[tab] : -1;
}

QString THistoryTabBar::CaptionOf(int tab) {
  static const char* const kCaptions[] = {"Contents", "Nav. History", "Nav. Trail", "Tours"};
  return tab >= 0 && tab < 4 ? QString(kCaptions[tab]) : QString();
}

QRect THistoryTabBar::ArrowRect(int tab) const {
  if (!HasArrow(tab) || tab >= count()) return {};
  const QRect r = tabRect(tab);
  const QSize arrow = ArrowImages().ImageSize();
  // With a tab at 100, 90 wide, and an arrow 10 wide, left is 190 - 15 = 175, leaving 5 pixels
  // free at the right.
  const int left = r.left() + r.width() - (arrow.width() + kArrowRightGap);
  const int top = r.top() + kArrowTopGap;
  // QRect's bottom is the last row inside, hence the + 1: a tab with top 0 and height 20 gives 19
  // - 3 + 1 = 17.
  return QRect(left, top, arrow.width(), r.bottom() - top + 1);
}

void THistoryTabBar::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  for (int i = 0; i < count(); ++i) {
    QStyleOptionTab option;
    initStyleOption(&option, i);
    // Text and icon are emptied so that the style paints the bare shape; both are drawn by hand
    // below.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_TabBarTabShape, option);
    const QRect r = tabRect(i);
    if (HasArrow(i)) {
      const QRect arrow = ArrowRect(i);
      ArrowImages().Draw(painter, arrow.left(), arrow.top(), kArrowImage);
    }
    const TImageList& images = ProjectImages();
    ProjectImages().Draw(painter, r.left() + kIconLeft, r.top() + (r.height() - images.ImageSize().height()) / 2,
                         IconOf(i));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(r.left() + kCaptionLeft, r.top(), std::max(0, r.width() - kCaptionLeft), r.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, CaptionOf(i));
  }
}

void THistoryTabBar::mousePressEvent(QMouseEvent* event) {
  TZTWTabControl::mousePressEvent(event);
  // The position is in the strip's own coordinates, the same as ArrowRect's, so a handler can test
  // one against the other.
  if (OnPress && event->button() == Qt::LeftButton) OnPress(event->position().toPoint());
}

QSize THistoryTabBar::tabSizeHint(int index) const {
  const int caption = fontMetrics().horizontalAdvance(CaptionOf(index));
  // A caption of 60 gives 21 + 60 + 6 = 87; an arrow 10 wide adds 17, making 104.
  int width = kCaptionLeft + caption + 6;
  if (HasArrow(index)) width += ArrowImages().ImageSize().width() + kArrowRightGap + 2;
  return QSize(width, kTabHeight);
}

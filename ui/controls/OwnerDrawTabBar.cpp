/*
 * Repaints the tabs in index order through one painter at each paint event. Within a tab the order
 * matters: the background covers the inside of the style's shape, and the handler or the caption
 * goes on top.
 */
#include "ui/controls/OwnerDrawTabBar.h"

#include <QStyleOptionTab>
#include <QStylePainter>

#include "ui/pictures/OSkin.h"

namespace {

constexpr int kTabInset = 3;  // the style's frame around the owner's area

}  // namespace

TOwnerDrawTabBar::TOwnerDrawTabBar(QWidget* parent) : QTabBar(parent) {}

QRect TOwnerDrawTabBar::DrawRect(int index) const {
  // A tab of 80 by 24 at (0, 0) leaves 74 by 18 at (3, 3).
  return tabRect(index).adjusted(kTabInset, kTabInset, -kTabInset, -kTabInset);
}

void TOwnerDrawTabBar::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  for (int i = 0; i < count(); ++i) {
    QStyleOptionTab option;
    initStyleOption(&option, i);
    painter.drawControl(QStyle::CE_TabBarTabShape, option);
    const QRect area = DrawRect(i);
    if (TSkin* skin = Skin())
      skin->PaintTiled(painter, this, 0, 0, area);
    else
      painter.fillRect(area, palette().brush(QPalette::Button));
    if (fOnDrawTab) {
      // Keeps a pen, font or clip set by the handler from reaching the tabs drawn after it.
      painter.save();
      fOnDrawTab(painter, i, area, i == currentIndex());
      painter.restore();
      continue;
    }
    painter.setPen(palette().color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, tabText(i));
  }
}

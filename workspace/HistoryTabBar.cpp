#include "workspace/HistoryTabBar.h"

#include <QMouseEvent>

THistoryTabBar::THistoryTabBar(QWidget* parent) : TZTWTabControl(parent) {}

QRect THistoryTabBar::ArrowRect(int tab) const {
  return tab >= 0 && tab < static_cast<int>(fArrows.size()) ? fArrows[tab] : QRect();
}

void THistoryTabBar::paintEvent(QPaintEvent* event) { TZTWTabControl::paintEvent(event); }

void THistoryTabBar::mousePressEvent(QMouseEvent* event) {
  TZTWTabControl::mousePressEvent(event);
  if (OnPress) OnPress(event->position().toPoint());
}

QSize THistoryTabBar::tabSizeHint(int index) const { return TZTWTabControl::tabSizeHint(index); }

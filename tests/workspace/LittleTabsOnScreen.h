// A small tab strip shown in a window of its own (offscreen), with given
// items and width, for the strip's tests to press, drag and grab.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>

#include "workspace/LittleHorzTabs.h"

struct TLittleTabsOnScreen {
  // Captions "1".."n-1" and "+" on the last item, hints "hint <i>".
  explicit TLittleTabsOnScreen(int items, int width = 100, TManualTimerClock* clock = nullptr, int height = 16)
      : Tabs(std::make_unique<TLittleHorzTabs>(nullptr, clock)) {
    Tabs->setFixedSize(width, height);
    Tabs->SetNumItems(items);
    for (int i = 0; i < items; ++i) {
      Tabs->SetItemCaption(i, i + 1 == items ? "+" : std::to_string(i + 1));
      Tabs->SetItemHint(i, "hint " + std::to_string(i));
    }
    Tabs->move(100, 100);
    Tabs->show();
  }
  ~TLittleTabsOnScreen() {
    // No button stays held for the next test.
    if (QTestPrivate::qtestMouseButtons) QTest::mouseRelease(Tabs.get(), Qt::LeftButton, {}, {1, 1});
  }
  bool Activate() {
    Tabs->activateWindow();
    QApplication::setActiveWindow(Tabs.get());
    return QTest::qWaitForWindowActive(Tabs.get());
  }
  // The middle of an item's place in the view (it may hold no item).
  QPoint Slot(int slot) const {
    const QRect area = Tabs->ItemArea();
    return {area.left() + slot * Tabs->ItemSize() + Tabs->ItemSize() / 2, area.center().y()};
  }
  QPoint Button(TLittleHorzTabs::TSide side) const { return Tabs->ButtonRect(side).center(); }

  std::unique_ptr<TLittleHorzTabs> Tabs;
};

#include "workspace/LittleHorzTabs.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>

TTabBarLittleTabs::TTabBarLittleTabs(QWidget* parent) : fBar(new QTabBar(parent)) {
  fBar->setObjectName("tabsComments");
  fBar->setExpanding(false);
  fBar->setUsesScrollButtons(true);
  fBar->setDrawBase(false);
  QObject::connect(fBar, &QTabBar::currentChanged, fBar, [this](int) {
    if (!fQuiet) CursorMoved();
  });
}

int TTabBarLittleTabs::NumItems() const { return fBar->count(); }

void TTabBarLittleTabs::SetNumItems(int count) {
  count = std::max(count, 0);
  if (count == fBar->count()) return;
  fQuiet = true;
  while (fBar->count() > count) fBar->removeTab(fBar->count() - 1);
  while (fBar->count() < count) fBar->addTab(QString());
  fQuiet = false;
  SetCursorItem(fCursor);
}

int TTabBarLittleTabs::CursorItem() const { return fCursor; }

void TTabBarLittleTabs::SetCursorItem(int index) {
  index = std::min(std::max(index, 0), fBar->count() - 1);
  {
    const QSignalBlocker quiet(fBar);
    fBar->setCurrentIndex(index);
  }
  CursorMoved();
}

void TTabBarLittleTabs::CursorMoved() {
  const int now = fBar->count() > 0 ? fBar->currentIndex() : -1;
  if (now == fCursor) return;
  fCursor = now;
  if (OnCursor) OnCursor();
}

std::string TTabBarLittleTabs::ItemCaption(int index) const { return fBar->tabText(index).toStdString(); }

void TTabBarLittleTabs::SetItemCaption(int index, const std::string& text) {
  if (index >= 0 && index < fBar->count()) fBar->setTabText(index, QString::fromStdString(text));
}

std::string TTabBarLittleTabs::ItemHint(int index) const { return fBar->tabToolTip(index).toStdString(); }

void TTabBarLittleTabs::SetItemHint(int index, const std::string& text) {
  if (index >= 0 && index < fBar->count()) fBar->setTabToolTip(index, QString::fromStdString(text));
}

QWidget* TTabBarLittleTabs::Widget() { return fBar; }

/*
 * Works out a tab's look and its button rectangles from plain values. Browser tabs are settled in
 * layers, where a later rule overrides an earlier one.
 */
#include "browser/viewer/TabStripLook.h"

TStripTabLook TabLook(const TStripTab& tab, bool current, bool lastBrowser, bool browserCurrent) {
  TStripTabLook look;
  switch (tab.Kind) {
    case TStripTabKind::FirstPage:
      return {Qt::darkGreen, Qt::white, -1};
    case TStripTabKind::Document:
      return {QColor(128, 0, 0), Qt::white, tab.EditorFlag ? 4 : -1};
    case TStripTabKind::Browser:
      break;
  }
  look.Background = Qt::black;
  look.Text = Qt::white;
  if (current) {
    look.Text = Qt::cyan;
    look.Icon = 2;
  } else if (lastBrowser) {
    if (!browserCurrent) look.Text = Qt::cyan;
    look.Icon = 3;
  }
  // Overrides the cyan of a current tab, so the colour shows first that the page is still unseen.
  if (!tab.Viewed) look.Text = tab.Busy ? Qt::red : Qt::yellow;
  // Flag 0x20 wins over 0x10, and either replaces the icon chosen above.
  if (tab.IconFlags & 0x20) look.Icon = 1;
  else if (tab.IconFlags & 0x10) look.Icon = 0;
  return look;
}

QRect TabCloseRect(const QRect& tab, bool current) {
  // QRect::right() is the last pixel inside, hence the + 1: a current tab 100 wide at x 0 puts the
  // button at 91.
  const int left = tab.right() + 1 - (current ? 9 : 11);
  const int top = tab.top() + (current ? 2 : 3);
  return QRect(left, top, kTabButtonWidth, kTabButtonHeight);
}

QRect TabHistoryRect(const QRect& tab, bool current, TTabFontSize fontSize) {
  int below = 7;
  switch (fontSize) {
    case TTabFontSize::None: case TTabFontSize::Small: below = 8; break;
    case TTabFontSize::Medium: below = 10; break;
    case TTabFontSize::Large: below = 12; break;
    case TTabFontSize::Other: below = 7; break;
  }
  return QRect(TabCloseRect(tab, current).left(), tab.top() + below, kTabButtonWidth, kTabButtonHeight);
}

QString HistoryMenuCaption(const std::string& title) {
  QString caption = QString::fromStdString(title);
  // Cutting before doubling keeps a "&&" pair from being split.
  if (caption.size() > 38) caption = caption.left(38) + "...";
  return caption.replace("&", "&&");
}

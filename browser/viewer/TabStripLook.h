// How the browser frame's tab strip shows a tab: its colours and icon, and
// where its close and history buttons stand. Pure rules, so the strip and
// its tests read them from one place.
#pragma once

#include <QColor>
#include <QRect>
#include <cstdint>
#include <string>

enum class TStripTabKind { FirstPage, Browser, Document };

// What the strip knows of one tab.
struct TStripTab {
  TStripTabKind Kind = TStripTabKind::Browser;
  std::string Caption;
  bool Viewed = true;       // browser tab shown at least once
  bool Busy = false;        // its browser is loading
  uint8_t IconFlags = 0;    // 0x20 and 0x10 pick their own icons
  bool EditorFlag = false;  // document tab whose editor state has flag 0x20
  bool HasHistory = false;  // browser tab whose travel log has entries
};

struct TStripTabLook {
  QColor Background;
  QColor Text;
  int Icon = -1;  // in the shared tab-icon list; -1 none
  bool operator==(const TStripTabLook&) const = default;
};

// current: the tab is the strip's current one; lastBrowser: it is the
// browser tab that was current last; browserCurrent: some browser tab is
// current.
TStripTabLook TabLook(const TStripTab& tab, bool current, bool lastBrowser, bool browserCurrent);

// The user's tab font size, which moves the history button down.
enum class TTabFontSize { None, Small, Medium, Large, Other };

constexpr int kTabButtonWidth = 8;
// The icon's room at the left of a tab: 4 pixels, then 16 for the icon.
constexpr int kTabIconRoom = 4 + 16;
constexpr int kTabButtonHeight = 7;

QRect TabCloseRect(const QRect& tab, bool current);
QRect TabHistoryRect(const QRect& tab, bool current, TTabFontSize fontSize);

// A page title as a menu caption: cut to 38 characters plus "...", and "&"
// doubled so it shows instead of marking a shortcut.
QString HistoryMenuCaption(const std::string& title);

// The strip's hint.
inline constexpr const char* kTabStripHint =
    "Tab icons+color show status (cyan=active tab, blue=last tab, red=downloading, yellow=not yet viewed) - "
    "press Ctrl+Tab to switch tabs";

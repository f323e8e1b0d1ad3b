// The menu of the Explorer bar's "Tours" branch: a copy of the history
// window's tours menu, made once, whose items act on the bar's tours tree
// instead of the window's. The window's tour commands do the work (new
// tour, delete, properties, the auto-cycle); opening an entry goes through
// the bar's tours adapter, whose open handler the window's takes over.
//
// Items the tree has no use for (moving entries, find, text size, status,
// close on double-click) stay in the copy, hidden, so every item keeps its
// place. The history window is looked up at each command: it comes and goes
// with the open project while the copy stays.
//
// GUI thread only.
#pragma once

#include <functional>
#include <memory>

class QAction;
class QMenu;
class THistoryTours;
class TToursTVProxy;

struct TExplorerToursPorts {
  // The history window's tour commands; null while no window exists.
  std::function<THistoryTours*()> History;
  // The Explorer bar's tours adapter; null while the bar does not exist.
  std::function<TToursTVProxy*()> BarTours;
  // Commands act, and the menu follows the tree, only while this holds
  // (a browser tab is current).
  std::function<bool()> Active;
};

class TExplorerToursMenu {
 public:
  // Copies `history`'s tours menu.
  TExplorerToursMenu(const THistoryTours& history, TExplorerToursPorts ports);
  ~TExplorerToursMenu();
  TExplorerToursMenu(const TExplorerToursMenu&) = delete;
  TExplorerToursMenu& operator=(const TExplorerToursMenu&) = delete;

  QMenu& Menu() const { return *fMenu; }
  // Brings the items in line with the tree's selection (as the menu opens,
  // and before its first item or a shortcut is used from the tree).
  void Update();

 private:
  // The copies of the items that get a command or a rule.
  struct TItems {
    QAction* Open = nullptr;
    QAction* OpenInNewWindow = nullptr;
    QAction* SendToNewWindow = nullptr;
    QAction* NewTour = nullptr;
    QAction* Delete = nullptr;
    QAction* CopyLink = nullptr;
    QAction* AutoCycle = nullptr;
    QAction* Properties = nullptr;
  };

  void Wire(QAction* item, std::function<void(THistoryTours&, TToursTVProxy&)> run);
  // The bar's adapter, its open handler now the history window's.
  TToursTVProxy* Adapter() const;
  // The window's auto-cycle runs, on the tour selected in the bar.
  bool CyclesSelectedTour(THistoryTours& history, TToursTVProxy& proxy) const;
  void ToggleAutoCycle(THistoryTours& history, TToursTVProxy& proxy);
  void CopyLink(TToursTVProxy& proxy);

  TExplorerToursPorts fPorts;
  std::unique_ptr<QMenu> fMenu;
  TItems fItems;
};

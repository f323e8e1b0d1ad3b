// The main window's drop targets: the address box and the tab strip open
// what is dropped; the Project Bookmarks, Scrapbook and Resources panes hand
// a drop to the window (message 0x0817) as bookmarks to add or files to
// upload; the first page's look-out bar shows the pane a drag rests over;
// the status bar's clip pad panel takes text for the clip pad.
//
// Made at start-up; the panes join when the session has made them (AttachPanes),
// wherever the window shows them. A drop is carried out after the drop
// event has returned, so no dialog runs inside it. GUI thread only.
#pragma once

#include <QPoint>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TBrowserForm;
class TProjectPanes;
class TReportAdapter;
class TTargetDrop;
class TTargetManager;
enum class TCountedPane;

class TWindowDropTargets {
 public:
  explicit TWindowDropTargets(TBrowserForm& window);
  ~TWindowDropTargets();
  TWindowDropTargets(const TWindowDropTargets&) = delete;
  TWindowDropTargets& operator=(const TWindowDropTargets&) = delete;

  // The targets of the window's own parts (those that exist).
  void RegisterDropTargets();
  // The panes' targets; null takes them away.
  void AttachPanes(TProjectPanes* panes);
  size_t Count() const;

 private:
  void RegisterAddressBox(QWidget* box);
  void RegisterTabStrip();
  void RegisterLookOut();
  void RegisterStatusBar();
  void RegisterPane(TProjectPanes& panes, TCountedPane pane, uint8_t kind);

  // The tab strip's answers.
  bool TabStripTakesPoint(QPoint stripPoint) const;
  void TabStripHover(QPoint stripPoint);
  void OpenOnTabStrip(int index, const std::vector<std::string>& items);
  // The category under a pane's point: -1 where nothing is dropped.
  static int32_t PaneCategoryAt(const QWidget* view, QPoint screenPoint);
  int32_t PaneProject(uint8_t kind) const;

  TBrowserForm& fWindow;
  std::unique_ptr<TTargetManager> fTargets;
  std::vector<TTargetDrop*> fPaneTargets;
  int fHoverTab = -1;
};

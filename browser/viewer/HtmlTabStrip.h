// The browser frame's tab strip: the first page, browser tabs and document
// tabs, drawn with their state colours and icons, a close button on each
// closable tab and a history button on browser tabs that have travelled.
// It reaches the tabs through ITabStripTabs, so it knows no tab page.
#pragma once

#include <QPoint>
#include <functional>
#include <string>
#include <vector>

#include "browser/viewer/TabStripLook.h"
#include "ui/controls/OwnerDrawTabBar.h"

class QMenu;
class QAction;

// The frame's side of the strip. Items are the strip's tab indexes.
class ITabStripTabs {
 public:
  virtual ~ITabStripTabs() = default;
  virtual TStripTab TabAt(int index) const = 0;
  virtual int LastBrowserTab() const = 0;  // -1 none
  virtual void ActivateTab(int index) = 0;
  virtual void CloseTab(int index) = 0;  // the close box: the frame's CloseTabAsked
  // The tab's travel log: false when it is empty.
  virtual bool TabHistory(int index, std::vector<std::string>& urls, std::vector<std::string>& titles,
                          int& current) const = 0;
  virtual void TravelTo(int index, int offset) = 0;
};

class THtmlTabStrip : public TOwnerDrawTabBar {
  Q_OBJECT

 public:
  // Shows a menu at a global point and returns the action chosen (nullptr:
  // none); tests answer in place of the user.
  using TPopupMenu = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;

  THtmlTabStrip(ITabStripTabs& tabs, QWidget* parent = nullptr);

  void SetTabFontSize(TTabFontSize size) { fFontSize = size; update(); }
  void SetPopupMenu(TPopupMenu popup) { fPopup = std::move(popup); }

  // Tab rectangles' buttons, in strip coordinates; empty when the tab shows none.
  QRect CloseRect(int index) const;
  QRect HistoryRect(int index) const;
  // True when the point hit a button (whatever followed).
  bool TabCloseButtonClick(const QPoint& point);
  bool TabHistoryButtonClick(const QPoint& point);
  // Builds the history menu of a browser tab: one item per entry, the
  // current one the default, data = entry index minus the current index.
  static void FillHistoryMenu(QMenu& menu, const std::vector<std::string>& urls,
                              const std::vector<std::string>& titles, int current);
  // Shows the tab's history menu at a strip point and travels to the choice.
  void PopupHistory(int index, const QPoint& point);
  // The same at a global point, shown by `popup` (the strip's own way when
  // empty): the toolbar's Back and Forward drop-downs use it.
  void PopupHistoryAt(int index, const QPoint& globalPos, const TPopupMenu& popup = {});
  // Draws the strip again only when some tab would now look other than it
  // was last drawn: the frame calls it whenever a tab's state may have
  // changed, and each drawing of the strip composes the whole window again.
  void Refresh();

  // A drag of a URL, while a browser tab is current, came over another tab
  // than the current one or the one it hovered last: the frame starts the
  // hover timer for it.
  std::function<void(int index)> OnDragHover;

 protected:
  QSize tabSizeHint(int index) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;

 private:
  // All that a tab's drawing depends on besides its place.
  struct TDrawnTab {
    TStripTabLook Look;
    std::string Caption;
    bool Close = false;
    bool History = false;
    bool operator==(const TDrawnTab&) const = default;
  };
  TDrawnTab Drawn(int index) const;
  void DrawTab(QPainter& painter, int index, const QRect& rect, bool active);
  bool ShowsClose(int index) const;
  bool ShowsHistory(int index) const;

  ITabStripTabs& fTabs;
  TTabFontSize fFontSize = TTabFontSize::None;
  TPopupMenu fPopup;
  int fHoverIndex = -1;
  std::vector<TDrawnTab> fDrawn;  // as last drawn, by index
};

// THistoryTours: the history window's tour commands (new tour, properties,
// delete, shift up and down, drags between tours, add to tour) and the
// tours auto-cycle. The main window runs some of them on the tours branch
// of its Explorer bar: those take the tours adapter to act on (null: the
// window's own). Made by the window after its components, freed before
// them; it may wire the components it needs in its constructor.
//
// Every change goes to the server; the tree changes only when the server's
// events come back. A move of an entry to another tour adds the copy first
// and removes the original only once the copy has arrived in that tour, so
// a target deleted in between leaves the entry where it was.
//
// Files: menus and commands (HistoryTours.cpp), drags (HistoryTourDrag.cpp),
// the auto-cycle (HistoryTourCycle.cpp).
// GUI thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workspace/HistoryProxy.h"

class QAction;
class QDrag;
class QMenu;
class QTreeWidgetItem;
class TEnumTours2;
class THistoryForm;
class TToursTVProxy;
class TManualTimerClock;
class TWindowTimers;

class THistoryTours : public QObject {
 public:
  explicit THistoryTours(THistoryForm& form);
  ~THistoryTours() override;

  // The Tours view's popup, and the menu after an entry was dropped on another tour.
  QMenu* menuTours = nullptr;
  QMenu* menuTourMoveCopy = nullptr;

  // menuTours' items, as the menu names them.
  QAction* miToursOpen = nullptr;
  QAction* miToursOpeninNewWindow = nullptr;
  QAction* miToursSendtoNewWindow = nullptr;
  QAction* miToursNew = nullptr;
  QAction* miToursDelete = nullptr;
  QAction* miToursSep1 = nullptr;
  QAction* miToursShiftUp = nullptr;
  QAction* miToursShiftDown = nullptr;
  QAction* miToursSep2 = nullptr;
  QAction* miToursSearch = nullptr;
  QAction* miToursCopyLink = nullptr;
  QAction* miToursSep3 = nullptr;
  QAction* miToursTextSize = nullptr;
  QAction* miToursTextLarge = nullptr;
  QAction* miToursTextMedium = nullptr;
  QAction* miToursTextSmall = nullptr;
  QAction* miToursHideStatus = nullptr;
  QAction* miToursDlbClickClose = nullptr;
  QAction* miToursAutoCycle = nullptr;
  QAction* miToursSep4 = nullptr;
  QAction* miToursProps = nullptr;
  // menuTourMoveCopy's items.
  QAction* miDragSiteMove = nullptr;
  QAction* miDragSiteCopy = nullptr;
  QAction* miDragSiteCancel = nullptr;

  // What the window's commands do for the Tours view too: the find dialog
  // and the "close on double-click" option. Their items stay greyed while
  // these are not set.
  std::function<void()> OnFind;
  std::function<void()> OnToggleCloseOnDoubleClick;

  // Runs an entry's drag and answers its result (not set: QDrag::exec).
  std::function<Qt::DropAction(QDrag& drag)> RunDrag;

  // ---- what the tours adapter calls back
  void OpenTourSite(const TProxySender& sender, const TProxyRecord& record, void* param);
  void SelectTourSite(const TProxySender& sender, const TProxyRecord& record);
  // A tour node was selected (count: its entries).
  void ShowTourInfo(const TProxySender& sender, int32_t count);
  // Delete pressed on a tour or an entry.
  void DeleteKey(const TProxySender& sender, const TProxyRecord& record);

  // ---- what the window tells
  // A click on the drop-down arrow of the Tours tab.
  void PopupToursMenu(const QPoint& globalPos);
  // The window made (or, null, freed) its tours adapter: its open, select,
  // tour-selected and delete-key events are wired here. `tours`: the list
  // the adapter shows, when the window holds none (null: the window's, else
  // the client's).
  void ToursAdapterChanged(TToursTVProxy* proxy, const TEnumTours2* tours = nullptr);

  // ---- the tour operations (null proxy: the window's own)
  // The auto-cycle runs on the window's own tree; given the Explorer bar's
  // adapter, its selected tour is selected in the window's tree first.
  // Returns the resulting state.
  bool SetToursAutoCycle(bool on, TToursTVProxy* proxy);
  bool IsToursAutoCycle() const;
  void SelectTour(const TEnumTour& tour, TToursTVProxy* proxy);
  const TEnumTour* GetSelectedTour(TToursTVProxy* proxy);
  void EditTourItemProperties(TToursTVProxy* proxy);
  void DeleteTourItem(TToursTVProxy* proxy);
  void NewTour();

  // The auto-cycle's clock (tests; null: Qt's). A running cycle goes on at
  // its interval on the new clock.
  void SetCycleClock(TManualTimerClock* clock);
  // The running cycle's interval; 0 while it is off.
  int CycleIntervalMs() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ---- menus and commands (HistoryTours.cpp)
  void BuildToursMenu();
  void BuildMoveCopyMenu();
  void UpdateToursMenu();
  void TreeContextMenu(const QPoint& pos);
  void OpenSelected(int mode);
  void CopyLink();
  void SetTextSize(int32_t size);
  void ShiftSelected(int step);
  // The adapter to act on: the one given, else the window's own.
  TToursTVProxy* ProxyOr(TToursTVProxy* proxy) const;
  // The tours the window shows (the client's when the window has none).
  const TEnumTours2* ToursList() const;
  // The selected node's record and kind of the adapter (kind 0 without one).
  TProxyRecord SelectedRecord(TToursTVProxy* proxy, int32_t& kind) const;
  bool ProjectOpen() const;
  int32_t ProjectId() const;
  bool AskYes(const std::string& text) const;
  void Inform(const std::string& text) const;

  // ---- drags (HistoryTourDrag.cpp)
  struct TDragState {
    bool Active = false;
    int32_t TourId = 0;        // the dragged entry's tour
    uint16_t SiteId = 0;
    uint8_t ItemKind = 0;
    uint32_t ItemId = 0;
    std::string Url;
    int32_t Index = -1;
    int32_t TargetTourId = 0;  // set when dropped on another tour
    std::string Ids, Indexes;  // packed, as the tour operations take them
  };
  // A move whose copy has been sent: the original goes once the copy arrives.
  struct TPendingMove {
    int32_t SourceTourId = 0;
    int32_t TargetTourId = 0;
    uint16_t SiteId = 0;
    uint8_t ItemKind = 0;
    uint32_t ItemId = 0;
  };
  bool TreeMouse(QEvent* event);
  bool TreeDrag(QEvent* event);
  void StartEntryDrag();
  void EndEntryDrag();
  // The tour of the node (the node's own for a tour node); 0 for none.
  int32_t TourIdOfNode(QTreeWidgetItem* node) const;
  bool AcceptsDropOn(QTreeWidgetItem* node) const;
  void DropOn(QTreeWidgetItem* node, const QPoint& globalPos);
  void DragMoveClick();
  void DragCopyClick();
  void ResetDrag();
  void SendCopy(const TDragState& drag);
  void ListenForCopies(bool on);
  void TourSiteEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void TourEvent(void* sender, int32_t code, intptr_t data, const std::string& text);

  // ---- auto-cycle (HistoryTourCycle.cpp)
  void CycleTick();
  int CycleIntervalSetting() const;

  THistoryForm& fForm;
  QPointer<QWidget> fTree;
  TToursTVProxy* fOwnProxy = nullptr;
  const TEnumTours2* fOwnTours = nullptr;
  TDragState fDrag;
  bool fDragChosen = false;
  QPoint fPressPos;
  bool fPressOnEntry = false;
  std::vector<TPendingMove> fPendingMoves;
  bool fListening = false;
  // Timer 1 is the auto-cycle.
  std::unique_ptr<TWindowTimers> fTimers;
};

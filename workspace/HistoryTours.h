// THistoryTours: the history window's tour commands (new tour, properties,
// delete, shift up and down, drags between tours, add to tour) and the
// tours auto-cycle. The main window runs some of them on the tours branch
// of its Explorer bar: those take the tours adapter to act on (null: the
// window's own). Made by the window after its components, freed before
// them; it may wire the components it needs in its constructor.
// GUI thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <cstdint>

#include "workspace/HistoryProxy.h"

class QMenu;
class THistoryForm;
class TToursTVProxy;

class THistoryTours : public QObject {
 public:
  explicit THistoryTours(THistoryForm& form);
  ~THistoryTours() override;

  // The Tours view's popup, and the menu after an entry was dropped on another tour.
  QMenu* menuTours = nullptr;
  QMenu* menuTourMoveCopy = nullptr;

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
  // The window made (or, null, freed) its tours adapter.
  void ToursAdapterChanged(TToursTVProxy* proxy);

  // ---- the tour operations (null proxy: the window's own)
  void SetToursAutoCycle(bool on, TToursTVProxy* proxy);
  bool IsToursAutoCycle() const;
  void SelectTour(const TEnumTour& tour, TToursTVProxy* proxy);
  const TEnumTour* GetSelectedTour(TToursTVProxy* proxy);
  void EditTourItemProperties(TToursTVProxy* proxy);
  void DeleteTourItem(TToursTVProxy* proxy);
  void NewTour();

 private:
  THistoryForm& fForm;
};

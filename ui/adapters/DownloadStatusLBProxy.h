// TDownloadStatusLBProxy: the running transfers in a list, one row per
// entry of the transfer list in its order, each drawn with its kind's icon,
// its start time and a progress bar (the text over the bar inverted).
//
// Progress comes often: an update only starts a single-shot repaint timer
// (1000 ms unless a test sets another interval), so the list repaints at
// most once a second however many updates arrive. A hint window (a
// frameless label on light yellow) follows the pointer over the rows and
// shows an entry's refreshed text.
//
// The transfer list's events carry the entry's index as data; rows and
// entries stay aligned by index. GUI thread only; the list widget and the
// transfer list are not owned.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "core/records/DownloadStatus.h"
#include "ui/adapters/HubAdapter.h"

class QPainter;
class QPalette;

// Paints one transfer row into the rectangle (exposed for the list's
// delegate and for pixel checks).
void PaintTransferRow(QPainter& painter, const QRect& rect, const TDownloadStatusRec& entry, bool selected,
                      const QPalette& palette);
// The kind's image in the shared project images (flag 0x10 gives 42); -1 for none.
int TransferImage(uint32_t kind);

class TDownloadStatusLBProxy : public THubAdapter, public QObject {
 public:
  static constexpr int kRowHeight = 20;

  TDownloadStatusLBProxy(TDownloadStatus* transfers, QListWidget* list);
  ~TDownloadStatusLBProxy() override;

  bool CanStopSelected() const;
  void StopSelected();
  // The selected entry's text; `name` is left as it is when none is selected.
  void GetSelectedName(std::string& name) const;
  void HideHint();

  int HintRow() const { return fHintRow; }
  const QLabel& HintWindow() const { return *fHint; }
  void SetRepaintInterval(int ms) { fRepaintTimer.setInterval(ms); }
  bool RepaintScheduled() const { return fRepaintTimer.isActive(); }
  int Repaints() const { return fRepaints; }
  const TDownloadStatusRec* EntryAt(int row) const;

 protected:
  void ItemAdded(intptr_t index) override;
  void ItemUpdated(intptr_t index) override;
  void ItemDeleted(intptr_t index) override;
  void Cleared() override;
  void Loaded() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PointerMoved(const QPoint& position);
  void RebuildHint();
  void Repaint();

  TDownloadStatus* fTransfers;
  QListWidget* fList;
  int fHintRow = -1;
  QPoint fPointer;
  bool fRefreshingHint = false;
  std::unique_ptr<QLabel> fHint;
  QTimer fRepaintTimer;
  int fRepaints = 0;
};

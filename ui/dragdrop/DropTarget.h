// Windows that accept data dragged from any program.
//
// A TTargetManager registers widgets as drop targets. Each TTargetDrop
// watches its widget's drag events (an event filter; the widget is set to
// accept drops) and presents them as the four drop-target operations over
// the dragged data (ui/dragdrop/DataObject.h, through the MIME bridge for Qt's
// events). The drop itself is not handled inside the drag: the target posts
// message 0x816 to the manager's hidden window and OnDrop runs when that
// message is delivered, so a handler may show dialogs or work long.
//
// The data fetched at the drop belongs to that drop: it travels with the
// posted message and is released once, after delivery, or when the target
// is revoked first (then nothing is delivered). A drop whose data cannot be
// read at the drop is not delivered, whatever the drag-over saw.
//
// The program never takes ownership of dragged data: a source is never told
// that data was moved. Qt sources take an ignored drop for a failure, so a
// delivered drop is reported as a copy (never a move) and any other drop is
// ignored.
//
// GUI thread only: the manager, its targets and the widgets live there.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>  // Window() converts the guarded pointer

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "ui/dragdrop/DataObject.h"

class QDropEvent;
class TTargetManager;

constexpr uint32_t WM_DELIVER_DROP_MSG = 0x816;
constexpr size_t kMaxAcceptedFormats = 10;
using TAcceptedFormats = std::array<TFormatEtc, kMaxAcceptedFormats>;

// The first accepted descriptor that matches an offered one (same format
// and aspect), the offered formats taken in the source's order and the
// accepted ones in table order; false when the source offers no enumerator
// or nothing matches.
bool FindFormat(IDataObject& data, const TAcceptedFormats& accepted, TFormatEtc& match);

// Where the platform says the event's drag started: an object of this
// program, or null for a drag from another program. Tests that play the
// platform's drag loop themselves name the source of the drags they play
// (null: the events' own).
QObject* DragSourceOf(const QDropEvent& event);
void SetPlayedDragSource(QObject* source);

class TTargetDrop : public QObject {
 public:
  using TDropFn =
      std::function<void(TTargetDrop& sender, const TFormatEtc& format, const TGlobalHandle& data, QPoint point)>;
  using TDragEnterFn = std::function<void(QPoint& point, uint32_t& effect)>;
  using TDragOverFn =
      std::function<void(QPoint& point, uint32_t& effect, const TGlobalHandle& data, const TFormatEtc& format)>;
  using TDragLeaveFn = std::function<void()>;

  // A target that reads every offered format itself sets OnDropData: it
  // gets the data read fresh at the drop and answers the effect (none
  // refuses); the target then posts nothing of its own and OnDrop is not used.
  using TDropDataFn = std::function<void(IDataObject& data, QPoint point, uint32_t& effect)>;

  TDropFn OnDrop;
  TDropDataFn OnDropData;
  TDragEnterFn OnDragEnter;
  TDragOverFn OnDragOver;
  TDragLeaveFn OnDragLeave;

  // The data of the drag in progress (from its enter to its leave or drop); null outside a drag.
  IDataObject* DragData() const { return fData.get(); }
  // Whether the drag in progress (or the last one) started in this program.
  bool DragFromThisProgram() const { return fFromThisProgram; }

  QWidget* Window() const { return fWindow; }
  int ListIndex() const { return fListIndex; }
  const TAcceptedFormats& AcceptedFormats() const { return fAccepted; }
  // The accepted descriptor found for the current drag (format 0 before a fetch).
  const TFormatEtc& MatchedFormat() const { return fMatched; }

  // The drop-target operations (points in screen coordinates; effect bits).
  THResult DragEnter(std::shared_ptr<IDataObject> data, QPoint point, uint32_t& effect);
  THResult DragOver(QPoint point, uint32_t& effect);
  THResult DragLeave();
  THResult Drop(std::shared_ptr<IDataObject> data, QPoint point, uint32_t& effect);

  // Stops watching the widget, drops undelivered data and leaves the manager's list.
  void Revoke();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TTargetManager;
  TTargetDrop(TTargetManager& manager, QWidget* window, int listIndex, const TAcceptedFormats& accepted);
  // Fresh data in the matched format: true with a global block in `medium`.
  bool FetchData(TStgMedium& medium);
  QPoint ScreenPoint(const QDropEvent& event) const;

  TTargetManager* fManager;
  QPointer<QWidget> fWindow;
  int fListIndex;
  TAcceptedFormats fAccepted;
  std::shared_ptr<IDataObject> fData;
  TFormatEtc fMatched;
  bool fFromThisProgram = false;
};

class TTargetManager {
 public:
  TTargetManager();   // its hidden window lives on the calling thread
  ~TTargetManager();  // revokes every target
  TTargetManager(const TTargetManager&) = delete;
  TTargetManager& operator=(const TTargetManager&) = delete;

  // Up to 10 accepted formats, the rest of the table left empty. The caller
  // may then set the target's drag handlers. Null for a null window.
  TTargetDrop* RegisterTarget(QWidget* window, const std::vector<TFormatEtc>& formats, TTargetDrop::TDropFn onDrop);
  void RevokeAll();
  size_t Count() const { return fTargets.size(); }
  uint32_t WindowHandle() const { return fWindow.Handle(); }

 private:
  friend class TTargetDrop;
  struct TPendingDrop {
    TTargetDrop* Target;
    TFormatEtc Format;
    TStgMedium Medium;
    QPoint Point;
  };
  bool PostDrop(TPendingDrop drop);
  void Remove(TTargetDrop* target);
  void WndProc(uint32_t msg, uintptr_t wParam);

  std::vector<std::unique_ptr<TTargetDrop>> fTargets;
  std::map<uintptr_t, TPendingDrop> fPending;
  uintptr_t fNextDrop = 1;
  TMsgTarget fWindow;
};

// How the main window hands a decoded drop to itself.
struct TDropTargetData {
  std::string Text;                // a URL
  std::vector<std::string> Files;  // file names
  int TargetRow = -1;              // -1: none
  int32_t TargetId = 0;
  uint8_t TargetKind = 0;
  // The category of the row dropped on; -1 when the drop missed every row's
  // category. TargetId is then the pane's project, TargetKind its pane.
  int32_t CategoryId = -1;
};

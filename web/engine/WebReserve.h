// One tab's web view and page made ahead of the tab that will show them.
// Making a page's contents (its first empty document and the process that
// draws it) holds the GUI thread for a frame or more; a new tab that finds
// them made shows its page sooner and without that stall. The reserve is
// made once the GUI thread has handled what was queued when a tab's page
// was drawn, never in the turn a tab opens; it waits hidden and without a
// parent, on the engine's profile and with the page settings a tab gets,
// and goes to the first tab made after it, one view to one tab. It is kept
// only while a window asks for it (IBrowserEngine::KeepTabReady). In a
// second idle turn the view gets the size of the tab whose drawing asked for
// it and draws once off the screen: its drawing buffer is made then, and a
// tab of that size shows it without making it again. The buffer's memory
// (megabytes, which a virtual machine hands out slowly) is touched before,
// a slice per idle turn (TWarmBlock), so that the sizing turn finds it
// mapped.
#pragma once

#include <QPointer>
#include <QSize>
#include <QTimer>
#include <cstddef>

#include "web/engine/WarmMemory.h"

class QWebEngineView;
class TWebEngine;
class TWebPage;

class TViewReserve {
 public:
  explicit TViewReserve(TWebEngine& engine);
  ~TViewReserve();
  TViewReserve(const TViewReserve&) = delete;
  TViewReserve& operator=(const TViewReserve&) = delete;

  // Not kept: what waits is dropped and nothing more is made.
  void SetKept(bool kept);
  // A tab's page was drawn in a view of that size: while kept and empty,
  // the reserve is made once the GUI thread has handled what is queued.
  void Refill(const QSize& size);
  // Hands over the view waiting and its page (bound to no host yet); false
  // when none waits. A making still waiting for an idle moment is called
  // off: the tab opening now goes first, and its own drawing asks again.
  bool Take(QWebEngineView*& view, TWebPage*& page);
  bool Waiting() const { return fView && fPage; }
  QWebEngineView* View() const { return Waiting() ? fView.data() : nullptr; }

 private:
  void Make();
  void Size();
  void Drop();
  // Of the drawing buffer the view will make at fSize; 0 while unknown.
  std::size_t BufferBytes() const;

  TWebEngine& fEngine;
  bool fKept = false;
  QPointer<QWebEngineView> fView;
  QPointer<TWebPage> fPage;
  QSize fSize;     // of the tab whose drawing asked last
  bool fSized = false;
  // Touched ahead of the sizing and freed in its turn: the memory of the
  // view's buffer and of the copy it keeps of a frame (the empty page's
  // first frame can be there already). The second is touched again after,
  // for the copy of the tab's first frame, and freed as the view is taken.
  TWarmBlock fBufferMemory;
  TWarmBlock fFrameMemory;
  QTimer fMaking;  // the making or sizing to come; stopped to call it off
};

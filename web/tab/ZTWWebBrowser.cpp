/*
 * Sits between one engine host and the rest of the program: the host calls in through the listener
 * methods, which answer themselves, go on to the viewer frame or call the tab's callbacks. The
 * dialog count and the navigation depth are the state these calls share. The count must be settled
 * before the object goes, so the destructor closes the host first and reports afterwards.
 */
#include "web/tab/ZTWWebBrowser.h"

#include "core/HookIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "web/tab/ViewerFramePort.h"

TZTWWebBrowser::TZTWWebBrowser(QWidget* parent, IViewerFramePort& viewer) : fViewer(viewer) {
  fHost = viewer.Engine().CreateHost(parent, this, TDisplayMode::Tab);
}

TZTWWebBrowser::~TZTWWebBrowser() {
  // The host tells of a dialog still open as it goes; that end is ours to
  // report, once, after the host is gone.
  fDestroying = true;
  // From here Forward() returns null, so events the host raises while it is torn down reach no
  // outside listener.
  fEvents = nullptr;
  fHost.reset();
  if (fModalCount > 0) {
    if (TraceOn) DSA("TZTWWebBrowser.Destroy fEnableModal=%d", fModalCount);
    fViewer.Hub().FireFrom(this, hkModalState, -1);
  }
}

void TZTWWebBrowser::EnableModeless(bool enable) {
  const int before = fModalCount;
  fModalCount += enable ? -1 : 1;
  if (fModalCount < 0) {
    if (TraceOn) DSA("TZTWWebBrowser.EnableModeless fEnableModal=%d", fModalCount);
    fModalCount = 0;
  }
  // Two nested dialogs take the count 0, 1, 2, 1, 0, yet the hub hears only 1 at the first opening
  // and -1 at the last closing.
  if ((before == 0) != (fModalCount == 0)) fViewer.Hub().FireFrom(this, hkModalState, fModalCount > 0 ? 1 : -1);
}

bool TZTWWebBrowser::BeforeNavigate(IBrowserHost& host, const std::string& url, bool mainFrame) {
  // A page closing its window from inside this step must not take the tab
  // away under the handler.
  ++fBeforeNavigateDepth;
  host.EnterBeforeNavigate();
  const bool go = TForwardingHostListener::BeforeNavigate(host, url, mainFrame);
  host.LeaveBeforeNavigate();
  --fBeforeNavigateDepth;
  return go;
}

IBrowserHost* TZTWWebBrowser::NewWindow(IBrowserHost&, const TNewWindowRequest& request) {
  if (request.Popup && fViewer.BlockPopups()) {
    if (TraceOn) DS("Closing popup window");
    fViewer.Beep();
    return nullptr;
  }
  TZTWWebBrowser* opened = fViewer.NewWindow(*this, request);
  if (!opened) return nullptr;
  // Marks the new tab, not this one; its host is then handed back to the engine.
  if (request.Popup) opened->fPositionChangeSeen = true;
  return &opened->Host();
}

void TZTWWebBrowser::CloseRequested(IBrowserHost&) {
  if (fBeforeNavigateDepth == 0 && OnCloseRequest) OnCloseRequest(*this);
}

void TZTWWebBrowser::ModalState(IBrowserHost&, int delta) {
  if (fDestroying) return;
  // A negative delta is a dialog closing, which is `enable` true. Only the sign counts, not the
  // size.
  EnableModeless(delta < 0);
}

void TZTWWebBrowser::ContextMenu(IBrowserHost&, const TContextInfo& info) { fViewer.ShowContextMenu(*this, info); }

void TZTWWebBrowser::KeyTaken(IBrowserHost&, int key, int modifiers) { fViewer.KeyTaken(key, modifiers); }

void TZTWWebBrowser::Focused(IBrowserHost&) {
  if (OnFocused) OnFocused(*this);
}

/*
 * Stands between one browser host and the handler of its events. Page and frame events go to
 * fEvents while one is set; new windows, context menus and keys go to the viewer, close requests
 * and focus to callbacks. The object also counts open modal dialogs and tells the hub only when
 * that count leaves or returns to zero, so listeners can add up the +1 and -1 they get. The
 * destructor keeps that sum balanced if a dialog is still open.
 */
#include "browser/ZTWWebBrowser.h"

#include "browser/ViewerFramePort.h"
#include "core/HookIds.h"
#include "core/debug.h"
#include "core/ohooks.h"

TZTWWebBrowser::TZTWWebBrowser(QWidget* parent, IViewerFramePort& viewer) : fViewer(viewer) {
  fHost = viewer.Engine().CreateHost(parent, this, TDisplayMode::Tab);
}

TZTWWebBrowser::~TZTWWebBrowser() {
  // The host tells of a dialog still open as it goes; that end is ours to
  // report, once, after the host is gone.
  fDestroying = true;
  // Cleared before the host goes, so events the host sends while being destroyed reach no handler.
  fEvents = nullptr;
  fHost.reset();
  // The count is still intact because ModalState ignores changes once fDestroying is set. Two open
  // dialogs were announced by a single 1, so a single -1 ends them.
  if (fModalCount > 0) {
    if (TraceOn) DSA("TZTWWebBrowser.Destroy fEnableModal=%d", fModalCount);
    fViewer.Hub().FireFrom(this, hkModalState, -1);
  }
}

// Disabling counts a dialog in, enabling counts it out. Two nested dialogs take the count 0, 1, 2,
// 1, 0, and the hub hears 1 at the first step and -1 at the last.
void TZTWWebBrowser::EnableModeless(bool enable) {
  const int before = fModalCount;
  fModalCount += enable ? -1 : 1;
  if (fModalCount < 0) {
    if (TraceOn) DSA("TZTWWebBrowser.EnableModeless fEnableModal=%d", fModalCount);
    // An enable without a matching disable would leave -1, and the next dialog would then bring
    // the count to 0 and go unannounced. The count was 0 before as well, so nothing is fired.
    fModalCount = 0;
  }
  if ((before == 0) != (fModalCount == 0)) fViewer.Hub().FireFrom(this, hkModalState, fModalCount > 0 ? 1 : -1);
}

bool TZTWWebBrowser::BeforeNavigate(IBrowserHost& host, const std::string& url, bool mainFrame) {
  // Without a handler every navigation may go ahead.
  if (!fEvents) return true;
  // A page closing its window from inside this step must not take the tab
  // away under the handler.
  ++fBeforeNavigateDepth;
  host.EnterBeforeNavigate();
  const bool go = fEvents->BeforeNavigate(host, url, mainFrame);
  host.LeaveBeforeNavigate();
  // A counter and not a flag, because the handler can set off another navigation; closing is
  // possible again only when the outermost step has returned.
  --fBeforeNavigateDepth;
  return go;
}

IBrowserHost* TZTWWebBrowser::NewWindow(IBrowserHost&, const TNewWindowRequest& request) {
  // Only requests marked as popups are stopped; other new windows go to the viewer even while
  // blocking is on.
  if (request.Popup && fViewer.BlockPopups()) {
    if (TraceOn) DS("Closing popup window");
    fViewer.Beep();
    return nullptr;
  }
  TZTWWebBrowser* opened = fViewer.NewWindow(*this, request);
  if (!opened) return nullptr;
  if (request.Popup) opened->fPositionChangeSeen = true;
  return &opened->Host();
}

void TZTWWebBrowser::CloseRequested(IBrowserHost&) {
  // A request that arrives during BeforeNavigate is dropped here, not kept for later.
  if (fBeforeNavigateDepth == 0 && OnCloseRequest) OnCloseRequest(*this);
}

void TZTWWebBrowser::ModalState(IBrowserHost&, int delta) {
  if (fDestroying) return;
  // Only the sign of delta counts: below 0 one dialog ended, otherwise one opened. A delta of -2
  // still lowers the count by just one.
  EnableModeless(delta < 0);
}

void TZTWWebBrowser::ContextMenu(IBrowserHost&, const TContextInfo& info) { fViewer.ShowContextMenu(*this, info); }

void TZTWWebBrowser::KeyTaken(IBrowserHost&, int key, int modifiers) { fViewer.KeyTaken(key, modifiers); }

void TZTWWebBrowser::Focused(IBrowserHost&) {
  if (OnFocused) OnFocused(*this);
}

bool TZTWWebBrowser::ScriptDialog(IBrowserHost& host, TScriptDialogKind kind, const std::string& text,
                                  std::string& value) {
  // With no handler the answer is false and value stays as the host passed it.
  return fEvents ? fEvents->ScriptDialog(host, kind, text, value) : false;
}

void TZTWWebBrowser::FrameCreated(IBrowserHost& host, const TFrameSnapshot& frame) {
  // This check, repeated in the forwards below, covers the time before a handler is set and the
  // destructor, which clears fEvents.
  if (fEvents) fEvents->FrameCreated(host, frame);
}
void TZTWWebBrowser::FrameChanged(IBrowserHost& host, const TFrameSnapshot& frame) {
  if (fEvents) fEvents->FrameChanged(host, frame);
}
void TZTWWebBrowser::FrameComplete(IBrowserHost& host, const TFrameSnapshot& frame) {
  if (fEvents) fEvents->FrameComplete(host, frame);
}
void TZTWWebBrowser::FrameRemoved(IBrowserHost& host, int frameId) {
  if (fEvents) fEvents->FrameRemoved(host, frameId);
}
void TZTWWebBrowser::TitleChanged(IBrowserHost& host, const std::string& title) {
  if (fEvents) fEvents->TitleChanged(host, title);
}
void TZTWWebBrowser::UrlChanged(IBrowserHost& host, const std::string& url) {
  if (fEvents) fEvents->UrlChanged(host, url);
}
void TZTWWebBrowser::LoadStarted(IBrowserHost& host) {
  if (fEvents) fEvents->LoadStarted(host);
}
void TZTWWebBrowser::LoadProgress(IBrowserHost& host, int percent) {
  if (fEvents) fEvents->LoadProgress(host, percent);
}
void TZTWWebBrowser::LoadFinished(IBrowserHost& host, bool ok) {
  if (fEvents) fEvents->LoadFinished(host, ok);
}
void TZTWWebBrowser::StatusText(IBrowserHost& host, const std::string& text) {
  if (fEvents) fEvents->StatusText(host, text);
}
void TZTWWebBrowser::CommandStateChanged(IBrowserHost& host, uint8_t state) {
  if (fEvents) fEvents->CommandStateChanged(host, state);
}
void TZTWWebBrowser::ActiveFrameChanged(IBrowserHost& host, int frameId) {
  if (fEvents) fEvents->ActiveFrameChanged(host, frameId);
}
void TZTWWebBrowser::SelectionChanged(IBrowserHost& host) {
  if (fEvents) fEvents->SelectionChanged(host);
}

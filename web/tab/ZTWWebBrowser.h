// The web browser of a browser tab: one host of the web engine, answering
// the engine as the program wants. The page never gets its own context menu
// or windows of its own kind; the program's shortcut keys reach the main
// window even while the page has the focus; the page's dialogs are counted
// on the hub so the program knows it is in a modal state; a script closing
// its window closes the tab; pop-ups are closed when the security settings
// say so.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "web/tab/ForwardingHostListener.h"

class IViewerFramePort;
class QWidget;

class TZTWWebBrowser final : public TForwardingHostListener {
 public:
  TZTWWebBrowser(QWidget* parent, IViewerFramePort& viewer);
  ~TZTWWebBrowser() override;
  TZTWWebBrowser(const TZTWWebBrowser&) = delete;
  TZTWWebBrowser& operator=(const TZTWWebBrowser&) = delete;

  IBrowserHost& Host() { return *fHost; }
  const IBrowserHost& Host() const { return *fHost; }
  QWidget* Widget() { return fHost->Widget(); }

  // Set by the tab page.
  std::function<void(TZTWWebBrowser&)> OnFocused;
  std::function<void(TZTWWebBrowser&)> OnCloseRequest;
  // Where the host's other events go (the tab page while connected); none
  // drops them.
  void SetEvents(IBrowserHostListener* events) { fEvents = events; }
  IBrowserHostListener* Events() const { return fEvents; }

  // One of the page's dialogs opens (false) or closes (true). The count
  // never goes below 0; its edges between 0 and not 0 reach the hub.
  void EnableModeless(bool enable);
  int ModalCount() const { return fModalCount; }
  int BeforeNavigateDepth() const { return fBeforeNavigateDepth; }
  // The window was opened as a pop-up (window.open with features): the view
  // frame closes such a tab instead of reusing it.
  bool PositionChangeSeen() const { return fPositionChangeSeen; }

  // IBrowserHostListener: the control's own answers.
  bool BeforeNavigate(IBrowserHost& host, const std::string& url, bool mainFrame) override;
  IBrowserHost* NewWindow(IBrowserHost& host, const TNewWindowRequest& request) override;
  void CloseRequested(IBrowserHost& host) override;
  void ModalState(IBrowserHost& host, int delta) override;
  void ContextMenu(IBrowserHost& host, const TContextInfo& info) override;
  void KeyTaken(IBrowserHost& host, int key, int modifiers) override;
  void Focused(IBrowserHost& host) override;

 protected:
  IBrowserHostListener* Forward() const override { return fEvents; }

 private:
  IViewerFramePort& fViewer;
  IBrowserHostListener* fEvents = nullptr;
  int fModalCount = 0;
  int fBeforeNavigateDepth = 0;
  bool fPositionChangeSeen = false;
  bool fDestroying = false;
  std::unique_ptr<IBrowserHost> fHost;  // last: it calls back into the fields above
};

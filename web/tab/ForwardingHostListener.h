// A host listener that passes every event on to another listener, for the
// links of the chain from a host to the view frame (the hosted browser, the
// tab page) that act on a few events and pass all of them on. No target:
// the events go nowhere and the questions get their "no" answers.
#pragma once

#include "web/host/BrowserHost.h"

// Each override asks Forward() for the current target and repeats the call on it with the same
// arguments, so the target may change or vanish between two events without anything being unhooked
// here. A subclass supplies Forward() and overrides the events it acts on; TBrowserTabSheet does
// its own work first and then calls the base method, which carries the event further. An override
// that leaves out the base call ends the event there. The class keeps no state and does not own
// the target.
class TForwardingHostListener : public IBrowserHostListener {
 public:
  // True lets the navigation go on, so a chain without a target blocks nothing. A subclass can
  // refuse earlier: TBrowserTabSheet returns false without calling this when leaving its page was
  // cancelled, and the target is then not asked.
  bool BeforeNavigate(IBrowserHost& host, const std::string& url, bool mainFrame) override {
    IBrowserHostListener* to = Forward();
    return to ? to->BeforeNavigate(host, url, mainFrame) : true;
  }
  void FrameCreated(IBrowserHost& host, const TFrameSnapshot& frame) override {
    // The result of one Forward() call is held for both the null test and the event, so the two
    // cannot see different targets.
    if (IBrowserHostListener* to = Forward()) to->FrameCreated(host, frame);
  }
  void FrameChanged(IBrowserHost& host, const TFrameSnapshot& frame) override {
    if (IBrowserHostListener* to = Forward()) to->FrameChanged(host, frame);
  }
  void FrameComplete(IBrowserHost& host, const TFrameSnapshot& frame) override {
    if (IBrowserHostListener* to = Forward()) to->FrameComplete(host, frame);
  }
  void FrameRemoved(IBrowserHost& host, int frameId) override {
    if (IBrowserHostListener* to = Forward()) to->FrameRemoved(host, frameId);
  }
  void TitleChanged(IBrowserHost& host, const std::string& title) override {
    if (IBrowserHostListener* to = Forward()) to->TitleChanged(host, title);
  }
  void UrlChanged(IBrowserHost& host, const std::string& url) override {
    if (IBrowserHostListener* to = Forward()) to->UrlChanged(host, url);
  }
  void LoadStarted(IBrowserHost& host) override {
    if (IBrowserHostListener* to = Forward()) to->LoadStarted(host);
  }
  void LoadProgress(IBrowserHost& host, int percent) override {
    if (IBrowserHostListener* to = Forward()) to->LoadProgress(host, percent);
  }
  void LoadFinished(IBrowserHost& host, bool ok) override {
    if (IBrowserHostListener* to = Forward()) to->LoadFinished(host, ok);
  }
  void StatusText(IBrowserHost& host, const std::string& text) override {
    if (IBrowserHostListener* to = Forward()) to->StatusText(host, text);
  }
  void CommandStateChanged(IBrowserHost& host, uint8_t state) override {
    if (IBrowserHostListener* to = Forward()) to->CommandStateChanged(host, state);
  }
  // The target's answer goes back to the host unchanged; nullptr refuses the window.
  IBrowserHost* NewWindow(IBrowserHost& host, const TNewWindowRequest& request) override {
    IBrowserHostListener* to = Forward();
    return to ? to->NewWindow(host, request) : nullptr;
  }
  void CloseRequested(IBrowserHost& host) override {
    if (IBrowserHostListener* to = Forward()) to->CloseRequested(host);
  }
  void ModalState(IBrowserHost& host, int delta) override {
    if (IBrowserHostListener* to = Forward()) to->ModalState(host, delta);
  }
  bool ScriptDialog(IBrowserHost& host, TScriptDialogKind kind, const std::string& text,
                    std::string& value) override {
    // `value` is a reference handed straight through, so what the target writes there reaches the
    // caller. Without a target it stays as it came.
    IBrowserHostListener* to = Forward();
    return to ? to->ScriptDialog(host, kind, text, value) : false;
  }
  void ContextMenu(IBrowserHost& host, const TContextInfo& info) override {
    if (IBrowserHostListener* to = Forward()) to->ContextMenu(host, info);
  }
  void KeyTaken(IBrowserHost& host, int key, int modifiers) override {
    if (IBrowserHostListener* to = Forward()) to->KeyTaken(host, key, modifiers);
  }
  void Focused(IBrowserHost& host) override {
    if (IBrowserHostListener* to = Forward()) to->Focused(host);
  }
  void ActiveFrameChanged(IBrowserHost& host, int frameId) override {
    if (IBrowserHostListener* to = Forward()) to->ActiveFrameChanged(host, frameId);
  }
  void SelectionChanged(IBrowserHost& host) override {
    if (IBrowserHostListener* to = Forward()) to->SelectionChanged(host);
  }
  void PictureClicked(IBrowserHost& host, int frameId, const std::string& pictureId) override {
    if (IBrowserHostListener* to = Forward()) to->PictureClicked(host, frameId, pictureId);
  }

 protected:
  // Where events go now; nullptr for nowhere.
  virtual IBrowserHostListener* Forward() const = 0;
};

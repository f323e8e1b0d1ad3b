// A listener that records what a host tells it and answers as a test says.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "web/host/BrowserHost.h"

// Keeps what a browser host reports in public lists and counters, so a test can run the event loop
// until an entry appears and then check it. Navigation, dialog and new-window calls also need an
// answer, which comes from a function the test may set, or from a fixed default. Nothing here
// clears the records, so a listener used for several loads holds the entries of all of them in
// order of arrival.
struct TRecordingListener : IBrowserHostListener {
  std::vector<std::string> Navigations;  // "main URL" / "sub URL"
  std::vector<TFrameSnapshot> Created;
  std::vector<int> Removed;
  std::vector<int> ModalDeltas;
  std::vector<std::pair<int, int>> Keys;
  std::vector<TContextInfo> Menus;
  std::vector<std::pair<int, std::string>> Pictures;  // frame id, picture id
  std::vector<TNewWindowRequest> WindowRequests;
  std::vector<uint8_t> States;
  int Closes = 0;
  int Finished = 0;
  int Selections = 0;
  // Also false before the first load ends; Finished above zero tells a failed load from none.
  bool LastLoadOk = false;
  std::string LastTitle;

  // Left unset, these are empty, and calling an empty std::function throws, so the callbacks test
  // them first.
  std::function<bool(IBrowserHost&, const std::string&)> OnBeforeNavigate;
  std::function<bool(IBrowserHost&, TScriptDialogKind, const std::string&, std::string&)> OnDialog;
  std::function<IBrowserHost*(const TNewWindowRequest&)> OnNewWindow;

  bool BeforeNavigate(IBrowserHost& host, const std::string& url, bool mainFrame) override {
    // Recorded before the answer is asked for, so a refused navigation is listed too.
    Navigations.push_back((mainFrame ? "main " : "sub ") + url);
    return OnBeforeNavigate ? OnBeforeNavigate(host, url) : true;
  }
  void FrameCreated(IBrowserHost&, const TFrameSnapshot& frame) override { Created.push_back(frame); }
  void FrameRemoved(IBrowserHost&, int id) override { Removed.push_back(id); }
  void TitleChanged(IBrowserHost&, const std::string& title) override { LastTitle = title; }
  void LoadFinished(IBrowserHost&, bool ok) override {
    ++Finished;
    LastLoadOk = ok;
  }
  void CommandStateChanged(IBrowserHost&, uint8_t state) override { States.push_back(state); }
  IBrowserHost* NewWindow(IBrowserHost&, const TNewWindowRequest& request) override {
    WindowRequests.push_back(request);
    return OnNewWindow ? OnNewWindow(request) : nullptr;
  }
  void CloseRequested(IBrowserHost&) override { ++Closes; }
  void ModalState(IBrowserHost&, int delta) override { ModalDeltas.push_back(delta); }
  bool ScriptDialog(IBrowserHost& host, TScriptDialogKind kind, const std::string& text, std::string& value) override {
    // OnDialog may write its reply into value; the default returns true and leaves value as it
    // came.
    return OnDialog ? OnDialog(host, kind, text, value) : true;
  }
  void ContextMenu(IBrowserHost&, const TContextInfo& info) override { Menus.push_back(info); }
  void KeyTaken(IBrowserHost&, int key, int modifiers) override { Keys.emplace_back(key, modifiers); }
  void SelectionChanged(IBrowserHost&) override { ++Selections; }
  void PictureClicked(IBrowserHost&, int frameId, const std::string& pictureId) override {
    Pictures.emplace_back(frameId, pictureId);
  }
};

// A scripted view frame and main window for the menu bar and its commands:
// the state the test sets is what the menus read; every call is recorded.
#pragma once

#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "browser/chrome/BrowserCommands.h"
#include "browser/chrome/MainMenu.h"
#include "browser/chrome/MenuPorts.h"

// Stands in for the two ports that the menu commands talk to, so tests can drive the menu bar
// without a real window behind it. One fake plays the view frame and the other the main window; a
// bench at the end builds a menu bar and binds the commands to both. Tests put values in the
// public fields, trigger a menu or item, then compare the texts gathered in Calls. Queries answer
// from those fields or with fixed values and leave no entry. Each fake keeps its own Calls, so the
// order between a frame call and a window call can't be read from them.
struct TScriptedMenuFrame : IMenuFramePort {
  TMenuFrameState State;
  std::vector<std::string> Calls;
  // Compared by address only and not owned. While one of these three is null, the matching query
  // below answers false for every widget.
  const QWidget* BrowserControl = nullptr;
  const QWidget* DocumentControl = nullptr;
  const QWidget* AddressBox = nullptr;
  bool DocumentSelection = false;

  void Call(std::string text) { Calls.push_back(std::move(text)); }
  TMenuFrameState FrameState() const override { return State; }
  void GoBack() override { Call("GoBack"); }
  void GoForward() override { Call("GoForward"); }
  void Stop() override { Call("Stop"); }
  void Refresh() override { Call("Refresh"); }
  void NormalRefresh() override { Call("NormalRefresh"); }
  void CompleteRefresh() override { Call("CompleteRefresh"); }
  void GoIEHome(int mode) override { Call("GoIEHome " + std::to_string(mode)); }
  void GoHome(int mode) override { Call("GoHome " + std::to_string(mode)); }
  void GoUrl(const std::string& url, int mode, int siteType) override {
    Call("GoUrl " + url + " " + std::to_string(mode) + " " + std::to_string(siteType));
  }
  void NewWindow() override { Call("NewWindow"); }
  void CloseWindow() override { Call("CloseWindow"); }
  void ExecuteCommand(int command, bool onWindow) override {
    // The suffix appears only for a command aimed at the window: 5 with true gives "ExecuteCommand
    // 5 window", with false just "ExecuteCommand 5".
    Call("ExecuteCommand " + std::to_string(command) + (onWindow ? " window" : ""));
  }
  void BuildEncodingMenu(QMenu* menu) override {
    Call("BuildEncodingMenu");
    // One entry makes the filled menu recognisable. Nothing is cleared first, so a second call on
    // the same menu adds a second entry; the menu must not be null.
    menu->addAction("Western European (ISO)");
  }
  void SetWorkOffline(bool offline) override {
    // Written back so that the next FrameState() reports the new mode, as a test of switching on
    // and off again needs. The navigation calls above leave State as the test set it.
    State.Offline = offline;
    Call(offline ? "SetWorkOffline on" : "SetWorkOffline off");
  }
  void ShowCorehallSection(int section) override { Call("ShowCorehallSection " + std::to_string(section)); }
  void ShowOrganizerPane(int pane) override { Call("ShowOrganizerPane " + std::to_string(pane)); }
  void ShowBrowserPage() override { Call("ShowBrowserPage"); }
  // The flags byte is recorded as a decimal number, so 0x03 reads "SetNavButtons 3".
  void SetNavButtons(uint8_t flags) override { Call("SetNavButtons " + std::to_string(flags)); }
  void FrameResize() override { Call("FrameResize"); }
  void ShowDocumentFind() override { Call("ShowDocumentFind"); }
  void ActivateTab(int index) override { Call("ActivateTab " + std::to_string(index)); }
  void FocusTabStrip() override { Call("FocusTabStrip"); }
  void StepSection(int step) override { Call("StepSection " + std::to_string(step)); }
  // The null check matters: without it, a null widget, as when nothing has the focus, would equal
  // an unset BrowserControl and count as a match.
  bool IsBrowserControl(const QWidget* widget) const override { return widget && widget == BrowserControl; }
  bool IsDocumentControl(const QWidget* widget) const override { return widget && widget == DocumentControl; }
  bool DocumentHasSelection() const override { return DocumentSelection; }
  bool IsAddressBox(const QWidget* widget) const override { return widget && widget == AddressBox; }
};

// Works like the frame fake, but some recorded texts differ from the method names, such as
// "TempHide on" or "StatusText 'x'", so expectations must use the text passed to Call.
struct TScriptedMenuWindow : IMenuWindowPort {
  TMenuWindowState State;
  std::vector<std::string> Calls;
  bool Hidden = false;
  bool AutoUpdateValue = false;
  TFindRequest Find;
  // Handed out as it is and not owned; a test that sets it must keep the helper alive while the
  // commands may use it.
  TRVFindHelper* FindHelper = nullptr;
  std::string Address = "http://127.0.0.1/typed";

  void Call(std::string text) { Calls.push_back(std::move(text)); }
  TMenuWindowState WindowState() const override { return State; }
  void PostLogonCommand() override { Call("Post 0x81A3"); }
  void CloseMainWindow() override { Call("CloseMainWindow"); }
  void BeginModalWait() override { Call("BeginModalWait"); }
  void EndModalWait() override { Call("EndModalWait"); }
  void SetPageFontSize(int step) override { Call("SetPageFontSize " + std::to_string(step)); }
  void SetHideMode(bool hide) override {
    // Kept as well as recorded, so HideMode() answers with the last value set.
    Hidden = hide;
    Call(hide ? "SetHideMode on" : "SetHideMode off");
  }
  bool HideMode() const override { return Hidden; }
  void AddBookmarkForPage(bool project) override {
    Call(project ? "AddBookmarkForPage project" : "AddBookmarkForPage other");
  }
  void ToggleSiteItemsWindow() override { Call("ToggleSiteItemsWindow"); }
  void ShowSecuritySettings() override { Call("ShowSecuritySettings"); }
  void SetExplorerBarItemVisible(int item, bool visible) override {
    // Only the call is noted; State doesn't change. Item 2 made visible gives "ExplorerBarItem 2
    // on".
    Call("ExplorerBarItem " + std::to_string(item) + (visible ? " on" : " off"));
  }
  void FillToursMenu(QMenu* menu) override {
    Call("FillToursMenu");
    menu->addAction("Tour one");
  }
  void ShowFindDialog() override { Call("ShowFindDialog"); }
  TFindRequest FindDialogOptions() const override { return Find; }
  TRVFindHelper* PaneFindHelper() override { return FindHelper; }
  std::string AddressText() const override { return Address; }
  std::string HomeSiteBase() const override { return "http://127.0.0.1/product/"; }
  std::string ProgramFolder() const override { return "/opt/corvallumen"; }
  std::string DataFolder() const override { return "/home/u/data"; }
  void OpenFolder(const std::string& path) override { Call("OpenFolder " + path); }
  void RunMailClient(bool news) override { Call(news ? "RunMailClient news" : "RunMailClient mail"); }
  void ShowHelpTopics() override { Call("ShowHelpTopics"); }
  void ShowHelpContext() override { Call("ShowHelpContext"); }
  void RequestLatestUpdates() override { Call("RequestLatestUpdates"); }
  bool AutoUpdate() const override { return AutoUpdateValue; }
  void SetAutoUpdate(bool on) override {
    AutoUpdateValue = on;
    Call(on ? "SetAutoUpdate on" : "SetAutoUpdate off");
  }
  // The quotes keep an empty text visible: clearing the status gives "StatusText ''".
  void SetStatusSecondaryText(const std::string& text) override { Call("StatusText '" + text + "'"); }
  void RepaintStatusBar() override { Call("RepaintStatusBar"); }
  void ShowCommentsFor(const std::string& url, bool project) override {
    // Both branches supply the closing quote: "u" gives "ShowCommentsFor 'u' project" with the
    // flag and "ShowCommentsFor 'u'" without it.
    Call("ShowCommentsFor '" + url + (project ? "' project" : "'"));
  }
  void RefreshPane() override { Call("RefreshPane"); }
  void ArbitrateBannerArea(bool clearSearchBar) override {
    Call(clearSearchBar ? "ArbitrateBannerArea clear" : "ArbitrateBannerArea");
  }
  void KeywordWindowNotify(int code) override { Call("KeywordWindowNotify " + std::to_string(code)); }
  void TempHideSecondaryWindows(bool hide) override { Call(hide ? "TempHide on" : "TempHide off"); }
  void FireHub(int code, intptr_t tab, const std::string& text) override {
    // The text comes last and unquoted, so an empty one leaves a trailing space: code 5 and tab 0
    // give "FireHub 5 0 ".
    Call("FireHub " + std::to_string(code) + " " + std::to_string(tab) + " " + text);
  }
};

// The menu bar of a plain window with the commands bound to the fakes.
struct TMenuBench {
  // The member order counts: each is built from those above it, and destruction runs in reverse,
  // so Commands goes before the menu and fakes it was given. As with any widget, a QApplication
  // must exist first.
  QWidget Window;
  // Owned by Window as its Qt parent, which deletes it; Window, declared first, is destroyed last,
  // after Menu.
  QMenuBar* Bar = new QMenuBar(&Window);
  TMainMenu Menu{Bar};
  TScriptedMenuFrame Frame;
  TScriptedMenuWindow Host;
  TBrowserCommands Commands{Menu, Frame, Host};
  std::vector<std::string> Fallbacks;

  TMenuBench() {
    // Handler names passed to the fallback collect here, apart from the Calls of both fakes.
    Commands.SetFallback([this](const std::string& handler) { Fallbacks.push_back(handler); });
  }
  // Opens a menu of the bar as a click would.
  void Open(const std::string& name) { Q_EMIT Menu.Menu(name)->aboutToShow(); }
  QAction* Item(const std::string& name) const { return Menu.Item(name); }
};

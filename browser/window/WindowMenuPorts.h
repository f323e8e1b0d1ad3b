// The menus' and the frame callbacks' view of the main window: the view
// frame's state and commands (reached through the window, so the frame may
// come after the menus) and the window's own calls. What belongs to a
// window built later goes through the placeholders of WindowSeams.h.
// GUI thread only.
#pragma once

#include <QPointer>

#include "browser/chrome/MenuPorts.h"
#include "ui/forms/FindDialog.h"
#include "browser/window/FrameCallbacks.h"
#include "browser/window/WindowHelpHost.h"

class TBrowserForm;
class THtmlViewerFrame;

class TWindowMenuPorts final : public IMenuFramePort, public IMenuWindowPort, public IFrameCallbackPort {
 public:
  explicit TWindowMenuPorts(TBrowserForm& window) : fWindow(window), fHelpHost(window) {}

  // ---- IMenuFramePort
  TMenuFrameState FrameState() const override;
  void GoBack() override;
  void GoForward() override;
  void Stop() override;
  void Refresh() override;
  void NormalRefresh() override;
  void CompleteRefresh() override;
  void GoIEHome(int mode) override;
  void GoHome(int mode) override;
  void GoUrl(const std::string& url, int mode, int siteType) override;
  void NewWindow() override;
  void CloseWindow() override;
  void ExecuteCommand(int command, bool onWindow) override;
  void BuildEncodingMenu(QMenu* menu) override;
  void SetWorkOffline(bool offline) override;
  void ShowCorehallSection(int section) override;
  void ShowOrganizerPane(int pane) override;
  void ShowBrowserPage() override;
  void SetNavButtons(uint8_t flags) override;
  void FrameResize() override;
  void ShowDocumentFind() override;
  void ActivateTab(int index) override;
  void FocusTabStrip() override;
  void StepSection(int step) override;
  bool IsBrowserControl(const QWidget* widget) const override;
  bool IsDocumentControl(const QWidget* widget) const override;
  bool DocumentHasSelection() const override;
  bool IsAddressBox(const QWidget* widget) const override;

  // ---- IMenuWindowPort
  TMenuWindowState WindowState() const override;
  void PostLogonCommand() override;
  void CloseMainWindow() override;
  void BeginModalWait() override;
  void EndModalWait() override;
  void SetPageFontSize(int step) override;
  void SetHideMode(bool hide) override;
  bool HideMode() const override;
  void AddBookmarkForPage(bool project) override;
  void ToggleSiteItemsWindow() override;
  void ShowSecuritySettings() override;
  void SetExplorerBarItemVisible(int item, bool visible) override;
  void FillToursMenu(QMenu* menu) override;
  void ShowFindDialog() override;
  TFindRequest FindDialogOptions() const override;
  TRVFindHelper* PaneFindHelper() override;
  std::string AddressText() const override;
  std::string HomeSiteBase() const override;
  std::string ProgramFolder() const override;
  std::string DataFolder() const override;
  void OpenFolder(const std::string& path) override;
  void RunMailClient(bool news) override;
  void ShowHelpTopics() override;
  void ShowHelpContext() override;
  void RequestLatestUpdates() override;
  bool AutoUpdate() const override;
  void SetAutoUpdate(bool on) override;
  void SetStatusSecondaryText(const std::string& text) override;
  void RepaintStatusBar() override;
  void ShowCommentsFor(const std::string& url, bool project) override;
  void RefreshPane() override;
  void ArbitrateBannerArea(bool clearSearchBar) override;
  void KeywordWindowNotify(int code) override;
  void TempHideSecondaryWindows(bool hide) override;
  void FireHub(int code, intptr_t tab, const std::string& text) override;

  // ---- IFrameCallbackPort
  uint32_t UserOptionFlags() const override;
  bool IsProjectBookmark(const std::string& url) const override;
  std::string ShowLinkMenu() override;
  void AddPendingUrl(const TNavigationEntry& entry) override;
  void FlushPendingUrls() override;
  const TBannedURL* FindBlockedUrl(const std::string& url) const override;
  bool ShowsBlockedMessages() const override;

  // The first page's find dialog hides (another tab became current).
  void CloseFindDialog();
  TFindDialog* FindDialog() const { return fFindDialog.data(); }

 private:
  THtmlViewerFrame* Frame() const;
  // Runs a command of the view frame; nothing before the frame exists.
  void OnFrame(void (THtmlViewerFrame::*command)());

  TBrowserForm& fWindow;
  TWindowHelpHost fHelpHost;  // the program's help shows in the window's tabs
  QPointer<TFindDialog> fFindDialog;  // the first page's, made when first asked for
};

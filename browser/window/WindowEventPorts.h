// The window events' view of the main window: the client's user and GUI
// records, the chrome, the view frame's tabs and the Windows menu. What
// belongs to a window built later (resource jobs, site items, the snippet
// box, the panes' column layouts) goes through the placeholders of
// WindowSeams.h. GUI thread only.
#pragma once

#include <memory>

#include "browser/window/DocumentMenuBar.h"
#include "browser/window/WindowEvents.h"

class QAction;
class QWidget;
class TBrowserForm;
class TWindowMenuPorts;

// The tab as the window events see it; an unknown or null tab has kind None.
TActiveTab ActiveTabOf(const TBrowserForm& window, QWidget* tab);

class TWindowEventPorts final : public IWindowEventPort {
 public:
  TWindowEventPorts(TBrowserForm& window, TWindowMenuPorts& menuPorts) : fWindow(window), fMenuPorts(menuPorts) {}

  bool UserGuiLoaded() const { return fUserGuiLoaded; }

  int32_t LoggedOnUserId() const override;
  int ProtocolVersion() const override;
  void ShowLastModified() override;
  void AssignUserRecord(intptr_t user) override;
  void ShowUserName() override;
  void ApplyInactivityTimeout() override;
  void ApplyTabFont() override;
  void SetStickyNotesEnabled(bool on) override;
  bool StickyOptionOn(intptr_t user) const override;
  void FireHub(int code, intptr_t data) override;
  void SetUserGuiLoaded() override { fUserGuiLoaded = true; }
  void AssignGuiRecord(intptr_t record) override;
  void LoadColumnProps(int view, int text) override;
  void ApplyViewFlag(int flag) override;
  void LoadSecuritySettings() override;
  void RepaintStatusBar() override;
  void ApplyPageFontSizeToTabs() override;
  bool JobAlive(intptr_t job) const override;
  bool JobForOutsideProgram(intptr_t job) const override;
  void EditDocPage(intptr_t job) override;
  void ResourceJobOpened(intptr_t job, int kind) override;
  void ActivateResourceTab(intptr_t job) override;
  void ResourceJobReopen(intptr_t job) override;
  void AttachSnippetBox(intptr_t browserTab) override;
  void ArbitrateBannerArea(bool clearSearchBar) override;
  void CloseFindDialog() override;
  void SetUrlButtonEnabled(bool enabled) override;
  void SetTrailButtonDown(bool down) override;
  bool HistoryWindowVisible() const override;
  void SetPageItemsEnabled(bool enabled) override;
  void ShowUrlImage(const std::string& url) override;
  void SetStatusGraphShown(bool shown) override;
  bool ClientAndProjectOpen() const override;
  void SiteItemsFrame(intptr_t tab) override;
  void FindSiteItems(const std::string& url) override;
  bool UseMainMenuOf(intptr_t documentTab) override;
  void SetCaption(const std::string& title) override;
  void ShowSecureIcon(int width) override;
  void CheckWindowsItem(intptr_t tab) override;
  void SetWindowsItemText(intptr_t tab, const std::string& text) override;
  void SetProjectPage(intptr_t documentTab, bool isProjectPage) override;
  int StartPageSetting() const override;
  void OpenProjectDocuments(int mode) override;
  void ShowResourcesPane(bool on) override;

 private:
  QAction* WindowsItemOf(intptr_t tab) const;

  TBrowserForm& fWindow;
  TWindowMenuPorts& fMenuPorts;
  bool fUserGuiLoaded = false;
  std::unique_ptr<TDocumentMenuBar> fDocumentMenu;
};

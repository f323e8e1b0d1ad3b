// The main window's side of the browser view frame: binds the frame's
// events and questions to the window (hub, settings, client, open project,
// shortcuts, security settings, page bookmarks) and does the window's steps
// that act on the frame (opening the start page of a project, the user's
// tab font, the address history, the user's security settings at logon,
// the snapshot commands, the drag-hover tick). It also keeps the chrome's
// page indicators in step with the frame (banner area, Windows menu, META
// hint, site-items glyph), so the frame knows nothing of the chrome. The
// window owns one; the frame is its central widget.
#pragma once

#include <QVariant>
#include <memory>
#include <string>
#include <vector>

#include "browser/chrome/WindowIndicators.h"
#include "browser/viewer/SecuritySettingsCommand.h"

struct TContextInfo;

class QAction;
class QWidget;
class TBrowserForm;
class THtmlViewerFrame;
class TEnumProject;
class TSnapshotCommands;
class TExplorerBarPort;

class TWindowViewer final : public ISecuritySettingsHost {
 public:
  TWindowViewer(TBrowserForm& window, THtmlViewerFrame& frame);
  ~TWindowViewer() override;

  THtmlViewerFrame& Frame() const { return fFrame; }

  // The deferred start-up's steps: the frame's events and InitFrame, then
  // its home addresses.
  void Init();
  void SetHomeAddresses();
  void Done();

  // The open project's record, nullptr for none.
  TEnumProject* OpenProject() const;
  // The start page by the user's setting (1-5, 0 as 5).
  void OpenStartPage();
  // The logged-on user's tab font size.
  void ApplyTabFont();
  // A key the page did not keep: the window's action with that shortcut.
  void KeyTaken(int key, int modifiers);
  // The page context menu opens (link: the link under the mouse, or null):
  // its items follow the click, and the page's commented bookmark is noted
  // for the bookmark properties item.
  void PagePopup(const TContextInfo* link);
  // "Save Snippets": the snippet box's categories, a click saving the
  // selection, picture or link of `click` into the chosen one.
  void FillSaveSnippetsMenu(QAction& item, const TContextInfo& click);

  // The user's GUI record arrived: its security settings go to the frame's
  // security manager and the engine; the decrypting namespaces follow.
  void LoadSecuritySettings();
  // Timer 10: a drag that stayed on the hovered tab makes it current.
  void HoverTabTick();
  // The snapshots and the resume point; made once the client exists.
  TSnapshotCommands* Snapshots();
  // Timer 8: the site-items glyph blinks.
  void BlinkSiteItemsGlyph() { fSiteGlyph.Blink(); }
  const TSiteItemsGlyph& SiteItemsGlyph() const { return fSiteGlyph; }
  // The main window's side of the frame's Explorer bar.
  TExplorerBarPort& ExplorerBar() const { return *fExplorerBar; }
  // The Windows menu's item data for a tab of the frame.
  static QVariant TabKey(const QWidget* tab);

  // ISecuritySettingsHost: the frame's security manager
  TSecuritySettings& SecurityManager() override;
  TUserGUI& UserGui() override;
  void ApplyEngineSettings(const TSecuritySettings& settings) override;
  void RepaintStatusBar() override;

 // A frame notification: the chrome follows the current page
  // (WindowViewerChrome.cpp).
  void FrameNotified(int code, QWidget* tab);
  // The site-items window is given the page's address; the glyph shows
  // whether it holds items.
  void FindSiteItems(const std::string& url);
  // The site-items window changed: the current page is asked for again.
  void RefreshSiteItems();

 private:
  // WindowViewerChrome.cpp
  void CurrentPageChanged();
  void ShowMetaTagsHint();

  TBrowserForm& fWindow;
  THtmlViewerFrame& fFrame;
  std::unique_ptr<TSnapshotCommands> fSnapshots;
  std::unique_ptr<TExplorerBarPort> fExplorerBar;
  TSiteItemsGlyph fSiteGlyph;
  std::string fSiteItemsUrl;  // the address the site-items window was given last
  bool fRefreshingSiteItems = false;
};

// The page context menu that replaces the engine's own: the main window's
// items first, then the frame's command items (back, forward, picture and
// link commands, clipboard, shortcut, favourites, source, encoding, print,
// refresh, properties) and its own items (save as project resource,
// bookmark properties). Every item carries in its data what it needs: a
// command item 0x10000000 + command id + the context kinds it shows in
// (bits 16-23), an encoding item 0x20000000 + command id, an own item a
// plain context mask.
#pragma once

#include <QMenu>
#include <cstdint>
#include <memory>
#include <string>

#include "web/host/BrowserHost.h"

class THtmlViewerFrame;
class TBrowserTabSheet;
class TURLFrame;

constexpr uint32_t kCommandItemTag = 0x10000000;
// A property of entries whose own triggered handler does their work (the
// snippet categories): the menu runs nothing more for them.
inline constexpr const char* kRunsOnTrigger = "runsOnTrigger";
constexpr uint32_t kEncodingItemTag = 0x20000000;
// Context kinds: bit 16 + the engine's menu kind, plus a link and an image.
enum : uint32_t {
  kContextDefault = 1u << 16,
  kContextImage = 1u << 17,
  kContextControl = 1u << 18,
  kContextTable = 1u << 19,
  kContextSelection = 1u << 20,
  kContextAnchor = 1u << 21,
  kContextUnknown = 1u << 22,
  kContextAll = 0x7F0000,
};

// The kinds of a right click.
uint32_t ContextKindsOf(const TContextInfo& info);

class TPageContextMenu {
 public:
  explicit TPageContextMenu(THtmlViewerFrame& frame);
  ~TPageContextMenu();

  QMenu& Menu() { return fMenu; }
  // Adds the frame's items after the main window's (once).
  void Build();
  // Shows the menu for a right click in the tab's browser and runs the
  // chosen item while the context is still valid.
  void Popup(TBrowserTabSheet& tab, const TContextInfo& info, const QPoint& globalPos);
  // Closes the menu while it shows.
  void Close();

  // The context while the menu (or a leave-page step) runs.
  const TContextInfo& Context() const { return fInfo; }
  TURLFrame* ContextFrame() const { return fContextFrame; }
  const std::string& ContextUrl() const { return fUrl; }
  const std::string& ContextTitle() const { return fTitle; }
  uint32_t ContextKinds() const { return fKinds; }

  // A command's status for the context (or the current browser).
  uint32_t QueryCommandStatus(int id) const;
  void UpdateCommandItem(QAction& item);
  void CommandItemClick(QAction& item);
  // Adds a command item (the main window's View and Favorites menus use it).
  static QAction* AddCommandMenuItem(QMenu& parent, int id, const QString& caption, const QString& hint,
                                     uint32_t contextMask, const QKeySequence& shortcut = {}, int index = -1);
  // The encoding entries, under an "Encoding" item.
  static void BuildEncodingMenu(QMenu& menu);

 private:
  IBrowserHost* TargetHost() const;
  // The background picture of the page or frame under the click (of the
  // current page without one); empty when it has none the menu offers.
  std::string ContextBackgroundUrl() const;
  void CopyBackground();
  void ExecOwn(int id);
  void Clear();

  THtmlViewerFrame& fFrame;
  QMenu fMenu;
  bool fBuilt = false;
  bool fShowing = false;
  TContextInfo fInfo;
  TURLFrame* fContextFrame = nullptr;
  std::string fUrl, fTitle;
  uint32_t fKinds = 0;
};

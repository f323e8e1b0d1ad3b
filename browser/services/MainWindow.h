// What the main window offers the rooms beneath it: its services, the ports
// through which it hands commands to the other windows, and the operations
// on the panes' items. They reach the window only through this interface, so
// none of them depends on the form (browser/window/FBrowser.h), which
// implements it and owns them.
//
// GUI thread only. A pointer answered here is null while the part it names
// does not exist: before the start-up made it, before a logon, or after a
// log-off freed it. Ask again each time; never keep one across a modal
// question.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <string>
#include <vector>


class THooks;
class TSettings;
class TBrowserClient;
class TWindowLogic;
class THtmlViewerFrame;
class TControlBarFrame;
class TSnippetPageCommands;
class TEnumBookmark;
struct TEnumSnippet;
struct TProjectLists;
class TPaneMenus;
class IPaneOperations;
class IHistoryWindowPort;
class THistoryForm;
class IResourceDialogs;
class IResourceManager;
class TResourceServices;
class TBookmarkServices;

class IMainWindow {
 public:
  // The window's own messages (HandleMessage).
  static constexpr uint32_t WM_STARTUP = 0x0801;
  static constexpr uint32_t WM_FREE_SPLASH = 0x0802;
  static constexpr uint32_t WM_CONNECTION_EVENT = 0x0803;
  static constexpr uint32_t WM_WIZARD_AFTER_LOGON = 0x0804;
  static constexpr uint32_t WM_REFRESH_STATUS = 0x0805;
  static constexpr uint32_t WM_NEW_PROJECT_WIZARD = 0x0806;
  static constexpr uint32_t WM_IMPORT_PROJECT = 0x0807;
  static constexpr uint32_t WM_EXTRA_WINDOW = 0x0808;
  static constexpr uint32_t WM_IMPORT_COMMAND_LINE_FILE = 0x080B;
  static constexpr uint32_t WM_STATUS_PANEL_WIDTHS = 0x080E;
  static constexpr uint32_t WM_DROP_DELIVERED = 0x0817;
  static constexpr uint32_t WM_NEW_PROJECT_WIZARD_CREATE = 0x0821;
  static constexpr uint32_t WM_REFRESH_COMMENTS = 0x0822;

  virtual ~IMainWindow() = default;

  // ---- the window and what it owns
  // The window itself: the owner of dialogs and the parent of windows.
  virtual QMainWindow& Widget() = 0;
  virtual THooks& Hooks() const = 0;
  virtual TSettings& Settings() const = 0;
  virtual TBrowserClient* Client() const = 0;
  virtual TWindowLogic& Logic() const = 0;
  // The browser view frame (the central widget).
  virtual THtmlViewerFrame* Viewer() const = 0;
  // The control bar; null before the start-up made it.
  virtual TControlBarFrame* ControlBar() const = 0;
  virtual bool Closing() const = 0;
  virtual int32_t CurrentProjectId() const = 0;

  // ---- messages
  virtual void HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
  // One of the window's messages, handled once the current event is done
  // (dropped if the window goes first).
  void PostToWindow(uint32_t message, intptr_t lParam = 0);

  // ---- the open project
  // Asks the server to open a project; its answer switches the window to it.
  virtual void AskToOpenProject(int32_t projectId) = 0;
  // The project side's lists (of the open project, if any); null before a
  // logon made the project side.
  virtual const TProjectLists* OpenProjectLists() const = 0;
  // The project panes' menus and the operations on their items; null
  // without a logon.
  virtual TPaneMenus* PaneMenus() const = 0;
  virtual IPaneOperations* PaneOperations() const = 0;
  // The open project's history window ("Roamrecorder"): its port, and the
  // window while it exists.
  virtual IHistoryWindowPort* HistoryPort() const = 0;
  virtual THistoryForm* HistoryForm() const = 0;
  // The project's research statistics summary is drawn again.
  virtual void RefreshStatsSummary() = 0;
  // The view frame's site items follow the open project's lists again.
  virtual void RefreshSiteItems() = 0;

  // ---- bookmarks
  // The bookmark properties dialog: true on OK; with a selectable project
  // the project finally chosen goes to `chosenProject`, also after Cancel.
  virtual bool EditBookmark(int32_t projectId, const TEnumBookmark& bookmark, bool lookup, bool projectSelectable,
                            const std::string& captionName, int32_t* chosenProject = nullptr) = 0;
  // The project last chosen for "Scrapbook/Other Project" bookmarks (0 until
  // first used).
  virtual int32_t OtherProject() = 0;
  virtual void SetOtherProject(int32_t projectId) = 0;

  // ---- snippets
  virtual TSnippetPageCommands& SnippetCommands() = 0;
  virtual void ShowSnippetInBox(const TEnumSnippet& snippet) = 0;
  virtual void AddNoteSnippet() = 0;
  virtual void AddSnippetFromExplorer(int32_t projectId, int32_t categoryId, int contentKind, const std::string& html,
                                      const std::string& text, const std::string& sourceUrl,
                                      const std::string& title) = 0;
  virtual void ShowSnippetsPage() = 0;
  virtual void EditSnippetOptions() = 0;

  // ---- resources and bookmark services (null before the start-up made them)
  virtual IResourceDialogs& ResourceDialogs() = 0;
  virtual IResourceManager& ResourceManager() = 0;
  virtual TResourceServices* Resources() = 0;
  virtual TBookmarkServices* Bookmarks() = 0;
  virtual void UploadDroppedFiles(const std::vector<std::string>& files, int32_t projectId, int32_t categoryId) = 0;
  virtual void SaveAsResource(const std::string& url, const std::string& title, bool fromSaveAsResourceItem) = 0;
};

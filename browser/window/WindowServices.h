// The main window's services for pages, bookmarks, resources and
// categories, its e-mail command and the application's events, in one
// place the window owns. The window forwards the menu handlers its own
// commands do not carry out (Command), the drops the panes deliver
// (message 0x0817), hub 219, and binds the application's events once the
// client exists (BindApplicationEvents). GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/chrome/CategoryMenu.h"
#include "browser/services/BookmarkServices.h"
#include "browser/services/ProjectDocuments.h"
#include "browser/services/ResourceServices.h"

class TBrowserForm;
class TApplicationEvents;
class IResourceDialogs;
class IResourceManager;
class TResourceDialogs;
class TWindowDropTargets;

class TWindowServices {
 public:
  explicit TWindowServices(TBrowserForm& window);
  ~TWindowServices();

  // A menu handler the window's commands leave to the services; false when
  // none of them carries it out.
  bool Command(const std::string& handler);
  // The window's fallback for its commands (the same).
  bool OtherCommand(const std::string& handler) { return Command(handler); }

  // Installs the application events on the application and the window.
  void BindApplicationEvents();
  TApplicationEvents* ApplicationEvents() const { return fAppEvents.get(); }

  // Message 0x0817: wParam a TDropTargetData the services now own.
  void DropDelivered(uintptr_t wParam);
  // The window's drop targets (registered at start-up, the panes' once the
  // session has made them).
  TWindowDropTargets& DropTargets();
  // The web-search bar's search: the keyword finder takes the search text
  // (when it exists), the engine's address opens in a new tab or the
  // current one, its form data posted; the bar then closes.
  void WebSearchRequested(const std::string& searchText, const std::string& url, bool newTab,
                          const std::string& formData);
  // Hub 219: the sender completed, then the composer.
  void SendEmailEvent(int32_t code, intptr_t data, const std::string& text);
  // A main-window item of the page context menu for the link or page under
  // the mouse; false when the services do not carry it out.
  bool ContextCommand(const std::string& item, const std::string& url, const std::string& title);
  // A page or link stored as a resource of the open project; the
  // "Save Page as Project Resource..." item offers the web archive.
  void SaveAsResource(const std::string& url, const std::string& title, bool fromSaveAsResourceItem);
  // "Save Page as Project Resource...": the current browser tab's page with
  // its saved document, its META description and the web-archive choice.
  void SavePageAsResource();
  // The current page's commented bookmark in its properties dialog.
  void EditCurrentPageBookmark();
  // Hub 165: the features or settings changed; the resource manager has
  // emptied its handler table.
  void FeaturesChanged();
  // The import wizard (nothing while no client exists), at the default
  // folder when no file is given; its file dialog starts in the folder of
  // the last file imported.
  void ShowImportWizard(const std::string& file);
  const std::string& ImportFolder() const { return fImportFolder; }

  // Files dropped for a project's category are uploaded as its resources.
  void UploadDroppedFiles(const std::vector<std::string>& files, int32_t projectId, int32_t categoryId);
  // Made once the client exists; null before.
  TBookmarkServices* Bookmarks();
  TResourceServices* Resources();
  // The category of the Resources pane's current resource; -1 without one.
  int32_t CurrentResourceCategory() const;
  // The open project's documents (the project page and the document editor command).
  TProjectDocuments& ProjectDocuments();

  // The dialogs and the resource manager (tests put scripted ones in
  // before the first use; null: the window's own dialogs, the manager's
  // placeholder).
  void SetResourcePorts(IResourceDialogs* dialogs, IResourceManager* manager);
  // The ones in use (the history window's commands reach them too).
  IResourceDialogs& ResourceDialogs();
  IResourceManager& ResourceManager();

 private:
  // The current browser tab's page as a web archive into the file.
  void SaveCurrentPageArchive(const std::string& file, std::function<void(bool ok)> done);
  // Files dropped on a bookmark pane.
  void ImportDroppedBookmarkFiles(const std::vector<std::string>& files, int32_t projectId, int32_t categoryId);
  // The category dialog over the project's categories.
  bool ChooseDropCategory(int32_t projectId, int32_t& categoryId, std::string& newCategory);
  // A go-menu opens: its "URL" and "Clipboard URL" items follow the address
  // box and the clipboard.
  void GoMenuOpening(const char* urlItem, const char* clipboardItem);

  TBrowserForm& fWindow;
  std::unique_ptr<TResourceDialogs> fOwnDialogs;
  std::unique_ptr<IResourceManager> fOwnManager;
  IResourceDialogs* fDialogs = nullptr;
  IResourceManager* fManager = nullptr;
  std::unique_ptr<TBookmarkServices> fBookmarks;
  std::unique_ptr<TResourceServices> fResources;
  std::unique_ptr<TProjectDocuments> fProjectDocuments;
  std::unique_ptr<TApplicationEvents> fAppEvents;
  std::unique_ptr<TWindowDropTargets> fDropTargets;
  std::string fImportFolder;  // of the file last chosen in the import wizard
};

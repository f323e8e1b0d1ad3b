// The main window's side of the view frame's Explorer bar: the lists its
// trees show (the open project's, and the user's scrapbook project's held
// while the bar lives), opening a record, the bar's drops (a link becomes
// a bookmark in the folder's category, files are uploaded, a URL or a
// dropped stream is stored as a resource after its properties dialog), the
// trees' menus (TExplorerTreeMenus), and the snippet box and resource
// viewer of windows still to come (named seams).
//
// GUI thread only; the window outlives it.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

class QMenu;
class IMainWindow;
class THtmlViewerFrame;
class TEnumBookmarks2;
class TEnumResources2;
class TEnumSnippets2;
struct TEnumResource;
class TProjectCategories2;
struct TExplorerLists;
class TExplorerTreeMenus;

class TExplorerBarPort {
 public:
  TExplorerBarPort(IMainWindow& window, THtmlViewerFrame& frame);
  ~TExplorerBarPort();
  TExplorerBarPort(const TExplorerBarPort&) = delete;
  TExplorerBarPort& operator=(const TExplorerBarPort&) = delete;

  // Sets the frame's Explorer-bar events and ports.
  void Bind();

  // A URL dropped on a resource folder: the resource properties dialog for
  // the open project, then the resource manager fetches and stores it.
  void DropUrl(const std::string& url, int32_t categoryId, int32_t projectId);
  // Dropped data (a mail message) stored as a resource under its name.
  void DropStream(const std::string& name, int32_t categoryId, int32_t projectId, std::istream& stream);
  TExplorerTreeMenus& TreeMenus() const { return *fTreeMenus; }
  // The client's session is over: the bar closes and gives its lists back
  // (shown again, it takes the next session's).
  void SessionEnded();

 private:
  TExplorerLists ProjectLists() const;
  TExplorerLists ScrapbookLists();
  void ReleaseScrapbook();
  bool HasVisibleResources() const;
  bool AskNewResource(TEnumResource& resource, int32_t& project, std::string& typeText, std::string& categoryName,
                      std::string& password);

  IMainWindow& fWindow;
  THtmlViewerFrame& fFrame;
  // The trees' menus, copied from the pane menus when first asked for.
  std::unique_ptr<TExplorerTreeMenus> fTreeMenus;
  // The scrapbook's lists while the bar holds them.
  int32_t fScrapbookId = 0;
  TProjectCategories2* fScrapCategories = nullptr;
  TEnumBookmarks2* fScrapBookmarks = nullptr;
  TEnumSnippets2* fScrapSnippets = nullptr;
  TEnumResources2* fScrapResources = nullptr;
};

// The name a dropped stream or URL is stored under: one safe file name
// (no path separator, no "..", no control character, at most 100 bytes).
std::string DroppedResourceName(const std::string& name);

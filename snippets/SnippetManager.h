// TSnippetManager: the snippet view folder of one bound project, and the
// snippet changes the client sends to the project server.
//
// The folder holds a frameset ("snippets.htm": the list frame and the
// contents frame), a welcome page, the category list page ("sniplist.htm")
// and one page per category (snippets/SnippetPageNames.h), written from the
// client's replica of the project's snippets and categories. The manager
// writes only when told: the snippet box calls it on every change of the
// collection or the categories. A page is written to a temporary file and
// renamed over the old one, so a page that cannot be written leaves the old
// one in place. The list page may be held open by the browser showing it:
// it is written beside ("categorytemp.$$$") and swapped in by a timer that
// tries once a second and gives up after the 22nd failure with error 6051.
//
// Server changes (add, note update, delete, move, copy) are sent without
// waiting: the result comes back as a change of the replica.
//
// Everything runs on the GUI thread.
#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "snippets/SnippetFileOps.h"
#include "snippets/SnippetPages.h"

class TBrowserClient;
class TEnumSnippets;
class TProjectCategories;
class TEnumProject;
struct TEnumSnippet;
struct TProjectCategoryRec;

inline constexpr uint16_t kSnippetListFailedCode = 6051;
inline constexpr int kSnippetSwapIntervalMs = 1000;
inline constexpr int kSnippetSwapRetries = 20;  // the 22nd failure in a row gives up

class TSnippetManager {
 public:
  using TNamedIds = std::vector<std::pair<std::string, int32_t>>;
  using TRenamedEvent = std::function<void(TSnippetManager& sender, int32_t oldId, int32_t newId)>;
  using TDeletedEvent = std::function<void(TSnippetManager& sender, int32_t id, bool flag)>;
  using TListReadyEvent = std::function<void(TSnippetManager& sender, bool& ok)>;

  // Writes the frameset, the welcome page and a list page ("No Categories"
  // while nothing is bound). The client may be null (nothing is sent, user
  // names are "??").
  TSnippetManager(std::string folder, TBrowserClient* client, snippet_pages::TPageContext context,
                  std::shared_ptr<ISnippetFileOps> files = DiskFileOps());
  // Stops the swap, deletes the folder's files and the folder when empty.
  ~TSnippetManager();
  TSnippetManager(const TSnippetManager&) = delete;
  TSnippetManager& operator=(const TSnippetManager&) = delete;

  TRenamedEvent OnCategoryRenamed;
  TDeletedEvent OnCategoryDeleted;
  TListReadyEvent OnListPageReady;

  // Binds the project's collections (either may be null); neither is owned.
  void SetData(TEnumSnippets* snippets, TProjectCategories* categories);
  TEnumSnippets* Snippets() const { return fSnippets; }
  TProjectCategories* Categories() const { return fCategories; }
  // The bound project's record in the client's registry; null when none.
  TEnumProject* Project() const { return fProject; }

  int GetCategoryList(TNamedIds& list) const;
  // Category name and number of live snippets, by the category they resolve to.
  std::vector<std::pair<std::string, int>> CountCategorySnippets() const;
  // The live snippets that resolve to the category, newest first, equal
  // creation times in ascending id order.
  std::vector<const TEnumSnippet*> GetCategorySnippets(int32_t categoryId) const;
  static snippet_pages::TActionImage GetActionImage(int action) { return snippet_pages::ActionImage(action); }

  const std::string& GetFolder() const { return fFolder; }
  std::string FramesetFileName() const;
  std::string InfoFileName() const;
  std::string ListFileName() const;
  // Empty when no categories are bound or none is found for the id.
  std::string CategoryName(int32_t categoryId) const;
  std::string CategoryFileName(int32_t categoryId) const;

  const snippet_pages::TPageContext& PageContext() const { return fContext; }
  // The category's page as it is written, with or without the command
  // pictures (a mailed page has none); empty for an unknown category.
  std::string CategoryPageHtml(int32_t categoryId, bool withActions) const;

  void WriteFramePages();
  // False when the page could not be written (the old one stays).
  bool WriteCategoryPage(const std::string& fileName, const std::vector<const TEnumSnippet*>& snippets,
                         bool withActions, const TProjectCategoryRec& category);
  void WriteCategoryPageById(int32_t categoryId);
  void WriteAllCategoryPages();
  void WriteCategoryListPage();
  void SyncCategories(TProjectCategories* categories, bool flag);
  void UpdateCategories(bool flag);
  void Rebuild();
  void DeleteFiles();

  // The list page swap: one tick of its timer (public for tests).
  void SwapListPage();
  bool Swapping() const { return fSwapTimer.isActive(); }
  int SwapRetries() const { return fSwapRetries; }
  const std::string& PendingListFile() const { return fPendingListFile; }
  void SetSwapInterval(int milliseconds) { fSwapTimer.setInterval(milliseconds); }

  // Server changes. A negative category id with a name asks the server for
  // the category of that name, made when new. A record too large for one
  // request is refused here with an error box.
  void AddSnippet(int32_t projectId, int32_t categoryId, const std::string& newCategoryName,
                  const std::string& title, const std::string& sourceUrl, const std::string& content,
                  const std::string& note, uint32_t colour, uint8_t share);
  void UpdateSnippetNote(int32_t snippetId, const std::string& title, const std::string& note);
  void DeleteSnippet(int32_t snippetId);
  void MoveSnippet(int32_t snippetId, int32_t targetProjectId, int32_t categoryId, const std::string& newCategoryName);
  void CopySnippet(int32_t snippetId, int32_t targetProjectId, int32_t categoryId, const std::string& newCategoryName);
  // Unchanged outputs when the id is not in the collection.
  void GetSnippetText(int32_t snippetId, std::string& title, std::string& note, std::string& sourceUrl) const;

 private:
  std::string Path(const std::string& name) const { return fFolder + name; }
  // Writes the bytes to the temporary file and renames it over `target`.
  bool ReplaceFile(const std::string& target, const std::string& bytes);
  const TProjectCategoryRec* Resolve(int32_t categoryId) const;
  bool SendRecord(int32_t projectId, const TEnumSnippet& snippet, const std::string& categoryName);
  int32_t BoundProjectId() const;

  std::string fFolder;
  TBrowserClient* fClient;
  snippet_pages::TPageContext fContext;
  std::shared_ptr<ISnippetFileOps> fFiles;
  TNamedIds fKnownCategories;
  TProjectCategories* fCategories = nullptr;
  TEnumSnippets* fSnippets = nullptr;
  TEnumProject* fProject = nullptr;
  int fSwapRetries = 0;
  std::string fPendingListFile;
  bool fListPlaced = false;  // the pending page is in place, its handler not yet content
  QTimer fSwapTimer;
};

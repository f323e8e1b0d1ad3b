// TPaneOperations: the main window's answers to the panes' commands on the
// items a user selected (IPaneOperations). Every refusal is a message box
// or an error report, and nothing is sent after one; what is sent goes
// through the window's client.
//
// The author lock is judged against the author of the project the items
// belong to (the Scrapbook's author for the Scrapbook's items), not the
// open project's: the lock protects that project's items.
//
// Split by concern: bookmarks (BookmarkOperations.cpp), resources
// (ResourceOperations.cpp), snippets (SnippetOperations.cpp), navigation
// history, New Since and statistics (NavigationOperations.cpp); what they
// share is WindowPaneOperations.cpp. The project side of the session owns
// one. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "browser/chrome/CategoryMenu.h"
#include "browser/panes/PaneOperations.h"
#include "browser/services/WindowSeams.h"
#include "core/TimeUtils.h"
#include "core/records/EnumProject.h"

class IMainWindow;
class TBrowserClient;
class TProjectSide;
struct TItemProjectFacts;

class TPaneOperations final : public IPaneOperations {
 public:
  TPaneOperations(IMainWindow& window, TProjectSide& side);
  ~TPaneOperations() override;

  // Tests: the clock "now" is read from (local dates and the local - UTC
  // offset follow it).
  void SetClock(TClock clock) { fClock = std::move(clock); }
  // The project last chosen for the Link Summary's "Scrapbook/Other Project"
  // (0 until first used).
  int32_t OtherProject() const;

  const TEnumProject* CurrentProject() const override;
  const TEnumProject* ScrapbookProject() const override;
  const TProjectCategories* CurrentCategories() const override;
  int32_t CommunityProjectId() const override;

  void OpenUrlInMode(int mode, const std::string& url, uint8_t siteType) override;
  void OpenBookmark(int mode, const TEnumBookmark* bookmark) override;

  void DeleteBookmarks(const TEnumProject* project, const TBookmarkList& list) override;
  void DeleteScrapbookBookmarks(int32_t projectId, const TBookmarkList& list) override;
  void DeleteOldBookmarks() override;
  void EditBookmarkProperties(int32_t& projectId, const std::string& caption, const TEnumBookmark* bookmark) override;
  void AddBookmarkTask(int32_t projectId, const TEnumBookmark* bookmark) override;
  void TransferBookmarksToCategory(int32_t categoryId, int32_t projectId, const TBookmarkList& list,
                                   const TProjectCategories* categories) override;
  void TransferBookmarksToProject(const TEnumProject* project, const TBookmarkList& list) override;

  void AddLinkToProject(const TEnumBookmark* entry) override;
  void AddLinkToOtherProject(const TEnumBookmark* entry) override;
  void SendLinkToNewWindow(const TEnumBookmark* entry) override;
  void AddLinkTask(int32_t projectId, const TEnumBookmark* entry) override;
  void BlockLink(const TEnumBookmark* entry) override;

  void ViewResource(const TEnumResource* resource) override;
  void EditResource(const TEnumResource* resource) override;
  void DeleteResources(const TResourceList& list) override;
  void EditResourceProperties(const TEnumResource* resource) override;
  void TransferResourcesToCategory(int32_t categoryId, const TResourceList& list) override;
  void LockResource(const TEnumResource* resource) override;
  void UnlockResource(const TEnumResource* resource) override;
  void SaveResourceAs(const TEnumResource* resource) override;
  void OpenResourceWith(const TEnumResource* resource) override;
  void EmailResource(const TEnumResource* resource) override;
  void TransferResourcesToProject(const TEnumProject* project, const TResourceList& list) override;

  void DeleteSnippets(const TEnumProject* project, const TSnippetList& list) override;
  void TransferSnippetsToCategory(int32_t categoryId, int32_t projectId, const TSnippetList& list,
                                  const TProjectCategories* categories) override;
  void AddSnippetTask(int32_t projectId, const TEnumSnippet* snippet) override;
  void EditSnippetProperties(const TEnumProject* project, const TEnumSnippet* snippet) override;
  void TransferSnippetsToProject(const TEnumProject* project, const TSnippetList& list) override;
  void OpenSnippet(const TEnumSnippet* snippet) override;
  void AddNoteSnippet() override;

  void BookmarkUrlToProject(const TEnumUrl* entry) override;
  void BookmarkUrlToOtherProject(const TEnumUrl* entry) override;
  void OpenNavigationEntry(int mode, const TEnumUrl* entry) override;
  void AddNavigationTask(int32_t projectId, const TEnumUrl* entry) override;
  void BlockNavigationUrl(const TEnumUrl* entry) override;
  void SavePageAsResource(const TEnumUrl* entry) override;
  void DeleteSelectedUrls(const TUrlList& list) override;
  void DeleteOldUrls() override;

  void OpenNewSinceItem(const TProjectRecord& line) override;
  void OpenNewSinceInNewWindow(int mode, const TProjectRecord& line) override;

  void RecalculateStatistics() override;
  void RefreshStatistics() override;

 private:
  // What the kinds share (WindowPaneOperations.cpp).
  TBrowserClient* Client() const;
  // The task editor for a new task of the project linked to the URL.
  void AddUrlTask(int32_t projectId, const std::string& url) const;
  int32_t UserId() const;
  int32_t OpenProjectId() const;
  std::string OpenProjectName() const;
  // The user holds the right in the category of the open project; else the
  // error with "<kind> [<right>] privilege required ..." is reported.
  bool HasRight(uint8_t category, uint8_t right) const;
  bool RightOrError(uint8_t category, uint8_t right, uint16_t code, const char* kind, const char* rightWord) const;
  // Administrators and personal projects delete for good.
  bool DeletesPermanently(const TEnumProject& project) const;
  // The author lock of the project keeps the creator's item from the user.
  bool LockedAgainst(const TEnumProject& project, int32_t creator) const;
  // The copy/move dialog of a transfer to another project.
  bool ChooseTransfer(const seam::TItemTransferSetup& setup, seam::TItemTransferChoice& choice) const;
  // Deleting bookmarks or snippets: the delete right in the items' project,
  // the question (for good for administrators and personal projects), the
  // author lock, then one request with the ids the lock lets through and a
  // word on the ones it kept.
  struct TOwnedItem {
    int32_t Id = 0;
    int32_t CreatorId = 0;
  };
  struct TDeleteKind {
    const char* RightKind;  // "Bookmark", "Snippet"
    const char* Noun;       // "bookmark", "snippet"
    uint8_t RightsCategory;
    uint16_t RefusalCode;
  };
  void DeleteOwnedItems(const TEnumProject* project, const std::vector<TOwnedItem>& items, const TDeleteKind& kind);
  // The items not yet in the category move there (kAskForCategory: the
  // category dialog asks first; Cancel stops).
  void ChangeCategory(TCategorisedKind kind, int32_t categoryId, int32_t projectId,
                      const std::vector<TCategorisedItem>& items, const TProjectCategories* categories);
  // The copy/move dialog set up for the items' kind; OK sends the transfer
  // of every id.
  void TransferToProject(const seam::TItemTransferSetup& setup, const std::vector<int32_t>& ids,
                         TCategorisedKind kind);
  // Runs `work` with the active-time count paused.
  void InModalBracket(const std::function<void()>& work) const;
  // The project categories dialog of a project.
  void ShowProjectCategories(int32_t projectId) const;
  // Local time less UTC now, in days (the dates the delete-by-age requests
  // carry are local; the server keeps UTC).
  double LocalUtcOffset() const;

  // ---- shared by the kinds' own files
  // Asks "<count> bookmark(s) ?" style questions; true on OK.
  static bool Confirmed(const std::string& question);
  static bool ConfirmedYes(const std::string& question);
  static void Information(const std::string& text);
  static void ErrorBox(const std::string& text);

  IMainWindow& fWindow;
  TProjectSide& fSide;
  TClock fClock;
  mutable std::unique_ptr<TEnumProject> fScrapbookStandIn;
};

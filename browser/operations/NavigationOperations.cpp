// The panes' commands on the navigation history, the New Since pane's
// opens and the statistics' recalculation.
#include "browser/operations/WindowPaneOperations.h"
#include "browser/panes/ProjectSide.h"
#include "browser/services/MainWindow.h"
#include "browser/services/ResourceJobs.h"
#include "collab/FBanUrl.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "core/records/Permissions.h"
#include "documents/exchange/OEditResource.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/FDeleteUrls.h"
#include "workspace/PrivilegeText.h"

namespace {

constexpr uint16_t kNewSinceViewRefused = 6011;
// The snippet box's sub-code that shows a snippet.
constexpr int32_t kSnippetBoxShow = 0x80;
constexpr int kResourceViewMode = 1, kResourceViewFlags = 0x80;
constexpr const char* kNoItemSelected = "No item is selected";

// A visited page as a new bookmark: what the visit measured, not yet rated
// by the user.
TEnumBookmark NavigationBookmark(const TEnumUrl& entry) {
  TEnumBookmark bookmark;
  bookmark.Url = entry.Url;
  bookmark.Description = entry.Title;
  bookmark.AutoKeywords = entry.AutoKeywords;
  bookmark.Measures = entry.Measures;
  bookmark.RatingUnknown = 1;
  return bookmark;
}

// hkOpenURL's code carries the site type above the event number.
int32_t OpenUrlCode(uint8_t siteType) { return hkOpenURL + (static_cast<int32_t>(siteType) << 16); }

}  // namespace

// ---- navigation history ---------------------------------------------------------------

void TPaneOperations::BookmarkUrlToProject(const TEnumUrl* entry) {
  if (entry) fWindow.EditBookmark(OpenProjectId(), NavigationBookmark(*entry), true, false, "Current Project");
}

void TPaneOperations::BookmarkUrlToOtherProject(const TEnumUrl* entry) {
  if (!entry || !Client()) return;
  const TEnumBookmark bookmark = NavigationBookmark(*entry);
  // The project chosen here is not remembered for the page commands.
  InModalBracket([&] {
    fWindow.EditBookmark(Client()->User.ScrapbookFolderId, bookmark, true, true, "Scrapbook/Other Project");
  });
}

void TPaneOperations::OpenNavigationEntry(int mode, const TEnumUrl* entry) {
  if (!entry) return ErrorBox("A link must be selected first");
  OpenUrlInMode(mode, entry->Url, entry->Flags);
}

void TPaneOperations::AddNavigationTask(int32_t projectId, const TEnumUrl* entry) {
  if (entry) AddUrlTask(projectId, entry->Url);
}

void TPaneOperations::BlockNavigationUrl(const TEnumUrl* entry) {
  if (entry && Client()) BlockUrlInProject(&fWindow.Widget(), *Client(), entry->Url);
}

void TPaneOperations::SavePageAsResource(const TEnumUrl* entry) {
  // A visited page has no document at hand: the resource manager fetches it.
  if (entry) fWindow.SaveAsResource(entry->Url, entry->Title, false);
}

void TPaneOperations::DeleteSelectedUrls(const TUrlList& list) {
  // The ids are read before the question, in whose loop the entries may go.
  std::string ids;
  for (const TEnumUrl* entry : list) AppendPackedId(ids, entry->Id);
  const int32_t projectId = OpenProjectId();
  if (!ConfirmedYes("Delete selected URLs?") || list.empty()) return;
  if (TBrowserClient* client = Client()) client->DeleteUrls(projectId, 0, 0, ids);
}

void TPaneOperations::DeleteOldUrls() {
  TBrowserClient* client = Client();
  const TProjectLists& lists = fSide.Switch.Lists();
  if (!client || !lists.URLs || OpenProjectId() <= 0) return;
  TDeleteUrlsForm form(DialogOwner(), fClock);
  form.ShowNavigationHistory(*lists.URLs);
  if (!form.Execute()) return;
  client->DeleteUrls(OpenProjectId(), form.CutOffDate(), LocalUtcOffset(), {});
}

// ---- New Since ---------------------------------------------------------------------------

void TPaneOperations::OpenNewSinceItem(const TProjectRecord& line) {
  if (std::holds_alternative<std::monostate>(line)) return Information(kNoItemSelected);
  if (const auto* bookmark = std::get_if<const TEnumBookmark*>(&line)) {
    // Data 0: the current tab.
    fWindow.Hooks().Fire(OpenUrlCode((*bookmark)->PageFlags), 0, (*bookmark)->Url);
  } else if (const auto* snippet = std::get_if<const TEnumSnippet*>(&line)) {
    fWindow.Hooks().Fire(hkSnippetBox | (kSnippetBoxShow << 8), (*snippet)->Id);
  } else if (const auto* resource = std::get_if<const TEnumResource*>(&line)) {
    if (!RightOrError(pcResources, prView, kNewSinceViewRefused, "Resource", "view")) return;
    if (TEditResourcesManager* jobs = ResourceJobs(Client()))
      jobs->DownloadAndView(OpenProjectId(), *resource, kResourceViewMode, kResourceViewFlags);
  }
}

void TPaneOperations::OpenNewSinceInNewWindow(int mode, const TProjectRecord& line) {
  if (std::holds_alternative<std::monostate>(line)) return Information(kNoItemSelected);
  // Only a bookmark opens in a window of its own.
  if (const auto* bookmark = std::get_if<const TEnumBookmark*>(&line))
    fWindow.Hooks().Fire(OpenUrlCode((*bookmark)->PageFlags), mode, (*bookmark)->Url);
}

// ---- Statistics Summary ---------------------------------------------------------------

void TPaneOperations::RecalculateStatistics() {
  TBrowserClient* client = Client();
  if (!client || OpenProjectId() <= 0) return;
  if (ConfirmedYes("Recalculate project statistics?\n\r\n\r(statistics for deleted navigation history will be lost)"))
    client->ProjectRecalcStats(OpenProjectId());
}

void TPaneOperations::RefreshStatistics() {
  fWindow.RefreshStatsSummary();
}

// The panes' commands on bookmarks and on the Link Summary's entries.
#include <fmt/format.h>

#include "browser/chrome/CategoryMenu.h"
#include "browser/operations/WindowPaneOperations.h"
#include "browser/panes/ProjectSide.h"
#include "browser/services/MainWindow.h"
#include "browser/viewer/FHtmlViewer.h"
#include "collab/FBanUrl.h"
#include "core/ErrorRec.h"
#include "core/TextUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectCategories.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/FDeleteUrls.h"
#include "workspace/FProjectCategories.h"
#include "workspace/PrivilegeText.h"

namespace {

constexpr uint16_t kBookmarkDeleteMissing = 6030;
// The server answers the delete by age from this protocol version on.
constexpr uint16_t kDeleteByAgeProtocol = 20;
constexpr const char* kSelectBookmarkFirst = "A bookmark must be selected first";

}  // namespace

void TPaneOperations::OpenBookmark(int mode, const TEnumBookmark* bookmark) {
  if (!bookmark) return ErrorBox(kSelectBookmarkFirst);
  OpenUrlInMode(mode, bookmark->Url, bookmark->PageFlags);
}

void TPaneOperations::DeleteBookmarks(const TEnumProject* project, const TBookmarkList& list) {
  std::vector<TOwnedItem> items;
  // The creator goes along with each id, so DeleteOwnedItems gets the owner of every bookmark and
  // not just its number.
  for (const TEnumBookmark* bookmark : list) items.push_back({bookmark->Id, bookmark->CreatorId});
  DeleteOwnedItems(project, items, {"Bookmark", "bookmark", pcBookmarks, kBookmarkDeleteMissing});
}

void TPaneOperations::DeleteScrapbookBookmarks(int32_t projectId, const TBookmarkList& list) {
  TBrowserClient* client = Client();
  if (!client || list.empty()) return;
  // The ids are read before the question, in whose loop the records may go.
  std::string ids;
  // The packed string stands on its own, so the request below no longer needs the records,
  // whatever happens to the list in the meantime.
  for (const TEnumBookmark* bookmark : list) AppendPackedId(ids, bookmark->Id);
  // The mark is taken before the question and checked after it, because the connection may end
  // while the user decides. In that case the user is told and no delete is sent.
  const TSessionMark session(*client);
  if (!Confirmed(fmt::format("Delete {} bookmark(s) ?", list.size()))) return;
  if (!session.Lasts()) return TellConnectionLost();
  client->BookmarkDeletePend(projectId, ids, 1);
}

void TPaneOperations::DeleteOldBookmarks() {
  TBrowserClient* client = Client();
  const TProjectLists& lists = fSide.Switch.Lists();
  // The form needs a client, a server build of at least 20, a loaded bookmark list and an open
  // project. If one is lacking, as with build 19, the command ends without a message.
  if (!client || client->ServerInfo.Build < kDeleteByAgeProtocol || !lists.Bookmarks || OpenProjectId() <= 0) return;
  TDeleteUrlsForm form(DialogOwner(), fClock);
  form.ShowOldEntries(*lists.Bookmarks);
  if (!form.Execute()) return;
  // The server reads the local - UTC offset first, then the local cut-off
  // date, and compares their sum with the entries' UTC times.
  client->BookmarkDeleteDateRange(OpenProjectId(), LocalUtcOffset(), form.CutOffDate());
}

void TPaneOperations::EditBookmarkProperties(int32_t& projectId, const std::string& caption,
                                             const TEnumBookmark* bookmark) {
  const TEnumProject* scrapbook = ScrapbookProject();
  // One edit serves both paths below: it runs inside InModalBracket when projectId is the
  // scrapbook's, and directly for other projects or when there is no scrapbook. Without a bookmark
  // it shows the project's categories instead.
  const auto edit = [&] {
    if (!bookmark) return ShowProjectCategories(projectId);
    // The dialog may outlive the list's record: it works on a copy.
    const TEnumBookmark copy = *bookmark;
    fWindow.EditBookmark(projectId, copy, false, false, caption);
  };
  if (scrapbook && scrapbook->Id == projectId)
    InModalBracket(edit);
  else
    edit();
}

void TPaneOperations::AddBookmarkTask(int32_t projectId, const TEnumBookmark* bookmark) {
  if (!bookmark) return ErrorBox(kSelectBookmarkFirst);
  AddUrlTask(projectId, bookmark->Url);
}

void TPaneOperations::TransferBookmarksToCategory(int32_t categoryId, int32_t projectId, const TBookmarkList& list,
                                                  const TProjectCategories* categories) {
  if (list.empty()) return ErrorBox(kSelectBookmarkFirst);
  std::vector<TCategorisedItem> items;
  // Each id travels with the category its bookmark has now, while categoryId names the one it is
  // to get.
  for (const TEnumBookmark* bookmark : list) items.push_back({bookmark->Id, bookmark->CategoryId});
  ChangeCategory(TCategorisedKind::Bookmarks, categoryId, projectId, items, categories);
}

void TPaneOperations::TransferBookmarksToProject(const TEnumProject* project, const TBookmarkList& list) {
  if (!project) return;
  // An empty list has to stop here, as list.front() below needs an entry. Unlike a missing
  // project, it brings a message.
  if (list.empty()) return Information("Select bookmarks to transfer");
  std::vector<int32_t> ids;
  for (const TEnumBookmark* bookmark : list) ids.push_back(bookmark->Id);
  // The first bookmark's category stands for the entire selection: bookmarks from categories 4 and
  // 7, in that order, pass 4.
  TransferToProject({"Bookmarks", pcBookmarks, 2, list.front()->CategoryId, project->Id}, ids,
                    TCategorisedKind::Bookmarks);
}

// ---- the Link Summary's entries ---------------------------------------------------------

void TPaneOperations::AddLinkToProject(const TEnumBookmark* entry) {
  if (!entry) return;
  const TEnumBookmark copy = *entry;
  fWindow.EditBookmark(OpenProjectId(), copy, true, false, "Current Project");
}

void TPaneOperations::AddLinkToOtherProject(const TEnumBookmark* entry) {
  if (!entry || !Client()) return;
  const TEnumBookmark copy = *entry;
  InModalBracket([&] {
    int32_t other = fWindow.OtherProject();
    // An id of 0 means that no other project is remembered yet, so the user's scrapbook is
    // offered.
    if (other == 0) other = Client()->User.ScrapbookFolderId;
    // Starts as the project offered, so the id stored below stays valid if the dialog leaves it
    // alone: with 0 remembered and a scrapbook id of 12, 12 is stored unless another is chosen.
    int32_t chosen = other;
    fWindow.EditBookmark(other, copy, true, true, "Scrapbook/Other Project", &chosen);
    fWindow.SetOtherProject(chosen);
  });
}

void TPaneOperations::SendLinkToNewWindow(const TEnumBookmark* entry) {
  if (!entry) return ErrorBox("A link must be selected first");
  OpenUrlInMode(kGoBackground, entry->Url, entry->PageFlags);
}

void TPaneOperations::AddLinkTask(int32_t projectId, const TEnumBookmark* entry) {
  // A null entry is passed over in silence, where AddBookmarkTask shows an error box.
  if (entry) AddUrlTask(projectId, entry->Url);
}

void TPaneOperations::BlockLink(const TEnumBookmark* entry) {
  // The client is passed by reference, so it must exist; without it or an entry nothing happens.
  if (entry && Client()) BlockUrlInProject(&fWindow.Widget(), *Client(), entry->Url);
}

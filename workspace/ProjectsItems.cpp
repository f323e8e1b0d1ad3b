/*
 * Opens, adds and deletes the items of the window's two lists. A mixed selection is split by kind,
 * held by id while a dialog is open, looked up again, and then copied or packed into one request
 * per kind. That order matters: the split's plain pointers may be stale once a dialog has run its
 * event loop. Rights are tested kind by kind against the open project, so a refusal for one kind
 * does not stop the others.
 */
#include "workspace/ProjectsItems.h"

#include <fmt/printf.h>

#include "core/AccessWeek.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/FBase.h"
#include "workspace/ProjectsRules.h"
#include "workspace/PrivilegeText.h"
#include "workspace/ProjectsSeams.h"

namespace projects_items {

// Error codes of the missing rights.
constexpr uint16_t kResourceViewRight = 6014;
constexpr uint16_t kBookmarkAddRight = 6038, kResourceAddRight = 6039, kSnippetAddRight = 6040;
constexpr uint16_t kResourceDeleteRight = 6044, kBookmarkDeleteRight = 6045, kSnippetDeleteRight = 6046;
// Sub-code of the snippet box's "show this snippet".
constexpr int32_t kSnippetBoxShow = 0x80;
// What viewing a resource asks of the resource job.
constexpr int32_t kViewMode = 1, kViewFlags = 128;
// Sent with the ids of a deletion; administrators and personal projects use the second, others the
// first.
constexpr uint8_t kMarkDeleted = 1, kDeleteForGood = 2;

void OpenUrl(THooks& hub, const std::string& url, TItemOpen how, uint8_t pageFlags) {
  // The page flags travel above the low 16 bits of the event code: flags 3 add 0x30000. The data
  // value 1 asks for a new window.
  hub.Fire(hkOpenURL + (static_cast<int32_t>(pageFlags) << 16), how == TItemOpen::NewWindow ? 1 : 0, url);
}

// Answers for the client's current project, not for the project whose items are listed.
bool HasOpenProjectRight(const TBrowserClient& client, uint8_t category, uint8_t right) {
  return client.Permissions.HasRight(client.GetUserId(), client.CurrentProjectId, category, right);
}

// The records split by kind, in the order the commands send them.
struct TRecordsByKind {
  std::vector<const TEnumBookmark*> Bookmarks;
  std::vector<const TEnumSnippet*> Snippets;
  std::vector<const TEnumResource*> Resources;
};

// Keeps the selection's order within each kind; a record that holds none of the three is dropped.
// The pointers still belong to the client's lists.
TRecordsByKind SplitByKind(const std::vector<TProjectRecord>& records) {
  TRecordsByKind split;
  for (const TProjectRecord& record : records) {
    if (auto* const* bookmark = std::get_if<const TEnumBookmark*>(&record))
      split.Bookmarks.push_back(*bookmark);
    else if (auto* const* snippet = std::get_if<const TEnumSnippet*>(&record))
      split.Snippets.push_back(*snippet);
    else if (auto* const* resource = std::get_if<const TEnumResource*>(&record))
      split.Resources.push_back(*resource);
  }
  return split;
}

// The records of a split held across a question by their ids: the lists they
// are in may free them meanwhile (a deletion elsewhere, a lost connection).
struct THeldRecords {
  TSessionMark Session;
  std::vector<TLiveRef<const TEnumBookmark>> Bookmarks;
  std::vector<TLiveRef<const TEnumSnippet>> Snippets;
  std::vector<TLiveRef<const TEnumResource>> Resources;
  // Copied, because a record that has gone can no longer tell its name.
  std::vector<std::string> Names;  // bookmarks, snippets, then resources, as the user knows them
};

// Holds the split's records: the bookmarks, snippets and resources of the
// client's lists of these projects.
THeldRecords HoldRecords(const TBrowserClient& client, const TRecordsByKind& split, int32_t bookmarksProject,
                         int32_t snippetsProject, int32_t resourcesProject) {
  // Has to run before the dialog opens, while the split's pointers are still good. Names grows in
  // step with the references, which LookUpAgain relies on.
  THeldRecords held{TSessionMark(client), {}, {}, {}, {}};
  for (const TEnumBookmark* bookmark : split.Bookmarks) {
    held.Bookmarks.push_back(SessionRecord(held.Session, client.Bookmarks, bookmarksProject, bookmark->Id));
    held.Names.push_back(bookmark->Description);
  }
  for (const TEnumSnippet* snippet : split.Snippets) {
    // A snippet list is found by a pair, the project id and 0, where the other two kinds need the
    // project id alone.
    held.Snippets.push_back(
        SessionRecord(held.Session, client.Snippets, std::pair<int32_t, int32_t>(snippetsProject, 0), snippet->Id));
    held.Names.push_back(snippet->Caption);
  }
  for (const TEnumResource* resource : split.Resources) {
    held.Resources.push_back(SessionRecord(held.Session, client.Resources, resourcesProject, resource->Id));
    held.Names.push_back(resource->Description);
  }
  return held;
}

// The held records as their lists have them now; false, and the user told
// which went (or that the connection was lost), when any has gone.
bool LookUpAgain(const THeldRecords& held, TRecordsByKind& split) {
  TRecordsByKind now;
  // Counts the records found across all three kinds, and the || chain stops at the first loss.
  // With 2 bookmarks found and the first snippet gone it is 2, and Names[2] is that snippet's
  // caption.
  size_t at = 0;
  auto take = [&](const auto& refs, auto& into) {
    for (const auto& ref : refs) {
      const auto* record = ref.Get();
      if (!record) return false;
      into.push_back(record);
      ++at;
    }
    return true;
  };
  if (!take(held.Bookmarks, now.Bookmarks) || !take(held.Snippets, now.Snippets) ||
      !take(held.Resources, now.Resources)) {
    TellGone(held.Session, held.Names[at]);
    return false;
  }
  // The caller's split is replaced only when every record was found, so it never holds a mix of
  // old and new pointers.
  split = std::move(now);
  return true;
}

void AppendId(std::string& packed, int32_t id) {
  // Four bytes, lowest first: id 258 becomes 02 01 00 00. The unsigned cast keeps the shift well
  // defined for a negative id.
  for (int i = 0; i < 4; ++i) packed.push_back(static_cast<char>((static_cast<uint32_t>(id) >> (8 * i)) & 0xFF));
}

template <class List>
std::string ListBlock(const List& list) {
  TMemoryStream s;
  list.SaveToStream(s);
  return s.TakeData();
}

// Packs the ids of the items the author lock lets go; counts the others.
template <class Item, class Creator>
std::string KeptIds(const std::vector<const Item*>& items, const TOpenProjectFacts& project, int32_t user,
                    Creator creatorOf, int& skipped) {
  std::string packed;
  for (const Item* item : items) {
    // True means the item may go, so its id joins the deletion. Three items with one locked give 8
    // bytes and add 1 to skipped.
    if (AuthorLockKeeps(project.Flags, project.Author, user, creatorOf(*item)))
      AppendId(packed, item->Id);
    else
      ++skipped;
  }
  return packed;
}

}  // namespace projects_items

using namespace projects_items;

bool OpenProjectFacts(const TBrowserClient& client, TOpenProjectFacts& project) {
  // False when the current project's facts cannot be had; the commands below then end without a
  // message.
  return ProjectFactsOf(client, client.CurrentProjectId, project);
}

void OpenNodeListItem(THooks& hub, const TProjectRecord& record, TItemOpen how) {
  // A snippet's source page opens in a new window whatever the caller asked for, and a resource
  // does nothing here.
  if (auto* const* bookmark = std::get_if<const TEnumBookmark*>(&record))
    OpenUrl(hub, (*bookmark)->Url, how, (*bookmark)->PageFlags);
  else if (auto* const* snippet = std::get_if<const TEnumSnippet*>(&record))
    OpenUrl(hub, (*snippet)->SourceUrl, TItemOpen::NewWindow, 0);
}

void OpenOpenProjectItem(THooks& hub, TBrowserClient& client, const TProjectRecord& record, TItemOpen how) {
  if (auto* const* bookmark = std::get_if<const TEnumBookmark*>(&record)) {
    OpenUrl(hub, (*bookmark)->Url, how, (*bookmark)->PageFlags);
  } else if (auto* const* snippet = std::get_if<const TEnumSnippet*>(&record)) {
    // In the open project a snippet is shown in the snippet box by its id, not as its source page;
    // the sub-code adds 0x80 << 8, or 0x8000.
    hub.Fire(hkSnippetBox + (kSnippetBoxShow << 8), (*snippet)->Id, {});
  } else if (auto* const* resource = std::get_if<const TEnumResource*>(&record)) {
    TOpenProjectFacts project;
    if (!OpenProjectFacts(client, project)) return;
    // Only resources need a right to be opened here, because viewing one starts a download.
    if (!HasOpenProjectRight(client, pcResources, prView)) {
      DoError(kResourceViewRight, 0, PrivilegeText("Resource", "view", project.Name));
      return;
    }
    ProjectsServices().DownloadAndView(client, project.Id, **resource, kViewMode, kViewFlags);
  }
}

void AddItemsToOpenProject(TBrowserClient& client, const std::vector<TProjectRecord>& records,
                           int32_t listProjectId, const TTransferCategoryChooser& chooseCategory) {
  TRecordsByKind split = SplitByKind(records);
  if (split.Bookmarks.empty() && split.Snippets.empty() && split.Resources.empty()) {
    MessageDlg("Select item(s) to add", TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  TOpenProjectFacts project;
  if (!OpenProjectFacts(client, project) || !chooseCategory) return;
  int32_t category = 0;
  std::string categoryName;
  // All three kinds come from the one listed project. They are held before the category dialog,
  // which may stay open for long.
  const THeldRecords held = HoldRecords(client, split, listProjectId, listProjectId, listProjectId);
  if (!chooseCategory(project.Id, category, categoryName)) return;
  if (!LookUpAgain(held, split)) return;
  // Only a new category travels by name.
  categoryName = category < 0 ? Trim(categoryName) : std::string();
  // Every copy is made now: a refusal's box below runs a loop of its own.
  TEnumBookmarks bookmarks;
  // The chosen category is handed to each copy. The lists made here are separate from the
  // client's, so the originals stay as they are.
  for (const TEnumBookmark* bookmark : split.Bookmarks) bookmarks.AddCopy(BookmarkCopyForAdd(*bookmark, category));
  TEnumSnippets snippets;
  for (const TEnumSnippet* snippet : split.Snippets) snippets.AddCopy(SnippetCopyForAdd(*snippet, category));
  TEnumResources resources;
  for (const TEnumResource* resource : split.Resources)
    resources.AddCopy(ResourceCopyForAdd(*resource, category, listProjectId));
  // Each kind is tested and sent by itself: without the right to add bookmarks, the snippets and
  // resources still go.
  if (bookmarks.Count() > 0) {
    if (!HasOpenProjectRight(client, pcBookmarks, prAdd))
      DoError(kBookmarkAddRight, 0, PrivilegeText("Bookmark", "add", project.Name));
    else
      client.BookmarkAddBlock(project.Id, ListBlock(bookmarks), categoryName, 0);
  }
  if (snippets.Count() > 0) {
    if (!HasOpenProjectRight(client, pcSnippets, prAdd))
      DoError(kSnippetAddRight, 0, PrivilegeText("Snippet", "add", project.Name));
    else
      client.SnippetAddBlock(project.Id, ListBlock(snippets), categoryName);
  }
  if (resources.Count() > 0) {
    if (!HasOpenProjectRight(client, pcResources, prAdd))
      DoError(kResourceAddRight, 0, PrivilegeText("Resource", "add", project.Name));
    else
      client.ResourceAddBlock(project.Id, ListBlock(resources), categoryName);
  }
}

void DeleteOpenProjectItems(TBrowserClient& client, const std::vector<TProjectRecord>& records,
                            const TListProjects& lists) {
  TRecordsByKind split = SplitByKind(records);
  const size_t count = split.Bookmarks.size() + split.Snippets.size() + split.Resources.size();
  if (count == 0) {
    MessageDlg("Select item(s) to delete", TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  TOpenProjectFacts project;
  if (!OpenProjectFacts(client, project)) return;
  // Decides both the wording of the question and the mode sent, so the user confirms what is then
  // done.
  const bool permanent = client.IsAdministrator() || project.Personal;
  const std::string question =
      fmt::sprintf(permanent ? "Permanently delete %d item(s) ?" : "Delete %d item(s) ?", static_cast<int>(count));
  // Bookmarks and snippets may come from another project's list, resources only from the open one.
  // With lists.Bookmarks 7 and open project 5, bookmarks are looked up in 7 and resources in 5.
  // The requests below choose the project the same way and must stay in step.
  const THeldRecords held = HoldRecords(client, split, lists.Bookmarks > 0 ? lists.Bookmarks : project.Id,
                                        lists.Snippets > 0 ? lists.Snippets : project.Id, project.Id);
  if (MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  // From here split points to the records as they are after the question; the old pointers must
  // not be used again.
  if (!LookUpAgain(held, split)) return;
  const uint8_t mode = permanent ? kDeleteForGood : kMarkDeleted;
  const int32_t user = client.GetUserId();
  // The ids are read now: a refusal's box below runs a loop of its own.
  int lockedBookmarks = 0, lockedSnippets = 0, lockedResources = 0;
  const std::string bookmarkIds =
      KeptIds(split.Bookmarks, project, user, [](const TEnumBookmark& b) { return b.CreatorId; }, lockedBookmarks);
  const std::string snippetIds =
      KeptIds(split.Snippets, project, user, [](const TEnumSnippet& s) { return s.CreatorId; }, lockedSnippets);
  const std::string resourceIds =
      KeptIds(split.Resources, project, user, [](const TEnumResource& r) { return r.CreatorId; }, lockedResources);
  // Counts locked items only for kinds the user may delete, as a refused kind has had its own
  // message. Two locked bookmarks without the delete right and one locked snippet with it report
  // 1.
  int skipped = 0;
  if (!split.Bookmarks.empty()) {
    if (!HasOpenProjectRight(client, pcBookmarks, prDelete)) {
      DoError(kBookmarkDeleteRight, 0, PrivilegeText("Bookmark", "delete", project.Name));
    } else {
      skipped += lockedBookmarks;
      // With every item locked the id string is empty, and no request is sent.
      if (!bookmarkIds.empty())
        client.BookmarkDeletePend(lists.Bookmarks > 0 ? lists.Bookmarks : project.Id, bookmarkIds, mode);
    }
  }
  if (!split.Snippets.empty()) {
    if (!HasOpenProjectRight(client, pcSnippets, prDelete)) {
      DoError(kSnippetDeleteRight, 0, PrivilegeText("Snippet", "delete", project.Name));
    } else {
      skipped += lockedSnippets;
      if (!snippetIds.empty()) client.SnippetDelete(lists.Snippets > 0 ? lists.Snippets : project.Id, snippetIds, mode);
    }
  }
  if (!split.Resources.empty()) {
    if (!HasOpenProjectRight(client, pcResources, prDelete)) {
      DoError(kResourceDeleteRight, 0, PrivilegeText("Resource", "delete", project.Name));
    } else {
      skipped += lockedResources;
      if (!resourceIds.empty()) client.ResourceDeletePend(project.Id, resourceIds, mode);
    }
  }
  // Told once for all kinds, after the requests have gone out, so the box does not hold them up.
  if (skipped > 0)
    MessageDlg(fmt::sprintf("%d items could not be deleted due to author lock", skipped), TMsgDlgType::Information,
               QMessageBox::Ok);
}

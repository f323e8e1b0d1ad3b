/*
 * Feeds bookmarks into a tree whose folders, order and filter come from callbacks. Single
 * additions, the full fill and the sliced fill all end in AddOrUpdate, which asks the filter, then
 * the folder, and only then replaces the node. The selection is remembered as id and stamp instead
 * of as a node, because nodes are re-created on every update. SetBookmarks must come before a fill
 * or a restored selection, as both do nothing without a list.
 */
#include "workspace/BookmarkTVProxy.h"

#include <fmt/printf.h>

#include "rpc/CollectionDisplay.h"
#include "workspace/ItemTips.h"

namespace {

const TTreeTexts kBookmarkTreeTexts = {
    "You have reached the end of project bookmarks",
    "You have reached the start of project bookmarks",
    "Finished searching bookmarks",
    "Categorizing entries...",
};

// The text may be a reference into the bookmark itself, so it is good only as long as the record
// lives.
const std::string& ShownText(const TEnumBookmark& bookmark) {
  return bookmark.Description.empty() ? bookmark.Url : bookmark.Description;
}

}  // namespace

TBookmarkTVProxy::TBookmarkTVProxy(QTreeWidget* tree, QTreeWidgetItem* root, THooks* hub)
    : THistoryTreeProxy(tree, root, vmByCategory, kBookmarkTreeTexts, TChangeRules::Trees, hub) {}

TBookmarkTVProxy::~TBookmarkTVProxy() {
  // Done here, while this class's overrides and callbacks still exist; once the base destructor
  // runs, virtual calls no longer reach them.
  DetachCollection();
}

void TBookmarkTVProxy::SetBookmarks(const TEnumBookmarks* bookmarks, const TProjectCategories* categories) {
  fBookmarks = bookmarks;
  // Without bookmarks the categories are dropped too, so no tip is built from the list of a
  // project that was let go.
  fCategories = bookmarks ? categories : nullptr;
  AttachItems(bookmarks, hidBookmarks, fCategories);
}

const TEnumBookmark* TBookmarkTVProxy::GetSelectedBookmark() {
  return TItemTree::RecordOf(Nodes().Selected()).Bookmark();
}

void TBookmarkTVProxy::AssignSettings(IHistoryProxy* source) {
  if (source) THistoryTreeProxy::AssignSettings(source);
}

// ---- records -----------------------------------------------------------------

void TBookmarkTVProxy::AddOrUpdate(const TEnumBookmark& bookmark) {
  // The creator is added before the filter is asked, so a user whose bookmarks are all filtered
  // out is still known.
  AddUser(bookmark.CreatorId);
  bool accept = true;
  if (OnFilter) OnFilter(bookmark, accept);
  if (!accept) {
    // A bookmark that passed earlier may fail after a change, so refusing it also takes away the
    // node it may have.
    RemoveRecord(&bookmark, true);
    return;
  }
  const TProxyRecord record(&bookmark);
  if (!GetFolder(record)) return;  // no folder: an existing node stays where it is
  bool wasSelected = false;
  if (QTreeWidgetItem* old = Nodes().ItemNode(&bookmark)) {
    wasSelected = Nodes().Selected() == old;
    RemoveRecord(&bookmark, true);
  }
  // Fetched again after the removal, so that no folder pointer is held across it.
  TNodeFolder* folder = GetFolder(record);
  if (!folder) return;
  QTreeWidgetItem* node = Nodes().InsertItem(folder, record, NodeCaption(ShownText(bookmark)));
  // The old node is gone and its selection with it; the new node is selected and the listeners are
  // told of the record again.
  if (wasSelected) {
    Nodes().Select(node);
    RaiseSelect(record);
  }
  Nodes().SetImage(node, UrlImageIndex(bookmark.Url, bookmark.PageFlags), BookmarkStateImageIndex(bookmark));
}

void TBookmarkTVProxy::ItemAdded(intptr_t data) {
  if (const auto* bookmark = reinterpret_cast<const TEnumBookmark*>(data)) AddOrUpdate(*bookmark);
}

void TBookmarkTVProxy::ItemDeleted(intptr_t data) {
  if (data) RemoveRecord(reinterpret_cast<const void*>(data), true);
}

int32_t TBookmarkTVProxy::RecordTotal() { return fBookmarks ? fBookmarks->Count() : 0; }

void TBookmarkTVProxy::AddEvery(const std::function<void()>& step) {
  if (!fBookmarks) return;
  for (int i = 0; i < fBookmarks->Count(); ++i) {
    // The step follows every bookmark, including those the filter refused, so the steps add up to
    // RecordTotal.
    AddOrUpdate(*fBookmarks->GetItem(i));
    step();
  }
}

bool TBookmarkTVProxy::AddFrom(TFillCursor& cursor, const std::function<bool()>& step) {
  return FeedFrom(fBookmarks, cursor, step, [this](const TEnumBookmark& bookmark) { AddOrUpdate(bookmark); });
}

// ---- the window's callbacks ----------------------------------------------------

bool TBookmarkTVProxy::NameFolder(const TProxyRecord& record, std::string& name, int32_t& builtIn, int32_t& key) {
  const TEnumBookmark* bookmark = record.Bookmark();
  // False means that no folder was named, either because there is no callback or because the
  // record is not a bookmark.
  if (!OnGetFolder || !bookmark) return false;
  OnGetFolder(*bookmark, name, builtIn, key);
  return true;
}

int TBookmarkTVProxy::CompareItems(const TProxyRecord& existing, const TProxyRecord& placed) {
  // Stays 0, which ranks the two as equal, when there is no callback or one side is not a
  // bookmark.
  int32_t result = 0;
  if (OnCompare && existing.Bookmark() && placed.Bookmark()) OnCompare(*existing.Bookmark(), *placed.Bookmark(), result);
  return result;
}

// ---- selection -------------------------------------------------------------------

void TBookmarkTVProxy::GetSelection(TProxySelection& selection) {
  const TEnumBookmark* bookmark = GetSelectedBookmark();
  // An id of -1 stands for no selection, and SetSelection ignores negative ids. The stamp is then
  // left as the caller had it.
  selection.Id = bookmark ? bookmark->Id : -1;
  if (bookmark) selection.Stamp = bookmark->LastModified;
}

void TBookmarkTVProxy::SetSelection(const TProxySelection& selection) {
  if (!fBookmarks || selection.Id < 0) return;
  // Remembered before the node is looked for: if the bookmark has no node yet, SelectRemembered
  // can try again later with the same selection.
  fSelection = selection;
  const TEnumBookmark* bookmark = fBookmarks->FindById(selection.Id);
  // Only a node the bookmark already has is selected: no folder is made
  // for the sake of a selection.
  QTreeWidgetItem* node = bookmark ? Nodes().ItemNode(bookmark) : nullptr;
  if (!node) return;
  Nodes().Select(node);
  RaiseSelect(TProxyRecord(bookmark));
}

void TBookmarkTVProxy::RememberSelection(const TProxyRecord& record) {
  // A record that is not a bookmark, such as none at all, leaves the remembered selection as it
  // was.
  if (const TEnumBookmark* bookmark = record.Bookmark()) {
    fSelection.Id = bookmark->Id;
    fSelection.Stamp = bookmark->LastModified;
  }
}

// ---- texts -------------------------------------------------------------------

std::string TBookmarkTVProxy::UrlOf(const TProxyRecord& record) {
  return record.Bookmark() ? record.Bookmark()->Url : std::string();
}

std::string TBookmarkTVProxy::HintOf(const TProxyRecord& record, bool) {
  return record.Bookmark() ? fmt::sprintf("Visit %s", record.Bookmark()->Description) : std::string();
}

std::string TBookmarkTVProxy::ItemTipOf(const TProxyRecord& record) {
  if (!record.Bookmark()) return {};
  return BookmarkTipText(*record.Bookmark(), kBookmarkTipTemplate, GetRatingMode(), Users, fCategories);
}

// In category mode, a folder "News" with 3 children gives "Bookmarks in category News - 3
// bookmark(s)". A view mode outside the three cases leaves the label empty.
std::string TBookmarkTVProxy::FolderTipOf(const TNodeFolder& folder) {
  const char* label = "";
  switch (GetViewMode()) {
    case vmByCategory:
      label = "Bookmarks in category";
      break;
    case vmBySite:
      label = "Bookmarks at site";
      break;
    case vmByDate:
      label = "Bookmarks created starting week";
      break;
    default:
      break;
  }
  return fmt::sprintf("%s %s - %d bookmark(s)", label, folder.Name, static_cast<int>(folder.Children.size()));
}


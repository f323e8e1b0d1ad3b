/*
 * Shows a project's bookmarks, snippets and resources together in one tree. The history base
 * follows the bookmarks and categories, and two TFeed adapters follow the other lists; their
 * events meet in AddOrUpdate, DropRecord and ListLoaded. SetData stores the four lists, empties
 * the view, attaches everything and rebuilds once, with fAttaching holding back the rebuilds that
 * load events would start meanwhile. The host's callbacks filter the records, name their folders
 * and order them.
 */
#include "workspace/ItemsTVProxy.h"

#include <fmt/printf.h>

#include "rpc/CollectionDisplay.h"
#include "ui/adapters/ResourceRVProxy.h"
#include "workspace/ItemIcons.h"
#include "workspace/ReplicaProject.h"
#include "workspace/ItemTips.h"

namespace {

// Caption (with its fallback) and user of a record of the three kinds.
bool CaptionAndUser(const TProxyRecord& record, std::string& caption, int32_t& user) {
  if (const TEnumBookmark* b = record.Bookmark()) {
    caption = b->Description.empty() ? b->Url : b->Description;
    user = b->CreatorId;
  } else if (const TEnumSnippet* s = record.Snippet()) {
    caption = s->Caption.empty() ? s->SourceUrl : s->Caption;
    user = s->CreatorId;
  } else if (const TEnumResource* r = record.Resource()) {
    caption = r->Description.empty() ? ResourceFileName(*r) : r->Description;
    user = r->CreatorId;
  } else {
    return false;
  }
  // False also when both the caption and its fallback are empty; user has been set by then all the
  // same. A bookmark without a Description passes with its Url as caption.
  return !caption.empty();
}

}  // namespace

const TTreeTexts TItemsTVProxy::kTexts = {
    "You have reached the end of project items",
    "You have reached the start of project items",
    "Finished searching project items",
    "Categorizing entries...",
};

// Follows one more list of the tree (snippets or resources) on its hook id.
class TItemsTVProxy::TFeed : public THubAdapter {
 public:
  TFeed(TItemsTVProxy& owner, THooks* hub, TProxyRecordKind kind) : THubAdapter(hub), fOwner(owner), fKind(kind) {}
  // Shutdown runs in this destructor because the overrides below, which call into the owner, are
  // gone once the base destructor starts.
  ~TFeed() override { Shutdown(); }

 protected:
  void ItemAdded(intptr_t data) override { fOwner.AddOrUpdate(Record(data)); }
  void ItemUpdated(intptr_t data) override { fOwner.AddOrUpdate(Record(data)); }
  void ItemDeleted(intptr_t data) override {
    // Only the address is passed on, as the key of the node to drop.
    if (data) fOwner.DropRecord(reinterpret_cast<const void*>(data));
  }
  void BeginUpdate() override { fOwner.Nodes().BeginUpdate(); }
  void EndUpdate() override { fOwner.Nodes().EndUpdate(); }
  void Loaded() override { fOwner.ListLoaded(); }
  // The mask drops the low byte, so 0xFF00 leaves just the part that is compared with ccPreClear.
  // Waiting for the clear itself would leave nodes pointing at freed records.
  void OtherChange(int32_t change, intptr_t, const std::string&) override {
    // The list frees its records between pre-clear and clear.
    if ((change & 0xFF00) == ccPreClear) fOwner.ClearView();
  }

 private:
  // An event carries a bare address, and fKind alone decides its type. A feed must therefore be
  // attached only to the list that matches the kind it was built with.
  TProxyRecord Record(intptr_t data) const {
    if (fKind == TProxyRecordKind::Snippet) return TProxyRecord(reinterpret_cast<const TEnumSnippet*>(data));
    return TProxyRecord(reinterpret_cast<const TEnumResource*>(data));
  }

  TItemsTVProxy& fOwner;
  TProxyRecordKind fKind;
};

TItemsTVProxy::TItemsTVProxy(QTreeWidget* tree, QTreeWidgetItem* root, THooks* hub)
    : THistoryTreeProxy(tree, root, vmByCategory, kTexts, TChangeRules::ItemTrees, hub),
      fSnippetFeed(std::make_unique<TFeed>(*this, hub, TProxyRecordKind::Snippet)),
      fResourceFeed(std::make_unique<TFeed>(*this, hub, TProxyRecordKind::Resource)) {
  // The two feeds have only stored a reference to this object so far; AttachAll connects them to
  // their lists.
  FollowClicks();
}

TItemsTVProxy::~TItemsTVProxy() {
  // The feeds go while the tree and the base are still whole, since their events use both. Left to
  // the automatic member cleanup, they would outlive this destructor's DetachCollection call.
  EndBatch();
  fSnippetFeed.reset();
  fResourceFeed.reset();
  DetachCollection();
}

// ---- lists -------------------------------------------------------------------

void TItemsTVProxy::AttachAll() {
  // While this counter is above zero, ListLoaded and CategoriesLoaded do nothing, so load events
  // raised during the attaching cannot rebuild from a half-attached set of lists.
  ++fAttaching;
  // A list's own HookId wins when it is not 0; a missing list or an id of 0 falls back to the
  // standard one. The other three lists follow the same rule.
  const int32_t categoryHookId = fCategories && fCategories->HookId ? static_cast<int32_t>(fCategories->HookId) : hidCategories;
  Attach(fBookmarks, fBookmarks && fBookmarks->HookId ? static_cast<int32_t>(fBookmarks->HookId) : hidBookmarks,
         fCategories, categoryHookId);
  fSnippetFeed->Attach(fSnippets, fSnippets && fSnippets->HookId ? static_cast<int32_t>(fSnippets->HookId) : hidSnippets);
  fResourceFeed->Attach(fResources,
                        fResources && fResources->HookId ? static_cast<int32_t>(fResources->HookId) : hidResources);
  --fAttaching;
  // Runs after the counter has dropped again, as the one rebuild for all the lists.
  Rebuild();
}

void TItemsTVProxy::SetData(const TEnumBookmarks* bookmarks, const TEnumSnippets* snippets,
                            const TProjectCategories* categories, const TEnumResources* resources) {
  fBookmarks = bookmarks;
  fSnippets = snippets;
  fCategories = categories;
  fResources = resources;
  // The old nodes go before the new lists are attached, since they point at records of the
  // previous ones.
  ClearView();
  AttachAll();
}

// Each of these setters passes the other three lists on unchanged, which still clears, reattaches
// and rebuilds everything. To change several lists, call SetData once.
void TItemsTVProxy::SetBookmarks(const TEnumBookmarks* bookmarks) { SetData(bookmarks, fSnippets, fCategories, fResources); }
void TItemsTVProxy::SetSnippets(const TEnumSnippets* snippets) { SetData(fBookmarks, snippets, fCategories, fResources); }
void TItemsTVProxy::SetResources(const TEnumResources* resources) { SetData(fBookmarks, fSnippets, fCategories, resources); }
void TItemsTVProxy::SetCategories(const TProjectCategories* categories) { SetData(fBookmarks, fSnippets, categories, fResources); }

void TItemsTVProxy::ListLoaded() {
  if (fAttaching == 0) Rebuild();
}

void TItemsTVProxy::Loaded() { ListLoaded(); }

int32_t TItemsTVProxy::GetSourceKey() {
  // The first id that is not 0 wins, in the order bookmarks, snippets, resources: ids 0, 7 and 9
  // give 7.
  for (const int32_t id : {ReplicaProjectId(fBookmarks), ReplicaProjectId(fSnippets), ReplicaProjectId(fResources)})
    if (id) return id;
  return 0;
}

void TItemsTVProxy::SetViewMode(int32_t mode) {
  if (mode == GetViewMode()) return;
  THistoryTreeProxy::SetViewMode(mode);
  if (!Collection()) Rebuild();  // the snippets or resources may be attached without bookmarks
}

// ---- records -----------------------------------------------------------------

TItemsTVProxy::TAdmit TItemsTVProxy::Admit(const TProxyRecord& record, std::string& caption) {
  int32_t user = 0;
  if (!CaptionAndUser(record, caption, user)) return TAdmit::Ignored;
  // The user is added before the filter is asked, so users of filtered-out records are noted too.
  // The caller must keep the two refusals apart: Ignored leaves an existing node alone,
  // FilteredOut removes it.
  AddUser(user);
  bool accept = true;
  if (OnFilter) OnFilter(record, accept);
  return accept ? TAdmit::Shown : TAdmit::FilteredOut;
}

void TItemsTVProxy::Dress(QTreeWidgetItem* node, const TProxyRecord& record) {
  if (const TEnumResource* resource = record.Resource()) {
    Nodes().SetImage(node, kResourceIconImage);
    node->setIcon(0, ResourceNodeIcon(Editor, *resource, kResourceIconImage));
  } else {
    // Admit lets only three kinds through, so what is neither a resource nor a bookmark is a
    // snippet here.
    Nodes().SetImage(node, record.Bookmark() ? kBookmarkNodeImage : kSnippetNodeImage);
  }
}

void TItemsTVProxy::AddOrUpdate(const TProxyRecord& record) {
  // During a batch NoteLate may take the record over, and then nothing more is done with it here.
  if (fBatch && NoteLate(record)) return;
  std::string caption;
  const TAdmit admit = Admit(record, caption);
  if (admit == TAdmit::Ignored) return;
  if (admit == TAdmit::FilteredOut) {
    RemoveRecord(record.Ptr, true);
    return;
  }
  // Asked before anything is removed, so a record for which no folder is found keeps the node it
  // has.
  if (!GetFolder(record)) return;
  // Opened only after the early returns, so that this bracket is closed on every path.
  Nodes().BeginUpdate();
  bool wasSelected = false;
  if (QTreeWidgetItem* old = Nodes().ItemNode(record.Ptr)) {
    // Has to be read before the removal, because deleting a selected node leaves no selection
    // behind.
    wasSelected = Nodes().Selected() == old;
    RemoveRecord(record.Ptr, true);
  }
  // The folder is looked up again because the removal may have deleted the one found above: a
  // record that was its folder's only item leaves it empty.
  if (TNodeFolder* folder = GetFolder(record)) {
    QTreeWidgetItem* node = Nodes().InsertItem(folder, record, NodeCaption(caption));
    if (wasSelected) {
      Nodes().Select(node);
      // Select works quietly, so the selection of the new node has to be reported separately.
      RaiseNodeSelected(node);
    }
    Dress(node, record);
  }
  Nodes().EndUpdate();
}

// Only bookmarks arrive here; snippets and resources come in through their feeds.
void TItemsTVProxy::ItemAdded(intptr_t data) { AddOrUpdate(TProxyRecord(reinterpret_cast<const TEnumBookmark*>(data))); }

void TItemsTVProxy::ItemDeleted(intptr_t data) {
  if (data) DropRecord(reinterpret_cast<const void*>(data));
}

int32_t TItemsTVProxy::RecordTotal() {
  // Counts the records in the lists, not the nodes: 3 bookmarks, no snippet list and 2 resources
  // give 5, even if the filter hides some.
  return (fBookmarks ? fBookmarks->Count() : 0) + (fSnippets ? fSnippets->Count() : 0) +
         (fResources ? fResources->Count() : 0);
}

void TItemsTVProxy::AddEvery(const std::function<void()>& step) {
  TFillCursor cursor;
  Feed(
      cursor,
      [&step] {
        // The constant true never asks Feed to pause, so one call runs through all three lists.
        step();
        return true;
      },
      [this](const TProxyRecord& record) { AddOrUpdate(record); });
}

bool TItemsTVProxy::Feed(TFillCursor& cursor, const std::function<bool()>& step,
                         const std::function<void(const TProxyRecord&)>& add) {
  // Each list from the cursor on; a list done, the next one from its start.
  // (The tree's slices never stop in the resources.)
  const auto next = [&cursor](int32_t list) { cursor = TFillCursor{0, nullptr, 0, list}; };
  // List says where to go on: 0 for bookmarks, 1 for snippets, beyond that the resources. A false
  // return leaves the cursor in the unfinished list, so a later call with the same cursor skips
  // the lists already done.
  if (cursor.List == 0) {
    if (!FeedFrom(fBookmarks, cursor, step, [&add](const TEnumBookmark& bookmark) { add(TProxyRecord(&bookmark)); }))
      return false;
    // Resets the whole cursor, not just List, so that a position in the bookmarks is not taken for
    // one in the snippets.
    next(1);
  }
  if (cursor.List == 1) {
    if (!FeedFrom(fSnippets, cursor, step, [&add](const TEnumSnippet& snippet) { add(TProxyRecord(&snippet)); }))
      return false;
    next(2);
  }
  // The resources, few and kept by id and revision, in one go.
  for (int i = 0; fResources && i < fResources->Count(); ++i) {
    add(TProxyRecord(static_cast<const TEnumResource*>(fResources->GetItem(i))));
    // The answer is ignored, so a false cannot stop the resources. As the cursor does not record
    // them either, calling again after a true return would add them a second time.
    step();
  }
  return true;
}

// ---- the window's callbacks ----------------------------------------------------

bool TItemsTVProxy::NameFolder(const TProxyRecord& record, std::string& name, int32_t& builtIn, int32_t& key) {
  // False means that no folder is named, so without this handler records get no place in the tree.
  if (!OnGetFolder) return false;
  OnGetFolder(record, name, builtIn, key);
  return true;
}

int TItemsTVProxy::CompareItems(const TProxyRecord& existing, const TProxyRecord& placed) {
  int32_t result = 0;
  // The existing item goes first, and a negative result puts the placed one after it. Without a
  // handler the result stays 0, which places a new item before its equals.
  if (OnCompare) OnCompare(existing, placed, result);
  return result;
}

void TItemsTVProxy::SelectFolderByKey(int32_t key) {
  TNodeFolder* folder = Nodes().FolderByKey(key);
  if (!folder) return;
  Tree()->scrollToItem(folder->Node);
  Nodes().SetExpanded(folder->Node, true);
  // A folder that is already selected is not selected again, so the call raises no second
  // selection for it.
  if (Nodes().Selected() != folder->Node) SelectByUser(folder->Node);
}

TProxyRecord TItemsTVProxy::GetSelectedRecord() {
  const TProxyRecord record = TItemTree::RecordOf(Nodes().Selected());
  // A selected folder also yields a record, which is swapped for an empty one so callers see items
  // only.
  return record.Folder() ? TProxyRecord() : record;
}

// ---- categories ----------------------------------------------------------------

void TItemsTVProxy::CategoriesLoaded() {
  // Skipped while attaching, as AttachAll rebuilds at its end anyway.
  if (fAttaching == 0) THistoryTreeProxy::CategoriesLoaded();
}

void TItemsTVProxy::CategoryListChange(int32_t change) {
  // In the other view modes the folders do not stand for categories, so clearing the category list
  // must not empty the tree.
  if (GetViewMode() != vmByCategory) return;
  if (change == ccClear) ClearView();
  else if (change == ccBeginUpdate) Nodes().BeginUpdate();
  else if (change == ccEndUpdate) Nodes().EndUpdate();
}

// ---- texts -------------------------------------------------------------------

std::string TItemsTVProxy::UrlOf(const TProxyRecord& record) {
  if (const TEnumBookmark* b = record.Bookmark()) return b->Url;
  if (const TEnumSnippet* s = record.Snippet()) return s->SourceUrl;
  if (const TEnumResource* r = record.Resource()) return ResourceSourceUrl(*r);
  return {};
}

void TItemsTVProxy::GetNextHint(std::string& text) {
  // Emptied first, so the caller's old text cannot remain where the base writes none.
  text.clear();
  THistoryTreeProxy::GetNextHint(text);
}

void TItemsTVProxy::GetPreviousHint(std::string& text) {
  text.clear();
  THistoryTreeProxy::GetPreviousHint(text);
}

std::string TItemsTVProxy::HintOf(const TProxyRecord& record, bool next) {
  if (const TEnumBookmark* b = record.Bookmark()) return fmt::sprintf("Visit bookmark '%s'", b->Description);
  if (const TEnumSnippet* s = record.Snippet()) return fmt::sprintf("View snippet '%s'", s->Caption);
  // Only resources have different wording for the two directions; next changes nothing for the
  // other kinds.
  if (const TEnumResource* r = record.Resource())
    return fmt::sprintf(next ? "Download and view resource '%s'" : "View resource '%s'", r->Description);
  return {};
}

std::string TItemsTVProxy::ItemTipOf(const TProxyRecord& record) {
  if (const TEnumBookmark* b = record.Bookmark())
    return BookmarkTipText(*b, kBookmarkTipTemplate, GetRatingMode(), Users, fCategories);
  if (const TEnumSnippet* s = record.Snippet()) return SnippetTipText(*s, kSnippetTipTemplate, Users);
  if (const TEnumResource* r = record.Resource()) return ResourceTipText(*r, kResourceTipTemplate, Users);
  return {};
}

std::string TItemsTVProxy::FolderTipOf(const TNodeFolder& folder) {
  const char* prefix = "";
  switch (GetViewMode()) {
    case vmByCategory:
      prefix = "Project items in category";
      break;
    case vmBySite:
      prefix = "Project items at site";
      break;
    case vmByDate:
      prefix = "Project items created starting week";
      break;
    default:
      break;
  }
  // The count covers the nodes in the folder, so filtered-out records are not in it. By category,
  // a folder Work with 3 nodes gives "Project items in category Work - 3 item(s)".
  return fmt::sprintf("%s %s - %d item(s)", prefix, folder.Name, static_cast<int>(folder.Children.size()));
}

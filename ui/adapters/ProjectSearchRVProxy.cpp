/*
 * Shows the search results of a project from up to four attached lists as rows of one report view.
 * Attaching a list subscribes to its hook and then feeds ListEvent a "loaded" event, so first
 * filling and later news take the same path. A large list coming into an empty model is noted in
 * slices over several GUI turns, with fLoad holding its progress; news of that list cancels the
 * slices and starts again. Texts, sort keys, filter and groups are all read through the shared
 * cursor, which has to be aimed at the record first.
 */
#include "ui/adapters/ProjectSearchRVProxy.h"

#include <fmt/printf.h>

#include <climits>

#include "ui/adapters/ReportModel.h"
#include "ui/adapters/TurnQueue.h"

namespace {
// Each list listens on the slot numbered like its TItemList value, and ilForumPosts is 3, so 4 is
// the first free slot.
constexpr int kSearchCategorySlot = 4;  // after the lists' slots
// Category ids are 32 bits wide, so this 64-bit minimum cannot coincide with one, not even with
// -1.
constexpr int64_t kOtherContentGroup = INT64_MIN;
constexpr uint8_t kHiddenResource = 0x80;
// Indexed by TProjectItemKind, so the order must follow that enum from 0 (resource) to 8 (forum
// post).
const char* const kKindNames[] = {"resource file", "snippet", "nav. history", "bookmark", "user",
                                  "todo task",     "blocked URL", "tour", "discussion topic"};
}  // namespace

// The cursor gets no category cache, so category names read "Unknown" until SetCategories supplies
// a list.
TProjectSearchRVProxy::TProjectSearchRVProxy(TReportView* view, const TEnumUsers* users, THooks* hub)
    : TProjectItemRows(view, hub, nullptr, users) {
  Construct();
}

TProjectSearchRVProxy::~TProjectSearchRVProxy() {
  // A queued slice captures this object, so it must be cancelled before the members go away. The
  // address of fLoad is the key under which it was requested.
  TTurnQueue::Gui().Cancel(&fLoad);
  OnChange = nullptr;
  for (int k = 0; k < kLists; ++k) StopListening(k);
  StopListening(kSearchCategorySlot);
}

// Field numbers are places in this table counted from 1, as field 0 is the icon. FieldText,
// SortKey and SetCategoryCaption use these numbers, so a change of order here must be followed
// there.
std::vector<TReportAdapter::TFieldSpec> TProjectSearchRVProxy::FieldTable() const {
  return {{"Description", 180}, {"Keywords", 60}, {"URL", 120},          {"Created", 95},
          {"User", 50},         {"Type", 40},     {"Last modified", 95}, {"Category", 100}};
}

// --- attaching ----------------------------------------------------------------

void TProjectSearchRVProxy::SetSnippets(const TEnumSnippets* list) { SetList(ilSnippets, list, hidSnippets); }
void TProjectSearchRVProxy::SetResources(const TEnumResources* list) { SetList(ilResources, list, hidResources); }
void TProjectSearchRVProxy::SetBookmarks(const TEnumBookmarks* list) { SetList(ilBookmarks, list, hidBookmarks); }
void TProjectSearchRVProxy::SetForumPosts(const TForumPosts* list) { SetList(ilForumPosts, list, hidForumPosts); }

// Replaces one attached list; attaching the same pointer again does nothing, so it does not
// reload.
void TProjectSearchRVProxy::SetList(TItemList kind, const void* list, int32_t hookId) {
  if (list == fLists[kind]) return;
  // Clears the old rows by the normal event path. This must come before fLists changes, because
  // ListEvent ignores a sender that is not the attached list.
  if (fLists[kind]) ListEvent(kind, const_cast<void*>(fLists[kind]), ccPreClear, 0);
  StopListening(kind);
  fLists[kind] = list;
  if (!list) return;
  ListenAlways(hookId, kind, [this, kind](void* sender, int32_t code, intptr_t data, const std::string&) {
    ListEvent(kind, sender, code, data);
  });
  // The fill comes after the pointer is stored and the listener is in place, again because
  // ListEvent checks the sender.
  ListEvent(kind, const_cast<void*>(list), ccLoaded, 0);
}

// Attaches the names and counts used for grouping. The cursor is switched even for null, so it
// does not go on reading a list that was detached.
void TProjectSearchRVProxy::SetCategories(const TProjectCategories* list) {
  if (list == fCategoryList) return;
  StopListening(kSearchCategorySlot);
  fCategoryList = list;
  fCursor.UseCategories(list);
  if (!list) return;
  ListenAlways(hidCategories, kSearchCategorySlot, [this](void* sender, int32_t code, intptr_t data, const std::string&) {
    CategoryListEvent(sender, code, data);
  });
}

// --- events -------------------------------------------------------------------

void TProjectSearchRVProxy::ListEvent(TItemList kind, void* sender, int32_t code, intptr_t data) {
  // News from any list other than the attached one is dropped.
  if (!sender || sender != fLists[kind]) return;
  const auto* rec = reinterpret_cast<const void*>(data);
  // The change is the second byte of the code and the low byte is ignored: 0x0312 would be handled
  // as 0x0300. Begin and end of update pass the check below, which keeps the model's nesting
  // balanced during a load.
  int32_t change = code & 0xFF00;
  // News of a list being loaded in slices: its load starts again (or, when
  // the list empties, ends).
  if (fLoad && fLoad->Kind == kind && change != ccBeginUpdate && change != ccEndUpdate) {
    CancelLoad();
    // CancelLoad has already taken out the rows noted so far, so an emptied list needs nothing
    // more.
    if (change == ccClear || change == ccPreClear) return;
    // The load holds raw pointers gathered at its start, and an add or delete makes that
    // collection out of date. The whole list is therefore gathered again.
    change = ccLoaded;
  }
  switch (change) {
    case ccAdd:
      AddRow(kind, rec);
      break;
    case ccUpdate:
      Model().ItemChanged(rec);
      Model().Invalidate();
      break;
    case ccDelete:
      RemoveRow(rec);
      break;
    case ccBeginUpdate:
      Model().BeginUpdate();
      break;
    case ccEndUpdate:
      Model().EndUpdate();
      break;
    case ccClear:
    case ccPreClear:
      Model().BeginUpdate();
      RemoveList(kind);
      Model().EndUpdate();
      break;
    case ccLoaded:
      // False means that the list is small or the model already holds items, and then everything
      // is loaded within one update.
      if (StartSlicedLoad(kind)) break;
      Model().BeginUpdate();
      // The list may have been shown before, so its old rows leave first; rows of the other lists
      // stay.
      RemoveList(kind);
      LoadKind(kind);
      Model().EndUpdate();
      break;
    default:
      break;
  }
}

// Keeps groups and captions in step with the attached category list.
void TProjectSearchRVProxy::CategoryListEvent(void* sender, int32_t code, intptr_t data) {
  if (!sender || sender != fCategoryList) return;
  switch (code & 0xFF00) {
    case ccAdd:
    case ccUpdate:
      Model().Refresh();  // names order the groups
      break;
    case ccDelete: {
      // Here the event carries the category's id as a number, not a record pointer as in
      // ListEvent.
      const auto id = static_cast<int32_t>(data);
      Model().BeginUpdate();
      // The items of the removed category are reported as changed, so that the model can place
      // them anew. This touches the model and not the row map, as ForEachRecord requires.
      ForEachRecord([&](const void* rec) {
        if (RecordCategory(rec) == id) Model().ItemChanged(rec);
      });
      Model().EndUpdate();
      break;
    }
    case ccLoaded:
      Fill();
      break;
    default:
      break;
  }
}

// Adds the items of a list without sorting out deleted or hidden ones; Filter decides about those,
// so a record can appear later when its flags change.
void TProjectSearchRVProxy::LoadKind(TItemList kind) {
  const void* list = fLists[kind];
  if (!list) return;
  auto load = [&](const auto* collection) {
    for (const auto& item : collection->Items()) AddRow(kind, item.get());
  };
  switch (kind) {
    case ilSnippets: load(static_cast<const TEnumSnippets*>(list)); break;
    case ilResources: load(static_cast<const TEnumResources*>(list)); break;
    case ilBookmarks: load(static_cast<const TEnumBookmarks*>(list)); break;
    default: load(static_cast<const TForumPosts*>(list)); break;
  }
}

// Starts a load over several turns if the model is empty, no other load is running and the list
// exceeds one slice. With FillSlice at 1000, a list of 1000 records is left to the caller and one
// of 1001 is sliced.
bool TProjectSearchRVProxy::StartSlicedLoad(TItemList kind) {
  const void* list = fLists[kind];
  if (!list || fLoad || Model().ItemCount() != 0) return false;
  auto load = std::make_unique<TLoad>();
  load->Kind = kind;
  auto gather = [&](const auto* collection) {
    load->Records.reserve(collection->Items().size());
    for (const auto& item : collection->Items()) load->Records.push_back(item.get());
  };
  switch (kind) {
    case ilSnippets: gather(static_cast<const TEnumSnippets*>(list)); break;
    case ilResources: gather(static_cast<const TEnumResources*>(list)); break;
    case ilBookmarks: gather(static_cast<const TEnumBookmarks*>(list)); break;
    default: gather(static_cast<const TForumPosts*>(list)); break;
  }
  if (load->Records.size() <= static_cast<size_t>(std::max(1, Model().FillSlice))) return false;
  // Makes room for all rows at once, so the map does not have to rehash in the middle of a slice.
  ReserveRows(load->Records.size());
  fLoad = std::move(load);
  TTurnQueue::Gui().Request(&fLoad, [this] { LoadSlice(); });
  return true;
}

// Notes one slice of rows and asks for another turn while records remain. With 2500 records and a
// slice of 1000 it runs three times, stopping at 1000, 2000 and 2500, and the third run hands the
// model everything.
void TProjectSearchRVProxy::LoadSlice() {
  TLoad& load = *fLoad;
  const size_t end = std::min(load.Records.size(), load.Next + static_cast<size_t>(std::max(1, Model().FillSlice)));
  for (; load.Next < end; ++load.Next) NoteRow(load.Kind, load.Records[load.Next]);
  if (load.Next < load.Records.size()) {
    TTurnQueue::Gui().Request(&fLoad, [this] { LoadSlice(); });
    return;
  }
  // Every row is noted: the model takes them all (an empty one in slices),
  // the list's in its own order, as loading them one by one adds them;
  // rows of other lists that came meanwhile it holds already.
  const std::unique_ptr<TLoad> done = std::move(fLoad);
  std::vector<const void*> all = std::move(done->Records);
  ForEachRecord([&](const void* rec) {
    // The map now also holds the rows just noted, which the model does not have yet. Asking the
    // model picks out the rows of other lists, so no record gets into the vector twice.
    if (Model().Contains(rec)) all.push_back(rec);
  });
  Model().ReplaceAll(all);
}

// Ends a running load. The kind is copied first because the reset destroys the object that holds
// it, and the rows noted so far are removed since the model was not given them.
void TProjectSearchRVProxy::CancelLoad() {
  if (!fLoad) return;
  const TItemList kind = fLoad->Kind;
  fLoad.reset();
  TTurnQueue::Gui().Cancel(&fLoad);
  RemoveList(kind);
}

// Rebuilds the rows within one model update. A running load is cancelled first, or its slices
// would go on after the rows were rebuilt here.
void TProjectSearchRVProxy::Fill() {
  CancelLoad();
  Model().BeginUpdate();
  RemoveAllRows();
  for (TItemList kind : {ilSnippets, ilResources, ilBookmarks}) LoadKind(kind);
  Model().EndUpdate();
}

// --- selection ----------------------------------------------------------------

void TProjectSearchRVProxy::SelectAll() { View()->selectAll(); }

// Returns an empty record in the middle of a model update, and also when the selected record is no
// row.
TProjectRecord TProjectSearchRVProxy::GetSelected() const {
  TItemList list;
  TProjectRecord record;
  if (Model().UpdateDepth() > 0 || !RowOf(GetSelectedRecord(), list, record)) return {};
  return record;
}

TProjectRecord TProjectSearchRVProxy::RowRecord(const void* rec) const {
  TItemList list;
  TProjectRecord record;
  return RowOf(rec, list, record) ? record : TProjectRecord();
}

// Keeps the order of the selected records but leaves out forum posts, so the result can be shorter
// than the selection.
std::vector<TProjectRecord> TProjectSearchRVProxy::GetSelectedList() const {
  std::vector<TProjectRecord> out;
  for (const void* rec : GetSelectedRecords()) {
    TItemList list;
    TProjectRecord record;
    if (RowOf(rec, list, record) && list != ilForumPosts) out.push_back(record);
  }
  return out;
}

// --- modes --------------------------------------------------------------------

void TProjectSearchRVProxy::SetUserMode(uint8_t mode) { SetMode(fUserMode, mode); }
void TProjectSearchRVProxy::SetKeywordMode(uint8_t mode) { SetMode(fKeywordMode, mode); }
void TProjectSearchRVProxy::SetRatingMode(uint8_t mode) { SetMode(fRatingMode, mode); }
void TProjectSearchRVProxy::SetAltKeywords(uint8_t flag) {
  fAltKeywords = flag;
  Model().Invalidate();
}

// Renames field 8, the category column.
void TProjectSearchRVProxy::SetCategoryCaption(const std::string& caption) {
  std::string& current = Model().Fields[8].Caption;
  if (current == caption) return;
  current = caption;
  // The signal covers the whole header, so the column's present position need not be found. The
  // lower bound of 0 avoids a last section of -1 when no columns are shown.
  Q_EMIT Model().headerDataChanged(Qt::Horizontal, 0, std::max(0, Model().columnCount() - 1));
  Model().Invalidate();
}

// A line that stands for no record gives -1, as does a record of a kind without a category.
int32_t TProjectSearchRVProxy::CategoryAtLine(int line) const {
  const void* rec = Model().RecordAt(View()->LineIndex(line));
  return rec ? RecordCategory(rec) : -1;
}

// --- texts through the cursor ---------------------------------------------------

int32_t TProjectSearchRVProxy::RecordCategory(const void* rec) const {
  if (!Aim(rec)) return -1;
  const int kind = fCursor.GetKind();
  return kind == pikResource || kind == pikSnippet || kind == pikBookmark || kind == pikUnbookmarked
             ? fCursor.GetCategoryId()
             : -1;
}

// A record that is no row gives an empty text, and so does field 0, which is drawn as an icon.
std::string TProjectSearchRVProxy::FieldText(const void* rec, int field) const {
  if (!Aim(rec)) return {};
  switch (field) {
    case 1: return fCursor.GetName();
    case 2: return fAltKeywords ? fCursor.GetAltKeywords() : fCursor.GetKeywords();
    case 3: return fCursor.GetURL();
    case 4: return DateText(fCursor.GetCreatedTime());
    // Mode 0 names the creator and any other mode the last user.
    case 5: return fUserMode == 0 ? fCursor.GetPioneerName() : fCursor.GetLastUserName();
    case 6: {
      const int kind = fCursor.GetKind();
      // The range check keeps pikNone (-1) from being used as an index.
      return kind >= 0 && kind <= pikForumPost ? kKindNames[kind] : std::string();
    }
    case 7: return DateText(fCursor.GetLastModified());
    case 8: return fCursor.GetCategoryName();
    default: return {};
  }
}

// Text columns sort by the text they show, so fields 2 and 5 follow the keyword and user modes.
// Dates sort by their time value with the newest first, since their display text need not sort in
// time order.
TReportSortKey TProjectSearchRVProxy::SortKey(const void* rec, int field) const {
  if (!Aim(rec)) return {};
  switch (field) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 8: return TextKey(FieldText(rec, field));
    case 4: return NewestFirstKey(fCursor.GetCreatedTime());
    case 7: return NewestFirstKey(fCursor.GetLastModified());
    case 6: return NumberKey(fCursor.GetKind());
    default: return {};
  }
}

// The built-in rules come first: deleted records, unbookmarked pages unless ShowUnbookmarked is
// set, and flagged resources are refused without asking OnFilterItem. The handler can therefore
// hide more records but not bring these back.
bool TProjectSearchRVProxy::Filter(const void* rec, int) const {
  if (!Aim(rec) || fCursor.IsDeleted()) return false;
  const int kind = fCursor.GetKind();
  if (kind == pikUnbookmarked && !ShowUnbookmarked) return false;
  if (kind == pikResource && (std::get<const TEnumResource*>(fCursor.Record)->Flags & kHiddenResource)) return false;
  // Starts as true, so a record stays when no handler is set or the handler leaves the value
  // alone.
  bool include = true;
  if (OnFilterItem) OnFilterItem(fCursor.Record, include);
  return include;
}

// Groups by category id. Forum posts, and records that are no row, share the one group for other
// content.
int64_t TProjectSearchRVProxy::GroupRef(const void* rec, int) const {
  if (!Aim(rec) || fCursor.GetKind() == pikForumPost) return kOtherContentGroup;
  return fCursor.GetCategoryId();
}

// The numbers come from the category record and not from the rows shown, so they can differ from
// what the filter leaves visible. A category "News" with 4 bookmarks, 2 snippets and no resources
// reads " News (Bookmarks: 4, Snippets: 2, Resources: 0)".
std::string TProjectSearchRVProxy::GroupCaption(const void* first, int, int count) const {
  if (!Aim(first) || fCursor.GetKind() == pikForumPost) return "Other project content";
  const std::string name = fCursor.GetCategoryName();
  // Without a category list, or without a record for the id, the plain name is used because there
  // are no counts to show.
  if (!fCategoryList) return name;
  const TProjectCategoryRec* c = fCategoryList->ItemOrDefault(fCursor.GetCategoryId());
  if (!c) return name;
  return fmt::sprintf(" %s (Bookmarks: %d, Snippets: %d, Resources: %d)", name, c->BookmarkCount, c->SnippetCount,
                      c->ResourceCount);
}

/*
 * Shows the deleted records of one project in a report view, seven kinds of them, and sends the
 * selected ones off in one batch. SetProject creates one replica per kind and listens to it;
 * ItemsEvent turns the replicas' events into rows, kept both in fRecords and in the report model.
 * Names, sort keys, groups and icons are all read through the one shared cursor, so a reader must
 * call Aim first. Release undoes SetProject and runs before another project opens and on
 * destruction.
 */
#include "ui/ProjectDeleteLogRVProxy.h"

#include <fmt/printf.h>

#include "ui/ProjectItems.h"

namespace {
// The replica kinds double as listening slots, so the category list takes one of its own. Release
// walks from 0 up to this number: it must stay the highest slot in use.
constexpr int kCategorySlot = 7;
// Indexed by the cursor's GetKind, so the order must follow the pik constants. Nav. History URLs
// and Users have an entry although no replica here lists them.
const char* const kKindPlurals[] = {"Resource Files", "Snippets", "Nav. History URLs",
                                    "Bookmarks",      "Users",    "ToDo Tasks",
                                    "Blocked URLs",   "Tours",    "Discussion Topics"};

std::string KindPlural(int kind) { return kind >= 0 && kind <= pikForumPost ? kKindPlurals[kind] : std::string(); }
}  // namespace

TProjectDeleteLogRVProxy::TProjectDeleteLogRVProxy(TReportView* view, TBrowserClient& client, THooks* hub)
    : TReportAdapter(view, hub), fClient(client), fCursor(&client.Categories, &client.Users) {
  Users = &client.Users;
  Construct();
}

TProjectDeleteLogRVProxy::~TProjectDeleteLogRVProxy() {
  // Without a handler, emptying the rows in Release cannot call back into the owner during
  // destruction.
  OnChange = nullptr;
  Release();
}

// Field numbers in FieldText and SortKey are one above the position here: Name is 1 and Deleted By
// is 5. Field 0 is the icon, painted by DrawField.
std::vector<TReportAdapter::TFieldSpec> TProjectDeleteLogRVProxy::FieldTable() const {
  return {{"Name", 180}, {"Category", 100}, {"Deletion Date", 150}, {"Item", 100}, {"Deleted By", 60}};
}

// --- the project --------------------------------------------------------------

void TProjectDeleteLogRVProxy::Release() {
  // The subscriptions end first, so no event reaches ItemsEvent while rows and replicas are taken
  // down.
  for (int slot = 0; slot <= kCategorySlot; ++slot) StopListening(slot);
  // The model and fRecords hold bare record pointers that came from the replicas, so both are
  // emptied before the replicas are destroyed.
  Model().RemoveAll();
  fRecords.clear();
  if (fCategories) fClient.Categories.Release(fCategories);
  if (fProject) fClient.Projects.Release(fProject);
  fReplicas = {};
  fSnippets.reset();
  fResources.reset();
  fBookmarks.reset();
  fBanned.reset();
  fTours.reset();
  fTasks.reset();
  fPosts.reset();
  fProjectId = 0;
}

void TProjectDeleteLogRVProxy::SetProject(const TEnumFolder* node) {
  if (fProjectId != 0) Release();
  fNode = node;
  // For null or any other kind of node the log stays empty and fProjectId stays 0.
  if (!node || (node->Kind != fkProject && node->Kind != fkScrapbook)) return;
  fProjectId = node->Id;

  fCursor.SetProject(fProjectId);
  fClient.Categories.Acquire(fProjectId, fCategories);
  const void* categories = fCategories;
  ListenAlways(fCategories->HookId, kCategorySlot, [this, categories](void* sender, int32_t, intptr_t, const std::string&) {
    // Only a repaint matter: Invalidate recomputes no keys, so the rows keep their places.
    if (sender == categories) Model().Invalidate();
  });

  const TReplicaContext context = fClient.ReplicaContext();
  fSnippets = std::make_unique<TEnumSnippets2>(context, kSnippetsDeleted);
  fSnippets->Flags = kSnippetsDeleted;
  fResources = std::make_unique<TEnumResources2>(context, true);
  fBookmarks = std::make_unique<TEnumBookmarks2>(context);
  fBookmarks->DeletedList = 1;
  fBanned = std::make_unique<TBannedURLs2>(context, true);
  fTours = std::make_unique<TEnumTours2>(context, true);
  // Unlike the other lists this one is given no switch for deleted records; the IsDeleted test in
  // ItemsEvent keeps live tasks out of the rows.
  fTasks = std::make_unique<TEnumTasks2>(context);
  fPosts = std::make_unique<TForumPosts2>(context, true);
  // Rows come from events alone, so each replica has its hook id and its listener before the
  // SetProject calls below; a record announced earlier would get no row.
  Listen(rkSnippets, fSnippets.get(), fSnippets->HookId = hidDeletedSnippets);
  Listen(rkResources, fResources.get(), fResources->HookId = hidDeletedResources);
  Listen(rkBookmarks, fBookmarks.get(), fBookmarks->HookId = hidDeletedBookmarks);
  Listen(rkBanned, fBanned.get(), fBanned->HookId = hidDeletedBannedURLs);
  Listen(rkTours, fTours.get(), fTours->HookId = hidDeletedTours);
  Listen(rkTasks, fTasks.get(), fTasks->HookId = hidDeletedTasks);
  Listen(rkPosts, fPosts.get(), fPosts->HookId = hidDeletedForumPosts);

  // The deleted lists keep no cache file: the log is read when it opens.
  fSnippets->SetProject(fProjectId, {});
  fResources->SetProject(fProjectId, {});
  fBookmarks->SetProject(fProjectId, {});
  fBanned->SetProject(fProjectId, {});
  fTours->SetProject(fProjectId);
  fTasks->SetProject(fProjectId);
  fPosts->SetProject(fProjectId, {});
  fClient.Projects.Acquire(fProjectId, fProject);
}

void TProjectDeleteLogRVProxy::Listen(TReplicaKind kind, const void* replica, int32_t hookId) {
  fReplicas[kind] = replica;
  ListenAlways(hookId, kind, [this, kind](void* sender, int32_t code, intptr_t data, const std::string&) {
    ItemsEvent(kind, sender, code, data);
  });
}

// --- replica events -------------------------------------------------------------

void TProjectDeleteLogRVProxy::ItemsEvent(TReplicaKind kind, void* sender, int32_t code, intptr_t data) {
  // Another log's replicas announce on the same ids.
  if (!sender || sender != fReplicas[kind]) return;
  // A record pointer for add, update and delete; the other events do not use it.
  const auto* rec = reinterpret_cast<const void*>(data);
  switch (code & 0xFF00) {
    case ccAdd:
      if (IsDeleted(kind, rec)) AddRow(kind, rec);
      break;
    case ccUpdate:
      // An update can move a record into or out of the log: one no longer deleted loses its row, a
      // listed one is refreshed, and one that has just become deleted gets a row.
      if (!IsDeleted(kind, rec))
        RemoveRow(rec);
      else if (fRecords.count(rec))
        Model().ItemChanged(rec);
      else
        AddRow(kind, rec);
      break;
    case ccDelete:
      RemoveRow(rec);
      break;
    case ccClear:
    case ccPreClear:
      // Only this replica's records are gone; the other kinds stay.
      Model().BeginUpdate();
      // Bundled, so removing many rows costs one layout instead of one per row.
      RemoveKind(kind);
      Model().EndUpdate();
      break;
    case ccBeginUpdate:
      Model().BeginUpdate();
      break;
    case ccEndUpdate:
      Model().EndUpdate();
      break;
    default:
      break;
  }
}

// Gives the untyped event pointer its record type back. The casts are unchecked, so the kind must
// be that of the replica that sent the record.
TProjectRecord TProjectDeleteLogRVProxy::RecordOf(TReplicaKind kind, const void* rec) const {
  switch (kind) {
    case rkSnippets: return static_cast<const TEnumSnippet*>(rec);
    case rkResources: return static_cast<const TEnumResource*>(rec);
    case rkBookmarks: return static_cast<const TEnumBookmark*>(rec);
    case rkBanned: return static_cast<const TBannedURL*>(rec);
    case rkTours: return static_cast<const TEnumTour*>(rec);
    case rkTasks: return static_cast<const TToDoListItem*>(rec);
    default: return static_cast<const TForumPost*>(rec);
  }
}

bool TProjectDeleteLogRVProxy::IsDeleted(TReplicaKind kind, const void* rec) const {
  if (!rec) return false;
  // This moves the shared cursor, so nobody may count on an earlier aim after this call.
  fCursor.Record = RecordOf(kind, rec);
  return fCursor.IsDeleted();
}

void TProjectDeleteLogRVProxy::AddRow(TReplicaKind kind, const void* rec) {
  // Entered before the model hears of it: AddItem asks Filter and SortKey at once, and both find
  // the record through fRecords. The other way round the new row would be filtered out.
  fRecords[rec] = {kind, RecordOf(kind, rec)};
  Model().AddItem(rec);
}

void TProjectDeleteLogRVProxy::RemoveRow(const void* rec) {
  // Reached for records without a row too, such as an update of one that is not deleted; those end
  // here.
  if (!fRecords.erase(rec)) return;
  Model().RemoveItem(rec);
}

void TProjectDeleteLogRVProxy::RemoveKind(TReplicaKind kind) {
  for (auto it = fRecords.begin(); it != fRecords.end();) {
    if (it->second.first == kind) {
      Model().RemoveItem(it->first);
      it = fRecords.erase(it);
    } else {
      ++it;
    }
  }
}

void TProjectDeleteLogRVProxy::ForEachRecord(const std::function<void(const void*)>& fn) const {
  for (const auto& [rec, entry] : fRecords) fn(rec);
}

// --- restoring and purging ------------------------------------------------------

void TProjectDeleteLogRVProxy::SendSelected(bool permanent) {
  // Rows are not touched here; they change when the replicas announce the outcome.
  TProjectItems items;
  for (const void* rec : GetSelectedRecords())
    if (Aim(rec)) items.Add(fCursor);
  items.SendDeletePending(fClient, permanent);
}

// --- texts through the cursor -----------------------------------------------------

bool TProjectDeleteLogRVProxy::Aim(const void* rec) const {
  auto it = fRecords.find(rec);
  // On false the cursor still points at the record aimed at before, so the caller must not read
  // it.
  if (it == fRecords.end()) return false;
  fCursor.Record = it->second.second;
  return true;
}

int32_t TProjectDeleteLogRVProxy::RecordId(const void* rec) const { return Aim(rec) ? fCursor.GetId() : -1; }

std::string TProjectDeleteLogRVProxy::FieldText(const void* rec, int field) const {
  if (!Aim(rec)) return {};
  switch (field) {
    case 1: return fCursor.GetName();
    case 2: return fCursor.GetCategoryName();
    case 3: return DateText(fCursor.GetModifiedTime());
    case 4: return KindPlural(fCursor.GetKind());
    case 5: return fCursor.GetDeletedBy();
    default: return {};
  }
}

TReportSortKey TProjectDeleteLogRVProxy::SortKey(const void* rec, int field) const {
  if (!Aim(rec)) return {};
  switch (field) {
    case 1:
    case 2:
    case 5: return TextKey(FieldText(rec, field));
    case 3: return NewestFirstKey(fCursor.GetModifiedTime());
    // Sorted by kind number, not by caption: Snippets (1) come before Bookmarks (3).
    case 4: return NumberKey(fCursor.GetKind());
    default: return {};
  }
}

// The view's filter number is ignored; a row needs a listed record that is still deleted.
bool TProjectDeleteLogRVProxy::Filter(const void* rec, int) const { return Aim(rec) && fCursor.IsDeleted(); }

// Groups by kind whichever field the view names, so three snippets and one tour give two groups.
int64_t TProjectDeleteLogRVProxy::GroupRef(const void* rec, int) const { return Aim(rec) ? fCursor.GetKind() : -1; }

std::string TProjectDeleteLogRVProxy::GroupCaption(const void* first, int, int count) const {
  if (!Aim(first)) return {};
  return fmt::sprintf("%s [%d]", KindPlural(fCursor.GetKind()), count);
}

void TProjectDeleteLogRVProxy::DrawField(QPainter& painter, const QRect& rect, const void* rec, int field) const {
  if (field == 0 && Aim(rec)) fCursor.DrawIcon(false, painter, rect.topLeft());
}

/*
 * Shows the deleted items of one project in a report view, gathered from seven lists of different
 * kinds that it creates itself. SetProject releases the old project, creates the lists, subscribes
 * to them and only then points them at the project; ItemsEvent turns what they announce into rows.
 * Texts, sort keys, groups and the filter are read through one shared cursor, which has to be
 * placed on a record before its values are read.
 */
#include "ui/adapters/ProjectDeleteLogRVProxy.h"

#include <fmt/printf.h>

#include "ui/adapters/ProjectItems.h"

namespace {
constexpr int kDeleteLogCategorySlot = TProjectItemRows::ilCount;  // after the replicas' slots
const char* const kKindPlurals[] = {"Resource Files", "Snippets", "Nav. History URLs",
                                    "Bookmarks",      "Users",    "ToDo Tasks",
                                    "Blocked URLs",   "Tours",    "Discussion Topics"};

// The names are indexed by kind, so their order must follow the pik numbering; a kind out of range
// gives an empty text.
std::string KindPlural(int kind) { return kind >= 0 && kind <= pikForumPost ? kKindPlurals[kind] : std::string(); }
}  // namespace

TProjectDeleteLogRVProxy::TProjectDeleteLogRVProxy(TReportView* view, TBrowserClient& client, THooks* hub)
    : TProjectItemRows(view, hub, &client.Categories, &client.Users), fClient(client) {
  Construct();
}

TProjectDeleteLogRVProxy::~TProjectDeleteLogRVProxy() {
  OnChange = nullptr;
  Release();
}

std::vector<TReportAdapter::TFieldSpec> TProjectDeleteLogRVProxy::FieldTable() const {
  return {{"Name", 180}, {"Category", 100}, {"Deletion Date", 150}, {"Item", 100}, {"Deleted By", 60}};
}

// --- the project --------------------------------------------------------------

void TProjectDeleteLogRVProxy::Release() {
  // The bound is inclusive because the category handler sits in the slot after the last replica's.
  // Handlers and rows go before the lists below, since the rows refer to records that came from
  // those lists.
  for (int slot = 0; slot <= kDeleteLogCategorySlot; ++slot) StopListening(slot);
  RemoveAllRows();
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
  // An id of 0 means that no project is open. Once the old one is released, a null node or one of
  // another kind leaves the log empty.
  if (fProjectId != 0) Release();
  fNode = node;
  if (!node || (node->Kind != fkProject && node->Kind != fkScrapbook)) return;
  fProjectId = node->Id;

  fCursor.SetProject(fProjectId);
  fClient.Categories.Acquire(fProjectId, fCategories);
  const void* categories = fCategories;
  // Every event of this list invalidates the model, whatever its code, because a renamed category
  // changes texts in rows whose own records did not change.
  ListenAlways(fCategories->HookId, kDeleteLogCategorySlot, [this, categories](void* sender, int32_t, intptr_t, const std::string&) {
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
  fTasks = std::make_unique<TEnumTasks2>(context);
  fPosts = std::make_unique<TForumPosts2>(context, true);
  // The assignment is also the argument: it stores the hook id in the list and subscribes on the
  // same number. This comes before the SetProject calls below, so that nothing a list announces
  // while loading is missed.
  Listen(ilSnippets, fSnippets.get(), fSnippets->HookId = hidDeletedSnippets);
  Listen(ilResources, fResources.get(), fResources->HookId = hidDeletedResources);
  Listen(ilBookmarks, fBookmarks.get(), fBookmarks->HookId = hidDeletedBookmarks);
  Listen(ilBanned, fBanned.get(), fBanned->HookId = hidDeletedBannedURLs);
  Listen(ilTours, fTours.get(), fTours->HookId = hidDeletedTours);
  Listen(ilTasks, fTasks.get(), fTasks->HookId = hidDeletedTasks);
  Listen(ilForumPosts, fPosts.get(), fPosts->HookId = hidDeletedForumPosts);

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

void TProjectDeleteLogRVProxy::Listen(TItemList list, const void* replica, int32_t hookId) {
  fReplicas[list] = replica;
  ListenAlways(hookId, list, [this, list](void* sender, int32_t code, intptr_t data, const std::string&) {
    ItemsEvent(list, sender, code, data);
  });
}

// --- replica events -------------------------------------------------------------

void TProjectDeleteLogRVProxy::ItemsEvent(TItemList list, void* sender, int32_t code, intptr_t data) {
  // Another log's replicas announce on the same ids.
  if (!sender || sender != fReplicas[list]) return;
  const auto* rec = reinterpret_cast<const void*>(data);
  switch (code & 0xFF00) {
    case ccAdd:
      if (IsDeleted(list, rec)) AddRow(list, rec);
      break;
    // An update can move a record either way: one that is no longer deleted loses its row, one
    // that has just become deleted gains a row, and a row that stays is refreshed.
    case ccUpdate:
      if (!IsDeleted(list, rec))
        RemoveRow(rec);
      else if (HasRow(rec))
        Model().ItemChanged(rec);
      else
        AddRow(list, rec);
      break;
    case ccDelete:
      RemoveRow(rec);
      break;
    case ccClear:
    case ccPreClear:
      // Only this replica's records are gone; the other kinds stay.
      Model().BeginUpdate();
      RemoveList(list);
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

bool TProjectDeleteLogRVProxy::IsDeleted(TItemList list, const void* rec) const {
  if (!rec) return false;
  // This moves the shared cursor although the method is const, so a caller must aim it again
  // before reading another record.
  fCursor.Record = RecordOf(list, rec);
  return fCursor.IsDeleted();
}

// --- restoring and purging ------------------------------------------------------

void TProjectDeleteLogRVProxy::SendSelected(bool permanent) {
  // Add reads the cursor, so Aim has to place it on each record first; a record that Aim refuses
  // is left out of the batch.
  TProjectItems items;
  for (const void* rec : GetSelectedRecords())
    if (Aim(rec)) items.Add(fCursor);
  items.SendDeletePending(fClient, permanent);
}

// --- texts through the cursor -----------------------------------------------------

std::string TProjectDeleteLogRVProxy::FieldText(const void* rec, int field) const {
  if (!Aim(rec)) return {};
  // Fields count from 1 in the order of FieldTable, so 4 is the Item column.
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
    // The key is the kind's number, not its text: Tours has 7 and Discussion Topics 8, though by
    // name they would sort the other way round.
    case 4: return NumberKey(fCursor.GetKind());
    default: return {};
  }
}

bool TProjectDeleteLogRVProxy::Filter(const void* rec, int) const { return Aim(rec) && fCursor.IsDeleted(); }

int64_t TProjectDeleteLogRVProxy::GroupRef(const void* rec, int) const { return Aim(rec) ? fCursor.GetKind() : -1; }

std::string TProjectDeleteLogRVProxy::GroupCaption(const void* first, int, int count) const {
  if (!Aim(first)) return {};
  // Three deleted tours give "Tours [3]". The first record can speak for its group because
  // GroupRef groups by kind.
  return fmt::sprintf("%s [%d]", KindPlural(fCursor.GetKind()), count);
}

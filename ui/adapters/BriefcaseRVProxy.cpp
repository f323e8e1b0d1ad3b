/*
 * Shows one user's briefcase items in a report view, grouped by the server they came from. Folder
 * entries are filtered out as rows, yet ServerCaption looks them up to name the groups, so a
 * change to one has to refresh the group lines. The user id set by SetUser steers the filter, the
 * captions and that refresh alike. The server is field 1: grouping numbers it by GUID, while
 * sorting puts its caption first.
 */
#include "ui/adapters/BriefcaseRVProxy.h"

#include <QHeaderView>
#include <QStyle>
#include <algorithm>

#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "rpc/BriefcaseList2.h"
#include "ui/pictures/images.h"

TBriefcaseRVProxy::TBriefcaseRVProxy(TReportView* view, THooks* hub) : TCollectionReportAdapter(view, hub) {
  Construct();
}

TBriefcaseRVProxy::~TBriefcaseRVProxy() { Shutdown(); }

void TBriefcaseRVProxy::SetData(TBriefcaseList2* list) {
  // Switched on before the view attaches to it. A list already active is left as it is, and null
  // goes on to SetList.
  if (list && !list->Active()) list->SetActive(true);
  SetList(list);
}

void TBriefcaseRVProxy::SetList(const TBriefcaseList* list) { Attach2(list, hidBriefcase, nullptr); }

void TBriefcaseRVProxy::SetUser(int32_t userId) {
  fUserId = userId;
  // Which rows pass and how groups are named both depend on the user id, so the rows are built
  // again.
  Fill();
}

std::vector<TReportAdapter::TFieldSpec> TBriefcaseRVProxy::FieldTable() const {
  return {{"Server", 20},
          {"Project Name", 150},
          {"Size", 70},
          {"Project Changes Saved", 120},
          {"Exported from Server", 120}};
}

void TBriefcaseRVProxy::SetupView(TReportViewDef& view) const {
  view.FilterIndex = 0;
  view.DefaultSortColumn = 0;
  // Every row sits under its server's group line, indented twice (the
  // group lines have their branches): the picture's column makes room.
  for (TReportViewField& field : view.ViewFields)
    if (field.FieldIndex == 0) field.Width = IconFieldWidth() + 2 * View()->indentation();
}

bool TBriefcaseRVProxy::Filter(const void* rec, int) const {
  const TBriefcaseItem& item = Rec(rec);
  return !item.IsFolderEntry() && item.OwnerUserId == fUserId;
}

// A folder entry keeps the folder's name in SourceProjectName, the member that holds the project's
// name in ordinary items. The index is filled by the lookup and not needed here.
std::string TBriefcaseRVProxy::ServerCaption(const TBriefcaseItem& item) const {
  int index = -1;
  if (const TBriefcaseList* list = Data())
    if (const TBriefcaseItem* folder = list->FindUserBriefcase(fUserId, item.SourceServerGUID, index))
      return folder->SourceProjectName;
  return item.SourceServerName;
}

std::string TBriefcaseRVProxy::FieldText(const void* rec, int field) const {
  const TBriefcaseItem& item = Rec(rec);
  switch (field) {
    // The GUID's raw bytes, not text for reading; the readable name comes from ServerCaption.
    case 1: return GuidToBytes(item.SourceServerGUID);
    case 2: return item.SourceProjectName;
    case 3: return FormatByteSize(item.Size);
    // A time of 0 marks an item whose changes were never saved; SortKey passes that 0 on as it is.
    case 4: return item.LastJournalExport == 0 ? "Never" : DateText(item.LastJournalExport);
    case 5: return DateText(item.SourceExportTime);
    default: return {};
  }
}

TReportSortKey TBriefcaseRVProxy::SortKey(const void* rec, int field) const {
  const TBriefcaseItem& item = Rec(rec);
  switch (field) {
    // By caption; servers of the same caption stay apart by their GUID.
    case 1: return {0, UpperCase(ServerCaption(item)) + '\0' + GuidToBytes(item.SourceServerGUID)};
    case 2: return TextKey(item.SourceProjectName);
    // Sorts by the byte count, since formatted sizes would not compare by amount.
    case 3: return NumberKey(item.Size);
    case 4: return NewestFirstKey(item.LastJournalExport);
    case 5: return NewestFirstKey(item.SourceExportTime);
    default: return NumberKey(item.Id);
  }
}

// try_emplace leaves a known server's entry alone, and the new number is worked out before the
// insertion. The first server met gets 1, the second 2, and the first met again still 1. Entries
// are never removed, so a server keeps its number for the adapter's lifetime.
int64_t TBriefcaseRVProxy::GroupRef(const void* rec, int) const {
  const std::string key = GuidToBytes(Rec(rec).SourceServerGUID);
  auto [at, added] = fServerRefs.try_emplace(key, static_cast<int64_t>(fServerRefs.size()) + 1);
  return at->second;
}

std::string TBriefcaseRVProxy::GroupCaption(const void* first, int, int) const {
  return first ? ServerCaption(Rec(first)) : std::string();
}

void TBriefcaseRVProxy::DrawField(QPainter& painter, const QRect& rect, const void*, int field) const {
  if (field == 0) ProjectImages().Draw(painter, rect.left(), rect.top(), kBriefcaseImage);
}

void TBriefcaseRVProxy::ItemUpdated(intptr_t data) {
  TReportAdapter::ItemUpdated(data);
  // A renamed briefcase folder renames its group, which may move it.
  const auto* item = reinterpret_cast<const TBriefcaseItem*>(data);
  // The filter keeps folder entries out of the rows, so updating a row cannot show the new name.
  // Other users' folders name no group here and are passed over.
  if (item && item->IsFolderEntry() && item->OwnerUserId == fUserId) Model().Refresh();
}

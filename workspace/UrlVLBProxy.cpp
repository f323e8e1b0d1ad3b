#include "workspace/UrlVLBProxy.h"

#include <QLocale>
#include <algorithm>
#include <utility>

#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/UrlUtils.h"
#include "rpc/CollectionDisplay.h"
#include "workspace/ItemTips.h"

namespace {
// Titles compare without regard to case: the collator sees them case-folded,
// so comparing and the sort keys of a rebuild agree on every collation
// back end.
QString NameKey(const std::string& title) { return QString::fromStdString(title).toCaseFolded(); }
}  // namespace

TUrlVLBProxy::TUrlVLBProxy(QListView* view, THooks* hub) : THistoryListProxy(view, hub), fCollator(QLocale()) {}

TUrlVLBProxy::~TUrlVLBProxy() { ShutdownList(); }

void TUrlVLBProxy::SetTabFilter(int32_t tab) {
  if (tab == fTabFilter) return;
  fTabFilter = tab;
  Rebuild();
}

bool TUrlVLBProxy::Accepted(const void* rec) {
  const TEnumUrl& e = Entry(rec);
  return !Trim(e.Url).empty() && (fTabFilter == -1 || e.Spare == fTabFilter);
}

int TUrlVLBProxy::CompareRows(const void* row, const void* key) const {
  const TEnumUrl& r = Entry(row);
  const TEnumUrl& k = Entry(key);
  switch (CurrentSortMode()) {
    case smDate:
      return CompareTimes(r.Time, k.Time);
    case smName:
      return fCollator.compare(NameKey(r.Title), NameKey(k.Title));
    case smRating:
      return CompareKeys(UrlRating(k, CurrentRatingMode()), UrlRating(r, CurrentRatingMode()));
    default:
      return 0;  // popularity: entries carry no visit count
  }
}

void TUrlVLBProxy::SortAtOnce(std::vector<void*>& records) const {
  if (CurrentSortMode() != smName) {
    THistoryListProxy::SortAtOnce(records);
    return;
  }
  // One collation key per entry instead of collating at every comparison.
  std::vector<std::pair<QCollatorSortKey, void*>> keyed;
  keyed.reserve(records.size());
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    keyed.emplace_back(fCollator.sortKey(NameKey(Entry(*it).Title)), *it);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
  for (size_t i = 0; i < keyed.size(); ++i) records[i] = keyed[i].second;
}

std::string TUrlVLBProxy::TipOf(const void* rec) const {
  return UrlTipText(Entry(rec), kUrlTipTemplate, CurrentRatingMode(), fUsers);
}

bool TUrlVLBProxy::SameSite(const std::string& a, const std::string& b) {
  if (IsFileURL(a)) return SameText(a, b);
  TURLParts pa, pb;
  CrackURL(a, pa);
  CrackURL(b, pb);
  return SameText(pa.Host, pb.Host);
}

THistoryRowLook TUrlVLBProxy::LookOf(int row) const {
  const std::vector<void*>& rows = Rows();
  const TEnumUrl& e = Entry(rows[row]);
  THistoryRowLook look;
  look.Text = std::string(2 * static_cast<size_t>(e.FrameLevel), '-') + e.Title;
  look.Image = UrlImageIndex(e.Url, e.Flags);
  look.SameSiteAsAbove = row > 0 && SameSite(e.Url, Entry(rows[row - 1]).Url);
  return look;
}

void TUrlVLBProxy::ItemUpdated(intptr_t data) {
  auto* rec = reinterpret_cast<TEnumUrl*>(data);
  if (!rec || !Tracks(rec)) return;
  AddUser(rec->UserId);
  RemoveRow(rec);
  if (UserShown(rec->UserId)) InsertRow(rec);
  RowsChanged();
  ReportSelectedRow(rec);
  RowsChangedNotify(false);
}

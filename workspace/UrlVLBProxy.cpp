/*
 * Supplies the rules by which navigation entries become rows of a flat list: which are accepted,
 * how two compare, and how a row looks. Sorting by title compares case-folded text, directly or
 * through prepared sort keys, and both ways must give the same order. A changed entry is taken out
 * and put back, so its row lands where the new values belong.
 */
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
      // Operands are swapped to put the highest first: a row rated 5 against a key rated 3
      // compares 3 with 5 and sorts ahead.
      return CompareKeys(UrlRating(k, CurrentRatingMode()), UrlRating(r, CurrentRatingMode()));
    default:
      return 0;  // popularity: entries carry no visit count
  }
}

bool TUrlVLBProxy::SortKeyOf(const void* rec, TSortKey& key) const {
  // One collation key per entry instead of collating at every comparison.
  if (CurrentSortMode() != smName) return false;
  key.Text = fCollator.sortKey(NameKey(Entry(rec).Title));
  return true;
}

// Both keys must come from a SortKeyOf call that returned true; otherwise Text is not filled.
int TUrlVLBProxy::CompareSortKeys(const TSortKey& a, const TSortKey& b) const { return a.Text->compare(*b.Text); }

std::string TUrlVLBProxy::TipOf(const void* rec) const {
  return UrlTipText(Entry(rec), kUrlTipTemplate, CurrentRatingMode(), fUsers);
}

bool TUrlVLBProxy::SameSite(const std::string& a, const std::string& b) {
  // File URLs on the local disk name no host, so comparing hosts would make them all one site.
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
  if (RestartRebuild()) return;
  auto* rec = reinterpret_cast<TEnumUrl*>(data);
  if (!rec || !Tracks(rec)) return;
  AddUser(rec->UserId);
  // Removed before it is inserted again, since a new title, time or rating can change its place in
  // the order. An entry whose user is not shown stays out.
  RemoveRow(rec);
  if (UserShown(rec->UserId)) InsertRow(rec);
  RowsChanged();
  ReportSelectedRow(rec);
  RowsChangedNotify(false);
}

/*
 * Supplies a sorted list with what is particular to bookmarks: which are accepted, how two
 * compare, how a row looks and what Delete does. Ordering has two routes that must agree:
 * CompareRows compares two records directly, while SortKeyOf and CompareSortKeys do the same for
 * date and name with prepared keys. Change one and the other has to follow, or a row inserted
 * singly could land elsewhere than in a full sort.
 */
#include "workspace/BookmarkVLBProxy.h"

#include <QKeyEvent>
#include <QLocale>
#include <algorithm>
#include <utility>

#include "core/TextUtils.h"
#include "rpc/CollectionDisplay.h"
#include "workspace/ItemTips.h"

TBookmarkVLBProxy::TBookmarkVLBProxy(QListView* view, THooks* hub)
    : THistoryListProxy(view, hub), fCollator(QLocale()) {
  fCollator.setCaseSensitivity(Qt::CaseSensitive);
}

TBookmarkVLBProxy::~TBookmarkVLBProxy() {
  // Cleared before the list shuts down, so nothing that happens during the shutdown can call back
  // into the window.
  OnDeleteKey = nullptr;
  OnFilter = nullptr;
  ShutdownList();
}

bool TBookmarkVLBProxy::FilterAccepts(const TEnumBookmark& bookmark) {
  bool accept = true;
  if (OnFilter) OnFilter(bookmark, accept);
  return accept;
}

bool TBookmarkVLBProxy::Accepted(const void* rec) {
  const TEnumBookmark& b = Mark(rec);
  // A blank URL settles the matter first; the window's filter is not asked about such a bookmark.
  return !Trim(b.Url).empty() && FilterAccepts(b);
}

int TBookmarkVLBProxy::CompareRows(const void* row, const void* key) const {
  const TEnumBookmark& r = Mark(row);
  const TEnumBookmark& k = Mark(key);
  const auto byDescription = [&] {
    return fCollator.compare(QString::fromStdString(r.Description), QString::fromStdString(k.Description));
  };
  switch (CurrentSortMode()) {
    case smDate: {
      const int byDate = CompareTimes(r.LastModified, k.LastModified);
      return byDate != 0 ? byDate : byDescription();
    }
    case smName:
      return byDescription();
    case smRating:
      // The arguments are swapped against the other modes, which puts the highest rating first: a
      // row rated 5 comes before one rated 2.
      return CompareKeys(BookmarkRating(k, CurrentRatingMode()), BookmarkRating(r, CurrentRatingMode()));
    default:
      return CompareKeys(r.Visits, k.Visits);
  }
}

bool TBookmarkVLBProxy::SortKeyOf(const void* rec, TSortKey& key) const {
  // One collation key per bookmark instead of collating at every comparison.
  const int32_t mode = CurrentSortMode();
  if (mode != smDate && mode != smName) return false;
  const TEnumBookmark& b = Mark(rec);
  // In name mode every key gets the same number, 0.0, so the dates tie in CompareSortKeys and the
  // text alone decides.
  key.Number = mode == smDate ? b.LastModified : 0.0;
  key.Text = fCollator.sortKey(QString::fromStdString(b.Description));
  return true;
}

int TBookmarkVLBProxy::CompareSortKeys(const TSortKey& a, const TSortKey& b) const {
  const int byDate = CompareTimes(a.Number, b.Number);
  // The text is read without a check; SortKeyOf fills it whenever it returns true.
  return byDate != 0 ? byDate : a.Text->compare(*b.Text);
}

bool TBookmarkVLBProxy::MatchesSelection(const void* rec, const TProxySelection& selection) const {
  // Both parts must match, so a bookmark whose date has changed since is not taken for the
  // remembered row.
  return Mark(rec).Id == selection.Id && Mark(rec).LastModified == selection.Stamp;
}

TProxySelection TBookmarkVLBProxy::SelectionOf(const void* rec) const {
  // The window's mark travels with the selection unchanged.
  return {Mark(rec).Id, fSelection.Mark, Mark(rec).LastModified};
}

std::string TBookmarkVLBProxy::TipOf(const void* rec) const {
  return BookmarkTipText(Mark(rec), kBookmarkTipTemplate, CurrentRatingMode(), fUsers, fCategories);
}

THistoryRowLook TBookmarkVLBProxy::LookOf(int row) const {
  const TEnumBookmark& b = Mark(Rows()[row]);
  THistoryRowLook look;
  look.Text = b.Description;
  look.Image = UrlImageIndex(b.Url, b.PageFlags);
  look.StateImage = BookmarkStateImageIndex(b);
  return look;
}

bool TBookmarkVLBProxy::ListKey(QKeyEvent* event) {
  if (event->key() != Qt::Key_Delete) return false;
  // Delete with one of these modifiers returns true like plain Delete, but OnDeleteKey is not
  // called.
  if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return true;
  const int row = SelectedIndex();
  if (row >= 0 && OnDeleteKey) OnDeleteKey(Sender(), Mark(Rows()[row]));
  return true;
}

void TBookmarkVLBProxy::ItemUpdated(intptr_t data) {
  if (RestartRebuild()) return;
  auto* rec = reinterpret_cast<TEnumBookmark*>(data);
  if (!rec) return;
  AddUser(static_cast<int32_t>(rec->UserId2));
  // The row is taken out and inserted anew, not changed in place, because the update may have
  // altered what it is sorted by.
  if (Tracks(rec)) {
    Untrack(rec);
    RemoveRow(rec);
  }
  // Asked again, the filter may now accept a bookmark it refused before.
  if (FilterAccepts(*rec)) {
    Track(rec);
    // A bookmark of a hidden user stays tracked and only gets no row.
    if (UserShown(rec->CreatorId)) InsertRow(rec);
  }
  RowsChanged();
  ReportSelectedRow(rec);
  RowsChangedNotify(true);
}

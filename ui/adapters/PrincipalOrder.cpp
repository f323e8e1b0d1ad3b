/*
 * Orders principals by kind, then name, and finds insertion rows by binary search, which works
 * only on a list already in that order.
 */
#include "ui/adapters/PrincipalOrder.h"

#include "core/records/Permissions.h"
#include "ui/adapters/IdRows.h"

bool PrincipalBefore(int32_t aId, const QString& aName, int32_t bId, const QString& bName) {
  const bool aGroup = IsWorkgroupId(aId), bGroup = IsWorkgroupId(bId);
  if (aGroup != bGroup) return aGroup;
  return QString::compare(aName, bName, Qt::CaseInsensitive) < 0;
}

int PrincipalInsertRow(const QListWidget& list, int32_t principal, const QString& name) {
  int lo = 0, hi = list.count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const QListWidgetItem* at = list.item(mid);
    if (PrincipalBefore(static_cast<int32_t>(at->data(kIdRowRole).toLongLong()), at->text(), principal, name))
      lo = mid + 1;
    else
      hi = mid;
  }
  // An item that compares equal moves hi down, so the new row lands above it.
  return lo;
}

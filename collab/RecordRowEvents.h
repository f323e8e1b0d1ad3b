// The one way the administration list views follow a client list: each
// change of the list places, removes, clears or refills rows.
#pragma once

#include <QAbstractItemView>
#include <cstdint>

#include "core/HookIds.h"

// `record` is the event's record (null when it has none); `place(record)`
// puts its row in (again), `remove(record)` takes it out, `clear()` empties
// the rows, `fill()` builds them all from the list.
template <class Rec, class Place, class Remove, class Clear, class Fill>
void FollowRecordRows(QAbstractItemView& view, int32_t code, const Rec* record, Place place, Remove remove,
                      Clear clear, Fill fill) {
  switch (HookChange(code)) {
    case ccAdd:
    case ccUpdate:
      if (record) place(*record);
      break;
    case ccDelete:
      if (record) remove(*record);
      break;
    case ccClear:
      clear();
      break;
    case ccLoaded:
      fill();
      break;
    case 0xE00:
      view.viewport()->update();
      break;
    default:
      break;
  }
}

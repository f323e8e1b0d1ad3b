// A view's load measured twice: a user's first opening, with the machine's
// cache emptied (the writer's own replica filled it), then the next opening,
// shown from the cache while the server confirms it.
#pragma once

#include <QDir>
#include <QString>
#include <string>

#include "rpc/CacheCloser.h"

// `measure(load)` fills one `TLoad` (with its `Why` on failure).
template <class TLoad, class Measure>
bool MeasureFirstAndCached(const std::string& cacheFolder, Measure measure, TLoad& first, TLoad& again,
                           std::string& why) {
  WaitForCacheCloses();
  if (!QDir(QString::fromStdString(cacheFolder)).removeRecursively()) {
    why = "the cache stays";
    return false;
  }
  if (!measure(first)) {
    why = first.Why;
    return false;
  }
  // The program closes its cache tables on a worker; the next opening waits for that.
  WaitForCacheCloses();
  if (!measure(again)) {
    why = again.Why;
    return false;
  }
  return true;
}

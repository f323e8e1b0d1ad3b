/*
 * Counts overlapping background jobs and touches Qt's override cursor stack only when the count
 * leaves or returns to zero, so each raise needs one matching lower.
 */
#include "ui/forms/BackgroundWork.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

int gBackgroundWork = 0;

}  // namespace

void RaiseBackgroundWork() {
  if (gBackgroundWork++ == 0) QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
}

void LowerBackgroundWork() {
  if (gBackgroundWork == 0) return;
  if (--gBackgroundWork == 0) QGuiApplication::restoreOverrideCursor();
}

int BackgroundWorkCount() { return gBackgroundWork; }

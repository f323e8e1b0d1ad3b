/*
 * Keeps two independent reasons to refuse table changes: low_, set by Look from the free space,
 * and failed_, set by NoteWrite from the outcome of a write. Either one closes the gate in
 * MayChange. Both setters take the refusing state before they touch their flag, so that Changed
 * can compare it with the state after and report a transition once. The caller must pass the
 * report on when they return true.
 */
#include "server/DiskGuard.h"

#include <fmt/printf.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "server/ServerErrors.h"

namespace {

constexpr int64_t kMB = 1048576;

// The errors of a disk that has no room left for the writer, as opposed to
// one that fails.
bool IsDiskFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

}  // namespace

// Clearing looked_ lets the next unforced Look through at once; low_, failed_ and the change count
// carry over to the new folder.
void TDiskGuard::Setup(std::string folder, int64_t marginBytes) {
  folder_ = std::move(folder);
  margin_ = marginBytes;
  looked_ = false;
}

bool TDiskGuard::MayChange() {
  if (savingHeld_) return true;
  if (!Refusing()) {
    ++changes_;
    return true;
  }
  SetLastErr(srverr::kChangeRefused, 0, fmt::sprintf(srverr::kChangeRefusedText, Why()));
  return false;
}

bool TDiskGuard::Look(int64_t nowMs, bool force, TDoErrorRec& report) {
  if (!force && looked_ && nowMs - lastLook_ < kLookMs) return false;
  looked_ = true;
  lastLook_ = nowMs;
  const bool wasRefusing = Refusing();
  const bool wasLow = low_;
  if (margin_ <= 0) {
    low_ = false;
  } else {
    struct statvfs info {};
    // The look time is already stored, so an unforced retry waits kLookMs as well.
    if (::statvfs(folder_.c_str(), &info) != 0) return false;  // nothing known: as it was
    free_ = static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
    // Free space equal to the margin is enough. With a margin of 100 MB, 99 MB free reports low,
    // 98 MB next stays silent, and 100 MB reports writable again.
    low_ = free_ < margin_;
  }
  return Changed(wasRefusing, low_ && !wasLow, report);
}

bool TDiskGuard::NoteWrite(bool ok, const TDoErrorRec& error, int systemError, TDoErrorRec& report) {
  if (!ok && error.Code == srverr::kChangeRefused) return false;  // nothing was written, nothing failed
  const bool wasRefusing = Refusing();
  const bool wasFailed = failed_;
  failed_ = !ok;
  // A success leaves the old reason in place, which Why falls back on when neither flag is set.
  if (!ok) {
    systemError_ = systemError;
    writeError_ = error.Text;
  }
  // A first failure is reported even when the margin already refuses changes, since Changed would
  // see no transition there.
  if (!ok && !wasFailed) {
    report = TDoErrorRec{srverr::kDatabaseNotWritten, 0,
                         fmt::sprintf(srverr::kDatabaseNotWrittenText, folder_, error.Text)};
    return true;
  }
  return Changed(wasRefusing, false, report);
}

bool TDiskGuard::Changed(bool wasRefusing, bool becameLow, TDoErrorRec& report) const {
  if (becameLow) {
    report = TDoErrorRec{srverr::kDiskBelowMargin, 0,
                         fmt::sprintf(srverr::kDiskBelowMarginText, folder_, free_ / kMB, margin_ / kMB)};
    return true;
  }
  // One reason ending while the other holds is no transition: a write that succeeds with low_
  // still set reports nothing.
  if (wasRefusing == Refusing()) return false;
  if (Refusing()) {  // only a failed write starts a refusal other than the margin's
    report = TDoErrorRec{srverr::kDatabaseNotWritten, 0,
                         fmt::sprintf(srverr::kDatabaseNotWrittenText, folder_, writeError_)};
    return true;
  }
  report = TDoErrorRec{0, 0, fmt::sprintf(srverr::kDatabaseWritableText, folder_)};
  return true;
}

TDoErrorRec TDiskGuard::NotSaved() const {
  return TDoErrorRec{srverr::kChangesNotSaved, 0, fmt::sprintf(srverr::kChangesNotSavedText, Why())};
}

std::string TDiskGuard::Why() const {
  if (failed_ && systemError_ != 0)
    return fmt::sprintf(IsDiskFull(systemError_) ? srverr::kDiskFullText : srverr::kDiskFailingText,
                        std::strerror(systemError_));
  if (failed_) return fmt::sprintf(srverr::kDiskFailingText, writeError_);
  if (low_)
    return fmt::sprintf(srverr::kDiskFullText, fmt::sprintf(srverr::kDiskMarginText, free_ / kMB, margin_ / kMB));
  // A write failed but the one after it succeeded: the failed one's reason.
  return fmt::sprintf(IsDiskFull(systemError_) ? srverr::kDiskFullText : srverr::kDiskFailingText,
                      systemError_ ? std::strerror(systemError_) : writeError_);
}

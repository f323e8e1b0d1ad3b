/*
 * Keeps the list of running transfers, finding each by its owner pointer with a scan from the
 * front, and reports every change through AnnounceChange under HookId. Apart from Add, the calls
 * that take an owner do nothing when it is not listed. Entries are changed in place before the
 * update event goes out, so a listener reads the new values. Nothing here takes a lock.
 */
#include "core/records/DownloadStatus.h"

#include "core/HookIds.h"
#include "core/TimeUtils.h"
#include "core/records/RecordCollection.h"

std::string DoubleAmpersands(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    // "A&B" is stored as "A&&B". Doubling is not idempotent, so callers pass the raw text, not one
    // read back from an entry.
    if (c == '&') out += '&';
  }
  return out;
}

void TDownloadStatus::Announce(int32_t change, intptr_t index) const {
  AnnounceChange(this, HookId, change, index, {}, index);
}

int TDownloadStatus::IndexOfOwner(const void* owner) const {
  for (size_t i = 0; i < fEntries.Count(); ++i)
    if (fEntries[i].Owner == owner) return static_cast<int>(i);
  return -1;
}

const TDownloadStatusRec* TDownloadStatus::GetItem(int index) const {
  // The pointer refers to the entry inside the list, not to a copy; use it before the next Add,
  // Remove or Clear.
  return index >= 0 && index < Count() ? &fEntries[static_cast<size_t>(index)] : nullptr;
}

bool TDownloadStatus::HasActiveTransfers() const {
  for (const auto& entry : fEntries) {
    // The higher bits are ignored: 0x12 masks to 2 and counts as active, 0x13 masks to 3 and does
    // not.
    uint32_t kind = entry.Kind & 0x0F;
    if (kind == 1 || kind == 2 || kind == 7 || kind == 8) return true;
  }
  return false;
}

void TDownloadStatus::Add(const void* owner, uint32_t kind, TTransferEvent onText, TTransferEvent onCancel,
                          const std::string& text) {
  int index = IndexOfOwner(owner);
  bool added = index < 0;
  if (added) {
    TDownloadStatusRec entry;
    entry.StartTime = UTCToLocal(NowUTC());
    fEntries.Append(entry);
    index = Count() - 1;
  }
  // Taken only after the append, which may move the entries and leave an earlier reference
  // dangling.
  TDownloadStatusRec& entry = fEntries[static_cast<size_t>(index)];
  entry.Owner = owner;
  entry.Kind = kind;
  entry.Text = DoubleAmpersands(text);
  entry.OnText = std::move(onText);
  entry.OnCancel = std::move(onCancel);
  entry.Done = 0;
  Announce(added ? ccAdd : ccUpdate, index);
}

void TDownloadStatus::SetText(const void* owner, const std::string& text, uint32_t kind) {
  int index = IndexOfOwner(owner);
  if (index < 0) return;
  TDownloadStatusRec& entry = fEntries[static_cast<size_t>(index)];
  entry.Text = DoubleAmpersands(text);
  entry.Done = entry.Total = 0;
  if (kind != 0) entry.Kind = kind;
  Announce(ccUpdate, index);
}

void TDownloadStatus::SetProgress(const void* owner, int32_t done, int32_t total) {
  int index = IndexOfOwner(owner);
  if (index < 0) return;
  fEntries[static_cast<size_t>(index)].Done = done;
  fEntries[static_cast<size_t>(index)].Total = total;
  Announce(ccUpdate, index);
}

void TDownloadStatus::Remove(const void* owner) {
  int index = IndexOfOwner(owner);
  if (index < 0) return;
  // Sent before the erase so that listeners can still read the entry; afterwards the same index
  // belongs to the next entry, if there is one.
  Announce(ccDelete, index);
  fEntries.Erase(static_cast<size_t>(index));
  Announce(ccAfterDelete, index);
}

void TDownloadStatus::Cancel(const void* owner) {
  int index = IndexOfOwner(owner);
  if (index < 0) return;
  // A copy, because the handler may itself remove the entry and so destroy the stored function
  // while it runs. The Remove below then finds no owner and returns.
  TTransferEvent onCancel = fEntries[static_cast<size_t>(index)].OnCancel;
  if (onCancel) onCancel(owner);
  Remove(owner);
}

void TDownloadStatus::Clear() {
  Announce(ccPreClear, 0);
  fEntries.Clear();
  Announce(ccClear, 0);
}

// The shared base of every record collection: one list of owned records, one
// announce path, one binary search, one list-stream reader and writer.
//
// Invariants:
//   - the collection owns its records (unique_ptr); a record belongs to one
//     collection at a time and collections copy records (Assign), never share;
//   - a sorted collection (Keys::Sorted) is kept in key order by Merge; AddNew,
//     AddCopy and LoadFromStream append, so callers append in key order;
//   - a lookup finds the FIRST record with the key;
//   - every change is announced on the main hub with the collection as
//     sender and the code HookId OR change code (core/HookIds.h); a collection
//     whose HookId is 0, or a process without a main hub, announces nothing;
//   - a record reference obtained from GetItem, a lookup or an event is valid
//     until the next change of the collection;
//   - no record with a zero key and no half-read record enters a collection
//     from a list stream: a record whose own reader fails is skipped and
//     reported; a record whose envelope fails, or a bare one (written without
//     an envelope) that fails, stops the list (its end is lost).
//
// Threads: a collection belongs to the thread that owns it. Collections shared
// between threads use Mutex = std::recursive_mutex: every operation holds it,
// and Lock/Unlock bracket a caller's walk over the list. Their announcements
// from a thread other than the hub's are queued by the hub; such a queued
// event carries the record's key as data instead of its address.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/records/GrowArray.h"
#include "core/records/RecordIO.h"

class THooks;

// The process-wide main hub: the main window sets it while the hub exists;
// null (the default) makes every collection announce nothing. Threads other
// than the hub's (the built-in server's) reach it only through
// AnnounceChange and PostToMainHub, which hold it while they use it:
// SetMainHub returns once no thread still uses the hub it replaced, and a
// hub that goes while it is the main hub stops being it first.
THooks* MainHub();
void SetMainHub(THooks* hub);
// The hub's own withdrawal as it goes: clears the main hub if it is `hub`.
void WithdrawMainHub(THooks* hub);
// Queues code on the main hub from any thread; nothing without a main hub.
void PostToMainHub(void* sender, int32_t code, intptr_t data = 0, const std::string& text = {});

// The one announce path: fires hookId OR change on the main hub with the
// sender. Nothing happens when hookId is 0 or there is no main hub. `data` is
// delivered when the hub delivers at once; `queuedData` replaces it when the
// hub queues the event (the caller is not on the hub's thread).
void AnnounceChange(const void* sender, uint32_t hookId, int32_t change, intptr_t data = 0,
                    const std::string& text = {}, intptr_t queuedData = 0);

// A lock that does nothing, for collections owned by one thread.
struct TNoLock {
  void lock() {}
  void unlock() {}
};

// Key policies. Compare answers "record minus key" for ascending order.
template <class T>
struct TAscendingById {
  using Key = int32_t;
  static constexpr bool Sorted = true;
  static Key KeyOf(const T& rec) { return rec.Id; }
  static int Compare(const T& rec, Key key) { return CompareValues(rec.Id, key); }
  static bool Valid(const T& rec) { return rec.Id != 0; }
};
template <class T>
struct TDescendingById : TAscendingById<T> {
  static int Compare(const T& rec, int32_t key) { return CompareValues(key, rec.Id); }
};
template <class T>
struct TLinearById : TAscendingById<T> {
  static constexpr bool Sorted = false;
};

// Texts some collections give their events; empty by default.
struct TCollectionTexts {
  std::string Add, Update, Delete, Clear, BeginUpdate, EndUpdate, PreUpdate, PreClear;
};

struct TIdRange {
  int32_t Low = 0;
  int32_t High = 0;
};

// Whether a batch of deletions is bracketed by begin/end update.
enum class TBracket { None, Always, WhenMany };

// What became of one entry of a list stream.
enum class TItemRead { Taken, Skipped, Stop };

namespace records_detail {
// Reads one list entry in its envelope (bare payload at 113 and below):
// Taken when read; Skipped (and reported) when only the record's own reader
// failed, the stream standing behind the entry; Stop when the envelope failed.
TItemRead ReadListEntry(TStream& s, uint16_t version, uint16_t tag, const TBlockReader& reader);
// Reads one list entry written bare, without an envelope of its own: Taken,
// or Stop (error set) when its reader raised, the next entry's place lost.
TItemRead ReadBareEntry(TStream& s, uint16_t version, const TBlockReader& reader);
// Reports an entry that was read but has no key, and answers Skipped.
TItemRead RefuseKeyless(uint16_t tag);
// Smallest number of bytes one list entry can take at this version.
constexpr size_t MinEntryBytes(uint16_t version) { return version > kLastLegacyVersion ? 8 : 1; }
}  // namespace records_detail

template <class T, class Keys = TAscendingById<T>, class Mutex = TNoLock>
class TRecordCollection {
 public:
  using Key = typename Keys::Key;
  using TRecord = T;

  uint32_t HookId = 0;   // event number of the announcements; 0 = none
  int32_t MaxCount = 0;  // most records held since the last Clear (expected download total)

  TRecordCollection(uint16_t listTag, uint16_t itemTag) : fListTag(listTag), fItemTag(itemTag) {}
  // Runs Clear, with its events, one last time.
  virtual ~TRecordCollection() { TRecordCollection::Clear(); }
  TRecordCollection(const TRecordCollection&) = delete;
  TRecordCollection& operator=(const TRecordCollection&) = delete;

  void Lock() const { fLock.lock(); }
  void Unlock() const { fLock.unlock(); }

  int Count() const {
    std::lock_guard guard(fLock);
    return static_cast<int>(fItems.size());
  }
  // The record at the index, or null outside 0..Count-1.
  T* GetItem(int index) const {
    std::lock_guard guard(fLock);
    return index >= 0 && index < static_cast<int>(fItems.size()) ? fItems[index].get() : nullptr;
  }
  // Appends an empty record without any event (building a list to write).
  T* AddNew() {
    std::lock_guard guard(fLock);
    fItems.push_back(std::make_unique<T>());
    return fItems.back().get();
  }
  // Appends a copy at the end, announces it, raises MaxCount.
  T* AddCopy(const T& source) {
    std::lock_guard guard(fLock);
    auto copy = std::make_unique<T>();
    copy->Assign(source);
    T* added = copy.get();
    fItems.push_back(std::move(copy));
    Announce(ccAdd, added, fTexts.Add);
    RaiseMaxCount();
    return added;
  }

  // The first record with the key, or null; `index` receives its position or
  // the insertion index (the end in unsorted collections).
  T* FindById(const Key& key, int* index = nullptr) const {
    std::lock_guard guard(fLock);
    int at;
    T* found = Find(key, at);
    if (index) *index = at;
    return found;
  }
  T* ItemById(const Key& key) const { return FindById(key); }
  int IndexOfId(const Key& key) const {
    int at;
    return FindById(key, &at) ? at : -1;
  }
  // Position of a record object, -1 when it is not in the list.
  int IndexOf(const T* rec) const {
    std::lock_guard guard(fLock);
    for (size_t i = 0; i < fItems.size(); ++i)
      if (fItems[i].get() == rec) return static_cast<int>(i);
    return -1;
  }

  // Takes the record over. A record with the same key takes the new values
  // (pre-update, MergeInto, update) and the incoming one is freed; a new key
  // is inserted at its place (add). Returns the record now in the list.
  T* Merge(std::unique_ptr<T> rec) {
    std::lock_guard guard(fLock);
    int index;
    if (T* kept = Find(Keys::KeyOf(*rec), index)) {
      Announce(ccPreUpdate, kept, fTexts.PreUpdate);
      MergeInto(*kept, *rec);
      rec.reset();
      Announce(ccUpdate, kept, fTexts.Update);
      return kept;
    }
    T* added = rec.get();
    fItems.insert(fItems.begin() + index, std::move(rec));
    Announce(ccAdd, added, fTexts.Add);
    RaiseMaxCount();
    return added;
  }

  // Removes and frees the first record with the key (delete event); an
  // unknown key is ignored without an event.
  bool DeleteId(const Key& key) {
    std::lock_guard guard(fLock);
    int index;
    if (!Find(key, index)) return false;
    DeleteAt(index);
    return true;
  }
  void DeleteIds(std::span<const Key> keys, TBracket bracket = TBracket::None) {
    std::lock_guard guard(fLock);
    bool bracketed = bracket == TBracket::Always || (bracket == TBracket::WhenMany && keys.size() > 1);
    if (bracketed) BeginUpdate();
    for (const Key& key : keys) DeleteId(key);
    if (bracketed) EndUpdate();
  }
  // Deletes every record whose id lies in Low..High of a pair, in ascending
  // id order within each pair, inside one begin/end update; a pair with High
  // below Low is skipped.
  void DeleteIdRanges(std::span<const TIdRange> ranges)
    requires std::is_integral_v<Key>
  {
    std::lock_guard guard(fLock);
    BeginUpdate();
    for (const TIdRange& range : ranges) {
      if (range.High < range.Low) continue;
      std::vector<std::pair<Key, const T*>> hit;
      for (const auto& item : fItems) {
        Key key = Keys::KeyOf(*item);
        if (key >= range.Low && key <= range.High) hit.emplace_back(key, item.get());
      }
      std::stable_sort(hit.begin(), hit.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& entry : hit) {
        int index = IndexOf(entry.second);
        if (index >= 0) DeleteAt(index);
      }
    }
    EndUpdate();
  }
  // Removes and frees this record object (delete event); false when it is
  // not in the list.
  bool Remove(T* rec) {
    std::lock_guard guard(fLock);
    int index = IndexOf(rec);
    if (index < 0) return false;
    DeleteAt(index);
    return true;
  }
  // Pre-clear, free every record, reset the counters, clear. Virtual for
  // lists that announce more; LoadFromStream and the destructor run this form.
  virtual void Clear() {
    std::lock_guard guard(fLock);
    Announce(ccPreClear, nullptr, fTexts.PreClear);
    fItems.clear();
    ResetCounters();
    Announce(ccClear, nullptr, fTexts.Clear);
  }
  void BeginUpdate() const { Announce(ccBeginUpdate, nullptr, fTexts.BeginUpdate); }
  void EndUpdate() const { Announce(ccEndUpdate, nullptr, fTexts.EndUpdate); }

  // The list stream: one envelope of the list's type holding the head, the
  // u32 count, every record in its own envelope (same version), the tail.
  bool SaveToStream(TStream& s, uint16_t version = kRecordVersion) const {
    std::lock_guard guard(fLock);
    return SaveBlock(s, version, fListTag, [this](TStream& p, uint16_t v) { WriteListBody(p, v); });
  }
  // Clear (pre-clear, clear), append every record in stream order without
  // per-record events, then loaded, also when the stream could not be read.
  bool LoadFromStream(TStream& s, uint16_t version = kRecordVersion) {
    std::lock_guard guard(fLock);
    TRecordCollection::Clear();
    bool ok = ReadList(s, version, false);
    Announce(ccLoaded, nullptr, {});
    return ok;
  }
  // Begin update, Merge every record of the list stream, end update.
  bool MergeFromStream(TStream& s, uint16_t version = kRecordVersion) {
    std::lock_guard guard(fLock);
    BeginUpdate();
    bool ok = ReadList(s, version, true);
    EndUpdate();
    return ok;
  }

  const std::vector<std::unique_ptr<T>>& Items() const { return fItems; }
  uint16_t ListTag() const { return fListTag; }
  uint16_t ItemTag() const { return fItemTag; }

 protected:
  // --- customisation points (defaults: the common form) ---

  // Head of the list stream before the count: u32 MaxCount.
  virtual void WriteListHead(TStream& s, uint16_t version) const {
    recio::Put(s, static_cast<uint32_t>(MaxCount));
  }
  virtual void ReadListHead(TStream& s, uint16_t version) {
    uint32_t max;
    recio::Get(s, max);
    MaxCount = static_cast<int32_t>(max);
  }
  virtual void ListCountRead(uint32_t count) {}
  virtual void WriteListTail(TStream& s, uint16_t version) const {}
  virtual void ReadListTail(TStream& s, uint16_t version) {}
  virtual void WriteListItem(TStream& s, uint16_t version, const T& rec) const {
    recio::PutRecord(s, version, fItemTag, rec);
  }
  virtual TItemRead ReadListItem(TStream& s, uint16_t version, T& rec) {
    return RefuseInvalid(records_detail::ReadListEntry(s, version, fItemTag, ReaderOf(rec)), rec);
  }
  // Reads one record of the list (inside its envelope, if it has one).
  virtual void ReadItem(TStream& s, uint16_t version, T& rec) { rec.ReadFromStream(s, version); }
  // Called for each record read from a list stream before it is appended
  // (loading: LoadFromStream, nested lists) or merged; false drops it.
  virtual bool ListItemRead(T& rec, bool loading) { return true; }
  // Called after each deletion's delete event, the record out of the list and not yet freed.
  virtual void Deleted(const T& rec) {}
  // How a kept record takes the values of an incoming one in Merge.
  virtual void MergeInto(T& kept, const T& incoming) { kept.Assign(incoming); }
  // Counters that Clear resets.
  virtual void ResetCounters() { MaxCount = 0; }

  // --- helpers for the collections built on this base ---

  // ReadListItem for lists whose entries are written bare, without an
  // envelope of their own: an entry that fails ends the list.
  TItemRead ReadBareListItem(TStream& s, uint16_t version, T& rec) {
    return RefuseInvalid(records_detail::ReadBareEntry(s, version, ReaderOf(rec)), rec);
  }

  void Announce(int32_t change, const void* data, const std::string& text) const {
    intptr_t queued = 0;
    if constexpr (std::is_integral_v<Key>) {
      if (data) queued = static_cast<intptr_t>(Keys::KeyOf(*static_cast<const T*>(data)));
    }
    AnnounceChange(this, HookId, change, reinterpret_cast<intptr_t>(data), text, queued);
  }
  void RaiseMaxCount() {
    if (static_cast<int32_t>(fItems.size()) > MaxCount) MaxCount = static_cast<int32_t>(fItems.size());
  }
  T* Find(const Key& key, int& index) const {
    if constexpr (Keys::Sorted) {
      size_t at;
      bool found = SortedSearch(fItems.size(), [&](size_t i) { return Keys::Compare(*fItems[i], key); }, at);
      index = static_cast<int>(at);
      return found ? fItems[at].get() : nullptr;
    } else {
      for (size_t i = 0; i < fItems.size(); ++i) {
        if (Keys::Compare(*fItems[i], key) == 0) {
          index = static_cast<int>(i);
          return fItems[i].get();
        }
      }
      index = static_cast<int>(fItems.size());
      return nullptr;
    }
  }
  // Takes the record at the index out of the list, announces its deletion
  // while it is still valid, then frees it.
  void DeleteAt(int index) {
    std::unique_ptr<T> gone = std::move(fItems[index]);
    fItems.erase(fItems.begin() + index);
    Announce(ccDelete, gone.get(), fTexts.Delete);
    Deleted(*gone);
  }

  std::vector<std::unique_ptr<T>> fItems;
  TCollectionTexts fTexts;
  mutable Mutex fLock;
  uint16_t fListTag;
  uint16_t fItemTag;

 // The payload of the list stream, for lists nested in another record.
  void WriteListBody(TStream& p, uint16_t v) const {
    WriteListHead(p, v);
    recio::Put(p, static_cast<uint32_t>(fItems.size()));
    for (const auto& item : fItems) WriteListItem(p, v, *item);
    WriteListTail(p, v);
  }
  // Reads the payload of a list stream, merging or appending each entry.
  // False (the thread's last error set) when an entry's envelope failed and
  // the rest of the list was lost; entries read before it are kept.
  bool ReadListBody(TStream& p, uint16_t v, bool merge) {
    ReadListHead(p, v);
    uint32_t count = recio::GetCount(p, records_detail::MinEntryBytes(v));
    ListCountRead(count);
    for (uint32_t i = 0; i < count; ++i) {
      auto rec = std::make_unique<T>();
      TItemRead read = ReadListItem(p, v, *rec);
      if (read == TItemRead::Stop) return false;
      if (read == TItemRead::Skipped || !ListItemRead(*rec, !merge)) continue;
      if (merge) {
        Merge(std::move(rec));
      } else {
        fItems.push_back(std::move(rec));
      }
    }
    ReadListTail(p, v);
    return true;
  }

 private:
  auto ReaderOf(T& rec) {
    return [this, &rec](TStream& p, uint16_t v) { ReadItem(p, v, rec); };
  }
  TItemRead RefuseInvalid(TItemRead read, const T& rec) const {
    return read == TItemRead::Taken && !Keys::Valid(rec) ? records_detail::RefuseKeyless(fItemTag) : read;
  }
  // Reads the list envelope (the bare payload at 113 and below).
  bool ReadList(TStream& s, uint16_t version, bool merge) {
    bool stopped = false;
    TDoErrorRec stopError;
    bool ok = LoadBlockOrPlain(s, version, fListTag, [&](TStream& p, uint16_t v) {
      if (!ReadListBody(p, v, merge)) {
        stopped = true;
        stopError = LastErr();
      }
    });
    if (stopped) {
      SetLastErr(stopError.Code, stopError.Flags, stopError.Text);
      return false;
    }
    return ok;
  }
};

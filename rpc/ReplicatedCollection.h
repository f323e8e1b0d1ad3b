// TReplicatedCollection: the client's copy of one server-side collection of
// one project, filled from the server in chunks, kept current by the changes
// the server pushes under the same request id, and mirrored into a cache
// table from which a project opened again shows its records while the
// download runs.
//
// How a replica plugs in:
//   class TEnumThings2 : public TReplicatedCollection<TEnumThings> {
//    public:
//     TEnumThings2(TReplicaContext context)
//         : TReplicatedCollection(std::move(context), ThingOptions()) {}
//     ~TEnumThings2() override { Unbind(); }   // needed when a cache hook below is overridden
//    protected:
//     void SendEnum() override {                // the enumeration request
//       Context.Client->ThingEnum(RequestId, ProjectId, LatestModified, DeletedList, WindowLow, WindowHigh);
//     }
//   };
// with TReplicaOptions giving the channel, the cache header's block type,
// the slice size and interval of the cache load, the transfer-list texts.
// The base collection (a TRecordCollection) supplies the record type, the
// list and item block types (ListTag/ItemTag), the list head (ReadListHead)
// and how one list entry is read (ReadListItem). Everything a replica does
// differently is a virtual hook below (record id and time, the record that
// an id-0 record stands for, message codes beyond the common ones, cache row
// and header layouts, what happens at the end of the download or the cache
// load); the defaults are the bookmark model.
//
// Server messages arrive on Context.Hub (the main hub when null) under the
// channel; only those whose value is RequestId are taken. Change events go
// out through the base collection's announce path (HookId OR change).
//
// Cache: one table per replica and project (rpc/ClientCache.h), rows {Id,
// Blob}, the header row Id -1 written only when the cache closes, after the
// rows it describes; the engine's flushes are all-or-nothing, so a process
// killed at any moment reopens a table whose header never claims rows it
// lacks. The close itself runs on a worker (rpc/CacheCloser.h). The cache load starts only when the server has accepted the
// enumeration (its keep-window message), so a refused enumeration shows
// nothing from the cache.
//
// GUI thread only; no locks.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/printf.h>

#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/DownloadStatus.h"
#include "core/records/EnumFolders.h"
#include "core/records/RecordCollection.h"
#include "platform/Messages.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/CacheCloser.h"
#include "rpc/ClientCache.h"

// One process-wide counter: each call returns the next id (the first is 1).
// Every request id that names a stream on the server comes from here: the
// server refuses a stream whose id another stream of the session still
// holds, so ids from two counters would sooner or later meet.
uint32_t NextRequestId();

// What a replica needs of the client around it.
struct TReplicaContext {
  IBrowserClient* Client = nullptr;       // where requests go; null sends nothing
  THooks* Hub = nullptr;                  // where server messages arrive; null = MainHub()
  TDownloadStatus* Transfers = nullptr;   // the transfer list; null = none
  const TEnumFolders* Folders = nullptr;  // project names for the progress text; null = none
};

// Where a replica hears its server messages: the context's hub, else the
// hub its client fires them on (the client API's own one when it has one),
// else the main hub (`mainHub` tells which). The client's own replicas are
// made before it is given a hub, so their context names none.
THooks* ServerMessageHubOf(const TReplicaContext& env, bool* mainHub = nullptr);

// What differs between replicas beside their hooks.
struct TReplicaOptions {
  int32_t Channel = 0;                  // hub number of the server messages
  uint16_t HeaderTag = 260;             // block type of the cache header row
  int SliceRows = 400;                  // cache rows per load step
  int SliceIntervalMs = 1000;           // between load steps (tests make it small)
  int FlushIntervalMs = 120000;         // cache table flush
  uint32_t TransferKind = 4;
  std::string WindowName;               // name of the hidden timer window
  std::string DownloadText;             // transfer-list text
  std::string DeletedDownloadText;      // the same for the deleted list
  bool CompleteWithoutCache = true;     // fire 0x0F00 also when there is no cache
};

// Timer ids on the hidden window.
constexpr uintptr_t kReplicaLoadTimer = 1;
constexpr uintptr_t kReplicaFlushTimer = 2;
// Codes of the replica messages beside the stream's own (rpc/BrowserClientIntf.h).
constexpr int32_t scKeepWindow = 0x8400;
constexpr int32_t scMergeOnly = 0x0900;
constexpr int32_t scRemovedRanges = 0x1500;

template <class Base>
class TReplicatedCollection : public Base {
 public:
  using T = typename Base::TRecord;

  TReplicatedCollection(TReplicaContext context, TReplicaOptions options)
      : Context(std::move(context)), Options(std::move(options)) {}
  ~TReplicatedCollection() override { Unbind(); }

  // --- state (public for views and tests; changed only by the replica) ---
  TReplicaContext Context;
  TReplicaOptions Options;
  int32_t ProjectId = 0;
  uint32_t RequestId = 0;
  uint8_t DeletedList = 0;  // replicate the deleted list (flags of the request for some kinds)
  std::string CacheFileName;
  double LatestModified = 0;
  int32_t WindowLow = 0, WindowHigh = 0;
  int32_t CacheLow = 0, CacheHigh = 0;
  std::unique_ptr<TDWTable> CacheTable;
  int32_t LoadCursor = 0;
  bool LoadingFromCache = false;
  bool InChunk = false;
  bool DownloadComplete = false;
  bool CacheLoaded = false;
  TIdRange KeepWindow{};
  int CompleteEvents = 0;  // 0x0F00 events fired since the last binding
  // The highest id the timed cache load reads: the cache's highest id when
  // the load started. Rows above it were written by the running download,
  // whose records are already held; reading them again would only hold the
  // completion back (a 100,000-row download would wait minutes for them).
  int32_t LoadEndId = INT32_MAX;

  // Binds to a project (0: unbinds) and starts the download; nothing when
  // the project is the bound one.
  virtual void SetProject(int32_t projectId, const std::string& cacheFileName) {
    if (projectId == ProjectId) return;
    StopBinding();
    Clear();
    ProjectId = projectId;
    CacheFileName = cacheFileName;
    DownloadComplete = false;
    CacheLoaded = false;
    CompleteEvents = 0;
    fAskedAhead = false;
    if (projectId == 0) return;
    OpenCache();
    RequestId = NextRequestId();
    fServerHub = ServerMessageHubOf(Context, &fServerHubIsMain);
    if (fServerHub) fServerHub->AddHook2(Options.Channel, MakeHookFn2(this, &kServerEventTag, MakeServerEventProc()));
    SendEnum();
    if (Context.Transfers) {
      Context.Transfers->Add(this, Options.TransferKind, [this](const void* owner) { RefreshTransferText(owner); },
                             nullptr, DeletedList && !Options.DeletedDownloadText.empty() ? Options.DeletedDownloadText
                                                                                        : Options.DownloadText);
    }
  }
  // SetProject(0, ""): cancels the request, closes the cache, empties the replica.
  void Unbind() {
    if (ProjectId != 0) SetProject(0, {});
  }
  bool IsComplete() const { return ProjectId <= 0 || (CacheLoaded && DownloadComplete); }

  // Hub handler of the channel.
  void ServerEvent(void* sender, int32_t code, intptr_t data, const std::string& s) {
    if (RequestId == 0) return;
    if (static_cast<uint32_t>(data) != RequestId) {
      OtherRequestEvent(code, static_cast<uint32_t>(data), s);
      return;
    }
    const int32_t sub = code & 0xFF00;
    switch (sub) {
      case scAdded:
      case scChanged: {
        auto rec = std::make_unique<T>();
        if (DecodeItem(s, *rec)) Merge(std::move(rec));
        return;
      }
      case scDeleted: {
        std::vector<int32_t> ids = UnpackInts(s);
        DeleteIds(ids.data(), static_cast<int>(ids.size()));
        return;
      }
      case scCleared:
        Clear();
        ClearCache();
        return;
      case scChunk:
        Chunk(code, s);
        return;
      case scMergeOnly:
        ReadChunkText(s);
        return;
      case scRemovedRanges: {
        std::vector<int32_t> v = UnpackInts(s);
        std::vector<TIdRange> pairs;
        for (size_t i = 0; i + 1 < v.size(); i += 2) pairs.push_back({v[i], v[i + 1]});
        DeleteIdRanges(pairs.data(), static_cast<int>(pairs.size()));
        return;
      }
      case scKeepWindow:
        KeepWindowArrived(s);
        return;
      default:
        OtherMessage(code, s);
    }
  }

  // The transfer-list text: "Project: %s, %d of %d received (%d%%)" while the
  // folder tree knows the project; false (text untouched) otherwise.
  bool ProgressText(const void* owner, std::string& text) const {
    if (owner != this || !Context.Folders) return false;
    const TEnumFolder* node = Context.Folders->FindById(ProjectId);
    if (!node) return false;
    const int held = this->Count();
    const int total = this->MaxCount;
    const int percent = total > 0 ? static_cast<int>(std::nearbyint(static_cast<double>(held) / total * 100.0)) : 0;
    text = fmt::sprintf("Project: %s, %s", node->Name, fmt::sprintf("%d of %d received (%d%%)", held, total, percent));
    return true;
  }

  // Takes the record over (pushed, chunked or cached); true when it was new.
  // `kept` receives the record now held.
  bool Merge(std::unique_ptr<T> rec, T** kept = nullptr) {
    int index = -1;
    T* held = nullptr;
    if (RecordId(*rec) == 0) {
      index = FindSameRecord(*rec);
      if (index >= 0) {
        held = this->fItems[static_cast<size_t>(index)].get();
        SetRecordId(*rec, RecordId(*held));
      } else {
        index = static_cast<int>(this->fItems.size());
      }
    } else {
      held = this->Find(RecordId(*rec), index);
    }
    bool added = false;
    if (held) {
      this->Announce(ccPreUpdate, held, this->fTexts.PreUpdate);
      if (ModifiedOf(*rec) > ModifiedOf(*held)) this->MergeInto(*held, *rec);
      rec.reset();
      this->Announce(ccUpdate, held, this->fTexts.Update);
    } else {
      held = rec.get();
      this->fItems.insert(this->fItems.begin() + index, std::move(rec));
      this->Announce(ccAdd, held, this->fTexts.Add);
      added = true;
    }
    if (!LoadingFromCache) CacheWrite(*held);
    this->RaiseMaxCount();
    if (kept) *kept = held;
    return added;
  }

  // One chunk payload: the list head (the download total), a count, the
  // records, each merged; inside one begin/end update.
  void MergeChunk(TStream& s, uint16_t version) {
    this->BeginUpdate();
    struct TEnd {
      const TReplicatedCollection* Self;
      ~TEnd() { Self->EndUpdate(); }
    } end{this};
    this->ReadListHead(s, version);
    const uint32_t count = recio::GetCount(s, records_detail::MinEntryBytes(version));
    for (uint32_t i = 0; i < count; ++i) {
      auto rec = std::make_unique<T>();
      TItemRead read = this->ReadListItem(s, version, *rec);
      if (read == TItemRead::Stop) throw EStreamError("chunk entry unreadable");
      if (read == TItemRead::Skipped) continue;
      Merge(std::move(rec));
    }
  }

  // --- deletions, each also from the cache ---
  bool DeleteId(int32_t id) {
    int index;
    if (this->Find(id, index)) this->DeleteAt(index);
    return CacheDelete(id);
  }
  int DeleteIds(const int32_t* ids, int n) {
    this->BeginUpdate();
    int deleted = 0;
    for (int i = 0; i < n; ++i) deleted += DeleteId(ids[i]) ? 1 : 0;
    this->EndUpdate();
    return deleted;
  }
  // Records and cache rows with ids low..high; only with a cache (else 0).
  // The number of records removed from memory.
  int DeleteIdRange(int32_t low, int32_t high) {
    if (!CacheTable || high < low) return 0;
    this->BeginUpdate();
    int lowIndex, highIndex;
    this->Find(low, lowIndex);
    if (!this->Find(high, highIndex)) --highIndex;
    int removed = 0;
    for (int i = highIndex; i >= lowIndex && i >= 0; --i) {
      if (i >= static_cast<int>(this->fItems.size())) continue;
      std::unique_ptr<T> gone = std::move(this->fItems[static_cast<size_t>(i)]);
      this->fItems.erase(this->fItems.begin() + i);
      this->Announce(ccDelete, gone.get(), "delete");
      this->Deleted(*gone);
      ++removed;
    }
    CacheDeleteRange(low, high);
    this->EndUpdate();
    return removed;
  }
  int DeleteIdRanges(const TIdRange* pairs, int n) {
    if (!CacheTable) return 0;
    this->BeginUpdate();
    int removed = 0;
    for (int i = 0; i < n; ++i) removed += DeleteIdRange(pairs[i].Low, pairs[i].High);
    this->EndUpdate();
    return removed;
  }
  bool Remove(T* rec) {
    int index = this->IndexOf(rec);
    if (index < 0) return false;
    std::unique_ptr<T> gone = std::move(this->fItems[static_cast<size_t>(index)]);
    this->fItems.erase(this->fItems.begin() + index);
    CacheDelete(RecordId(*gone));
    this->Announce(ccDelete, gone.get(), this->fTexts.Delete);
    this->Deleted(*gone);
    return true;
  }

  // --- the cache ---
  void OpenCache() {
    if (CacheTable) return;
    if (OpenCacheTable(CacheFileName, CacheTable)) {
      CacheTable->SetIndexFieldNames("Id");
      std::string blob;
      if (FindRow(-1, &blob)) {
        if (!LoadBlockFromStr(blob, Options.HeaderTag, [this](TStream& s, uint16_t) { ReadCacheHeader(s); }))
          ResetMarks();  // a header that does not read: download everything again
      }
      if (!fWindow)
        fWindow = std::make_unique<TMsgTarget>(
            [this](uint32_t msg, uintptr_t w, intptr_t l) { CacheWndProc(msg, w, l); }, Options.WindowName);
      if (!fFlushTimer) fFlushTimer = fWindow->SetTimer(kReplicaFlushTimer, Options.FlushIntervalMs);
    }
  }
  void CloseCache() {
    if (!CacheTable) return;
    KillTimers();
    fWindow.reset();
    std::string blob;
    if (SaveBlockToStr(kRecordVersion, Options.HeaderTag, [this](TStream& s, uint16_t) { WriteCacheHeader(s); }, blob))
      WriteRow(-1, blob);
    // The close's flush waits for the disk: a worker does it (rpc/CacheCloser.h).
    CloseCacheTableLater(std::move(CacheTable), CacheFileName);
  }
  // Writes the record's row and moves the marks; failures are swallowed and
  // leave the marks unchanged.
  void CacheWrite(const T& rec) {
    if (!CacheTable) return;
    const int32_t id = RecordId(rec);
    if (id <= 0) return;  // no server identity yet (and -1 is the header)
    std::string blob;
    if (!EncodeCacheRow(rec, blob) || !WriteRow(id, blob)) return;
    const double modified = ModifiedOf(rec);
    if (modified > LatestModified) LatestModified = modified;
    if (CacheLow == 0 || id < CacheLow) CacheLow = id;
    if (id > CacheHigh) CacheHigh = id;
    if (InChunk || DownloadComplete) {
      if (WindowLow == 0 || id < WindowLow) WindowLow = id;
      if (id > WindowHigh) WindowHigh = id;
    }
  }
  bool CacheDelete(int32_t id) {
    if (!CacheTable || id == -1) return false;
    return FindRow(id, nullptr) && CacheTable->Delete();
  }
  void ClearCache() {
    if (CacheTable) CacheTable->EmptyTable();
  }
  // Starts the timed cache load (CacheLoaded at once without a cache).
  void ReloadCache() {
    if (!CacheTable) {
      SetCacheLoaded();
      return;
    }
    LoadCursor = 1;
    LoadEndId = CacheHigh;
    // A cache that held no rows before this download (a first visit) has
    // nothing to load: waiting a load step for it would hold the completion
    // back by a whole step interval after the last chunk.
    if (LoadEndId < LoadCursor) {
      SetCacheLoaded();
      return;
    }
    if (!fLoadTimer) fLoadTimer = fWindow->SetTimer(kReplicaLoadTimer, Options.SliceIntervalMs);
  }
  // Merges up to n cached rows (n <= 0: all) from the cursor on, up to
  // LoadEndId, inside one begin/end update; true while rows remain.
  bool LoadCacheRows(int32_t& cursor, int n) {
    if (!CacheTable) return false;
    LoadingFromCache = true;
    this->BeginUpdate();
    TDWTable& t = *CacheTable;
    t.FindKey({TVariant(static_cast<int64_t>(cursor))});
    int taken = 0;
    bool ended = false;
    while (!t.Eof() && t.RecNo() >= 1) {
      const int32_t id = static_cast<int32_t>(t.GetFieldValueByIndex(0).AsInteger());
      if (id > LoadEndId) {
        ended = true;
        break;
      }
      if (id != -1) {
        auto rec = std::make_unique<T>();
        // A row that does not read is skipped; the server's copy replaces it.
        if (DecodeCacheRow(t.GetFieldValueByIndex(1).AsString(), *rec)) Merge(std::move(rec));
      }
      if (id == INT32_MAX) {
        t.SetRecNo(t.RecordCount() + 1);
        break;
      }
      cursor = id + 1;
      t.Next();
      if (n >= 1 && ++taken >= n) break;
    }
    this->EndUpdate();
    LoadingFromCache = false;
    return !ended && !t.Eof();
  }
  void CacheWndProc(uint32_t msg, uintptr_t wParam, intptr_t) {
    if (msg != WM_TIMER_MSG) return;
    if (wParam == kReplicaLoadTimer) {
      LoadStep();
    } else if (wParam == kReplicaFlushTimer && CacheTable) {
      CacheTable->Flush();
    }
  }
  // One step of the cache load, as the load timer runs it.
  void LoadStep() {
    if (fWindow && fLoadTimer) fWindow->KillTimer(kReplicaLoadTimer);
    fLoadTimer = false;
    if (!CacheTable) return;
    if (LoadCacheRows(LoadCursor, Options.SliceRows)) {
      fLoadTimer = fWindow->SetTimer(kReplicaLoadTimer, Options.SliceIntervalMs);
    } else {
      SetCacheLoaded();
    }
  }

  // The base Clear (preclear, clear) and the five marks to 0.
  void Clear() override {
    Base::Clear();
    ResetMarks();
  }

 protected:
  // --- hooks ---

  // Sends the enumeration request (RequestId, ProjectId, the marks).
  virtual void SendEnum() = 0;
  virtual int32_t RecordId(const T& rec) const {
    if constexpr (requires { rec.Id; }) return static_cast<int32_t>(rec.Id);
    return 0;
  }
  virtual void SetRecordId(T& rec, int32_t id) const {
    if constexpr (requires { rec.Id; }) rec.Id = id;
  }
  // The modification time Merge compares and LatestModified follows.
  virtual double ModifiedOf(const T& rec) const {
    if constexpr (requires { rec.LastModified; }) return static_cast<double>(rec.LastModified);
    return 0;
  }
  // The held record an id-0 record stands for; -1 when none.
  virtual int FindSameRecord(const T&) const { return -1; }
  // A pushed record (0x0000, 0x0100).
  virtual bool DecodeItem(const std::string& text, T& rec) {
    return LoadBlockFromStr(text, this->ItemTag(), [this, &rec](TStream& s, uint16_t v) { this->ReadItem(s, v, rec); });
  }
  virtual bool EncodeCacheRow(const T& rec, std::string& blob) const {
    return SaveBlockToStr(kRecordVersion, this->ItemTag(), [&rec](TStream& s, uint16_t v) { rec.WriteToStream(s, v); },
                          blob);
  }
  virtual bool DecodeCacheRow(const std::string& blob, T& rec) { return DecodeItem(blob, rec); }
  // The header row's payload: LatestModified, WindowLow, WindowHigh, CacheLow, CacheHigh.
  virtual void WriteCacheHeader(TStream& s) const {
    WriteF64(s, LatestModified);
    WriteI32(s, WindowLow);
    WriteI32(s, WindowHigh);
    WriteI32(s, CacheLow);
    WriteI32(s, CacheHigh);
  }
  // Reads into locals first: a short header changes no mark.
  virtual void ReadCacheHeader(TStream& s) {
    const double latest = ReadF64(s);
    const int32_t wl = ReadI32(s), wh = ReadI32(s), cl = ReadI32(s), ch = ReadI32(s);
    LatestModified = latest;
    WindowLow = wl;
    WindowHigh = wh;
    CacheLow = cl;
    CacheHigh = ch;
  }
  // Codes the common table does not know (0x8000 and up for bookmarks).
  virtual void OtherMessage(int32_t code, const std::string& s) {}
  // A message on the channel under another request id than the binding's:
  // answers to side requests a replica sent itself (and everybody else's).
  virtual void OtherRequestEvent(int32_t code, uint32_t requestId, const std::string& s) {}
  // The last chunk arrived (after the common steps).
  virtual void DownloadFinished() {}
  // Fires 0x0F00 (once per binding, when both activities have ended).
  virtual void FireComplete() {
    ++CompleteEvents;
    this->Announce(ccDownloadComplete, nullptr, {});
  }

  // --- helpers for subclasses ---
  THooks* Hub() const { return ServerMessageHubOf(Context); }
  void ResetMarks() {
    LatestModified = 0;
    WindowLow = WindowHigh = CacheLow = CacheHigh = 0;
  }
  static std::vector<int32_t> UnpackInts(const std::string& s) {
    std::vector<int32_t> v(s.size() / 4);
    if (!v.empty()) std::memcpy(v.data(), s.data(), v.size() * 4);
    return v;
  }
  // Decodes a list block of the collection's list type with MergeChunk; false
  // when it could not be read (the records read before the fault stay).
  bool ReadChunkText(const std::string& s) {
    return LoadBlockFromStr(s, this->ListTag(), [this](TStream& p, uint16_t v) { MergeChunk(p, v); });
  }
  void SetCacheLoaded() {
    const bool was = CacheLoaded;
    CacheLoaded = true;
    if (!was && DownloadComplete && (CacheTable || Options.CompleteWithoutCache)) FireComplete();
  }
  // Finds the row by Id; its Blob into *blob when asked.
  bool FindRow(int32_t id, std::string* blob) {
    if (!CacheTable) return false;
    if (!CacheTable->FindKey({TVariant(static_cast<int64_t>(id))})) return false;
    if (blob) *blob = CacheTable->GetFieldValueByIndex(1).AsString();
    return true;
  }
  bool WriteRow(int32_t id, const std::string& blob) {
    TDWTable& t = *CacheTable;
    if (FindRow(id, nullptr)) {
      t.Edit();
    } else {
      t.Append();
    }
    if (t.State() != TDWTable::dsEdit && t.State() != TDWTable::dsInsert) return false;
    t.SetFieldValueByIndex(0, TVariant(static_cast<int64_t>(id)));
    t.SetFieldValueByIndex(1, TVariant(blob));
    if (t.Post()) return true;
    t.Cancel();
    return false;
  }

 private:
  static inline const char kServerEventTag = 0;
  THooks* fServerHub = nullptr;  // where ServerEvent is subscribed while bound
  bool fAskedAhead = false;      // the binding's download has a chunk asked for ahead
  bool fServerHubIsMain = false;

  THookProc2 MakeServerEventProc() {
    return [this](void* sender, int32_t code, intptr_t data, const std::string& s) { ServerEvent(sender, code, data, s); };
  }

  void StopBinding() {
    if (ProjectId == 0) return;
    if (Context.Client && RequestId) Context.Client->AsyncCancel(RequestId);
    // The main hub may have been replaced since (tests, shutdown): only the
    // one still in place is left; a context's or client's own hub outlives
    // the replica.
    if (fServerHub && (!fServerHubIsMain || fServerHub == MainHub()))
      fServerHub->RemoveHook2(MakeHookFn2(this, &kServerEventTag, {}).Key);
    fServerHub = nullptr;
    if (Context.Transfers) Context.Transfers->Remove(this);
    RequestId = 0;
    CloseCache();
  }

  void Chunk(int32_t code, const std::string& s) {
    // The next chunk is asked for before this one is taken, and one more
    // ahead on the first: the server makes the next while this thread takes
    // this one (a step past the end of a stream is ignored).
    if ((code & mcMoreChunks) && Context.Client) {
      Context.Client->AsyncStep(RequestId, 1);
      if (!fAskedAhead) Context.Client->AsyncStep(RequestId, 1);
      fAskedAhead = true;
    }
    InChunk = true;
    ReadChunkText(s);
    InChunk = false;
    if (code & mcMoreChunks) {
      if (Context.Transfers) Context.Transfers->SetProgress(this, this->Count(), this->MaxCount);
      return;
    }
    if (Context.Transfers) Context.Transfers->Remove(this);
    const bool was = DownloadComplete;
    DownloadComplete = true;
    WindowLow = CacheLow;
    WindowHigh = CacheHigh;
    DownloadFinished();
    if (!was && CacheLoaded && (CacheTable || Options.CompleteWithoutCache)) FireComplete();
  }

  void KeepWindowArrived(const std::string& s) {
    if (s.size() >= 8) {
      std::memcpy(&KeepWindow.Low, s.data(), 4);
      std::memcpy(&KeepWindow.High, s.data() + 4, 4);
      if (KeepWindow.Low > INT32_MIN) DeleteIdRange(0, KeepWindow.Low - 1);
      if (KeepWindow.High < INT32_MAX) DeleteIdRange(KeepWindow.High + 1, CacheHigh);
      this->Announce(ccPurged, nullptr, {});
    }
    ReloadCache();
  }

  // Deletes the rows with ids low..high (never the header row).
  void CacheDeleteRange(int32_t low, int32_t high) {
    if (!CacheTable) return;
    if (low < 0) low = 0;
    if (high < low) return;
    TDWTable& t = *CacheTable;
    t.FindKey({TVariant(static_cast<int64_t>(low))});
    const int32_t first = t.RecNo();
    int32_t last;
    if (high == INT32_MAX) {
      last = t.RecordCount();
    } else {
      t.FindKey({TVariant(static_cast<int64_t>(high) + 1)});
      last = t.RecNo() - 1;
    }
    if (first >= 1 && last >= first) t.DeleteRange(first, last);
  }

  void KillTimers() {
    if (fWindow) {
      if (fLoadTimer) fWindow->KillTimer(kReplicaLoadTimer);
      if (fFlushTimer) fWindow->KillTimer(kReplicaFlushTimer);
    }
    fLoadTimer = fFlushTimer = false;
  }

  void RefreshTransferText(const void* owner) {
    std::string text;
    if (!Context.Transfers || !ProgressText(owner, text)) return;
    Context.Transfers->SetText(this, text, 0);
    Context.Transfers->SetProgress(this, this->Count(), this->MaxCount);
  }

  std::unique_ptr<TMsgTarget> fWindow;
  bool fLoadTimer = false;
  bool fFlushTimer = false;
};

// The briefcase journal: recording the changes of briefcase copies, the
// id map, the journal state and the journal export body. The replay is in
// JournalReplay.cpp.
#include <fmt/printf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/records/RecordIO.h"
#include "core/records/RecordTags.h"
#include "platform/Paths.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/ORPCData.h"
#include "rpc/orpc.h"
#include "server/OBriefcaseJournal.h"
#include "server/OBrowserSClient.h"
#include "server/OBrowserServer.h"
#include "server/ProjectExchange.h"
#include "server/ProjectTree.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"

namespace {

// Guards the list in Links(); hold it for every use of that list.
std::mutex gLinkLock;
std::vector<TBrowserServer*>& Links() {
  static std::vector<TBrowserServer*> links;
  return links;
}

// Writes 16 bytes: the kind, three zero bytes, then the secondary key, old id and new id. The
// journal file gets 0 as the new id, because that id is known only once a replay has created the
// object; the saved id map stores the real one.
void PutIdRec(TStream& s, const TJournalIdRec& rec, bool withNewId) {
  const uint8_t head[4] = {rec.Kind, 0, 0, 0};
  WriteBuffer(s, head, 4);
  WriteI32(s, rec.Secondary);
  WriteI32(s, rec.OldId);
  WriteI32(s, withNewId ? rec.NewId : 0);
}

// The sort order of the id map. NewId is left out, so two records that differ only there count as
// the same key; insertion and lookup must both use this order.
bool KeyLess(const TJournalIdRec& a, const TJournalIdRec& b) {
  if (a.Kind != b.Kind) return a.Kind < b.Kind;
  if (a.Secondary != b.Secondary) return a.Secondary < b.Secondary;
  return a.OldId < b.OldId;
}

}  // namespace

// Reads the layout PutIdRec writes; the three bytes after the kind are passed over.
TJournalIdRec ReadJournalIdRec(TStream& s) {
  uint8_t head[4];
  ReadBuffer(s, head, 4);
  TJournalIdRec rec;
  rec.Kind = head[0];
  rec.Secondary = ReadI32(s);
  rec.OldId = ReadI32(s);
  rec.NewId = ReadI32(s);
  return rec;
}

// The filter RecordRequest applies before it writes a packet. An operation not listed here is left
// out of the journal by that path.
bool IsJournaledOperation(int function) {
  switch (function) {
    case opDeleteUrls: case opProjectLogBook: case opAddUrls: case opBookmarkProps: case opBookmarkAdd:
    case opBookmarkDeletePend: case opBookmarkAddBlock: case opBookmarkChangeCategory: case opBookmarkTransfer:
    case opBookmarkUpdate: case opResourceChangeCategory: case opResourceTransfer: case opResourceDeletePend:
    case opResourceUpdate: case opProjectPageCreate: case opProjectPageDelete: case opProjectCategoriesUpdate:
    case opProjectUpdate: case opBanUrlUpdate: case opBanUrlDelete: case opBanUrlAddBlock: case opSnippetUpdate:
    case opSnippetChangeCategory: case opSnippetTransfer: case opSnippetDelete: case opSnippetAddBlock:
    case opUrlDeletePend: case opCategoryUpdate: case opTodoUpdate: case opTodoDelete: case opToursUpdate:
    case opToursDelete: case opToursUpdateSite: case opToursDeleteSite: case opToursMoveSite:
    case opForumPostUpdate: case opForumPostDelete: case opProjectRecalcStats: case opResourcePutCommit:
    case opBookmarkDeleteDateRange:
      return true;
    default:
      return false;
  }
}

// Enters the server in the list through which a journal finds its owner; the destructor takes it
// out again.
TJournalServerLink::TJournalServerLink(TBrowserServer* server) : Server(server) {
  std::lock_guard<std::mutex> guard(gLinkLock);
  Links().push_back(server);
}

TJournalServerLink::~TJournalServerLink() {
  std::lock_guard<std::mutex> guard(gLinkLock);
  auto& links = Links();
  links.erase(std::remove(links.begin(), links.end(), Server), links.end());
}

// ---------------------------------------------------------------------------
// TBrowserServer

TBrowserSClient* TProjectExchange::DispatchingSession() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TBrowserSClient* found = nullptr;
  for (const std::unique_ptr<IServerSession>& listed : fSessions) {
    auto* session = dynamic_cast<TBrowserSClient*>(listed.get());
    // Only a session with a packet in progress can be the one being served.
    if (!session || !session->RPC() || !session->RPC()->CurrentPacket()) continue;
    // A replay dispatches inside the importing session's request: its own
    // session is the one being served.
    if (session->Replay) return session;
    // The first busy session is just a fallback; the loop goes on, since a replaying session
    // further down the list takes precedence.
    if (!found) found = session;
  }
  return found;
}

// One failure does not stop the remaining deletions. The first error is kept aside and put back at
// the end, because later calls may overwrite the thread's last error. Ids without a briefcase
// entry are skipped and do not count as failures.
bool TProjectExchange::DeleteBriefcases(const std::vector<int32_t>& ids) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  bool ok = true;
  TDoErrorRec first;
  for (int32_t id : ids) {
    int index = -1;
    if (!Journal || !Journal->FindById(id, index)) continue;
    // DeleteFolder drops the journal and the briefcase entry too.
    if (!ProjectTree().DeleteFolder(id) && ok) {
      ok = false;
      first = LastErr();
    }
  }
  if (!ok) LastErr() = first;
  return ok;
}

// ---------------------------------------------------------------------------
// TBriefcaseJournal: life and the server

TBriefcaseJournal::TBriefcaseJournal() = default;

// The pointer to the current item is dropped before the items themselves go.
TBriefcaseJournal::~TBriefcaseJournal() {
  fCurrent = nullptr;
  Base::Clear();
}

// Finds the linked server whose Journal is this object and remembers it. While none matches the
// result is null and the next call searches again, so callers have to handle null.
TBrowserServer* TBriefcaseJournal::Server() {
  if (fServer) return fServer;
  std::lock_guard<std::mutex> guard(gLinkLock);
  for (TBrowserServer* server : Links())
    if (server->Journal.get() == this) fServer = server;
  return fServer;
}

uint32_t TBriefcaseJournal::Ticks() {
  if (TBrowserServer* server = Server()) return server->Clock.TickNow();
  return 0;
}

// Project 12 gives "12log.dat" directly after the folder text; without a server the folder is
// empty and the name is relative.
std::string TBriefcaseJournal::JournalFileName(int32_t projectId) {
  TBrowserServer* server = Server();
  const std::string folder = server ? server->DatabaseFolder() : std::string();
  return fmt::sprintf("%s%dlog.dat", folder, projectId);
}

// fCurrent is a plain pointer to a listed item; without this reset NoteId would go on writing
// through it after the item is gone.
void TBriefcaseJournal::Deleted(const TBriefcaseItem& item) {
  if (fCurrent == &item) {
    fCurrent = nullptr;
    fRecording = false;
  }
}

// ---------------------------------------------------------------------------
// Recording

bool TBriefcaseJournal::OpenJournal(TBriefcaseItem& item) {
  // The stream stays open between entries until something closes it, such as CloseIdle.
  if (item.JournalStream) return true;
  const std::string path = JournalFileName(item.Id);
  auto file = std::make_unique<TFileStream>(path, TFileStream::OpenReadWrite);
  try {
    // A file that holds at least a full header is continued at its end; anything shorter is
    // created anew with a fresh GUID.
    if (file->IsOpen() && file->Size() >= static_cast<int64_t>(kJournalHeaderSize)) {
      file->SetPosition(file->Size());
    } else {
      // No file yet (or only a torn header): a new journal.
      file = std::make_unique<TFileStream>(path, TFileStream::Create);
      if (!file->IsOpen()) return false;
      // The header is the journal's GUID, the id of the source project and the id of the briefcase
      // copy, in that order.
      WriteGuid(*file, MakeGuid());
      WriteI32(*file, item.SourceProjectId);
      WriteI32(*file, item.Id);
    }
  } catch (const EStreamError&) {
    return false;
  }
  item.JournalStream = std::move(file);
  // No entry has been written through this stream yet, and -1 keeps NoteId from patching a count
  // until AppendEntry sets the position.
  item.IdCountPosition = -1;
  item.IdCount = 0;
  return true;
}

// An entry is the UTC time, the packet and a 32-bit id count, followed by the id records that
// NoteId adds while the request runs. The item's stream must be open already.
bool TBriefcaseJournal::AppendEntry(TBriefcaseItem& item, const TRPCData& packet) {
  TStream& s = *item.JournalStream;
  // The old end of the file, to which a failed write is cut back.
  const int64_t start = s.Size();
  try {
    s.SetPosition(start);
    TBrowserServer* server = Server();
    WriteF64(s, server ? server->Clock.Utc() : 0.0);
    packet.SaveToStream(s);
    // Remembered so that NoteId can overwrite the count in place; it starts at 0 because the ids
    // come into being after the packet is recorded.
    item.IdCountPosition = s.Position();
    WriteU32(s, 0);
  } catch (const EStreamError&) {
    // A half-written entry would hide every later one from a replay.
    s.SetSize(start);
    item.CloseJournal();
    return false;
  }
  item.IdCount = 0;
  ++item.EntryCount;
  item.LastUsedTick = Ticks();
  return true;
}

// Writes the packet as a new entry and makes its item the current one. Recording is on afterwards
// only if the entry was written completely; each failure switches it off, so ids noted later do
// not end up under an earlier request.
bool TBriefcaseJournal::Record(int32_t projectId, const TRPCData& packet) {
  TBriefcaseItem* item = fCurrent && fCurrent->Id == projectId ? fCurrent : ItemById(projectId);
  if (!item || item->IsFolderEntry()) {
    fRecording = false;
    return false;
  }
  fCurrent = item;
  if (!OpenJournal(*item) || !AppendEntry(*item, packet)) {
    fRecording = false;
    return false;
  }
  fRecording = true;
  return true;
}

// Counts nested requests: the outermost call takes the depth from 0 to 1 and returns true, inner
// ones return false. The depth is raised in both cases, so every call needs its EndRequest.
bool TBriefcaseJournal::OpenFrame() {
  if (fDepth++ > 0) return false;  // the request is recorded by its outer frame
  fRecording = false;
  return true;
}

void TBriefcaseJournal::RecordRequest(int32_t projectId) {
  // OpenFrame has to be tested first: the frame must be opened even for a project that is no
  // briefcase, since EndRequest will close it.
  if (!OpenFrame() || !ItemById(projectId)) return;
  TBrowserServer* server = Server();
  TBrowserSClient* session = server ? server->DispatchingSession() : nullptr;
  const TRPCData* packet = session ? session->RPC()->CurrentPacket() : nullptr;
  // Only a request that a replay would dispatch is worth keeping.
  if (!packet || !IsJournaledOperation(packet->Function())) return;
  Record(projectId, *packet);
}

// True in the outermost frame of a briefcase project when no packet has been recorded for it and
// no replay is running.
bool TBriefcaseJournal::WantsBuiltRequest(int32_t projectId) {
  if (fReplaying || fRecording || fDepth != 1) return false;
  const TBriefcaseItem* item = ItemById(projectId);
  return item && !item->IsFolderEntry();
}

// Closes one frame. Recording goes on until the outermost frame ends, so ids created by nested
// calls still belong to the outer request.
void TBriefcaseJournal::EndRequest() {
  if (fDepth > 0) --fDepth;
  if (fDepth == 0) StopRecording();
}

// Tells the journal that an object was created. While recording, the id is added to the current
// entry; during a replay it is paired with an id recorded for that request, which gives the
// mapping from old to new. A replay writes nothing to the journal here.
void TBriefcaseJournal::NoteId(int kind, int32_t projectId, int32_t secondaryKey, int32_t id) {
  if (fReplaying) {
    // The next recorded id of that kind is the one this new object stands for.
    for (size_t i = fNextEntryId; i < fEntryIds.size(); ++i) {
      if (fEntryIds[i].Kind != kind) continue;
      TJournalIdRec rec = fEntryIds[i];
      std::swap(fEntryIds[i], fEntryIds[fNextEntryId]);
      ++fNextEntryId;
      // For example, an object recorded as 7 and now created as 31 maps 7 to 31 for the requests
      // that follow.
      rec.NewId = id;
      InsertMapping(rec);
      // Requests name the owner of a secondary key (a tour, a bookmark, the
      // project) by this server's id: keep the mapping under that key too.
      if (secondaryKey != rec.Secondary) {
        rec.Secondary = secondaryKey;
        InsertMapping(rec);
      }
      return;
    }
    return;
  }
  // Recording needs an entry of this very project with its stream open and its count position
  // known; otherwise the id is dropped.
  if (!fRecording || !fCurrent || fCurrent->Id != projectId || !fCurrent->JournalStream ||
      fCurrent->IdCountPosition < 0)
    return;
  TStream& s = *fCurrent->JournalStream;
  try {
    // The count is patched in place and the record goes to the end of the file, which works
    // because the current entry is the last one. For a third id the count changes from 2 to 3 and
    // one 16-byte record follows the first two.
    s.SetPosition(fCurrent->IdCountPosition);
    WriteU32(s, fCurrent->IdCount + 1);
    s.SetPosition(s.Size());
    TJournalIdRec rec;
    rec.Kind = static_cast<uint8_t>(kind);
    rec.Secondary = secondaryKey;
    rec.OldId = id;
    PutIdRec(s, rec, false);
    ++fCurrent->IdCount;
  } catch (const EStreamError&) {
    fCurrent->CloseJournal();
  }
}

void TBriefcaseJournal::CloseIdle(uint32_t ageMs) {
  const uint32_t now = Ticks();
  for (const auto& item : Items()) {
    if (!item->JournalStream) continue;
    // Unsigned subtraction stays right when the tick counter wraps: last use at 0xFFFFFF00 and now
    // at 0x100 give 0x200, or 512 ms.
    if (static_cast<uint32_t>(now - static_cast<uint32_t>(item->LastUsedTick)) > ageMs) item->CloseJournal();
  }
}

void TBriefcaseJournal::DeleteJournal(int32_t projectId) {
  // Closed before the file is removed; an open stream would keep writing to a file that no longer
  // has a name.
  if (TBriefcaseItem* item = ItemById(projectId)) item->CloseJournal();
  ::unlink(JournalFileName(projectId).c_str());
}

// The journal file goes first, while the item can still be found by id and its stream closed. The
// result tells whether the entry was in the list, not whether the state was saved.
bool TBriefcaseJournal::RemoveProject(int32_t projectId) {
  DeleteJournal(projectId);
  int index = -1;
  if (!FindById(projectId, index)) return false;
  DeleteAt(index);
  PersistState();
  return true;
}

bool TBriefcaseJournal::PersistState() {
  TBrowserServer* server = Server();
  return server && server->SaveJournalState();
}

// ---------------------------------------------------------------------------
// Id map

void TBriefcaseJournal::InsertMapping(const TJournalIdRec& rec) {
  const auto at = std::lower_bound(fIdMap.begin(), fIdMap.end(), rec, KeyLess);
  if (at != fIdMap.end() && !KeyLess(rec, *at)) return;  // the first mapping holds
  // Kept as an index because reserve may move the records and invalidate the iterator.
  const auto index = at - fIdMap.begin();
  // Capacity grows in steps of 512 records.
  if (fIdMap.size() == fIdMap.capacity()) fIdMap.reserve(fIdMap.size() + 512);
  fIdMap.insert(fIdMap.begin() + index, rec);
}

// The result points into the map and is valid until the next insertion.
const TJournalIdRec* TBriefcaseJournal::FindMapping(int kind, int32_t secondary, int32_t oldId) const {
  TJournalIdRec key;
  key.Kind = static_cast<uint8_t>(kind);
  key.Secondary = secondary;
  key.OldId = oldId;
  auto at = std::lower_bound(fIdMap.begin(), fIdMap.end(), key, KeyLess);
  // lower_bound gives the first record not below the key, which may be a larger one, so equality
  // is checked from the other side too.
  return at != fIdMap.end() && !KeyLess(key, *at) ? &*at : nullptr;
}

// Replaces ids in place and returns how many were changed. Ids without a mapping stay as they are,
// and outside a replay nothing is touched.
size_t TBriefcaseJournal::MapIdsEx(int kind, int32_t secondaryKey, int32_t* ids, size_t count) {
  if (!fReplaying || !ids) return 0;
  size_t mapped = 0;
  for (size_t i = 0; i < count; ++i) {
    // The briefcase copy's own project id has no recorded mapping; it is turned into the source
    // project's id directly.
    if (kind == 1 && secondaryKey == 0 && ids[i] == fLocalProjectId && fLocalProjectId != 0) {
      ids[i] = fSourceProjectId;
      ++mapped;
    } else if (ids[i] > 0) {
      if (const TJournalIdRec* rec = FindMapping(kind, secondaryKey, ids[i])) {
        ids[i] = rec->NewId;
        ++mapped;
      }
    }
  }
  return mapped;
}

// The 16-bit form of MapIdsEx, without the special case for the project id. An id of 0 is left
// alone, and the new id is narrowed to 16 bits.
size_t TBriefcaseJournal::MapIds16(int kind, int32_t secondaryKey, uint16_t* ids, size_t count) {
  if (!fReplaying || !ids) return 0;
  size_t mapped = 0;
  for (size_t i = 0; i < count; ++i) {
    if (ids[i] == 0) continue;
    if (const TJournalIdRec* rec = FindMapping(kind, secondaryKey, ids[i])) {
      ids[i] = static_cast<uint16_t>(rec->NewId);
      ++mapped;
    }
  }
  return mapped;
}

void TBriefcaseJournal::LoadIdMap(const TGuid& guid) {
  fIdMap.clear();
  TBrowserServer* server = Server();
  std::string blob;
  // Without a stored map the replay starts with the empty one cleared above.
  if (!server || !server->GetBriefcaseBlob(guid, blob) || blob.empty()) return;
  // Records are collected here first, so a block that fails halfway adds nothing to the map.
  std::vector<TJournalIdRec> loaded;
  const bool ok = LoadBlockFromStr(blob, rtChangeFile, [&loaded](TStream& s, uint16_t) {
    const uint32_t n = recio::GetCount(s, kJournalIdRecSize);
    loaded.reserve(n);
    for (uint32_t i = 0; i < n; ++i) loaded.push_back(ReadJournalIdRec(s));
  });
  if (!ok) return;  // a damaged map starts afresh
  // Inserting one by one restores the sort order that lookups need, whatever the stored order, and
  // drops duplicate keys.
  for (const TJournalIdRec& rec : loaded) InsertMapping(rec);
}

// Stores the count and then the records with their new ids, as LoadIdMap reads them. If the block
// cannot be built, the blob stored before is not replaced.
void TBriefcaseJournal::SaveIdMap(const TGuid& guid) {
  TBrowserServer* server = Server();
  if (!server) return;
  std::string blob;
  if (!SaveBlockToStr(kRecordVersion, rtChangeFile,
                      [this](TStream& s, uint16_t) {
                        WriteU32(s, static_cast<uint32_t>(fIdMap.size()));
                        for (const TJournalIdRec& rec : fIdMap) PutIdRec(s, rec, true);
                      },
                      blob))
    return;
  server->PutBriefcaseBlob(guid, blob);
}

// ---------------------------------------------------------------------------
// Journal state (configuration row 5)

TJournalGuidPos& TBriefcaseJournal::PositionOf(const TGuid& guid) {
  for (TJournalGuidPos& pos : fPositions)
    if (pos.Guid == guid) return pos;
  // An unknown GUID gets a new entry at position 0, placed in byte order. The returned reference
  // is good until the list next changes, so it should be used at once.
  auto at = std::lower_bound(fPositions.begin(), fPositions.end(), guid, [](const TJournalGuidPos& p, const TGuid& g) {
    return GuidToBytes(p.Guid) < GuidToBytes(g);
  });
  return *fPositions.insert(at, TJournalGuidPos{guid, 0});
}

// Unlike PositionOf, this adds no entry for an unknown GUID.
bool TBriefcaseJournal::HasPosition(const TGuid& guid) const {
  return std::any_of(fPositions.begin(), fPositions.end(), [&guid](const TJournalGuidPos& p) { return p.Guid == guid; });
}

void TBriefcaseJournal::ForgetPosition(const TGuid& guid) {
  fPositions.erase(std::remove_if(fPositions.begin(), fPositions.end(),
                                  [&guid](const TJournalGuidPos& p) { return p.Guid == guid; }),
                   fPositions.end());
}

bool TBriefcaseJournal::LoadState(const std::string& blob) {
  // Cleared before the list is loaded, because the pointer refers to an item of the old list.
  fCurrent = nullptr;
  fRecording = false;
  std::vector<TJournalGuidPos> positions;
  bool listOk = true;
  const bool ok = LoadBlockFromStr(blob, rtJournalState, [&](TStream& s, uint16_t v) {
    listOk = TBriefcaseList::LoadFromStream(s, v);
    if (!listOk) throw EStreamError("briefcase list");
    // 20 is the size of an entry's content: 16 bytes of GUID and 4 of position.
    const uint32_t n = recio::GetCount(s, 20);
    for (uint32_t i = 0; i < n; ++i) {
      TJournalGuidPos pos;
      recio::GetNested(s, v, rtJournalEntry, [&pos](TStream& p, uint16_t) {
        pos.Guid = ReadGuid(p);
        pos.Position = ReadI32(p);
      });
      positions.push_back(pos);
    }
    // Blocks of version 80 carry one more list of 16-byte records, which is read past and not
    // kept.
    if (v == 80) {
      const uint32_t skip = recio::GetCount(s, 16);
      recio::Skip(s, static_cast<size_t>(skip) * 16);
    }
  });
  fStateLoaded = true;
  if (!ok) return false;
  fPositions.clear();
  // PositionOf sorts the entries in; if a GUID occurs twice, the later position holds.
  for (const TJournalGuidPos& pos : positions) PositionOf(pos.Guid).Position = pos.Position;
  return true;
}

bool TBriefcaseJournal::SaveState(std::string& blob) {
  // With no state loaded and nothing to store, false keeps the caller from getting a blob for an
  // empty journal.
  if (!fStateLoaded && Count() == 0 && fPositions.empty()) return false;
  fStateLoaded = true;  // from now on an emptied list must be stored too
  return SaveBlockToStr(kRecordVersion, rtJournalState,
                        [this](TStream& s, uint16_t v) {
                          // LoadState reads in this order: the briefcase list, the number of
                          // positions, then each position as a nested record.
                          if (!TBriefcaseList::SaveToStream(s, v)) throw EStreamError("briefcase list");
                          WriteU32(s, static_cast<uint32_t>(fPositions.size()));
                          for (const TJournalGuidPos& pos : fPositions)
                            recio::PutNested(s, v, rtJournalEntry, [&pos](TStream& p, uint16_t) {
                              WriteGuid(p, pos.Guid);
                              WriteI32(p, pos.Position);
                            });
                        },
                        blob);
}

// ---------------------------------------------------------------------------
// Errors of a replay

void TBriefcaseJournal::AddError(const std::string& text) {
  // Errors are kept sorted by text with a counter: the same text added three times is one entry
  // with the count 3.
  auto at = std::lower_bound(fErrors.begin(), fErrors.end(), text,
                             [](const std::pair<std::string, int>& e, const std::string& t) { return e.first < t; });
  if (at != fErrors.end() && at->first == text)
    ++at->second;
  else
    fErrors.insert(at, {text, 1});
}

// ---------------------------------------------------------------------------
// Journal export body

bool TBriefcaseJournal::CopyJournal(int32_t projectId, TStream& out) {
  TBriefcaseItem* item = ItemById(projectId);
  if (!item || item->IsFolderEntry()) {
    SetLastErr(srverr::kJournalNotFound, 0, srverr::kJournalNotFoundText);
    return false;
  }
  // The writing stream is closed before the file is read; the next recorded request opens it
  // again.
  item->CloseJournal();
  const std::string path = JournalFileName(projectId);
  // The briefcase exists but has no journal file, which is reported apart from an unknown
  // briefcase.
  if (!FileExists(path)) {
    SetLastErr(srverr::kJournalEmpty, 0, srverr::kJournalEmptyText);
    return false;
  }
  TFileStream file(path, TFileStream::OpenRead);
  if (!file.IsOpen()) {
    SetLastErr(srverr::kJournalOpenFailed, 0,
               fmt::sprintf(srverr::kJournalOpenFailedText, path, std::strerror(file.Errno())));
    return false;
  }
  char buffer[65536];
  try {
    for (;;) {
      const size_t n = file.Read(buffer, sizeof buffer);
      if (n == 0) break;
      WriteBuffer(out, buffer, n);
    }
  } catch (const EStreamError& e) {
    SetLastErr(srverr::kJournalOpenFailed, 0, fmt::sprintf(srverr::kJournalOpenFailedText, path, e.what()));
    // Blocks copied before the failure are already in `out`, so the caller must discard it when
    // the result is false.
    return false;
  }
  return true;
}

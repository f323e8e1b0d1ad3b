/*
 * Keeps four per-project lists in step with the server: categories, tours, chat lines and blocked
 * URLs. SetProject hands the reset to TReplicaLink::Rebind, then Enumerate sends the request with
 * ServerEvent as its handler, and ServerEvent turns the incoming messages into merges, deletions
 * and clears on the inherited list. The upper byte of the message code picks the action; kinds
 * from 0x8000 up mean something different in each class. Chat and blocked URLs also hold a cache
 * file, which is written when the binding changes and merged into the list when the server's id
 * window arrives.
 */
#include "rpc/ReplicasProject.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/records/ResourceFields.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"

namespace {
// An empty name means that no cache is in use. The result of the removal is ignored, so a file
// that is already gone is no error.
void RemoveFile(const std::string& fileName) {
  if (!fileName.empty()) std::remove(fileName.c_str());
}

// Sets transfer text through the owner's callback: the transfer window asks
// for the text of a running entry with the entry's owner.
template <class C>
TTransferEvent TextCallback(C* replica) {
  // The lambda holds a bare pointer, so the transfer entry must not outlive the replica; unbinding
  // in the destructor sees to that.
  return [replica](const void*) { replica->RefreshTransferText(); };
}
}  // namespace

// ---- categories --------------------------------------------------------------

TProjectCategories2::TProjectCategories2(const TReplicaContext& env) : fLink(env, chCategories) {
  HookId = hidCategories;
}

// Unbinding belongs in this destructor: the handler points at this object, and the reset callback
// needs the list and fLink while they still exist.
TProjectCategories2::~TProjectCategories2() { SetProject(0); }

// Nothing else in the class assigns fProjectId, so Rebind has to store the new id through its
// first argument. When it returns false there is nothing to ask for and no request goes out.
void TProjectCategories2::SetProject(int32_t projectId) {
  if (!fLink.Rebind(fProjectId, projectId, [this] { Clear(); })) return;
  fLink.Enumerate(this, &TProjectCategories2::ServerEvent,
                  [projectId](IBrowserClient& client, uint32_t id) { client.CategoryEnum(id, projectId); });
}

// The mask drops the low byte, so 0x0105 is handled as 0x0100, while NextChunk still gets the full
// code. Codes without a case are ignored.
void TProjectCategories2::ServerEvent(void*, int32_t code, intptr_t data, const std::string& text) {
  if (!fLink.Owns(data)) return;
  switch (code & 0xFF00) {
    case 0x0000:
    case 0x0100: {
      TProjectCategoryRec entry;
      if (StrToCategory(text, entry)) Merge(entry);
      break;
    }
    case 0x0200:
      DeleteIds(PackedIds(text));
      break;
    case 0x0300:
      Clear();
      break;
    // A download chunk. Completion is announced once NextChunk reports that no further chunk
    // follows.
    case 0x0700:
      LoadBlockFromStr(text, rtProjectCategories, [this](TStream& s, uint16_t v) { MergeFromStream(s, v); });
      if (!fLink.NextChunk(code)) Announce(ccDownloadComplete, nullptr, {});
      break;
    // Goes through ReadFromStream instead of the merge and has no part in the chunk sequence, so
    // no completion is announced.
    case 0x0900:
      LoadBlockFromStr(text, rtProjectCategories, [this](TStream& s, uint16_t v) { ReadFromStream(s, v); });
      break;
    default:
      break;
  }
}

// ---- tours -------------------------------------------------------------------

TEnumTours2::TEnumTours2(const TReplicaContext& env, bool deletedList) : fLink(env, chTours), fDeletedList(deletedList) {
  HookId = deletedList ? 188 : hidTours;
}

TEnumTours2::~TEnumTours2() { SetProject(0); }

void TEnumTours2::SetProject(int32_t projectId) {
  if (!fLink.Rebind(fProjectId, projectId, [this] { Clear(); })) return;
  const int32_t deleted = fDeletedList ? 1 : 0;
  fLink.Enumerate(
      this, &TEnumTours2::ServerEvent,
      [projectId, deleted](IBrowserClient& client, uint32_t id) { client.ToursEnum(id, projectId, deleted); },
      {10, fDeletedList ? "Downloading deleted tours" : "Downloading tours", nullptr});
}

// Tours change on two levels: the kinds below 0x8000 act on whole tours, those from 0x8000 up on
// the sites inside one tour, which is named by the first four bytes of the message.
void TEnumTours2::ServerEvent(void*, int32_t code, intptr_t data, const std::string& text) {
  if (!fLink.Owns(data)) return;
  const int32_t kind = code & 0xFF00;
  switch (kind) {
    case 0x0000:
    case 0x0100: {
      // Only the tour's header travels in this message; changes to its sites come as 0x8000 to
      // 0x8300. A block that cannot be read, or a tour with id 0, is dropped.
      auto tour = std::make_unique<TEnumTour>();
      if (LoadBlockFromStr(text, rtTourHeader, [&](TStream& s, uint16_t v) { tour->ReadHeader(s, v); }) &&
          tour->Id != 0)
        Merge(std::move(tour));
      break;
    }
    case 0x0200:
      DeleteIds(PackedIds(text));
      break;
    case 0x0300:
      Clear();
      break;
    case 0x0700:
    case 0x0900: {
      TMemoryStream s(text);
      MergeFromStream(s);
      // Both kinds merge the same way, but 0x0900 is not part of the download, so it must not
      // reach the chunk count, the progress or the completion message.
      if (kind == 0x0900) break;
      if (fLink.NextChunk(code)) {
        fLink.Progress(Count(), MaxCount);
      } else {
        Announce(ccDownloadComplete, nullptr, {});
        fLink.RemoveTransfer();
      }
      break;
    }
    case 0x8000:
    case 0x8100: {
      TMemoryStream s(text);
      int32_t tourId, n;
      if (s.Remaining() < 4) break;
      tourId = ReadI32(s);
      // Each site comes in its own envelope of at least 8 bytes.
      if (!ReadEntryCount(s, 8, n)) break;
      for (int32_t i = 0; i < n; ++i) {
        auto site = std::make_unique<TEnumTourSite>();
        // This break leaves only the loop: the sites merged before the unreadable one stay in the
        // tour.
        if (!LoadBlock(s, rtTourSite, [&](TStream& p, uint16_t v) { site->ReadFromStream(p, v); })) break;
        MergeSite(tourId, site);
      }
      break;
    }
    case 0x8200:
    case 0x8300: {
      TMemoryStream s(text);
      int32_t tourId, n;
      if (s.Remaining() < 4) break;
      tourId = ReadI32(s);
      // Here the 8 bytes are one 32-bit id plus one 32-bit index, held in two arrays one after the
      // other: for n = 3, 12 bytes of ids and then 12 bytes of indexes.
      if (!ReadEntryCount(s, 8, n)) break;
      std::vector<int32_t> rawIds = ReadIdArray(s, n);
      std::vector<int32_t> indexes = ReadIdArray(s, n);
      // Ids and indexes belong together by position, so a short array rejects the whole message
      // before the tour is touched.
      if (static_cast<int32_t>(rawIds.size()) != n || static_cast<int32_t>(indexes.size()) != n) break;
      // Site ids travel as 32-bit numbers, but DeleteSites and MoveSites take them as 16-bit ones.
      std::vector<uint16_t> siteIds(rawIds.begin(), rawIds.end());
      if (kind == 0x8200) {
        DeleteSites(tourId, siteIds, indexes);
      } else {
        // Only a move carries a further 32-bit value, the target, after the two arrays.
        if (s.Remaining() < 4) break;
        int32_t target = ReadI32(s);
        MoveSites(tourId, siteIds, indexes, target);
      }
      break;
    }
    default:
      break;
  }
}

// The real type behind the returned pointer depends on site.ItemKind, so a caller must cast by
// that same kind, as SiteImageIndex does. The caption is emptied first, so a failed lookup never
// leaves an old one behind.
const void* TEnumTours2::GetSiteItem(const TEnumTourSite& site, std::string& caption) const {
  caption.clear();
  const int32_t id = static_cast<int32_t>(site.ItemId);
  switch (site.ItemKind) {
    case 1:
      if (const TEnumBookmark* b = Bookmarks ? Bookmarks->FindById(id) : nullptr) {
        caption = b->Description.empty() ? b->Url : b->Description;
        return b;
      }
      break;
    case 2:
      if (const TEnumResource* r = Resources ? Resources->FindById(id, 0) : nullptr) {
        caption = r->Description.empty() ? ResourceFileName(*r) : r->Description;
        return r;
      }
      break;
    case 3:
      if (const TEnumSnippet* sn = Snippets ? Snippets->FindById(id) : nullptr) {
        caption = sn->Caption;
        return sn;
      }
      break;
    default:
      break;
  }
  return nullptr;
}

// GetSiteItem returns null for kinds other than 1 to 3, so the default branch with 36 is reached
// by found snippets only; an unknown kind has already returned 2.
int32_t TEnumTours2::SiteImageIndex(const TEnumTourSite& site) const {
  std::string caption;
  const void* item = CurrentProjectOf(fLink.Env().Client) != 0 ? GetSiteItem(site, caption) : nullptr;
  if (!item) return 2;
  switch (site.ItemKind) {
    case 1: {
      auto* b = static_cast<const TEnumBookmark*>(item);
      return UrlImageIndex(b->Url, b->PageFlags);
    }
    case 2:
      return ResourceImageIndex(static_cast<const TEnumResource*>(item));
    default:
      return 36;
  }
}

// ---- chat --------------------------------------------------------------------

TUserCommandChats2::TUserCommandChats2(const TReplicaContext& env) : fLink(env, chChats) {
  HookId = hidChats;
  TrackHighest = 1;
}

// Unbinding also runs SaveCache, so it has to happen while the list is still filled.
TUserCommandChats2::~TUserCommandChats2() { SetProject(0, {}); }

bool TUserCommandChats2::WriteCachePayload(TStream& s, const TUserCommandChats& chats) {
  WriteU32(s, static_cast<uint32_t>(chats.HighestId));
  return chats.SaveToStream(s);
}

// The highest id is set before the lines are read, so it may hold a value even when the result is
// false. Callers must not use it then.
bool TUserCommandChats2::ReadCachePayload(TStream& s, TUserCommandChats& chats, uint32_t& highest) {
  highest = ReadU32(s);
  return chats.LoadFromStream(s);
}

// A HighestId of 0 is not written either, because SetProject takes 0 to mean that nothing is
// cached.
void TUserCommandChats2::SaveCache() {
  // Written only from a list that holds the whole cached window and a
  // finished download: a partial list would make the next binding skip the
  // lines it lacks.
  if (!fCacheChanged || !fCacheLoaded || !fDownloadComplete || HighestId <= 0) return;
  SaveCacheFile(fCacheFileName, kFileTypeChatCache,
                      [this](TStream& s, uint16_t) {
                        if (!WriteCachePayload(s, *this)) throw EStreamError("chat cache");
                      });
  fCacheChanged = false;
}

void TUserCommandChats2::SetProject(int32_t projectId, const std::string& cacheFileName) {
  // The order matters: SaveCache needs the old lines and the old file name. Clearing first would
  // lose the lines, and changing the name first would write one project's chat into another's
  // file. The flags are reset last because SaveCache reads them.
  if (!fLink.Rebind(fProjectId, projectId, [&] {
        SaveCache();
        Clear();
        fCacheFileName = cacheFileName;
        fCacheChanged = false;
        fDownloadComplete = false;
        fCacheLoaded = false;
      }))
    return;
  // Only the highest id is taken from the file now; the file is read whole
  // to make sure the lines it promises are there (a damaged file is dropped,
  // and everything downloaded again).
  uint32_t highest = 0;
  if (!fCacheFileName.empty()) {
    TUserCommandChats scratch;
    bool read = LoadCacheFile(fCacheFileName, kFileTypeChatCache, [&](TStream& s, uint16_t) {
      if (!ReadCachePayload(s, scratch, highest)) throw EStreamError("chat cache");
    });
    if (!read) {
      // The id may have been read before the damage was met. With 500 left in place, the server
      // would be asked only for lines above 500, although the file with the older ones is being
      // deleted.
      highest = 0;
      RemoveFile(fCacheFileName);
    }
  }
  // Otherwise the flag waits for the 0x8100 message, and SaveCache writes nothing until then.
  if (highest == 0) fCacheLoaded = true;  // nothing cached to wait for
  // Without a request fDownloadComplete stays false, so SaveCache leaves an existing cache file as
  // it is.
  if (fLink.ServerBuild() < 10) return;
  fLink.Enumerate(
      this, &TUserCommandChats2::ServerEvent,
      [projectId, highest](IBrowserClient& client, uint32_t id) {
        // A double holds any 32-bit id exactly, so the conversion loses nothing.
        client.ChatEnum(id, projectId, static_cast<double>(highest));
      },
      {11, "Downloading project chat", TextCallback(this)});
}

void TUserCommandChats2::RefreshTransferText() {
  std::string text;
  if (fLink.Env().Transfers && ProjectProgressText(fLink.Env(), fProjectId, Count(), MaxCount, text)) {
    int32_t done = Count(), total = MaxCount;
    fLink.Env().Transfers->SetText(this, text, 0);
    fLink.Progress(done, total);
  }
}

// Branches that change the list set fCacheChanged, which makes the next rebinding write the file
// again. A new branch that changes the list has to do the same.
void TUserCommandChats2::ServerEvent(void*, int32_t code, intptr_t data, const std::string& text) {
  if (!fLink.Owns(data)) return;
  switch (code & 0xFF00) {
    case 0x0000:
    case 0x0100: {
      if (auto line = EnvelopedRecord<TUserCommandChat>(text, rtChatLine); line && line->Id != 0) {
        Merge(std::move(line));
        fCacheChanged = true;
      }
      break;
    }
    case 0x0300:
      Clear();
      // The cached lines went with the list: the file would bring them back.
      RemoveFile(fCacheFileName);
      fCacheChanged = true;
      break;
    case 0x0700: {
      TMemoryStream s(text);
      MergeFromStream(s);
      fCacheChanged = true;
      if (fLink.NextChunk(code)) {
        fLink.Progress(Count(), MaxCount);
      } else {
        Announce(ccDownloadComplete, nullptr, {});
        fLink.RemoveTransfer();
        // Set on the last chunk only. Switching projects halfway through a download therefore does
        // not replace the cache with a partial list.
        fDownloadComplete = true;
      }
      break;
    }
    case 0x1500: {
      std::vector<TIdRange> ranges = PackedRanges(text);
      DeleteIdRanges(ranges);
      fCacheChanged = true;
      break;
    }
    case 0x8000: {
      std::vector<int32_t> ids = PackedIds(text);
      DeleteIds(ids);
      fCacheChanged = true;
      break;
    }
    case 0x8100: {
      if (text.size() < 8) break;
      // The message holds two 32-bit ids, low then high. They must be in place before the load,
      // since the window decides which cached lines enter this list, and they are taken off again
      // right after it. The highest id read along the way is not used here.
      std::memcpy(&WindowLow, text.data(), 4);
      std::memcpy(&WindowHigh, text.data() + 4, 4);
      uint32_t highest = 0;
      bool read = LoadCacheFile(fCacheFileName, kFileTypeChatCache, [&](TStream& s, uint16_t) {
        if (!ReadCachePayload(s, *this, highest)) throw EStreamError("chat cache");
      });
      if (!read && !fCacheFileName.empty()) RemoveFile(fCacheFileName);
      WindowLow = -1;
      WindowHigh = -1;
      fCacheLoaded = true;
      fCacheChanged = true;
      break;
    }
    default:
      break;
  }
}

// ---- blocked URLs ------------------------------------------------------------

TBannedURLs2::TBannedURLs2(const TReplicaContext& env, bool deletedList)
    : fLink(env, chBannedURLs), fDeletedList(deletedList) {
  HookId = deletedList ? 154 : hidBannedURLs;
  TrackLatest = 1;
}

TBannedURLs2::~TBannedURLs2() { SetProject(0, {}); }

bool TBannedURLs2::WriteCachePayload(TStream& s, const TBannedUrls& list) {
  WriteF64(s, list.LatestChange);
  return list.SaveToStream(s);
}

// Reads into the list it is given, which may be left partly filled on failure; ServerEvent
// therefore passes a separate list and not the live one.
bool TBannedURLs2::ReadCachePayload(TStream& s, TBannedUrls& list) {
  double latest = ReadF64(s);
  bool ok = list.LoadFromStream(s);
  // The stored time can only raise the list's own: a stored 200.5 replaces a loaded 200.0, while a
  // stored 199.0 changes nothing.
  if (latest > list.LatestChange) list.LatestChange = latest;
  return ok;
}

void TBannedURLs2::SaveCache() {
  if (!fCacheChanged || fCacheFileName.empty()) return;
  SaveCacheFile(fCacheFileName, kFileTypeBlockedUrlCache, [this](TStream& s, uint16_t) {
    if (!WriteCachePayload(s, *this)) throw EStreamError("blocked-URL cache");
  });
  fCacheChanged = false;
}

void TBannedURLs2::SetProject(int32_t projectId, const std::string& cacheFileName) {
  // As with the chat, the old list is saved under the old file name before either is replaced. The
  // new file is not opened here but in the 0x8000 message.
  if (!fLink.Rebind(fProjectId, projectId, [&] {
        SaveCache();
        Clear();
        fCacheFileName = cacheFileName;
        fCacheChanged = false;
      }))
    return;
  const uint8_t deleted = fDeletedList ? 1 : 0;
  fLink.Enumerate(
      this, &TBannedURLs2::ServerEvent,
      [projectId, deleted](IBrowserClient& client, uint32_t id) { client.BanUrlEnum(id, projectId, 0.0, deleted, 0, 0); },
      {13, fDeletedList ? "Downloading deleted blocked URLs" : "Downloading blocked URLs", TextCallback(this)});
}

void TBannedURLs2::RefreshTransferText() {
  if (!fLink.Env().Transfers) return;
  int32_t done = Count(), total = MaxCount;
  fLink.Env().Transfers->SetText(this, ProgressText(), 0);
  fLink.Progress(done, total);
}

void TBannedURLs2::ServerEvent(void*, int32_t code, intptr_t data, const std::string& text) {
  if (!fLink.Owns(data)) return;
  const int32_t kind = code & 0xFF00;
  switch (kind) {
    case 0x0000:
    case 0x0100: {
      if (auto entry = EnvelopedRecord<TBannedURL>(text, rtBannedUrl); entry && entry->Id != 0) {
        Merge(std::move(entry));
        fCacheChanged = true;
      }
      break;
    }
    case 0x0200: {
      std::vector<int32_t> ids = PackedIds(text);
      DeleteIds(ids);
      fCacheChanged = true;
      break;
    }
    case 0x0300:
      Clear();
      fCacheChanged = true;
      break;
    case 0x0700:
    case 0x0900: {
      TMemoryStream s(text);
      MergeFromStream(s);
      fCacheChanged = true;
      // An 0x0900 message changes the list and so the cache, but it is not a download chunk and
      // must not end the transfer.
      if (kind == 0x0900) break;
      if (fLink.NextChunk(code)) {
        fLink.Progress(Count(), MaxCount);
      } else {
        fLink.RemoveTransfer();
        Announce(ccDownloadComplete, nullptr, {});
      }
      break;
    }
    case 0x1500: {
      std::vector<TIdRange> ranges = PackedRanges(text);
      DeleteIdRanges(ranges);
      fCacheChanged = true;
      break;
    }
    case 0x8000: {
      if (text.size() < 8) break;
      std::memcpy(&fWindowLow, text.data(), 4);
      std::memcpy(&fWindowHigh, text.data() + 4, 4);
      // The cached entries the server still has (its id window) that the
      // download has not brought yet.
      TBannedUrls cached;
      bool read = LoadCacheFile(fCacheFileName, kFileTypeBlockedUrlCache,
                                     [&](TStream& s, uint16_t) {
                                       if (!ReadCachePayload(s, cached)) throw EStreamError("blocked-URL cache");
                                     });
      if (!read) {
        RemoveFile(fCacheFileName);
      } else {
        BeginUpdate();
        for (const auto& entry : cached.Items()) {
          // Both ends of the window count as inside: with 100 to 200, ids 99 and 201 are skipped,
          // 100 and 200 kept. An id already in the list is skipped too, so a cached entry cannot
          // overwrite what the server has just sent.
          if (entry->Id < fWindowLow || entry->Id > fWindowHigh || FindById(entry->Id)) continue;
          // The entry belongs to the temporary list, which goes away at the end of this case, so
          // the live list gets its own copy.
          auto copy = std::make_unique<TBannedURL>(*entry);
          Merge(std::move(copy));
        }
        EndUpdate();
      }
      fCacheChanged = true;
      break;
    }
    default:
      break;
  }
}

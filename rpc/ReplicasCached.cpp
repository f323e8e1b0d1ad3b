/*
 * Keeps local, cached copies of five server lists: folders, visited URLs, resources, snippets and
 * forum posts. Each class hands its options to TReplicatedCollection and requests entries in
 * SendEnum, using the base's request id and id window. OtherMessage picks by the 0xFF00 bits of
 * the code and changes held records in place, for deletion marks, category moves and id windows.
 * In the resource and snippet lists a decoder leaves a pending value that the next Find uses up,
 * so no other lookup may come between the two.
 */
#include "rpc/ReplicasCached.h"

#include <climits>
#include <cstring>

#include "core/records/RecordIO.h"

namespace {

// Block types of the cache header rows.
constexpr uint16_t kFoldersHeader = 264;
constexpr uint16_t kURLsHeader = 261;
constexpr uint16_t kResourcesHeader = 262;
constexpr uint16_t kSnippetsHeader = 263;
constexpr uint16_t kForumHeader = 265;

// The server's id window {i32 low, i32 high}: what the server no longer has
// leaves the replica and its cache, then the cache load starts.
template <class R, class Announce>
void ApplyKeepWindow(R& replica, const std::string& s, bool startLoad, const Announce& purged) {
  // A text under 8 bytes leaves the window and the held records alone, but the cache load below
  // still starts if asked for.
  if (s.size() >= 8) {
    std::memcpy(&replica.KeepWindow.Low, s.data(), 4);
    std::memcpy(&replica.KeepWindow.High, s.data() + 4, 4);
    // A window of 100 to 500 removes ids 0 to 99 and 501 to CacheHigh. The comparisons also keep
    // Low - 1 and High + 1 from overflowing at the ends of the int32 range.
    if (replica.KeepWindow.Low > INT32_MIN) replica.DeleteIdRange(0, replica.KeepWindow.Low - 1);
    if (replica.KeepWindow.High < INT32_MAX) replica.DeleteIdRange(replica.KeepWindow.High + 1, replica.CacheHigh);
    purged();
  }
  if (startLoad) replica.ReloadCache();
}

// A deletion-mark message ({u8 state, i32 user, f64 time, ids}): state 1
// sets `flag` on each held record it names (announced as a deletion), any
// other state clears it (an update, and with `undeleted` also ccUndeleted);
// the record takes the time and modifier, and its cache row is rewritten.
template <class R, class Find, class Announce>
void ApplyDeletionMarks(R& replica, const std::string& s, uint8_t flag, bool undeleted, const Find& find,
                        const Announce& announce) {
  TMarkMessage m;
  // Nothing is touched unless the whole message could be read, so a cut-off id list does not mark
  // some records and miss others.
  if (!ReadMarkMessage(s, false, m)) return;
  // Five or more ids share one update bracket; up to four are announced without one.
  const bool bracket = m.Ids.size() > 4;
  if (bracket) replica.BeginUpdate();
  for (int32_t id : m.Ids) {
    auto* rec = find(id);
    if (!rec) continue;
    rec->Modified = m.Time;
    rec->ModifierId = m.User;
    if (m.State == 1) {
      rec->Flags |= flag;
      announce(ccDelete, rec);
    } else {
      // The complement is computed as an int, hence the cast back to the width of Flags. With flag
      // 2, Flags 7 becomes 5 and the other bits stay.
      rec->Flags &= static_cast<uint8_t>(~flag);
      announce(ccUpdate, rec);
      if (undeleted) announce(ccUndeleted, rec);
    }
    // The row is written last, when flags, time and modifier all hold their new values.
    replica.CacheWrite(*rec);
  }
  if (bracket) replica.EndUpdate();
}

}  // namespace

// Both message layouts share user, time and ids and differ in the first field: a 4-byte category
// or a 1-byte state. The fixed part is therefore 16 or 13 bytes, and the id count follows it. On
// false, `out` may be partly filled and must not be used.
bool ReadMarkMessage(const std::string& text, bool category, TMarkMessage& out) {
  // Clears what an earlier read left, so the field this layout lacks, State or Category, holds its
  // default.
  out = TMarkMessage();
  TMemoryStream s(text);
  const int64_t head = (category ? 4 : 1) + 4 + 8;
  if (s.Remaining() < head) return false;
  if (category)
    out.Category = ReadI32(s);
  else
    out.State = ReadU8(s);
  out.User = ReadI32(s);
  out.Time = ReadF64(s);
  int32_t n;
  if (!ReadEntryCount(s, 4, n)) return false;
  out.Ids = ReadIdArray(s, n);
  return static_cast<int32_t>(out.Ids.size()) == n;
}

// ---- folder and project tree ------------------------------------------------

TReplicaOptions TEnumFolders2::DefaultOptions() {
  TReplicaOptions o;
  o.Channel = chFolders;
  o.HeaderTag = kFoldersHeader;
  o.WindowName = "TEnumFolders";
  // Without a cache table the tree never reports a finished download.
  o.CompleteWithoutCache = false;
  return o;
}

TEnumFolders2::TEnumFolders2(TReplicaContext context) : TReplicatedCollection(std::move(context), DefaultOptions()) {
  Context.Transfers = nullptr;  // the tree shows no transfer
  HookId = hidFolders;
  fTexts.PreUpdate = "preupdate";
  fTexts.Update = "update";
  fTexts.Add = "add";
}

void TEnumFolders2::SetActive(bool active, const std::string& cacheFileName) {
  // Unbinding comes first in both cases, so a call with `active` set while the tree already runs
  // starts it afresh with the given cache file.
  Unbind();
  // The tree belongs to no project: any bound id other than 0 marks it running.
  if (active) SetProject(1, cacheFileName);
}

void TEnumFolders2::SendEnum() {
  if (Context.Client) Context.Client->FolderEnum(RequestId, LatestModified, WindowLow, WindowHigh);
}

void TEnumFolders2::OtherMessage(int32_t code, const std::string& s) {
  switch (code & 0xFF00) {
    case 0x8100: {
      // Entries are 5 packed bytes, an i32 id and a u8 with the new flags. Division drops an
      // incomplete tail: 12 bytes give 2 entries.
      const size_t n = s.size() / 5;
      if (n > 1) BeginUpdate();
      for (size_t i = 0; i < n; ++i) {
        int32_t id;
        // Entries start at multiples of 5, so the id is usually unaligned and has to be copied
        // out.
        std::memcpy(&id, s.data() + i * 5, 4);
        const uint8_t flags = static_cast<uint8_t>(s[i * 5 + 4]);
        int index;
        TEnumFolder* node = Find(id, index);
        // Unknown nodes are skipped, and so are nodes whose flags already match, which saves an
        // announcement and a cache write.
        if (!node || node->Flags == flags) continue;
        node->Flags = flags;
        Announce(ccUpdate, node, fTexts.Update);
        CacheWrite(*node);
      }
      if (n > 1) EndUpdate();
      break;
    }
    case 0x8200:
      // Without a cache table nothing is loaded and the load never ends.
      ApplyKeepWindow(*this, s, CacheTable != nullptr, [this] { Announce(ccPurged, nullptr, {}); });
      // The tree returns to the default window once the purge is done; the other lists here leave
      // the received window in place.
      KeepWindow = TIdRange{};
      break;
    default:
      break;
  }
}

int32_t TEnumFolders2::GetHomeUserId(int32_t nodeId) const {
  const TEnumFolder* node = FindById(nodeId);
  // The node itself is tested first, then its ancestors. Count() + 1 nodes are enough for any
  // proper chain, so the limit only matters if parent ids form a loop, which would otherwise never
  // end. 0 means that no user home was found.
  for (int steps = Count(); node && steps >= 0; --steps) {
    if (node->Kind == fkUserHome) return node->OwnerId;
    if (node->ParentId == 0) break;
    node = FindById(node->ParentId);
  }
  return 0;
}

std::string TEnumFolders2::GetPath(int32_t nodeId) const {
  const TEnumFolder* node = FindById(nodeId);
  if (!node) return "<Unknown>";
  std::string path = node->Name;
  // Names are put in front while climbing: C inside B inside A gives "C", "B\C", then "A\B\C". The
  // step limit ends a loop of parent ids here too.
  for (int steps = Count(); steps > 0 && node->ParentId != 0; --steps) {
    node = FindById(node->ParentId);
    // A parent that is not held ends the climb, and the path then starts at the highest known
    // folder.
    if (!node) break;
    path = node->Name + "\\" + path;
  }
  return path;
}

std::string TEnumFolders2::GetName(int32_t nodeId) const {
  const TEnumFolder* node = FindById(nodeId);
  return node ? node->Name : "<Unknown>";
}

// ---- navigation history -----------------------------------------------------

namespace {
// Its address is what counts, not its value: together with the object it makes the key under which
// the second handler is added and later removed.
const char kSingleEntryTag = 0;
}

TReplicaOptions TEnumURLS2::DefaultOptions() {
  TReplicaOptions o;
  o.Channel = chURLs;
  o.HeaderTag = kURLsHeader;
  o.TransferKind = 9;
  o.WindowName = "TEnumURLS";
  o.DownloadText = "Downloading navigation history";
  return o;
}

TEnumURLS2::TEnumURLS2(TReplicaContext context) : TReplicatedCollection(std::move(context), DefaultOptions()) {
  HookId = hidURLs;
}

// The second handler captures `this`, so it has to leave the hub while the object is still whole.
TEnumURLS2::~TEnumURLS2() { SetProject(0, {}); }

void TEnumURLS2::SetProject(int32_t projectId, const std::string& cacheFileName) {
  // Only the project id is compared: the same project with another cache file name changes
  // nothing.
  if (projectId == ProjectId) return;
  // The handler is removed from the hub it was added to, kept in fSingleHub, before the base binds
  // to another project. An empty function will do here because removal needs only the key.
  if (fSingleHub) fSingleHub->RemoveHook2(MakeHookFn2(this, &kSingleEntryTag, {}).Key);
  fSingleHub = nullptr;
  TReplicatedCollection::SetProject(projectId, cacheFileName);
  if (projectId == 0) return;
  // Single entries need the message code and value, which the common
  // handler does not pass on: a second handler takes them.
  fSingleHub = Hub();
  if (fSingleHub)
    fSingleHub->AddHook2(Options.Channel,
                         MakeHookFn2(this, &kSingleEntryTag, [this](void* sender, int32_t code, intptr_t data,
                                                                    const std::string& text) {
                           SingleEntry(sender, code, data, text);
                         }));
}

void TEnumURLS2::SingleEntry(void*, int32_t code, intptr_t data, const std::string& text) {
  // Entries that answer another request, or arrive when no request id is set, are dropped.
  if (RequestId == 0 || static_cast<uint32_t>(data) != RequestId) return;
  const int32_t kind = code & 0xFF00;
  if (kind != 0x0000 && kind != 0x0100) return;
  const int64_t value = static_cast<uint32_t>(data);
  if (kind == 0x0000 ? value != Count() : value >= Count()) return;
  auto rec = std::make_unique<TEnumUrl>();
  // Merge takes ownership of a decoded entry; one that fails to decode is freed here and the list
  // stays as it was.
  if (DecodeCacheRow(text, *rec)) Merge(std::move(rec));
}

void TEnumURLS2::SendEnum() {
  // Passes 0.0 where the other timed requests pass LatestModified: ModifiedOf below yields ranks
  // rather than times, so the id window alone narrows the request.
  if (Context.Client) Context.Client->UrlEnum(RequestId, ProjectId, 0.0, 0, WindowLow, WindowHigh);
}

// The result is a rank, not a time: the record stored in the list gets 0.0 and any other 1.0, so
// an incoming entry counts as newer than the held one. The test goes by address because both have
// the same Id.
double TEnumURLS2::ModifiedOf(const TEnumUrl& rec) const {
  // Merge compares the incoming entry (not in the list) with the held one.
  return FindById(rec.Id) == &rec ? 0.0 : 1.0;
}

bool TEnumURLS2::DecodeCacheRow(const std::string& blob, TEnumUrl& rec) {
  return LoadBlockFromStr(blob, rtUrl, [&rec](TStream& s, uint16_t v) { rec.ReadFromStream(s, v); });
}

// ReadCacheHeader takes these four values back in the same order; a change here needs the same
// change there.
void TEnumURLS2::WriteCacheHeader(TStream& s) const {
  WriteI32(s, WindowLow);
  WriteI32(s, WindowHigh);
  WriteI32(s, CacheLow);
  WriteI32(s, CacheHigh);
}

void TEnumURLS2::ReadCacheHeader(TStream& s) {
  // Declarators are evaluated from left to right, so the reads follow the order in which
  // WriteCacheHeader wrote them. As arguments of one call they would have no such guarantee.
  const int32_t wl = ReadI32(s), wh = ReadI32(s), cl = ReadI32(s), ch = ReadI32(s);
  WindowLow = wl;
  WindowHigh = wh;
  CacheLow = cl;
  CacheHigh = ch;
}

void TEnumURLS2::ReadListHead(TStream& s, uint16_t version) {
  // Looks ahead at the count: the maximum count comes after that many entries.
  fChunkLeft = 0;
  fChunkVersion = version;
  const int64_t at = s.Position();
  if (s.Remaining() >= 4) fChunkLeft = ReadU32(s);
  // Only a look ahead: the position goes back so that the list reader still finds the count.
  s.SetPosition(at);
  // An empty list has no last entry after which ReadListItem could pick up the maximum count, so
  // it is read here, just behind the zero count. The 8 bytes are those two numbers.
  if (fChunkLeft == 0 && version > 54 && s.Remaining() >= 8) {
    ReadU32(s);
    MaxCount = static_cast<int32_t>(ReadU32(s));
    s.SetPosition(at);
  }
}

TItemRead TEnumURLS2::ReadListItem(TStream& s, uint16_t version, TEnumUrl& rec) {
  TItemRead read = TEnumURLs::ReadListItem(s, version, rec);
  // Entries that are read but not taken count as well, since they too use up stream bytes. With a
  // count of 3 the counter goes 2, 1, 0, and the third call reads the maximum count that follows
  // the last entry.
  if (read != TItemRead::Stop && fChunkLeft > 0 && --fChunkLeft == 0 && fChunkVersion > 54 && s.Remaining() >= 4)
    MaxCount = static_cast<int32_t>(ReadU32(s));
  return read;
}

void TEnumURLS2::OtherMessage(int32_t code, const std::string& s) {
  switch (code & 0xFF00) {
    case 0x8000: {
      std::vector<int32_t> ids = PackedIds(s);
      BeginUpdate();
      // All removals share one bracket and run from the last id in the message to the first.
      for (auto it = ids.rbegin(); it != ids.rend(); ++it) DeleteId(*it);
      EndUpdate();
      break;
    }
    case 0x8100:
      ApplyKeepWindow(*this, s, true, [this] { Announce(ccPurged, nullptr, {}); });
      break;
    default:
      break;
  }
}

// ---- resources ----------------------------------------------------------------

TEnumResource* TResourceReplicaList::Find(int32_t id, int& index) const {
  // The pending revision serves one lookup only. After revision 3 of id 7 is decoded, the next
  // Find looks for {7, 3} and the one after that for {7, 0}.
  const int32_t revision = fPendingRevision;
  fPendingRevision = 0;
  return TEnumResources::Find(TResourceKey{id, revision}, index);
}

TReplicaOptions TEnumResources2::DefaultOptions() {
  TReplicaOptions o;
  o.Channel = chResources;
  o.HeaderTag = kResourcesHeader;
  o.SliceRows = 200;
  o.SliceIntervalMs = 2000;
  o.TransferKind = 6;
  o.WindowName = "TEnumResources";
  o.DownloadText = "Downloading resource list";
  o.DeletedDownloadText = "Downloading deleted resource list";
  return o;
}

TEnumResources2::TEnumResources2(TReplicaContext context, bool deletedList)
    : TReplicatedCollection(std::move(context), DefaultOptions()) {
  DeletedList = deletedList ? 1 : 0;
  HookId = deletedList ? 152 : hidResources;
}

void TEnumResources2::SendEnum() {
  if (Context.Client)
    Context.Client->ResourceEnum(RequestId, ProjectId, LatestModified, DeletedList, WindowLow, WindowHigh);
}

bool TEnumResources2::DecodeItem(const std::string& text, TEnumResource& rec) {
  bool ok = LoadBlockFromStr(text, rtResource, [&rec](TStream& s, uint16_t v) { rec.ReadFromStream(s, v); });
  // Prepares the next Find to look for this very revision. A failed decode sets 0, so a revision
  // from an earlier record cannot slip into a later lookup.
  fPendingRevision = ok ? rec.Revision : 0;
  return ok;
}

bool TEnumResources2::DecodeCacheRow(const std::string& blob, TEnumResource& rec) { return DecodeItem(blob, rec); }

TItemRead TEnumResources2::ReadListItem(TStream& s, uint16_t version, TEnumResource& rec) {
  TItemRead read = TEnumResources::ReadListItem(s, version, rec);
  // Entries that were not taken leave no revision behind, for the same reason as in DecodeItem.
  fPendingRevision = read == TItemRead::Taken ? rec.Revision : 0;
  return read;
}

// Reports no match for any record and drops the pending revision, so the next Find goes by id with
// revision 0.
int TEnumResources2::FindSameRecord(const TEnumResource&) const {
  fPendingRevision = 0;
  return -1;
}

void TEnumResources2::OtherMessage(int32_t code, const std::string& s) {
  switch (code & 0xFF00) {
    case 0x8000: {
      // {u8 state, i32 n, n ids}: the deletion mark (flag 2) of each held resource.
      TMemoryStream p(s);
      if (p.Remaining() < 1) break;
      const uint8_t state = ReadU8(p);
      int32_t n;
      if (!ReadEntryCount(p, 4, n)) break;
      std::vector<int32_t> ids = ReadIdArray(p, n);
      if (n > 1) BeginUpdate();
      for (int32_t id : ids) {
        int index;
        // Revisions of one id lie side by side in fItems. Wherever Find lands, the code steps back
        // to the first of them and then walks the whole run.
        if (!Find(id, index)) continue;
        while (index > 0 && fItems[static_cast<size_t>(index) - 1]->Id == id) --index;
        // Every revision of the id carries the mark.
        for (size_t i = static_cast<size_t>(index); i < fItems.size() && fItems[i]->Id == id; ++i) {
          TEnumResource& rec = *fItems[i];
          // Both sides are reduced to bool, so any state other than 0 asks for the mark. Revisions
          // that already match are skipped, which is what lets the XOR below set or clear: state 1
          // turns Flags 5 into 7, state 0 turns 7 into 5.
          if (((rec.Flags & 0x02) != 0) == (state != 0)) continue;
          rec.Flags ^= 0x02;
          CacheWrite(rec);
          Announce(ccUpdate, &rec, fTexts.Update);
        }
      }
      if (n > 1) EndUpdate();
      break;
    }
    case 0x8100: {
      // A notification for the views; nothing changes.
      if (s.size() < 4) break;
      int32_t id;
      std::memcpy(&id, s.data(), 4);
      int index;
      if (TEnumResource* rec = Find(id, index)) Announce(ccKindSpecific1, rec, {});
      break;
    }
    case 0x8200:
      // The empty function means that no ccPurged is announced, unlike for folders and URLs.
      ApplyKeepWindow(*this, s, true, [] {});
      break;
    default:
      break;
  }
}

void TEnumResources2::FireComplete() {
  // Counted before the announcement, so a handler that looks at CompleteEvents finds this event
  // included.
  ++CompleteEvents;
  AnnounceChange(this, HookId, ccDownloadComplete, ProjectId, "EnumEnd", ProjectId);
}

// ---- snippets -----------------------------------------------------------------

TEnumSnippet* TSnippetReplicaList::Find(int32_t id, int& index) const {
  TEnumSnippet* found = TEnumSnippets::Find(id, index);
  // The update text carries a record's previous category to the listeners, as its 4 raw bytes. It
  // is rebuilt on every lookup: if a decoded snippet has category 8 and the held one 3, the text
  // holds the 3; otherwise it is empty. This has to happen here, while the held record still has
  // its old category.
  std::string& text = const_cast<std::string&>(fTexts.Update);
  text.clear();
  if (fPending && found && found->CategoryId != fPendingCategory)
    text.assign(reinterpret_cast<const char*>(&found->CategoryId), 4);
  // The decoded category serves one lookup only; later ones leave the text empty until another
  // snippet is decoded.
  fPending = false;
  return found;
}

TReplicaOptions TEnumSnippets2::DefaultOptions() {
  TReplicaOptions o;
  o.Channel = chSnippets;
  o.HeaderTag = kSnippetsHeader;
  o.SliceRows = 200;
  o.SliceIntervalMs = 2000;
  o.TransferKind = 5;
  o.WindowName = "TEnumSnippets";
  o.DownloadText = "Downloading snippets";
  o.DeletedDownloadText = "Downloading deleted snippets";
  return o;
}

TEnumSnippets2::TEnumSnippets2(TReplicaContext context, int32_t flags)
    : TReplicatedCollection(std::move(context), DefaultOptions()), Flags(flags) {
  DeletedList = (flags & kSnippetsDeleted) ? 1 : 0;
  HookId = DeletedList ? 153 : hidSnippets;
}

void TEnumSnippets2::SetProject(int32_t projectId, const std::string& cacheFileName) {
  // With the no-cache flag set, the caller's file name is not passed on to the base.
  TReplicatedCollection::SetProject(projectId, (Flags & kSnippetsNoCache) ? std::string() : cacheFileName);
}

void TEnumSnippets2::SendEnum() {
  if (Context.Client) Context.Client->SnippetEnum(RequestId, ProjectId, LatestModified, Flags, WindowLow, WindowHigh);
}

bool TEnumSnippets2::DecodeItem(const std::string& text, TEnumSnippet& rec) {
  bool ok = LoadBlockFromStr(text, rtSnippet, [&rec](TStream& s, uint16_t v) { rec.ReadFromStream(s, v); });
  // The category is stored even after a failed decode, but Find ignores it while fPending is
  // false.
  fPending = ok;
  fPendingCategory = rec.CategoryId;
  return ok;
}

bool TEnumSnippets2::DecodeCacheRow(const std::string& blob, TEnumSnippet& rec) { return DecodeItem(blob, rec); }

TItemRead TEnumSnippets2::ReadListItem(TStream& s, uint16_t version, TEnumSnippet& rec) {
  TItemRead read = TEnumSnippets::ReadListItem(s, version, rec);
  fPending = read == TItemRead::Taken;
  fPendingCategory = rec.CategoryId;
  return read;
}

// Never reports a match, and cancels the pending category so that it cannot affect an unrelated
// lookup.
int TEnumSnippets2::FindSameRecord(const TEnumSnippet&) const {
  fPending = false;
  return -1;
}

void TEnumSnippets2::OtherMessage(int32_t code, const std::string& s) {
  switch (code & 0xFF00) {
    case 0x8000:
      ApplyDeletionMarks(
          *this, s, sfDeletedPending, true,
          [this](int32_t id) {
            int index;
            return Find(id, index);
          },
          [this](int32_t change, TEnumSnippet* rec) { Announce(change, rec, {}); });
      break;
    case 0x8100: {
      TMarkMessage m;
      if (!ReadMarkMessage(s, true, m)) break;
      const bool bracket = m.Ids.size() > 1;
      if (bracket) BeginUpdate();
      for (int32_t id : m.Ids) {
        int index;
        TEnumSnippet* rec = Find(id, index);
        if (!rec) continue;
        // Saved before it is overwritten, because listeners are told the category the snippet came
        // from. A move from 3 to 8 announces the bytes of 3, in the same form that Find prepares
        // for merged snippets.
        const int32_t previous = rec->CategoryId;
        rec->Modified = m.Time;
        rec->ModifierId = m.User;
        rec->CategoryId = m.Category;
        Announce(ccUpdate, rec, std::string(reinterpret_cast<const char*>(&previous), 4));
        CacheWrite(*rec);
      }
      if (bracket) EndUpdate();
      break;
    }
    case 0x8200:
      ApplyKeepWindow(*this, s, true, [] {});
      break;
    default:
      break;
  }
}

// ---- forum posts --------------------------------------------------------------

TReplicaOptions TForumPosts2::DefaultOptions() {
  TReplicaOptions o;
  o.Channel = chForumPosts;
  o.HeaderTag = kForumHeader;
  o.TransferKind = 14;
  o.WindowName = "TForumPosts";
  // A step of 400 posts takes a millisecond or two (the forum tree adds its
  // nodes without sorting each time): the cached forum shows in a quarter of
  // a second instead of waiting a second per step.
  o.SliceIntervalMs = 50;
  o.DownloadText = "Downloading forum posts";
  o.DeletedDownloadText = "Downloading forum posts";
  return o;
}

TForumPosts2::TForumPosts2(TReplicaContext context, bool deletedList)
    : TReplicatedCollection(std::move(context), DefaultOptions()) {
  DeletedList = deletedList ? 1 : 0;
  HookId = deletedList ? 221 : hidForumPosts;
}

void TForumPosts2::SendEnum() {
  // A server with a build below 23 is sent no request, so this call brings no posts from it.
  if (Context.Client && ServerBuildOf(Context.Client) >= 23)
    Context.Client->ForumPostEnum(RequestId, ProjectId, LatestModified, DeletedList ? 1 : 0, WindowLow, WindowHigh);
}

void TForumPosts2::OtherMessage(int32_t code, const std::string& s) {
  switch (code & 0xFF00) {
    // This bracket stays open across messages: updates that arrive before the matching 0x0500 fall
    // inside it, so the two codes must come in pairs.
    case 0x0400:
      BeginUpdate();
      break;
    case 0x0500:
      EndUpdate();
      break;
    case 0x8000:
      // With `undeleted` false, a cleared mark is announced as a plain update, without the
      // ccUndeleted that snippets add.
      ApplyDeletionMarks(
          *this, s, fpDeleted, false,
          [this](int32_t id) {
            int index;
            return Find(id, index);
          },
          [this](int32_t change, TForumPost* post) { Announce(change, post, {}); });
      break;
    case 0x8100:
      ApplyKeepWindow(*this, s, true, [] {});
      break;
    default:
      break;
  }
}

/*
 * Keeps client-side copies of the server's permission entries, workgroups and workgroup
 * memberships up to date. Activating a list hooks its channel on the event hub and sends an
 * enumeration request; the answers come back through HookEvent, which drops those of other
 * requests. Downloaded chunks are merged in the shared template, while single changes go to the
 * Change method of the list concerned. Deactivating cancels the request, unhooks and empties the
 * list.
 */
#include "rpc/ClientPermissions.h"

#include <memory>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/ReplicasCommon.h"
#include "rpc/ReplicatedCollection.h"

namespace {

constexpr int32_t scNotice = 0x0A00;  // a text notice from the server

// The categories in the order the permission views list them.
constexpr uint8_t kCategoryAtPosition[] = {pcProjectAccess, pcProjectProperties, pcBookmarks, pcResources,
                                           pcSnippets,      pcBlockedUrls,       pcExport};
// The size in bytes equals the number of positions only because the elements are uint8_t; a wider
// element type needs a division here.
constexpr int kCategoryPositions = static_cast<int>(sizeof kCategoryAtPosition);

// Whole 10-byte permission entries; a trailing partial entry is ignored.
std::vector<TPermissionRec> PackedEntries(const std::string& text) {
  // Integer division drops the partial entry: 25 bytes give 2 entries and the last 5 bytes are
  // never read.
  std::vector<TPermissionRec> entries(text.size() / kPermissionRecSize);
  TMemoryStream s(text);
  for (TPermissionRec& entry : entries) entry = ReadPermissionRec(s);
  return entries;
}

}  // namespace

// ---------------------------------------------------------------------------
// What the three lists share

template <class Base>
TClientPermissionList<Base>::TClientPermissionList(IBrowserClient& client, int32_t channel, THubSource hub)
    : fClient(client), fChannel(channel), fHub(std::move(hub)) {
  // The list's one request id, from the counter of every stream id.
  fRequestId = NextRequestId();
}

template <class Base>
TClientPermissionList<Base>::~TClientPermissionList() {
  // Without this the hub would keep calling into a destroyed list. The hub source must therefore
  // still be callable when the list is destroyed.
  if (THooks* hub = Hub()) hub->RemoveHook(this, &TClientPermissionList::HookEvent);
}

// Asked anew at each use rather than stored, and the result may be null, so callers test it first.
template <class Base>
THooks* TClientPermissionList<Base>::Hub() const {
  return fHub ? fHub() : MainHub();
}

// Setting the current state again does nothing, so a second activation neither hooks twice nor
// sends a second enumeration.
template <class Base>
void TClientPermissionList<Base>::SetActive(bool on) {
  if (on == (Active != 0)) return;
  if (on) {
    // Hooked before the request goes out, so that no answer can arrive unheard.
    if (THooks* hub = Hub()) hub->AddHook(fChannel, this, &TClientPermissionList::HookEvent);
    Enumerate(fClient, fRequestId);
    Active = 1;
  } else {
    fClient.AsyncCancel(fRequestId);
    if (THooks* hub = Hub()) hub->RemoveHook(this, &TClientPermissionList::HookEvent);
    this->Clear();
    Active = 0;
  }
}

template <class Base>
void TClientPermissionList<Base>::HookEvent(int32_t code, intptr_t data, const std::string& text) {
  // The server echoes the request id as a signed 32-bit value.
  if (static_cast<uint32_t>(data) != fRequestId) return;
  // Keeps bits 8 to 15 only. A first chunk with more to follow has 0x30700 above its channel byte
  // and gives 0x0700, scChunk; the two chunk flags are lost here, which is why Chunk gets the
  // whole code.
  const int32_t subCode = code & 0xFF00;
  switch (subCode) {
    case scAdded:
    case scChanged:
    case scDeleted:
      Change(subCode, text);
      break;
    case scCleared:
      this->Clear();
      break;
    case scBeginUpdate:
      this->Announce(ccBeginUpdate, nullptr);
      break;
    case scEndUpdate:
      this->Announce(ccEndUpdate, nullptr);
      break;
    case scChunk:
      Chunk(code, text);
      break;
    case scNotice:
      FireNotice(kPermissionsNotice, text);
      break;
    default:
      // Sub-codes from 0x8000 up have a meaning of their own in each list. The mask leaves them
      // positive, so the comparison holds; other unknown codes are ignored.
      if (subCode >= 0x8000) Change(subCode, text);
      break;
  }
}

template <class Base>
void TClientPermissionList<Base>::Chunk(int32_t code, const std::string& text) {
  // Clearing waits for the first chunk, so the old rows stay until new ones arrive. A download in
  // one chunk carries 0x10000 alone: it clears, merges and reports kPermissionsLoaded at once,
  // while a middle chunk carries 0x20000 and only merges and steps.
  if (code & mcFirstChunk) this->Clear();
  // A chunk that does not decode leaves the list as it was (the reader
  // reports why) and the download goes on.
  TMemoryStream s(text);
  this->MergeFromStream(s);
  if (code & mcMoreChunks)
    fClient.AsyncStep(fRequestId, 1);
  else
    FireNotice(kPermissionsLoaded, {});
}

template <class Base>
void TClientPermissionList<Base>::FireNotice(int32_t code, const std::string& text) {
  // Delivered at once on the GUI thread, so the list's address is safe data.
  if (THooks* hub = Hub()) hub->FireFrom(this, code, reinterpret_cast<intptr_t>(this), text);
}

// The template's bodies are in this source file, so a list over another base needs its own line
// here or it will not link.
template class TClientPermissionList<TPermissions>;
template class TClientPermissionList<TPermissionGroups>;
template class TClientPermissionList<TPermUserGroups>;

// ---------------------------------------------------------------------------
// Permission entries

TPermissions2::TPermissions2(IBrowserClient& client, THubSource hub)
    : TClientPermissionList(client, chPermissions, std::move(hub)) {}

void TPermissions2::Enumerate(IBrowserClient& client, uint32_t requestId) { client.PermissionsEnum(requestId); }

// Additions and deletions may carry several packed entries in one message. The codes from 0x8000
// remove by principal or by object id, or apply a copy request; a copy record that does not decode
// is dropped.
void TPermissions2::Change(int32_t subCode, const std::string& text) {
  switch (subCode) {
    case scAdded:
    case scChanged:
      for (const TPermissionRec& entry : PackedEntries(text)) Merge(entry);
      break;
    case scDeleted:
      for (const TPermissionRec& entry : PackedEntries(text)) Delete(entry);
      break;
    case 0x8000:
      for (int32_t principal : PackedIds(text)) DeletePrincipal(principal);
      break;
    case 0x8100:
      for (int32_t object : PackedIds(text)) DeleteObject(object);
      break;
    case 0x8200: {
      TPermissionCopyRec request;
      if (StrToPermissionCopyRec(text, request)) ApplyCopy(request);
      break;
    }
    default:
      break;
  }
}

void TPermissions2::GetCategoryName(int position, std::string& text) {
  text = position >= 0 && position < kCategoryPositions ? PermissionCategoryName(kCategoryAtPosition[position]) : "";
}

// Translates a view position, not a category value: position 2 gives pcBookmarks. The categories
// are unsigned bytes, so -1 cannot be mistaken for one.
int TPermissions2::GetCategory(int position) {
  return position >= 0 && position < kCategoryPositions ? kCategoryAtPosition[position] : -1;
}

// ---------------------------------------------------------------------------
// Workgroups

TPermissionGroups2::TPermissionGroups2(IBrowserClient& client, THubSource hub)
    : TClientPermissionList(client, chPermissionGroups, std::move(hub)) {}

void TPermissionGroups2::Enumerate(IBrowserClient& client, uint32_t requestId) { client.GroupsEnum(requestId); }

// Unlike the permission entries, a message here concerns one workgroup: one record to merge, or a
// deletion of which only the first id is used.
void TPermissionGroups2::Change(int32_t subCode, const std::string& text) {
  switch (subCode) {
    case scAdded:
    case scChanged: {
      TGroupRec group;
      if (StrToGroupRec(text, group)) Merge(group);
      break;
    }
    case scDeleted: {
      const std::vector<int32_t> ids = PackedIds(text);
      if (!ids.empty()) Delete(ids.front());
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Workgroup memberships

TPermUserGroups2::TPermUserGroups2(IBrowserClient& client, THubSource hub)
    : TClientPermissionList(client, chPermUserGroups, std::move(hub)) {}

void TPermUserGroups2::Enumerate(IBrowserClient& client, uint32_t requestId) { client.UserGroupsEnum(requestId); }

void TPermUserGroups2::Change(int32_t subCode, const std::string& text) {
  switch (subCode) {
    case scAdded:
    case scChanged: {
      TPermUserGroupRec membership;
      if (StrToPermUserGroupRec(text, membership)) Merge(membership);
      break;
    }
    // Deletion goes by user id alone, without naming a group.
    case scDeleted:
      for (int32_t user : PackedIds(text)) Delete(user);
      break;
    // The same number removes a principal in TPermissions2; here the ids are workgroups, taken out
    // of the memberships.
    case 0x8000:
      for (int32_t group : PackedIds(text)) RemoveGroup(group);
      break;
    default:
      break;
  }
}

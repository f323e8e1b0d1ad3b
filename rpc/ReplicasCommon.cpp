/*
 * Runs the life of one replica's server request and decodes the packed payloads that answer it.
 * Begin takes a fresh request id and the hub, then subscribes; Stop undoes this, and Rebind calls
 * it before switching projects. The request id doubles as the running flag, since zero turns Stop
 * and Step into no-ops. The free functions below hold no state and bound their reads by the bytes
 * at hand.
 */
#include "rpc/ReplicasCommon.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/records/EnumFolders.h"
#include "rpc/BrowserClient.h"

uint16_t ServerBuildOf(const IBrowserClient* client) {
  // The cast gives null for a null client as well as for another client type, so both report 0.
  auto* api = dynamic_cast<const TBrowserClient*>(client);
  return api ? api->ServerInfo.Build : 0;
}

int32_t CurrentProjectOf(const IBrowserClient* client) {
  auto* api = dynamic_cast<const TBrowserClient*>(client);
  return api ? api->CurrentProjectId : 0;
}

// The context's hub wins, then the client's own, then the main hub. The flag is set only for that
// last fallback, and Stop relies on it.
THooks* ServerMessageHubOf(const TReplicaContext& env, bool* mainHub) {
  THooks* hub = env.Hub;
  if (!hub)
    if (auto* api = dynamic_cast<const TBrowserClient*>(env.Client)) hub = api->OwnHub();
  if (mainHub) *mainHub = !hub;
  return hub ? hub : MainHub();
}

uint32_t TReplicaLink::Begin(const std::function<void(THooks&)>& subscribe) {
  fRequestId = NextRequestId();
  fAskedAhead = false;
  fHub = ServerMessageHubOf(fEnv, &fHubIsMain);
  // The id is returned even when no hub exists; the request then runs without a subscription.
  if (fHub) subscribe(*fHub);
  return fRequestId;
}

void TReplicaLink::Stop() {
  if (fRequestId == 0) return;
  if (fEnv.Client) fEnv.Client->AsyncCancel(fRequestId);
  // The main hub may have been replaced since (tests, shutdown): unsubscribe
  // only from the one still in place. A hub of the context's or the client's
  // own outlives the client's replicas.
  if (fHub && (!fHubIsMain || fHub == MainHub())) {
    // The removal must match the call that added the hook, AddHook for plain handlers and AddHook2
    // for the others.
    if (fPlain)
      fHub->RemoveHook(fKey);
    else
      fHub->RemoveHook2(fKey);
  }
  fHub = nullptr;
  RemoveTransfer();
  fRequestId = 0;
}

bool TReplicaLink::Rebind(int32_t& boundProject, int32_t projectId, const std::function<void()>& release) {
  if (projectId == boundProject) return false;
  // Nothing runs while unbound, and an unbound replica has nothing to write.
  Stop();
  // Runs before the project id changes, so the replica still sees the old project while it writes
  // and empties itself.
  release();
  boundProject = projectId;
  return projectId != 0;
}

uint16_t TReplicaLink::ServerBuild() const { return ServerBuildOf(fEnv.Client); }

void TReplicaLink::Step() {
  if (fEnv.Client && fRequestId != 0) fEnv.Client->AsyncStep(fRequestId, 1);
}

void TReplicaLink::AddTransfer(const void* owner, uint32_t kind, const std::string& text, TTransferEvent onText) {
  if (!fEnv.Transfers) return;
  fTransferOwner = owner;
  fEnv.Transfers->Add(owner, kind, std::move(onText), nullptr, text);
}

void TReplicaLink::Progress(int32_t done, int32_t total) {
  if (fEnv.Transfers && fTransferOwner) fEnv.Transfers->SetProgress(fTransferOwner, done, total);
}

void TReplicaLink::RemoveTransfer() {
  if (fEnv.Transfers && fTransferOwner) fEnv.Transfers->Remove(fTransferOwner);
  fTransferOwner = nullptr;
}

std::string ReceivedText(int32_t done, int32_t total) {
  int percent = 0;
  // Dividing as double avoids integer overflow; 1 of 8 gives 12.5, which becomes 12.
  if (total > 0) percent = static_cast<int>(std::nearbyint(static_cast<double>(done) / total * 100.0));
  char buf[96];
  std::snprintf(buf, sizeof buf, "%d of %d received (%d%%)", done, total, percent);
  return buf;
}

bool ProjectProgressText(const TReplicaContext& env, int32_t projectId, int32_t done, int32_t total,
                         std::string& text) {
  if (!env.Folders) return false;
  const TEnumFolder* node = env.Folders->FindById(projectId);
  if (!node) return false;
  text = "Project: " + node->Name + ", " + ReceivedText(done, total);
  return true;
}

std::vector<int32_t> PackedIds(const std::string& text) {
  // Trailing bytes that do not fill an id are dropped: 10 bytes give 2 ids.
  std::vector<int32_t> ids(text.size() / 4);
  if (!ids.empty()) std::memcpy(ids.data(), text.data(), ids.size() * 4);
  return ids;
}

std::vector<TIdRange> PackedRanges(const std::string& text) {
  std::vector<TIdRange> ranges(text.size() / 8);
  for (size_t i = 0; i < ranges.size(); ++i) {
    std::memcpy(&ranges[i].Low, text.data() + i * 8, 4);
    std::memcpy(&ranges[i].High, text.data() + i * 8 + 4, 4);
  }
  return ranges;
}

bool ReadEntryCount(TStream& s, size_t entryBytes, int32_t& n) {
  n = 0;
  if (s.Remaining() < 4) return false;
  int32_t count = ReadI32(s);
  if (count < 0) return false;
  // The product is taken in 64 bits, because a count of 0x40000000 with 4-byte entries would wrap
  // to 0 in 32 bits and pass.
  if (entryBytes > 0 && static_cast<uint64_t>(count) * entryBytes > static_cast<uint64_t>(s.Remaining())) return false;
  n = count;
  return true;
}

std::vector<int32_t> ReadIdArray(TStream& s, int32_t n) {
  std::vector<int32_t> ids;
  // A count that does not fit returns an empty array and leaves the stream where it was.
  if (n <= 0 || static_cast<uint64_t>(n) * 4 > static_cast<uint64_t>(s.Remaining())) return ids;
  ids.resize(static_cast<size_t>(n));
  ReadBuffer(s, ids.data(), ids.size() * 4);
  return ids;
}

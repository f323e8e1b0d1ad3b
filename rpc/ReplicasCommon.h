// What the client's live copies of server lists share: the link of one
// replica to its server enumeration.
//
// A replica asks the server for its list with one enumeration request that
// carries a fresh request id; the server sends the chunks of the download
// and, afterwards, every change of the mirrored records as server messages
// with that id as their value, on the replica's channel of the event hub. A
// link therefore holds the id, the hub subscription and the replica's entry in
// the client's transfer list, and stopping it cancels the request on the
// server, unsubscribes and drops the entry, so that no answer to an old
// request ever reaches a newer binding.
//
// Everything here runs on the GUI thread (the thread of the hub).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/DownloadStatus.h"
#include "core/records/RecordCollection.h"
#include "rpc/ReplicatedCollection.h"

// The bit of a message code that says more chunks of the download follow.
constexpr int32_t kMoreChunks = 0x20000;

// Reads one enveloped record of the tag from a message text; null when it
// cannot be read (the record is then not taken).
template <class R>
std::unique_ptr<R> EnvelopedRecord(const std::string& text, uint16_t tag) {
  auto rec = std::make_unique<R>();
  if (!LoadBlockFromStr(text, tag, [&](TStream& s, uint16_t v) { rec->ReadFromStream(s, v); })) return nullptr;
  return rec;
}

// The second version number of the server the client last heard from; 0
// when the client is not the client API (it then has no server information).
uint16_t ServerBuildOf(const IBrowserClient* client);
// The client API's current project; 0 for any other client.
int32_t CurrentProjectOf(const IBrowserClient* client);

// A replica's entry in the client's transfer list.
struct TTransferEntry {
  uint32_t Kind = 0;
  std::string Text;       // none when empty
  TTransferEvent OnText;  // refreshes the text of a running entry
};

class TReplicaLink {
 public:
  TReplicaLink(const TReplicaContext& env, int32_t channel) : fEnv(env), fChannel(channel) {}
  ~TReplicaLink() { Stop(); }
  TReplicaLink(const TReplicaLink&) = delete;
  TReplicaLink& operator=(const TReplicaLink&) = delete;

  // Takes a new request id and subscribes the observer to the channel; the
  // caller then sends its enumeration with RequestId().
  template <class C, class M>
  uint32_t Start(C* owner, void (M::*handler)(void*, int32_t, intptr_t, const std::string&)) {
    Stop();
    THookEvent2 event = MakeHookEvent2(owner, handler);
    fKey = event.Key;
    fPlain = false;
    return Begin([&](THooks& hub) { hub.AddHook2(fChannel, std::move(event)); });
  }
  // The same with a plain handler (code, data, text).
  template <class C, class M>
  uint32_t StartPlain(C* owner, void (M::*handler)(int32_t, intptr_t, const std::string&)) {
    Stop();
    THookEvent event = MakeHookEvent(owner, handler);
    fKey = event.Key;
    fPlain = true;
    return Begin([&](THooks& hub) { hub.AddHook(fChannel, std::move(event)); });
  }
  // Cancels the running request on the server, unsubscribes and removes the
  // transfer entry; nothing when no request runs.
  void Stop();

  // The binding step of a per-project replica. Nothing when `projectId` is
  // the bound one; else stops the running request, lets the replica write
  // what it keeps and empty itself (`release`), and sets `boundProject`.
  // True when the replica is now bound to a project and asks for its list.
  bool Rebind(int32_t& boundProject, int32_t projectId, const std::function<void()>& release);
  // Starts the request for the owner's list: subscribes `handler`, then,
  // with a client, sends the enumeration (`send` with the request id) and
  // adds the owner's transfer entry when `transfer` has a text.
  template <class C, class M>
  void Enumerate(C* owner, void (M::*handler)(void*, int32_t, intptr_t, const std::string&),
                 const std::function<void(IBrowserClient&, uint32_t)>& send, const TTransferEntry& transfer = {}) {
    const uint32_t id = Start(owner, handler);
    if (!fEnv.Client) return;
    send(*fEnv.Client, id);
    if (!transfer.Text.empty()) AddTransfer(owner, transfer.Kind, transfer.Text, transfer.OnText);
  }

  bool Running() const { return fRequestId != 0; }
  uint32_t RequestId() const { return fRequestId; }
  // Whether a message value belongs to the running request.
  bool Owns(intptr_t value) const { return fRequestId != 0 && static_cast<uint32_t>(value) == fRequestId; }
  IBrowserClient& Client() const { return *fEnv.Client; }
  const TReplicaContext& Env() const { return fEnv; }
  // The second version number of the server the client talks to.
  uint16_t ServerBuild() const;

  // Asks for the next chunk.
  void Step();
  // After a chunk of the download: asks for the next one while the message
  // code says more follow (true); false after the last chunk. The first
  // chunk with more asks for one more ahead, so the server makes the next
  // while this thread takes the last (it ignores a step past the end).
  bool NextChunk(int32_t code) {
    if (!(code & kMoreChunks)) return false;
    Step();
    if (!fAskedAhead) Step();
    fAskedAhead = true;
    return true;
  }
  // The replica's transfer-list entry, owned by `owner`.
  void AddTransfer(const void* owner, uint32_t kind, const std::string& text, TTransferEvent onText);
  void Progress(int32_t done, int32_t total);
  void RemoveTransfer();

 private:
  uint32_t Begin(const std::function<void(THooks&)>& subscribe);

  TReplicaContext fEnv;
  int32_t fChannel;
  uint32_t fRequestId = 0;
  bool fAskedAhead = false;
  THooks* fHub = nullptr;  // where the handler is subscribed
  bool fHubIsMain = false;  // fHub is the main hub of the time it was taken
  THookKey fKey;
  bool fPlain = false;
  const void* fTransferOwner = nullptr;
};

// "%d of %d received (%d%%)": done of total, the percentage rounded to the
// nearest integer (halves to even), 0 when the total is not above 0.
std::string ReceivedText(int32_t done, int32_t total);
// "Project: %s, %d of %d received (%d%%)" when the folder tree holds the
// project's node; false (text unchanged) otherwise.
bool ProjectProgressText(const TReplicaContext& env, int32_t projectId, int32_t done, int32_t total,
                         std::string& text);

// Readers of the packed payloads of server messages. Each reads from the
// stream as it stands and bounds every count by the bytes that remain:
// a count that the bytes cannot hold gives an empty result and false.
std::vector<int32_t> PackedIds(const std::string& text);     // length / 4 int32 ids
std::vector<TIdRange> PackedRanges(const std::string& text); // length / 8 {low, high}
// u32/i32 count of entries of at least `entryBytes` each.
bool ReadEntryCount(TStream& s, size_t entryBytes, int32_t& n);
std::vector<int32_t> ReadIdArray(TStream& s, int32_t n);

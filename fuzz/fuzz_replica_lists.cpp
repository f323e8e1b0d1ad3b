// The client's live list copies fed arbitrary server messages, and the
// whole-file caches (chat, blocked URLs) fed arbitrary files.
//
// Input: a selector byte (which replica, or 13..14 for a whole-file cache),
// then for a replica a run of messages {u16 code, u16 length, bytes}, each
// handed to the replica with its request id, so that chunk readers, pushed
// records and the bulk payloads all see the bytes. A whole-file cache gets
// the rest of the input as its file. Errors are expected; crashes, hangs
// and allocations beyond what the bytes allow are not.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/ErrorRec.h"
#include "rpc/BrowserClient.h"
#include "rpc/ClientCache.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasGlobal.h"
#include "rpc/ReplicasProject.h"

namespace {

constexpr int kMaxMessages = 64;

TBrowserClient& Client() {
  static TBrowserClient* client = [] {
    auto* c = new TBrowserClient;  // detached: every request is dropped
    c->ServerInfo.Build = 120;
    return c;
  }();
  return *client;
}

std::string TempFile() {
  static std::string name = "/tmp/fuzz_replica_lists." + std::to_string(getpid()) + ".dat";
  return name;
}

// Hands each message of the input to the handler with the request id.
template <class Handler>
void Feed(const uint8_t* data, size_t size, uint32_t requestId, Handler handler) {
  size_t at = 0;
  for (int i = 0; i < kMaxMessages && at + 4 <= size; ++i) {
    uint16_t code, length;
    std::memcpy(&code, data + at, 2);
    std::memcpy(&length, data + at + 2, 2);
    at += 4;
    if (length > size - at) length = static_cast<uint16_t>(size - at);
    std::string text(reinterpret_cast<const char*>(data + at), length);
    at += length;
    // The high bits: "more chunks follow" on every odd code.
    handler(static_cast<int32_t>(code) | ((code & 1) ? 0x20000 : 0), static_cast<intptr_t>(requestId), text);
  }
}

template <class R, class Start>
void Replica(const uint8_t* data, size_t size, Start start) {
  TReplicaContext context{&Client(), nullptr, nullptr, nullptr};
  R replica(context);
  start(replica);
  Feed(data, size, replica.RequestId, [&](int32_t code, intptr_t value, const std::string& text) {
    replica.ServerEvent(nullptr, code, value, text);
  });
}

template <class R, class Start>
void LinkedReplica(const uint8_t* data, size_t size, Start start) {
  TReplicaContext context{&Client(), nullptr, nullptr, nullptr};
  R replica(context);
  start(replica);
  Feed(data, size, replica.RequestId(), [&](int32_t code, intptr_t value, const std::string& text) {
    replica.ServerEvent(nullptr, code, value, text);
  });
}

void WholeFile(const uint8_t* data, size_t size, bool chat) {
  const std::string file = TempFile();
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  if (chat) {
    LoadCacheFile(file, kFileTypeChatCache, [](TStream& s, uint16_t) {
      TUserCommandChats lines;
      uint32_t highest;
      TUserCommandChats2::ReadCachePayload(s, lines, highest);
    });
    // The replica's own path: the id window message reads the file again.
    TUserCommandChats2 replica(TReplicaContext{&Client(), nullptr, nullptr, nullptr});
    replica.SetProject(3, file);
    std::string window(8, '\0');
    int32_t high = INT32_MAX;
    std::memcpy(window.data() + 4, &high, 4);
    replica.ServerEvent(nullptr, 0x8100, replica.RequestId(), window);
  } else {
    LoadCacheFile(file, kFileTypeBlockedUrlCache, [](TStream& s, uint16_t) {
      TBannedUrls list;
      TBannedURLs2::ReadCachePayload(s, list);
    });
  }
  std::remove(file.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0] % 15;
  ++data;
  --size;
  switch (selector) {
    case 0: Replica<TEnumFolders2>(data, size, [](TEnumFolders2& r) { r.SetActive(true); }); break;
    case 1: Replica<TEnumURLS2>(data, size, [](TEnumURLS2& r) { r.SetProject(3, {}); }); break;
    case 2: Replica<TEnumResources2>(data, size, [](TEnumResources2& r) { r.SetProject(3, {}); }); break;
    case 3: Replica<TEnumSnippets2>(data, size, [](TEnumSnippets2& r) { r.SetProject(3, {}); }); break;
    case 4: Replica<TForumPosts2>(data, size, [](TForumPosts2& r) { r.SetProject(3, {}); }); break;
    case 5: LinkedReplica<TEnumUsers2>(data, size, [](TEnumUsers2& r) { r.SetActive(true); }); break;
    case 6: LinkedReplica<TEnumConnections2>(data, size, [](TEnumConnections2& r) { r.SetActive(true); }); break;
    case 7: LinkedReplica<TServerBackups2>(data, size, [](TServerBackups2& r) { r.SetActive(true); }); break;
    case 8: LinkedReplica<TProjectCategories2>(data, size, [](TProjectCategories2& r) { r.SetProject(3); }); break;
    case 9: LinkedReplica<TEnumTours2>(data, size, [](TEnumTours2& r) { r.SetProject(3); }); break;
    case 10: LinkedReplica<TUserCommandChats2>(data, size, [](TUserCommandChats2& r) { r.SetProject(3, {}); }); break;
    case 11: LinkedReplica<TBannedURLs2>(data, size, [](TBannedURLs2& r) { r.SetProject(1, {}); }); break;
    case 12: {
      TEnumTasks2 tasks(TReplicaContext{&Client(), nullptr, nullptr, nullptr});
      tasks.SetUser(3);
      Feed(data, size, tasks.RequestId(), [&](int32_t code, intptr_t value, const std::string& text) {
        tasks.ServerEvent(code, value, text);
      });
      break;
    }
    case 13: WholeFile(data, size, true); break;
    case 14: WholeFile(data, size, false); break;
  }
  ClearLastErr();
  return 0;
}

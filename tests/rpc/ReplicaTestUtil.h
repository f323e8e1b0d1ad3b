// Helpers of the replica tests without a server: a client API that keeps
// the requests it would send (detached), a log of the collection events on
// the main hub, and the texts of the server's replica messages.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/DownloadStatus.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/RecordCollection.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/ORPCData.h"

namespace replicatest {

// One request the client would have sent: its function and its packet.
struct TSent {
  uint16_t Function = 0;
  std::unique_ptr<TRPCData> Packet;
};

class TCapturingClient : public TBrowserClient {
 public:
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    Sent.push_back({packet->Function(), std::move(packet)});
    return true;
  }
  int Count(uint16_t function) const {
    int n = 0;
    for (const TSent& s : Sent) n += s.Function == function ? 1 : 0;
    return n;
  }
  TRPCData* Last(uint16_t function) {
    for (auto it = Sent.rbegin(); it != Sent.rend(); ++it)
      if (it->Function == function) return it->Packet.get();
    return nullptr;
  }
  std::vector<TSent> Sent;
};

struct TEvent {
  int32_t Code;
  intptr_t Data;
  std::string Text;
};

// Records every event of one hook id on the hub.
class TEventLog {
 public:
  TEventLog(THooks& hub, int32_t hookId) : fHub(hub) {
    hub.AddHook2(hookId, MakeHookFn2(this, &kTag, [this](void*, int32_t code, intptr_t data, const std::string& text) {
                   Events.push_back({static_cast<int32_t>(code & ~0xFF), data, text});
                 }));
  }
  ~TEventLog() { fHub.RemoveHook2(MakeHookFn2(this, &kTag, {}).Key); }
  int Count(int32_t change) const {
    int n = 0;
    for (const TEvent& e : Events) n += e.Code == change ? 1 : 0;
    return n;
  }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> out;
    for (const TEvent& e : Events) out.push_back(e.Code);
    return out;
  }
  std::vector<TEvent> Events;

 private:
  static inline const char kTag = 0;
  THooks& fHub;
};

inline TEnumBookmark Bookmark(int32_t id, const std::string& url, double modified = 45000) {
  TEnumBookmark b;
  b.Id = id;
  b.Url = url;
  b.Description = "bookmark " + std::to_string(id);
  b.LastModified = modified;
  return b;
}

inline std::string BookmarkText(const TEnumBookmark& b) {
  std::string out;
  SaveBlockToStr(kRecordVersion, TEnumBookmark::Tag, [&b](TStream& s, uint16_t v) { b.WriteToStream(s, v); }, out);
  return out;
}

// A chunk: the list block (type 10) with the download total and the records.
inline std::string ChunkText(const std::vector<TEnumBookmark>& records, int32_t total) {
  TEnumBookmarks list;
  for (const TEnumBookmark& b : records) list.AddNew()->Assign(b);
  list.MaxCount = total;
  TMemoryStream s;
  list.SaveToStream(s);
  return s.TakeData();
}

inline std::string Ints(std::initializer_list<int32_t> values) {
  std::string out(values.size() * 4, '\0');
  size_t i = 0;
  for (int32_t v : values) std::memcpy(out.data() + 4 * i++, &v, 4);
  return out;
}

// Little-endian payload builder.
class TBytes {
 public:
  TBytes& I32(int32_t v) { return Put(&v, 4); }
  TBytes& U32(uint32_t v) { return Put(&v, 4); }
  TBytes& U8(uint8_t v) { return Put(&v, 1); }
  TBytes& F64(double v) { return Put(&v, 8); }
  std::string Str() const { return fBytes; }

 private:
  TBytes& Put(const void* p, size_t n) {
    fBytes.append(static_cast<const char*>(p), n);
    return *this;
  }
  std::string fBytes;
};

// A fresh folder under the test's data folder.
inline std::string FreshFolder(const std::string& name) {
  static int counter = 0;
  std::string folder = JoinPath(DataDir(), name + std::to_string(++counter));
  ForceDirectories(folder);
  return folder;
}

}  // namespace replicatest

// The bare transfers the resource benchmarks compare with: a client's own
// ResourcePut and ResourceGet requests, chunk by chunk, nothing else.
#pragma once

#include <cstring>
#include <string>

#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumResources.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/ReplicatedCollection.h"
#include "testsupport/LiveClient.h"

namespace benchtransfers {

// The bare upload: ResourcePut, the chunks as each is acknowledged, the commit.
inline bool BareUpload(testsupport::TLiveClient& c, int32_t project, TEnumResource record, const std::string& bytes,
                       int32_t& id) {
  // The size goes into the record, so it has to be set before the record is serialised.
  record.Size = static_cast<int32_t>(bytes.size());
  std::string text;
  SaveBlockToStr(kRecordVersion, TEnumResource::Tag, [&](TStream& s, uint16_t v) { record.WriteToStream(s, v); }, text);
  const uint32_t request = NextRequestId();
  // Taken before the request is sent: older messages are skipped and no reply to this one is
  // missed. The index lives outside the lambda, so each message is looked at once.
  size_t next = c.Api.Messages.size(), sent = 0;
  bool ended = false, stored = false;
  c.Api.ResourcePut(request, project, text, {}, 0);
  testsupport::Pump([&] {
    for (; next < c.Api.Messages.size(); ++next) {
      const testsupport::TLiveMsg& m = c.Api.Messages[next];
      if (m.Value != static_cast<int32_t>(request)) continue;
      // Each such message is answered with the next piece, and an empty piece marks the end. 10000
      // bytes go out as 4096, 4096, 1808 and 0; an empty content sends just the empty piece.
      if (m.Code == 0x8010 && !ended) {
        const std::string chunk = bytes.substr(sent, 4096);
        sent += chunk.size();
        ended = chunk.empty();
        c.Api.AsyncData(request, chunk);
      } else if (m.Code == 0x0F10) {
        stored = true;
        // The id is filled only from a text of exactly four bytes; otherwise the caller's value
        // stays, though the upload still counts as stored.
        if (m.Text.size() == 4) std::memcpy(&id, m.Text.data(), 4);
        return true;
      } else if ((m.Code & 0xFF00) == 0x0B00) {
        return true;
      }
    }
    // False keeps the pump waiting for more messages. If it gives up at its limit, stored is still
    // false.
    return false;
  }, 600000);
  return stored;
}

// The bare download: ResourceGet and a step per chunk.
inline std::string BareDownload(testsupport::TLiveClient& c, int32_t project, int32_t id) {
  const uint32_t request = NextRequestId();
  size_t next = c.Api.Messages.size();
  std::string content;
  c.Api.ResourceGet(request, project, id, 0);
  testsupport::Pump([&] {
    for (; next < c.Api.Messages.size(); ++next) {
      const testsupport::TLiveMsg& m = c.Api.Messages[next];
      if (m.Value != static_cast<int32_t>(request) || (m.Code & 0xFF) != chResourceDownload) continue;
      // Any other kind of message for this request ends the download, and the caller gets what has
      // arrived so far.
      if ((m.Code & 0xFF00) != 0x0700) return true;
      content += m.Text;
      const bool more = (m.Code & mcMoreChunks) != 0;
      // The last chunk is answered too, with 0, before the loop ends.
      c.Api.AsyncStep(request, more ? 1 : 0);
      if (!more) return true;
    }
    return false;
  }, 600000);
  return content;
}

}  // namespace benchtransfers

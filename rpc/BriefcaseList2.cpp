/*
 * Applies the server's briefcase messages to the local list: HookEvent drops those whose data is
 * not its own, then chooses the change by the code's second byte.
 */
#include "rpc/BriefcaseList2.h"

#include <memory>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "rpc/BrowserClientIntf.h"

TBriefcaseList2::TBriefcaseList2(IBrowserClient& client, std::function<THooks*()> hub)
    : TFollowedList(client, std::move(hub), chBriefcase, hidBriefcase) {}

void TBriefcaseList2::SendEnum(IBrowserClient& client, uint32_t requestId) { client.BriefcaseEnum(requestId, 0.0); }

void TBriefcaseList2::HookEvent(int32_t code, intptr_t data, const std::string& text) {
  if (!Owns(data)) return;
  switch (code & 0xFF00) {
    case ccAdd:
    case ccUpdate: {
      auto item = std::make_unique<TBriefcaseItem>();
      // An item left with id 0 is dropped, not merged.
      if (LoadBlockFromStr(text, rtBriefcaseItem, [&item](TStream& s, uint16_t v) { item->ReadFromStream(s, v); }) &&
          item->Id != 0)
        Merge(std::move(item));
      break;
    }
    case ccDelete: {
      // Four bytes an id, a remainder ignored: 10 bytes give two ids.
      std::vector<int32_t> ids(text.size() / 4);
      TMemoryStream s(text);
      for (int32_t& id : ids) id = ReadI32(s);
      DeleteIds(ids);
      break;
    }
    case ccClear:
      Clear();
      break;
    case scChunk: {
      // A chunk that does not decode leaves the list as it was (the reader
      // reports why) and the download goes on.
      LoadBlockFromStr(text, rtBriefcaseList, [this](TStream& s, uint16_t v) {
        // Turns a refused merge into the same kind of failure as an undecodable chunk.
        if (!MergeFromStream(s, v)) throw EStreamError("briefcase chunk");
      });
      StepWhileMore(code);
      // Reached after a failed chunk too, so a bad last chunk still ends the download.
      if (!(code & mcMoreChunks)) Announce(ccDownloadComplete, nullptr, {});
      break;
    }
    default:
      break;
  }
}

#include "rpc/BriefcaseList2.h"

#include <memory>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/HandleTable.h"
#include "rpc/BrowserClientIntf.h"

TBriefcaseList2::TBriefcaseList2(IBrowserClient& client, std::function<THooks*()> hub)
    : fClient(client), fHub(std::move(hub)) {
  HookId = hidBriefcase;
  // The handle stands for the list on the wire; the table does not own it.
  fHandle = HandleAdd(std::shared_ptr<TBriefcaseList2>(this, [](TBriefcaseList2*) {}));
}

TBriefcaseList2::~TBriefcaseList2() {
  SetActive(false);
  HandleRemove(fHandle);
}

THooks* TBriefcaseList2::Hub() const { return fHub ? fHub() : MainHub(); }

void TBriefcaseList2::SetActive(bool active) {
  if (!active && RequestId != 0) {
    fClient.AsyncCancel(RequestId);
    if (THooks* hub = Hub()) hub->RemoveHook(this, &TBriefcaseList2::HookEvent);
    RequestId = 0;
    Clear();
  } else if (active && RequestId == 0) {
    RequestId = fHandle;
    if (THooks* hub = Hub()) hub->AddHook(chBriefcase, this, &TBriefcaseList2::HookEvent);
    fClient.BriefcaseEnum(RequestId, 0.0);
  }
}

void TBriefcaseList2::HookEvent(int32_t code, intptr_t data, const std::string& text) {
  // The server echoes the request id as a signed 32-bit value.
  if (RequestId == 0 || static_cast<uint32_t>(data) != RequestId) return;
  switch (code & 0xFF00) {
    case ccAdd:
    case ccUpdate: {
      auto item = std::make_unique<TBriefcaseItem>();
      if (LoadBlockFromStr(text, rtBriefcaseItem, [&item](TStream& s, uint16_t v) { item->ReadFromStream(s, v); }) &&
          item->Id != 0)
        Merge(std::move(item));
      break;
    }
    case ccDelete: {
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
        if (!MergeFromStream(s, v)) throw EStreamError("briefcase chunk");
      });
      if (code & mcMoreChunks) {
        fClient.AsyncStep(RequestId, 1);
      } else {
        Announce(ccDownloadComplete, nullptr, {});
      }
      break;
    }
    default:
      break;
  }
}

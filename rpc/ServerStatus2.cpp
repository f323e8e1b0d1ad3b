#include "rpc/ServerStatus2.h"

#include <memory>

#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "platform/HandleTable.h"
#include "rpc/BrowserClientIntf.h"

TServerStatus2::TServerStatus2(IBrowserClient& client, std::function<THooks*()> hub)
    : fClient(client), fHub(std::move(hub)) {
  HookId = hidServerStatus;
  // The handle stands for the log on the wire; the table does not own it.
  fHandle = HandleAdd(std::shared_ptr<TServerStatus2>(this, [](TServerStatus2*) {}));
}

TServerStatus2::~TServerStatus2() {
  SetActive(false);
  HandleRemove(fHandle);
}

THooks* TServerStatus2::Hub() const { return fHub ? fHub() : MainHub(); }

void TServerStatus2::SetActive(bool active) {
  if (!active && RequestId != 0) {
    fClient.AsyncCancel(RequestId);
    if (THooks* hub = Hub()) hub->RemoveHook(this, &TServerStatus2::HookEvent);
    RequestId = 0;
    Clear();
  } else if (active && RequestId == 0) {
    RequestId = fHandle;
    if (THooks* hub = Hub()) hub->AddHook(chServerStatus, this, &TServerStatus2::HookEvent);
    fClient.ServerStatusEnum(RequestId, 0.0);
  }
}

void TServerStatus2::HookEvent(int32_t code, intptr_t data, const std::string& text) {
  // The server echoes the request id as a signed 32-bit value.
  if (RequestId == 0 || static_cast<uint32_t>(data) != RequestId) return;
  switch (code & 0xFF00) {
    case ccAdd: {
      TStatusItemRec line;
      if (LoadBlockFromStr(text, TStatusItemRec::Tag, [&line](TStream& s, uint16_t v) { line.ReadFromStream(s, v); }))
        Add(line);
      break;
    }
    case ccClear:
      Clear();
      break;
    case scChunk:
      // A chunk that does not decode adds nothing (the reader reports why)
      // and the download goes on.
      LoadBlockFromStr(text, rtServerStatus, [this](TStream& s, uint16_t v) { ReadFromStream(s, v); });
      if (code & mcMoreChunks) fClient.AsyncStep(RequestId, 1);
      break;
    default:
      break;
  }
}

/*
 * Turns server-status messages into entries of the held list: pushed lines, clears and chunks
 * reach one handler, which drops those of other requests and sorts the rest by code.
 */
#include "rpc/ServerStatus2.h"

#include <memory>

#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "rpc/BrowserClientIntf.h"

TServerStatus2::TServerStatus2(IBrowserClient& client, std::function<THooks*()> hub)
    : TFollowedList(client, std::move(hub), chServerStatus, hidServerStatus) {}

void TServerStatus2::SendEnum(IBrowserClient& client, uint32_t requestId) { client.ServerStatusEnum(requestId, 0.0); }

void TServerStatus2::HookEvent(int32_t code, intptr_t data, const std::string& text) {
  if (!Owns(data)) return;
  // The mask strips flag bits, such as the more-chunks one; unmasked, a flagged chunk would match
  // no case.
  switch (code & 0xFF00) {
    case ccAdd: {
      // Decoded into a local first, so a half-read line never joins the list.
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
      StepWhileMore(code);
      break;
    default:
      break;
  }
}

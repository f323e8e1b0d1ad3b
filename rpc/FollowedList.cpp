/*
 * Switches a followed server list on and off, with RequestId as the only sign of which state it is
 * in. Repeating the current state does nothing.
 */
#include "rpc/FollowedList.h"

#include <memory>

#include "core/ohooks.h"
#include "core/records/BriefcaseList.h"
#include "core/records/ServerStatus.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/ReplicatedCollection.h"

template <class List>
TFollowedList<List>::TFollowedList(IBrowserClient& client, std::function<THooks*()> hub, int32_t channel,
                                   uint32_t hookId)
    : fClient(client), fHub(std::move(hub)), fChannel(channel) {
  this->HookId = hookId;
}

template <class List>
TFollowedList<List>::~TFollowedList() {
  // Calls the hub function and the client once more if still active, so both must outlive the
  // list.
  SetActive(false);
}

template <class List>
THooks* TFollowedList<List>::Hub() const {
  return fHub ? fHub() : MainHub();
}

template <class List>
void TFollowedList<List>::SetActive(bool active) {
  if (!active && RequestId != 0) {
    fClient.AsyncCancel(RequestId);
    if (THooks* hub = Hub()) hub->RemoveHook(this, &TFollowedList::HookEvent);
    RequestId = 0;
    this->Clear();
  } else if (active && RequestId == 0) {
    // The id is set before the hook and the request, so Owns can already match a reply that comes
    // at once.
    RequestId = NextRequestId();
    if (THooks* hub = Hub()) hub->AddHook(fChannel, this, &TFollowedList::HookEvent);
    SendEnum(fClient, RequestId);
  }
}

template <class List>
void TFollowedList<List>::StepWhileMore(int32_t code) {
  if (code & mcMoreChunks) fClient.AsyncStep(RequestId, 1);
}

// The member bodies are only in this source file, so each list type used elsewhere needs its
// instantiation here.
template class TFollowedList<TBriefcaseList>;
template class TFollowedList<TServerStatus>;

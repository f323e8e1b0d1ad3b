/*
 * Turns one client's session messages on a hub into two callbacks. The constructor hooks Event,
 * which filters by sender and change code, and the destructor unhooks it if the hub still lives.
 */
#include "rpc/ClientSessionWatch.h"

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "rpc/BrowserClient.h"

namespace {
// Only the address matters: with the object's own pointer it makes up the hook key.
const char kSessionTag = 0;
}  // namespace

TClientSessionWatch::TClientSessionWatch(TBrowserClient& client, THooks* hub, std::function<void()> onEnd,
                                         std::function<void()> onBegin)
    : fClient(client), fHub(hub ? hub : MainHub()), fOnEnd(std::move(onEnd)), fOnBegin(std::move(onBegin)) {
  if (fHub) fHubAlive = fHub->Lifetime();
  if (fHub)
    fHub->AddHook2(hidConnections, MakeHookFn2(this, &kSessionTag,
                                               [this](void* sender, int32_t code, intptr_t, const std::string&) {
                                                 Event(sender, code);
                                               },
                                               "TClientSessionWatch"));
}

TClientSessionWatch::~TClientSessionWatch() {
  // The same object and tag give the constructor's key again, so the callback can be null here.
  if (fHub && !fHubAlive.expired()) fHub->RemoveHook2(MakeHookFn2(this, &kSessionTag, nullptr).Key);
}

void TClientSessionWatch::Event(void* sender, int code) {
  if (sender != &fClient.Connections) return;
  const int32_t change = HookChange(code);
  if (change == ccSessionEnd && fOnEnd) fOnEnd();
  if (change == ccSessionBegin && fOnBegin) fOnBegin();
}

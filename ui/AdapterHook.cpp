#include "ui/AdapterHook.h"

#include "core/records/RecordCollection.h"

void TAdapterHook::Add(int32_t hookId) {
  THooks* hub = MainHub();
  if (!hub) return;
  if (fHub && fHub != hub) Remove();
  // The hook object itself is the tag: one adapter may hold several hooks.
  hub->AddHook2(hookId, MakeHookFn2(fOwner, this, fProc));
  fHub = hub;
}

void TAdapterHook::Remove() {
  if (!fHub) return;
  // A hub that has gone since (a test's hub) is not touched: it is no
  // longer the main hub.
  if (fHub == MainHub()) fHub->RemoveHook2(MakeHookFn2(fOwner, this, {}).Key);
  fHub = nullptr;
}

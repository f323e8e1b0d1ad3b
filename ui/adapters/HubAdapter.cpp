/*
 * Binds an adapter to one collection, and optionally its categories, on an event hub, and turns
 * hub codes into calls of the virtual handlers. Attach drops the old subscription, makes the new
 * one and replays a loaded event, so an already filled collection shows at once. fDepth counts
 * open update brackets and holds back OnChange until the last one closes.
 */
#include "ui/adapters/HubAdapter.h"

#include <algorithm>

#include "core/records/RecordCollection.h"

namespace {
// Tags that tell the adapter's handlers apart on the hub.
const char kCollectionTag = 0;
const char kCategoryTag = 0;
constexpr int kLifeSlots = 16;
// What counts is each element's address, not its value: with the adapter's own address it forms
// the key by which a hook is removed.
const char kLifeTags[kLifeSlots] = {};
}  // namespace

THubAdapter::THubAdapter(THooks* hub) : fHub(hub) {}

// The hooks capture this, so they have to leave the hub before the object is gone.
THubAdapter::~THubAdapter() {
  Unsubscribe();
  if (fLifeHub)
    for (int slot : fLifeSlots) fLifeHub->RemoveHook2(MakeHookFn2(this, &kLifeTags[slot], nullptr).Key);
}

THooks* THubAdapter::Hub() const { return fHub ? fHub : MainHub(); }

// Uses the remembered hub, since Hub() may answer differently by now.
void THubAdapter::Unsubscribe() {
  if (!fSubscribedHub) return;
  fSubscribedHub->RemoveHook2(MakeHookFn2(this, &kCollectionTag, nullptr).Key);
  fSubscribedHub->RemoveHook2(MakeHookFn2(this, &kCategoryTag, nullptr).Key);
  fSubscribedHub = nullptr;
}

void THubAdapter::Attach(const void* collection, int32_t hookId, const void* categories, int32_t categoryHookId) {
  Unsubscribe();
  Cleared();
  fCollection = collection;
  fCategories = categories;
  // The end of a bracket left open by the previous collection will not arrive here, so the depth
  // starts afresh.
  fDepth = 0;
  THooks* hub = Hub();
  if (hub && categories) {
    hub->AddHook2(categoryHookId, MakeHookFn2(this, &kCategoryTag,
                                              [this](void* sender, int32_t code, intptr_t data, const std::string& text) {
                                                CategoryEvent(sender, code, data, text);
                                              }));
    fSubscribedHub = hub;
  }
  if (collection) {
    if (hub) {
      hub->AddHook2(hookId, MakeHookFn2(this, &kCollectionTag,
                                        [this](void* sender, int32_t code, intptr_t data, const std::string& text) {
                                          CollectionEvent(sender, code, data, text);
                                        }));
      fSubscribedHub = hub;
    }
    // Called directly, so the replay happens even without a hub.
    CollectionEvent(const_cast<void*>(collection), hookId | ccLoaded, 0, {});
    return;  // the replay raised OnChange
  }
  RaiseChange();
}

// These hooks outlive Attach and Unsubscribe; they end with StopListening or the destructor.
void THubAdapter::ListenAlways(int32_t hookId, int slot, THubProc proc) {
  THooks* hub = Hub();
  if (!hub || slot < 0 || slot >= kLifeSlots) return;
  fLifeHub = hub;
  fLifeSlots.push_back(slot);
  hub->AddHook2(hookId, MakeHookFn2(this, &kLifeTags[slot], std::move(proc)));
}

void THubAdapter::StopListening(int slot) {
  auto it = std::find(fLifeSlots.begin(), fLifeSlots.end(), slot);
  if (!fLifeHub || it == fLifeSlots.end()) return;
  fLifeHub->RemoveHook2(MakeHookFn2(this, &kLifeTags[slot], nullptr).Key);
  fLifeSlots.erase(it);
}

void THubAdapter::CollectionEvent(void* sender, int32_t code, intptr_t data, const std::string& text) {
  // Events from other senders under the same hook id are ignored.
  if (!fCollection || sender != fCollection) return;
  const int32_t change = code & 0xFF00;
  switch (change) {
    case ccAdd:
      ItemAdded(data);
      break;
    case ccUpdate:
      ItemUpdated(data);
      break;
    case ccDelete:
      ItemDeleted(data);
      break;
    case ccClear:
      Cleared();
      break;
    case ccBeginUpdate:
      ++fDepth;
      BeginUpdate();
      break;
    case ccEndUpdate:
      // An end can arrive for a bracket opened before Attach; the depth must not fall below zero.
      // It drops before EndUpdate, so the override sees the state after this bracket.
      if (fDepth > 0) --fDepth;
      EndUpdate();
      break;
    case ccLoaded:
      Loaded();
      break;
    default:
      OtherChange(HookChange(code), data, text);
      break;
  }
  RaiseChange();
}

// Deletions and loads raise OnChange here; renames and other changes leave that to their handlers.
void THubAdapter::CategoryEvent(void* sender, int32_t code, intptr_t data, const std::string& text) {
  if (!fCategories || sender != fCategories) return;
  switch (code & 0xFF00) {
    case ccUpdate:
      CategoryRenamed(data);
      break;
    case ccDelete:
      CategoryDeleted(static_cast<int32_t>(data));
      RaiseChange();
      break;
    case ccLoaded:
      CategoriesLoaded();
      RaiseChange();
      break;
    default:
      CategoryListChange(code & 0xFF00);
      break;
  }
}

// Example: begin, three additions and end raise OnChange once, at the end, when the depth is back
// at 0.
void THubAdapter::RaiseChange() {
  if (fDepth == 0 && OnChange) OnChange(*this, fCollection);
}

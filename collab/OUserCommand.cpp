/*
 * Shows the qualifying resources of a followed list in the slot their category picks. Added and
 * updated records both go through ShowResource, which decides from the record's present state
 * whether to fill, move or empty a slot, while deletions go to HideResource. fShown holds ids that
 * were put in a slot, so a resource that was not shown is passed over without a search.
 */
#include "collab/OUserCommand.h"

#include "core/HookIds.h"
#include "ui/controls/CQuickShareSlot.h"

TQuickShareProxy::TQuickShareProxy(const TSlots& slots, THooks* hub) : THubAdapter(hub), fSlots(slots) {}

TQuickShareProxy::~TQuickShareProxy() {
  Shutdown();
  ClearSlots();
}

void TQuickShareProxy::SetResources(const TEnumResources* resources) {
  if (resources)
    Attach(resources, hidResources);
  else
    Detach();
}

void TQuickShareProxy::SetSlots(const TSlots& slots) {
  fSlots = slots;
  Rebuild();
}

void TQuickShareProxy::Rebuild() {
  ClearSlots();
  if (const TEnumResources* list = Resources())
    for (const auto& resource : list->Items()) ShowResource(*resource);
}

void TQuickShareProxy::ClearSlots() {
  fShown.clear();
  for (TQuickShareSlot* slot : fSlots)
    if (slot) slot->ClearSlot();
}

void TQuickShareProxy::ShowResource(const TEnumResource& resource) {
  if (fShown.count(resource.Id) && !IsQuickShareResource(resource)) HideResource(resource);
  if (!IsQuickShareResource(resource)) return;
  // std::array's operator[] does not check its index, so the range test has to come first.
  if (resource.CategoryId < 0 || resource.CategoryId >= kSlotCount) return;
  TQuickShareSlot* slot = fSlots[static_cast<size_t>(resource.CategoryId)];
  if (!slot) return;
  // A resource that moved to another slot leaves the one it filled.
  if (fShown.count(resource.Id))
    for (TQuickShareSlot* other : fSlots)
      if (other && other != slot && other->ResourceId() == resource.Id) other->ClearSlot();
  fShown.insert(resource.Id);
  // The time prefers the modification, the user prefers the creator: with Modified set, CreatorId
  // 0 and ModifierId 12, the slot gets the modified time and user 12.
  const double time = resource.Modified != 0 ? resource.Modified : resource.Created;
  const int32_t user = resource.CreatorId != 0 ? resource.CreatorId : resource.ModifierId;
  slot->ShowResource(resource, user, time);
  slot->SetResourceId(resource.Id);
  if (OnShown) OnShown(resource);
}

void TQuickShareProxy::HideResource(const TEnumResource& resource) {
  if (!fShown.erase(resource.Id)) return;
  // A slot since taken by another resource has a different id and is left alone.
  for (TQuickShareSlot* slot : fSlots)
    if (slot && slot->ResourceId() == resource.Id) slot->ClearSlot();
}

void TQuickShareProxy::ItemAdded(intptr_t data) {
  if (data) ShowResource(*reinterpret_cast<const TEnumResource*>(data));
}

void TQuickShareProxy::ItemUpdated(intptr_t data) {
  if (data) ShowResource(*reinterpret_cast<const TEnumResource*>(data));
}

void TQuickShareProxy::ItemDeleted(intptr_t data) {
  if (data) HideResource(*reinterpret_cast<const TEnumResource*>(data));
}

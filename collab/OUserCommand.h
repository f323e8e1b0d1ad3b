// TQuickShareProxy: maps a project's resource list onto six QuickShare
// slots. A QuickShare resource (flags 1 or 4, not marked deleted) shows in
// the slot its category id names (0..5); any other resource, or one that
// stops qualifying, leaves the slot. The slots change only through the
// list's events, never by a paste directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>

#include "core/records/EnumResources.h"
#include "ui/adapters/HubAdapter.h"

class TQuickShareSlot;

class TQuickShareProxy : public THubAdapter {
 public:
  static constexpr int kSlotCount = 6;
  using TSlots = std::array<TQuickShareSlot*, kSlotCount>;

  // The slots belong to the window; they outlive the adapter.
  TQuickShareProxy(const TSlots& slots, THooks* hub = nullptr);
  ~TQuickShareProxy() override;

  // Follows the list (null: none); the slots empty and refill from it.
  void SetResources(const TEnumResources* resources);
  // The slots, made after the adapter (null ones show nothing); they fill
  // from the list followed.
  void SetSlots(const TSlots& slots);
  const TEnumResources* Resources() const { return static_cast<const TEnumResources*>(Collection()); }

  void Rebuild();
  void ClearSlots();
  void ShowResource(const TEnumResource& resource);
  void HideResource(const TEnumResource& resource);
  // Told after a slot shows a resource.
  std::function<void(const TEnumResource& resource)> OnShown;

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemUpdated(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void Cleared() override { ClearSlots(); }
  void Loaded() override { Rebuild(); }

 private:
  TSlots fSlots;
  std::set<int32_t> fShown;  // ids of the resources the slots show
};

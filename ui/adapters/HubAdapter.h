// THubAdapter: how a view adapter follows one collection on the event hub.
//
// An adapter attaches to at most one collection (and, for project items,
// its category list) at a time. Attaching unsubscribes the old handlers,
// lets the adapter empty its control, stores the new lists, subscribes on
// their hook ids and replays a loaded event (0x600) so that the control
// shows what the collection already holds. Every event is dispatched on
// its change code (code & 0xFF00, so the hook id never matters) to one of
// the virtual steps below, after its sender was compared with the attached
// list: the replicas of other projects share the hook id and are ignored.
//
// Brackets: 0x400 and 0x500 nest; UpdateDepth() counts them and never goes
// below 0. OnChange(adapter, collection) follows every collection event
// that leaves the adapter outside a bracket, so a bulk change of any size
// is heard once, after its outermost 0x500.
//
// Handlers are identified by (adapter, tag): subscribing twice is ignored
// by the hub, and detaching removes them from every event number. GUI
// thread only; the hub (MainHub() unless given) must outlive the adapter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/ohooks.h"

class THubAdapter {
 public:
  using TChangeEvent = std::function<void(THubAdapter& adapter, const void* collection)>;
  using THubProc = std::function<void(void* sender, int32_t code, intptr_t data, const std::string& text)>;

  // hub: where collections announce; null takes MainHub() when attaching.
  explicit THubAdapter(THooks* hub = nullptr);
  // Removes every handler; derived destructors run Shutdown() first so
  // that their own steps still run while their members exist.
  virtual ~THubAdapter();
  THubAdapter(const THubAdapter&) = delete;
  THubAdapter& operator=(const THubAdapter&) = delete;

  TChangeEvent OnChange;

  const void* Collection() const { return fCollection; }
  const void* CategoryList() const { return fCategories; }
  int UpdateDepth() const { return fDepth; }
  bool InUpdate() const { return fDepth > 0; }

  // Attaches (either may be null; both null detaches), in the order
  // unsubscribe, Cleared(), store, subscribe categories, subscribe the
  // collection, replay 0x600, raise OnChange.
  void Attach(const void* collection, int32_t hookId, const void* categories = nullptr,
              int32_t categoryHookId = hidCategories);
  void Detach() { Attach(nullptr, 0); }
  // Detaches without telling anyone: for destructors, when the window that
  // listens to OnChange may already be half gone.
  void Shutdown() {
    OnChange = nullptr;
    Detach();
  }

  // A handler for the adapter's whole life (the sender is not compared):
  // for lists an adapter follows beside its collection. Removed by the
  // destructor only. `slot` tells several of them apart.
  void ListenAlways(int32_t hookId, int slot, THubProc proc);
  // Removes the handler of a slot (for adapters that follow several lists
  // and replace one at a time).
  void StopListening(int slot);

  // Feeds an event as if the hub delivered it (used by Attach for the
  // replay, and by adapters that re-run a step, such as the category
  // list's 0x600).
  void CollectionEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void CategoryEvent(void* sender, int32_t code, intptr_t data, const std::string& text);

 protected:
  // --- collection steps; data is the record (or an id where the list says so)
  virtual void ItemAdded(intptr_t data) {}
  virtual void ItemUpdated(intptr_t data) {}
  virtual void ItemDeleted(intptr_t data) {}
  virtual void Cleared() {}           // 0x300, and emptying the control when attaching
  virtual void BeginUpdate() {}       // every 0x400, after the depth was raised
  virtual void EndUpdate() {}         // every 0x500, after the depth was lowered
  virtual void Loaded() {}            // 0x600: rebuild from the collection
  virtual void OtherChange(int32_t change, intptr_t data, const std::string& text) {}
  // --- category-list steps (0x100 renamed, 0x200 data = id, 0x600 reloaded)
  virtual void CategoryRenamed(intptr_t data) {}
  virtual void CategoryDeleted(int32_t id) {}
  virtual void CategoriesLoaded() { Loaded(); }
  // The category list's other changes (0x300 cleared, 0x400 and 0x500
  // brackets), for adapters whose views follow them; the code's change part.
  virtual void CategoryListChange(int32_t change) {}

  // OnChange(this, collection) unless inside a bracket.
  void RaiseChange();
  THooks* Hub() const;

 private:
  void Unsubscribe();

  THooks* fHub;
  THooks* fSubscribedHub = nullptr;
  const void* fCollection = nullptr;
  const void* fCategories = nullptr;
  int fDepth = 0;
  std::vector<int> fLifeSlots;
  THooks* fLifeHub = nullptr;
};

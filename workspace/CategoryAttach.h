// TCategoryAttach: attaching an adapter to an item collection together with
// the project's category list, for the trees that group items by category.
//
// The view is emptied first; the items' handler is registered under the
// collection's own hook id (else the default), the categories' under theirs
// (else 146); the replayed 0x600 builds the view. Null items detach both.
// GetSourceKey answers the project id of the items' replica while they are
// attached (0 for a plain list).
#pragma once

#include <cstdint>

#include "core/HookIds.h"
#include "core/records/ProjectCategories.h"
#include "workspace/HistoryProxyBase.h"
#include "workspace/ReplicaProject.h"

template <class Base>
class TCategoryAttach : public Base {
 public:
  using Base::Base;

  int32_t GetSourceKey() override { return this->Collection() && fItemsKey ? fItemsKey() : 0; }

 protected:
  template <class C>
  void AttachItems(const C* items, int32_t defaultHookId, const TProjectCategories* categories) {
    this->ClearView();
    fItemsKey = items ? typename Base::TSourceKeyReader([items] { return ReplicaProjectId(items); })
                      : typename Base::TSourceKeyReader();
    const int32_t hookId = items && items->HookId ? static_cast<int32_t>(items->HookId) : defaultHookId;
    const int32_t categoryHookId =
        categories && categories->HookId ? static_cast<int32_t>(categories->HookId) : hidCategories;
    this->Attach(items, hookId, items ? categories : nullptr, categoryHookId);
  }

 private:
  typename Base::TSourceKeyReader fItemsKey;
};

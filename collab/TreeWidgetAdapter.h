// What the console's report lists share: a hub adapter drawing into a tree
// widget of top-level rows, whose updates pause inside the list's begin/end
// brackets and which a clear empties. GUI thread only; the view is not owned.
#pragma once

#include <QTreeWidget>

#include "ui/adapters/HubAdapter.h"

class TTreeWidgetAdapter : public THubAdapter {
 public:
  TTreeWidgetAdapter(QTreeWidget* view, THooks* hub) : THubAdapter(hub), fView(view) {
    fView->setRootIsDecorated(false);
    fView->setUniformRowHeights(true);
    fView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fView->setSelectionMode(QAbstractItemView::SingleSelection);
  }

 protected:
  void ItemUpdated(intptr_t data) override { ItemAdded(data); }
  void Cleared() override { fView->clear(); }
  void BeginUpdate() override { fView->setUpdatesEnabled(false); }
  void EndUpdate() override { fView->setUpdatesEnabled(!InUpdate()); }

  QTreeWidget* fView;
};

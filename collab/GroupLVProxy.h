// TGroupLVProxy: the client's workgroups in a report-style list (name,
// description; each row's id under kIdRowRole), kept current from the
// workgroup list (hub id 180). GUI thread only; the view and the client are
// not owned.
#pragma once

#include <QTreeWidget>
#include <cstdint>

#include "ui/adapters/HubAdapter.h"

class TBrowserClient;
struct TGroupRec;

class TGroupLVProxy : public THubAdapter {
 public:
  TGroupLVProxy(QTreeWidget* view, TBrowserClient& client);
  ~TGroupLVProxy() override;

  // The first selected row's workgroup; 0 when none.
  int32_t GetSelectedId() const;
  QTreeWidget* View() const { return fView; }

 private:
  void GroupsEvent(void* sender, int32_t code, intptr_t data);
  QTreeWidgetItem* MakeRow(const TGroupRec& group);
  void PlaceRow(const TGroupRec& group);
  void RemoveRow(int32_t id);
  void Fill();

  QTreeWidget* fView;
  TBrowserClient& fClient;
};

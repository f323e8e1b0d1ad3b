// TServerBackupsLVProxy: the server's backups in the restore dialog's report
// list, kept in ascending order of backup time.
//
// Columns: "Backup date" (local "dddd ddMMMyyyy hh:nn", image 47), "By"
// ("Scheduled backup", "Console operator" or the creating user's full name),
// "Size" ("%.2f Mb" when above 0). A row keeps its backup's id; the record
// is looked up again when needed.
//
// GUI thread only. The view and the list are not owned.
#pragma once

#include <cstdint>
#include <string>

#include "collab/TreeWidgetAdapter.h"
#include "core/records/ServerBackups.h"

class TBrowserClient;

class TServerBackupsLVProxy : public TTreeWidgetAdapter {
 public:
  enum { kDateColumn, kByColumn, kSizeColumn };
  static constexpr int kBackupImage = 47;

  TServerBackupsLVProxy(QTreeWidget* view, const TBrowserClient* client, THooks* hub = nullptr);
  ~TServerBackupsLVProxy() override;

  void SetData(TServerBackups* backups);
  // The selected row's backup, or null.
  const TServerBackup* GetSelected() const;
  std::string ByText(const TServerBackup& backup) const;

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void Loaded() override;

 private:
  void Place(const TServerBackup& backup);

  const TBrowserClient* fClient;
  TServerBackups* fBackups = nullptr;
};

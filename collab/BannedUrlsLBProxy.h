// TBannedUrlsLBProxy: the client's blocked-URL list (hook 173) in a sorted
// list box. Each row shows BlockedUrlItemText of an entry and carries its
// id (kBannedUrlIdRole); entries marked deleted get no row. Follows every
// change of the list while it exists; creation fills the box.
//
// GUI thread only. The list box and the list are not owned.
#pragma once

#include <QListWidget>
#include <cstdint>
#include <vector>

#include "ui/adapters/HubAdapter.h"

class TBannedUrls;

constexpr int kBannedUrlIdRole = Qt::UserRole + 1;

class TBannedUrlsLBProxy : public THubAdapter {
 public:
  TBannedUrlsLBProxy(QListWidget* list, const TBannedUrls& urls, THooks* hub = nullptr);
  ~TBannedUrlsLBProxy() override;

  // The entry id of a row; 0 for none.
  int32_t IdAt(int index) const;
  // The entry id of the current row; 0 when there is none.
  int32_t FocusedId() const;
  std::vector<int32_t> SelectedIds() const;
  // Whether a row reads exactly this text.
  bool Lists(const std::string& text) const;

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemUpdated(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void Cleared() override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void Loaded() override;
  void OtherChange(int32_t change, intptr_t data, const std::string& text) override;

 private:
  void Add(const void* entry);
  void Remove(int32_t id);

  QListWidget* fList;
  const TBannedUrls& fUrls;
};

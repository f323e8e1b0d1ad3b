// TConnectionsLBProxy: the users connected to the project server in a list
// of check boxes, from which the collaboration window picks the recipients
// of chats and alerts.
//
// A row stands for one connection (its session handle as the row's id):
// "Full Name (login)", or "(detecting user)" while the user is not in the
// client's user list; the user list's update of that user, or the end of
// its download, puts the name in. Icons: 54 inactive, 53 do not disturb,
// 5 otherwise. A reload keeps the user's check marks and checks the rows
// that are new. The window's filter may leave connections out.
//
// GUI thread only. The list widget and the connection list are not owned.
#pragma once

#include <QListWidget>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/records/EnumConnections.h"
#include "ui/adapters/HubAdapter.h"

class TBrowserClient;

class TConnectionsLBProxy : public THubAdapter {
 public:
  using TConnectionFilter = std::function<void(const TEnumConnection& connection, bool& include)>;

  // Attaches to the connection list and follows the client's user list.
  TConnectionsLBProxy(TEnumConnections* connections, QListWidget* list, const TBrowserClient* client);
  ~TConnectionsLBProxy() override;

  TConnectionFilter OnFilter;

  std::string RowText(const TEnumConnection& connection) const;
  void UpdateRow(const TEnumConnection& connection);
  // The focused row's connection, or null.
  const TEnumConnection* GetSelected() const;
  // The adapter's own list, refilled with the checked connections.
  const std::vector<const TEnumConnection*>& GetCheckedList();
  // Checks exactly the rows of the listed connections.
  void SetCheckedList(const std::vector<const TEnumConnection*>& connections);
  // The hint of the row at the point: its text and the user's local time
  // for peers above protocol 23, else empty; `rect` the row's rectangle.
  void GetHintAt(const QPoint& point, QRect& rect, std::string& text) const;

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemUpdated(intptr_t data) override { ItemAdded(data); }
  void ItemDeleted(intptr_t data) override;
  void Cleared() override;
  void BeginUpdate() override { fList->setUpdatesEnabled(false); }
  void EndUpdate() override { fList->setUpdatesEnabled(!InUpdate()); }
  void Loaded() override;

 private:
  void UsersEvent(int32_t code, intptr_t data);
  void RefreshRows(int32_t userId);  // every row when userId < 0
  void CheckExactly(const std::vector<uint32_t>& sessions);
  const TEnumConnection* ConnectionAt(int row) const;

  TEnumConnections* fConnections;
  QListWidget* fList;
  const TBrowserClient* fClient;
  std::vector<const TEnumConnection*> fChecked;
  std::vector<uint32_t> fReloadChecks;
  std::vector<uint32_t> fListedBefore;  // sessions listed when a reload began
  bool fReloading = false;
};

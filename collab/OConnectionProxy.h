// TConnectionProxy: the server's connections in the console's report list,
// one row per session, following the client's connection list.
//
// Columns: "User Details" ("%s [%s], %s, %s" of full name, login, description
// and e-mail with image 2, or "<Unauthenticated>" with image 4 while the user
// is not in the client's user list), "Started" (local "ddMMMyyyy hh:nn"),
// "Elapsed" ("%d:%.2d" hours and minutes, never negative; both empty for a
// start of 0), "Sent (bytes)", "Received (bytes)", "Project" (its path in the
// folder tree, "N/A" for none). A row keeps its session handle; the record is
// looked up again whenever it is needed, so a row never holds a freed one.
//
// GUI thread only. The view and the lists are not owned.
#pragma once

#include <cstdint>
#include <string>

#include "collab/TreeWidgetAdapter.h"
#include "core/records/EnumConnections.h"

class TBrowserClient;

class TConnectionProxy : public TTreeWidgetAdapter {
 public:
  enum { kUserColumn, kStartedColumn, kElapsedColumn, kSentColumn, kReceivedColumn, kProjectColumn };
  static constexpr int kUserImage = 2, kUnknownUserImage = 4;

  TConnectionProxy(QTreeWidget* view, const TBrowserClient* client, THooks* hub = nullptr);
  ~TConnectionProxy() override;

  void SetData(TEnumConnections* connections);
  // The selected row's connection, or null.
  const TEnumConnection* GetSelected() const;
  // Rewrites the Elapsed column of every row (the console's timer).
  void RefreshElapsed();
  // The User Details text of a user id.
  std::string UserText(int32_t userId) const;
  // The row of a session, -1 when none.
  int RowOf(uint32_t session) const;

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void Loaded() override;

 private:
  void FillRow(QTreeWidgetItem& item, const TEnumConnection& connection) const;
  void UsersEvent(int32_t code);

  const TBrowserClient* fClient;
  TEnumConnections* fConnections = nullptr;
};

// "%d:%.2d": hours and minutes from the start (UTC date-time) to now;
// empty for a start of 0, 0:00 when the start lies ahead.
std::string ElapsedText(double startUtc, double nowUtc);

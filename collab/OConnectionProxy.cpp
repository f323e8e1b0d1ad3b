/*
 * Shows a server's connections as rows of a tree view, one per session, with user, times, traffic
 * and project. SetData attaches the list to watch; its events then add, refresh or remove rows by
 * session number, or rebuild them all. Names come from the client's user list, so changes there
 * rebuild the rows too. Elapsed times do not advance by themselves: RefreshElapsed must be called
 * for that.
 */
#include "collab/OConnectionProxy.h"

#include <QHeaderView>
#include <cmath>
#include <fmt/printf.h>

#include "core/TimeUtils.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/adapters/IdRows.h"
#include "ui/pictures/images.h"

std::string ElapsedText(double startUtc, double nowUtc) {
  if (startUtc == 0) return {};
  // Times are in days, with 1440 minutes each. A difference of 0.0625 gives 90 minutes, shown as
  // "1:30"; 1.5 days gives "36:00", since hours do not wrap. A start later than now counts as 0.
  const int64_t minutes = std::max<int64_t>(0, static_cast<int64_t>(std::floor((nowUtc - startUtc) * 1440.0)));
  return fmt::sprintf("%d:%.2d", static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
}

TConnectionProxy::TConnectionProxy(QTreeWidget* view, const TBrowserClient* client, THooks* hub)
    : TTreeWidgetAdapter(view, hub), fClient(client) {
  fView->setColumnCount(6);
  // The labels and widths must keep the order of the column constants that FillRow writes by.
  fView->setHeaderLabels({"User Details", "Started", "Elapsed", "Sent (bytes)", "Received (bytes)", "Project"});
  const int widths[] = {210, 100, 50, 70, 95, 100};
  for (int column = 0; column < 6; ++column) fView->setColumnWidth(column, widths[column]);
  fView->setIconSize(ServerImages().ImageSize());
  // A user that arrives in the user list names the rows of its sessions.
  ListenAlways(hidUsers, 0, [this](void*, int32_t code, intptr_t, const std::string&) { UsersEvent(code); });
}

TConnectionProxy::~TConnectionProxy() { Shutdown(); }

void TConnectionProxy::SetData(TEnumConnections* connections) {
  // Set before Attach, so that an event arriving during the attach already finds the new list.
  fConnections = connections;
  Attach(connections, hidConnections);
}

std::string TConnectionProxy::UserText(int32_t userId) const {
  const TEnumUser* user = fClient && userId != 0 ? fClient->Users.FindById(userId) : nullptr;
  // This covers three cases: no client, user id 0, and an id that the user list does not hold
  // (yet).
  if (!user) return "<Unauthenticated>";
  return fmt::sprintf("%s [%s], %s, %s", user->FullName, user->UserName, user->Description, user->Email);
}

int TConnectionProxy::RowOf(uint32_t session) const { return IdRow(*fView->model(), session); }

void TConnectionProxy::FillRow(QTreeWidgetItem& item, const TEnumConnection& connection) const {
  const bool known = fClient && connection.UserId != 0 && fClient->Users.FindById(connection.UserId);
  // The session is unsigned 32-bit; stored as a 64-bit number it stays positive, and readers cast
  // it back.
  item.setData(0, kIdRowRole, QVariant::fromValue<qlonglong>(connection.Session));
  item.setText(kUserColumn, QString::fromStdString(UserText(connection.UserId)));
  item.setIcon(kUserColumn, ServerImages().Icon(known ? kUserImage : kUnknownUserImage));
  const bool started = connection.LogonTime != 0;
  item.setText(kStartedColumn,
               started ? QString::fromStdString(FormatLocalDateTime("ddmmmyyyy hh:nn", connection.LogonTime)) : "");
  item.setText(kElapsedColumn, QString::fromStdString(ElapsedText(connection.LogonTime, NowUTC())));
  item.setText(kSentColumn, QString::number(connection.Traffic1));
  item.setText(kReceivedColumn, QString::number(connection.Traffic2));
  std::string project = "N/A";
  if (connection.ProjectId != 0 && fClient) project = fClient->Folders.GetPath(connection.ProjectId);
  item.setText(kProjectColumn, QString::fromStdString(project));
}

const TEnumConnection* TConnectionProxy::GetSelected() const {
  QTreeWidgetItem* item = fView->currentItem();
  // An item can be current without being selected, so both are checked.
  if (!item || !item->isSelected() || !fConnections) return nullptr;
  return fConnections->FindBySession(static_cast<uint32_t>(item->data(0, kIdRowRole).toLongLong()));
}

void TConnectionProxy::RefreshElapsed() {
  if (!fConnections) return;
  // One time is taken for all rows so that they agree. Only the elapsed text changes, which keeps
  // the selection.
  const double now = NowUTC();
  for (int row = 0; row < fView->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = fView->topLevelItem(row);
    if (const TEnumConnection* c = fConnections->FindBySession(static_cast<uint32_t>(item->data(0, kIdRowRole).toLongLong())))
      item->setText(kElapsedColumn, QString::fromStdString(ElapsedText(c->LogonTime, now)));
  }
}

void TConnectionProxy::ItemAdded(intptr_t data) {
  const auto* connection = reinterpret_cast<const TEnumConnection*>(data);
  if (!connection) return;
  const int row = RowOf(connection->Session);
  // A session that already has a row is refilled in place, so a repeated add makes no duplicate. A
  // new item adds itself to the view.
  QTreeWidgetItem* item = row >= 0 ? fView->topLevelItem(row) : new QTreeWidgetItem(fView);
  FillRow(*item, *connection);
}

void TConnectionProxy::ItemDeleted(intptr_t data) {
  if (const auto* connection = reinterpret_cast<const TEnumConnection*>(data))
    RemoveIdRow(*fView->model(), connection->Session);
}

void TConnectionProxy::Loaded() {
  fView->setUpdatesEnabled(false);
  fView->clear();
  if (fConnections) {
    // The lock keeps the count and the items consistent during the loop. FillRow also looks into
    // the client's users and folders while it is held.
    fConnections->Lock();
    for (int i = 0; i < fConnections->Count(); ++i) FillRow(*new QTreeWidgetItem(fView), *fConnections->GetItem(i));
    fConnections->Unlock();
  }
  // Painting comes back only when no outer update is in progress.
  fView->setUpdatesEnabled(!InUpdate());
}

void TConnectionProxy::UsersEvent(int32_t code) {
  const int32_t change = HookChange(code);
  // Other changes, such as a removed user, leave the rows as they are until the next fill. A
  // rebuild clears the selection.
  if (change == ccUpdate || change == ccDownloadComplete || change == ccAdd || change == ccLoaded) Loaded();
}

/*
 * Keeps a checkable list widget in step with a list of connections, one row for each session that
 * passes the filter. A row stores only its session number, and ConnectionAt looks the record up
 * again when it is needed. Connection events, reloads and news about users all end in UpdateRow,
 * which adds, changes or removes a single row. The check marks live only in the widget's items, so
 * a reload has to save them before it clears the list and set them again afterwards.
 */
#include "ui/adapters/ConnectionsLBProxy.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <fmt/printf.h>

#include "rpc/BrowserClient.h"
#include "ui/adapters/IdRows.h"
#include "ui/pictures/images.h"

namespace {

constexpr int kRowHeight = 17;
// Peers from this protocol number on report their clock offset.
constexpr uint32_t kClockProtocol = 24;

// Inactive is tested first, so a connection with both flags (0x03) shows 54, not 53.
int StatusImage(const TEnumConnection& connection) {
  if (connection.StatusFlags & 0x01) return 54;  // inactive
  if (connection.StatusFlags & 0x02) return 53;  // do not disturb
  return 5;
}

}  // namespace

TConnectionsLBProxy::TConnectionsLBProxy(TEnumConnections* connections, QListWidget* list,
                                         const TBrowserClient* client)
    : fConnections(connections), fList(list), fClient(client) {
  // Lets the view measure one item for all; this holds because UpdateRow gives every row the same
  // height.
  fList->setUniformItemSizes(true);
  fList->setIconSize(ProjectImages().ImageSize());
  // Any user list's news may name a user of ours: the names come from the
  // client's list either way.
  ListenAlways(hidUsers, 0, [this](void*, int32_t code, intptr_t data, const std::string&) { UsersEvent(code, data); });
  Attach(connections, hidConnections);
}

TConnectionsLBProxy::~TConnectionsLBProxy() { Shutdown(); }

std::string TConnectionsLBProxy::RowText(const TEnumConnection& connection) const {
  const TEnumUser* user = fClient ? fClient->Users.FindById(connection.UserId) : nullptr;
  // Stands in until the user's record is known; UsersEvent then brings the row up to date.
  if (!user) return "(detecting user)";
  return fmt::sprintf("%s (%s)", user->FullName, user->UserName);
}

// Also takes the -1 that currentRow gives when no row is current, and answers null.
const TEnumConnection* TConnectionsLBProxy::ConnectionAt(int row) const {
  if (row < 0 || row >= fList->count() || !fConnections) return nullptr;
  return fConnections->FindBySession(static_cast<uint32_t>(RowId(*fList->model(), row)));
}

void TConnectionsLBProxy::UpdateRow(const TEnumConnection& connection) {
  // A connection is shown unless OnFilter clears this flag, which it gets by reference.
  bool include = true;
  if (OnFilter) OnFilter(connection, include);
  const int row = IdRow(*fList->model(), connection.Session);
  if (!include) {
    // takeItem only hands the item over, so it must be deleted here. This is how a listed
    // connection that no longer passes the filter leaves the list.
    if (row >= 0) delete fList->takeItem(row);
    return;
  }
  const QString text = QString::fromStdString(RowText(connection));
  QListWidgetItem* item = row >= 0 ? fList->item(row) : nullptr;
  if (!item) {
    item = new QListWidgetItem(text);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setData(kIdRowRole, QVariant::fromValue<qlonglong>(connection.Session));
    item->setSizeHint(QSize(0, kRowHeight));
    // Set only when the row is made: a later update changes text and icon but keeps the user's
    // check mark.
    item->setCheckState(Qt::Checked);
    fList->addItem(item);
    // A reload empties the list first: only a connection that was not
    // listed before it is a newcomer to check.
    if (fReloading && std::find(fListedBefore.begin(), fListedBefore.end(), connection.Session) == fListedBefore.end())
      fReloadChecks.push_back(connection.Session);
  } else {
    item->setText(text);
  }
  // Done for new and old rows alike, as the status may have changed along with anything else.
  item->setIcon(ProjectImages().Icon(StatusImage(connection)));
}

const TEnumConnection* TConnectionsLBProxy::GetSelected() const { return ConnectionAt(fList->currentRow()); }

// The result refers to a member that the next call refills and Cleared empties, so a caller who
// needs it longer must copy it. A checked row whose connection cannot be found is left out.
const std::vector<const TEnumConnection*>& TConnectionsLBProxy::GetCheckedList() {
  fChecked.clear();
  for (int row = 0; row < fList->count(); ++row) {
    if (fList->item(row)->checkState() != Qt::Checked) continue;
    if (const TEnumConnection* connection = ConnectionAt(row)) fChecked.push_back(connection);
  }
  return fChecked;
}

// Sets every row, not just the ones named: an empty vector unchecks them all, and a session
// without a row has no effect.
void TConnectionsLBProxy::CheckExactly(const std::vector<uint32_t>& sessions) {
  for (int row = 0; row < fList->count(); ++row) {
    const auto session = static_cast<uint32_t>(RowId(*fList->model(), row));
    const bool listed = std::find(sessions.begin(), sessions.end(), session) != sessions.end();
    fList->item(row)->setCheckState(listed ? Qt::Checked : Qt::Unchecked);
  }
}

// Compares by session number, not by pointer, and skips null entries.
void TConnectionsLBProxy::SetCheckedList(const std::vector<const TEnumConnection*>& connections) {
  std::vector<uint32_t> sessions;
  for (const TEnumConnection* connection : connections)
    if (connection) sessions.push_back(connection->Session);
  CheckExactly(sessions);
}

// An empty text means there is no hint; rect is set as soon as a row lies under the point, even
// then. ClientTime is a fraction of a day: -0.25 times 86400000, negated, adds 21600000 ms, so
// that peer's clock reads six hours ahead of UTC.
void TConnectionsLBProxy::GetHintAt(const QPoint& point, QRect& rect, std::string& text) const {
  text.clear();
  QListWidgetItem* item = fList->itemAt(point);
  if (!item) return;
  rect = fList->visualItemRect(item);
  const TEnumConnection* connection = ConnectionAt(fList->row(item));
  if (!connection || connection->ClientBuild < kClockProtocol) return;
  // The offset is in days; the peer's clock is UTC less it.
  const QDateTime peer = QDateTime::currentDateTimeUtc().addMSecs(
      -static_cast<qint64>(connection->ClientTime * 86400000.0));
  const QLocale locale = QLocale::system();
  text = RowText(*connection) + "\r\nUser Local Time: " +
         (locale.toString(peer.date(), QLocale::ShortFormat) + " " + locale.toString(peer.time(), QLocale::LongFormat))
             .toStdString();
}

void TConnectionsLBProxy::ItemAdded(intptr_t data) {
  if (const auto* connection = reinterpret_cast<const TEnumConnection*>(data)) UpdateRow(*connection);
}

void TConnectionsLBProxy::ItemDeleted(intptr_t data) {
  // A connection the filter kept out has no row; takeItem then returns null, and deleting null
  // does nothing.
  if (const auto* connection = reinterpret_cast<const TEnumConnection*>(data))
    delete fList->takeItem(IdRow(*fList->model(), connection->Session));
}

void TConnectionsLBProxy::Cleared() {
  // These point at connection records, so they are dropped together with the rows.
  fChecked.clear();
  fList->clear();
}

// Rebuilds the rows but keeps the user's choice. Say session 1 was checked and 2 was not, and the
// reload brings 1, 2 and 3: the saved checks hold 1, UpdateRow adds the newcomer 3, and
// CheckExactly leaves 1 and 3 checked.
void TConnectionsLBProxy::Loaded() {
  fReloadChecks.clear();
  fListedBefore.clear();
  for (int row = 0; row < fList->count(); ++row) {
    const auto session = static_cast<uint32_t>(RowId(*fList->model(), row));
    fListedBefore.push_back(session);
    if (fList->item(row)->checkState() == Qt::Checked) fReloadChecks.push_back(session);
  }
  // Raised only once the old sessions are saved, because UpdateRow compares against them to tell
  // newcomers.
  fReloading = true;
  fList->clear();
  fList->setUpdatesEnabled(false);
  for (int i = 0; fConnections && i < fConnections->Count(); ++i) UpdateRow(*fConnections->GetItem(i));
  // Painting stays off while an update bracket is still open.
  fList->setUpdatesEnabled(!InUpdate());
  // New rows start out checked, so this is what unchecks those the user had unchecked before.
  CheckExactly(fReloadChecks);
  fReloading = false;
  fReloadChecks.clear();
  fListedBefore.clear();
}

// A changed user touches only that user's rows; a finished download may bring names for any row,
// so all are redone.
void TConnectionsLBProxy::UsersEvent(int32_t code, intptr_t data) {
  const int32_t change = HookChange(code);
  if (change == ccUpdate) {
    if (const auto* user = reinterpret_cast<const TEnumUser*>(data)) RefreshRows(user->Id);
  } else if (change == ccDownloadComplete) {
    RefreshRows(-1);
  }
}

void TConnectionsLBProxy::RefreshRows(int32_t userId) {
  if (!fConnections) return;
  fList->setUpdatesEnabled(false);
  // Walks the connections rather than the rows, so the filter is asked again and a connection
  // without a row can gain one.
  for (int i = 0; i < fConnections->Count(); ++i) {
    const TEnumConnection* connection = fConnections->GetItem(i);
    if (userId < 0 || connection->UserId == userId) UpdateRow(*connection);
  }
  fList->setUpdatesEnabled(!InUpdate());
}

// The console's window: its pages, menus, timer and subscriptions, and the
// commands of the Status and Connections pages and of the File menu.
#include "collab/fserver.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cmath>
#include <fmt/printf.h>

#include "collab/OConnectionProxy.h"
#include "collab/frestorebackup.h"
#include "core/HookIds.h"
#include "core/ProductIds.h"
#include "core/TimeUtils.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/UserCommand.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/adapters/StatusProxy.h"
#include "ui/forms/FBase.h"
#include "ui/forms/HtmlHelp.h"

#include "core/records/RecordCollection.h"

namespace {

constexpr uint32_t kDisconnectCommand = 5;
constexpr uint16_t kBackupPageProtocol = 11;
// Only the addresses matter: together with the window's own address they identify its two hooks,
// so the tags must stay two separate objects.
const char kConsoleConfigTag = 0, kConsoleBackupTag = 0;

// Anything but a clicked Yes, a closed box included, counts as a refusal.
bool ConsoleConfirmed(const std::string& question) {
  return MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Opens the menu at the position of a context-menu request on a list.
void PopupOnList(QAbstractScrollArea* list, QMenu* menu) {
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports this position relative to its viewport, so the viewport has to map it.
  // The menu is the connection's context, which ends the connection when the menu is deleted.
  QObject::connect(list, &QWidget::customContextMenuRequested, menu,
                   [list, menu](const QPoint& at) { menu->popup(list->viewport()->mapToGlobal(at)); });
}

QAction* ListMenuAction(QWidget* list, QMenu* menu, const char* name, const char* caption, const char* hint,
                    const QKeySequence& keys = {}) {
  auto* action = new QAction(caption, list);
  action->setObjectName(name);
  action->setStatusTip(hint);
  action->setToolTip(hint);
  if (!keys.isEmpty()) {
    action->setShortcut(keys);
    // The key works only while the list itself has the focus, so Delete or Ctrl+C pressed in
    // another field does not reach the log. The action must also be added to the list; being in
    // the popup menu alone would not make the key work there.
    action->setShortcutContext(Qt::WidgetShortcut);
    list->addAction(action);
  }
  menu->addAction(action);
  return action;
}

}  // namespace

// Packs a record as one block under its own tag, written in the format of kRecordVersion. The user
// command and both configuration updates are sent to the server in this form.
template <class R>
static std::string ConsoleRecordText(const R& rec) {
  std::string out;
  SaveBlockToStr(kRecordVersion, R::Tag, [&rec](TStream& s, uint16_t v) { rec.WriteToStream(s, v); }, out);
  return out;
}

// The order matters: the pages are built first because the proxies attach to lbHistory and
// lvConnections, and the proxies exist before the timer starts because each tick calls
// fConnectionProxy. A null hub is replaced by the main one before anything subscribes.
TServerForm::TServerForm(TBrowserClient& client, THooks* hub)
    : QMainWindow(nullptr), fClient(client), fHub(hub ? hub : MainHub()) {
  if (TraceOn) DE("TServerForm.FormCreate");
  setObjectName("ServerForm");
  // Closing only hides the window; the object lives on until its owner deletes it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(612, 372 + 46);
  setMinimumSize(620, 418);

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  ppBanner = new QFrame(central);
  ppBanner->setObjectName("ppBanner");
  ppBanner->setFixedWidth(96);
  ppBanner->setAutoFillBackground(true);
  QPalette banner = ppBanner->palette();
  banner.setColor(QPalette::Window, QColor(0x00, 0x33, 0x66));
  ppBanner->setPalette(banner);
  pcServer = new QTabWidget(central);
  pcServer->setObjectName("pcServer");
  row->addWidget(ppBanner);
  row->addWidget(pcServer, 1);
  setCentralWidget(central);
  // The first call creates the status bar, where the status tips of the menu actions appear.
  statusBar();

  BuildMenu();
  BuildStatusPage();
  BuildConnectionsPage();
  BuildConfigPage();
  BuildBackupPage();
  pcServer->setCurrentWidget(tsStatus);
  if (QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  UpdateConsoleCaption();
  fStatusProxy = std::make_unique<TStatusProxy>(lbHistory, fHub);
  fStatusProxy->SetData(&fClient.ServerStatus);
  fConnectionProxy = std::make_unique<TConnectionProxy>(lvConnections, &fClient, fHub);
  fConnectionProxy->SetData(&fClient.Connections);
  SetConfigEditing(false);
  SetBackupEditing(false);
  fTimer.setInterval(kTimerMs);
  connect(&fTimer, &QTimer::timeout, this, [this] {
    fConnectionProxy->RefreshElapsed();
    UpdateConsoleCaption();
  });
  fTimer.start();
  // Without a hub the window still works, but it does not follow later changes to the two
  // configurations.
  if (fHub) {
    fHub->AddHook2(hkServerConfigChanged, MakeHookFn2(this, &kConsoleConfigTag, [this](void* s, int32_t c, intptr_t d, const std::string& t) {
                     ServerConfigEvent(s, c, d, t);
                   }));
    fHub->AddHook2(hkBackupConfigChanged, MakeHookFn2(this, &kConsoleBackupTag, [this](void* s, int32_t c, intptr_t d, const std::string& t) {
                     BackupConfigEvent(s, c, d, t);
                   }));
  }
  // The hooks report only changes from now on, so what the client already holds is shown here
  // once.
  ShowConfig();
  ShowBackupConfig();
  if (TraceOn) DL("TServerForm.FormCreate");
}

TServerForm::~TServerForm() {
  if (TraceOn) DS("Destroying server form");
  // Stopped first, since a tick uses fConnectionProxy, which is released below.
  fTimer.stop();
  if (fHub) {
    // The key is rebuilt from the same object and tag as at AddHook2; the function plays no part
    // in removal and is left empty.
    fHub->RemoveHook2(MakeHookFn2(this, &kConsoleConfigTag, {}).Key);
    fHub->RemoveHook2(MakeHookFn2(this, &kConsoleBackupTag, {}).Key);
  }
  if (TraceOn) DS("TServerForm.FormDestroy fStatusProxy");
  fStatusProxy.reset();
  if (TraceOn) DS("TServerForm.FormDestroy fConnectionProxy");
  fConnectionProxy.reset();
  if (TraceOn) DS("Destroyed server form");
}

// Only the data is let go. The proxies stay alive, because the timer and the menu actions go on
// calling them until the window is destroyed.
void TServerForm::DetachViews() {
  fStatusProxy->SetData(nullptr);
  fConnectionProxy->SetData(nullptr);
}

void TServerForm::BuildMenu() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("miFile");
  auto item = [](QMenu* menu, const char* name, const char* caption, const char* hint) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setStatusTip(hint);
    return action;
  };
  miFileHide = item(file, "miFileHide", "&Hide", "Minimize this application as an icon in the Windows Taskbar Tray");
  miFileTimeSync = item(file, "miFileTimeSync", "&Internet Time Sync",
                        "Synchronize the PC clock with an internet Time Server");
  miFileClose = item(file, "miFileClose", "&Close Server",
                     "Close down this application - you will be prompted if any users are currently connected");
  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("miHelp");
  miHelpTopics = item(help, "miHelpTopics", "Help &Topics", "View program help information");
  connect(miFileHide, &QAction::triggered, this, [this] { hide(); });
  connect(miFileTimeSync, &QAction::triggered, this, [this] { miFileTimeSyncClick(); });
  connect(miFileClose, &QAction::triggered, this, [this] { miFileCloseClick(); });
  connect(miHelpTopics, &QAction::triggered, this, [] { ShowHelp(kHelpDisplayTopic); });
}

void TServerForm::BuildStatusPage() {
  tsStatus = new QWidget(pcServer);
  tsStatus->setObjectName("tsStatus");
  lbHistory = new QListWidget(tsStatus);
  lbHistory->setObjectName("lbHistory");
  lbHistory->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lbHistory->setToolTip(
      "History of the last 1000 trace window events - use the [Home] and [End] keys to review history - "
      "right-click for menu options");
  statusPopup = new QMenu(lbHistory);
  statusPopup->setObjectName("statusPopup");
  miStatusSelectAll = ListMenuAction(lbHistory, statusPopup, "miStatusSelectAll", "Select A&ll", "Highlight all items",
                                 QKeySequence(Qt::CTRL | Qt::Key_A));
  miStatusCopy = ListMenuAction(lbHistory, statusPopup, "miStatusCopy", "&Copy",
                            "Copy the current selection to the Windows Clipboard", QKeySequence(Qt::CTRL | Qt::Key_C));
  miStatusClear = ListMenuAction(lbHistory, statusPopup, "miStatusClear", "Cle&ar", "Erase all current items",
                             QKeySequence(Qt::Key_Delete));
  PopupOnList(lbHistory, statusPopup);
  connect(miStatusSelectAll, &QAction::triggered, this, [this] { fStatusProxy->SelectAll(); });
  connect(miStatusCopy, &QAction::triggered, this, [this] { miStatusCopyClick(); });
  connect(miStatusClear, &QAction::triggered, this, [this] { fStatusProxy->ClearLog(); });
  auto* layout = new QVBoxLayout(tsStatus);
  layout->addWidget(lbHistory);
  pcServer->addTab(tsStatus, "Status");
}

void TServerForm::BuildConnectionsPage() {
  tsConnections = new QWidget(pcServer);
  tsConnections->setObjectName("tsConnections");
  lvConnections = new QTreeWidget(tsConnections);
  lvConnections->setObjectName("lvConnections");
  lvConnections->setToolTip("Lists current server and user connection details");
  connectionsPopup = new QMenu(lvConnections);
  connectionsPopup->setObjectName("connectionsPopup");
  miConnectionsDisconnect = ListMenuAction(lvConnections, connectionsPopup, "miConnectionsDisconnect", "Disconnect User",
                                       "Terminate a selected user connection to the server");
  PopupOnList(lvConnections, connectionsPopup);
  connect(miConnectionsDisconnect, &QAction::triggered, this, [this] { miConnectionsDisconnectClick(); });
  auto* layout = new QVBoxLayout(tsConnections);
  layout->addWidget(lvConnections);
  pcServer->addTab(tsConnections, "Connections");
}

void TServerForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  fClient.ServerStatus.SetActive(true);
  // Worked out at each showing, so a change of server or rights is picked up the next time the
  // window opens. Build 11 hides the tab and 12 shows it to an administrator. A hidden page still
  // exists, so ShowBackupConfig can run regardless.
  const bool backup = fClient.ServerInfo.Build > kBackupPageProtocol && fClient.IsAdministrator();
  pcServer->setTabVisible(pcServer->indexOf(tsBackup), backup);
}

void TServerForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Minimising hides the console instead (it has no tray icon to come back from).
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
    // Cleared before hiding, so that the next show brings back a normal window instead of a
    // minimised one. This call can raise another state change, which ends at the test above
    // because the flag is gone.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // Hidden from the event loop, once the handling of this state change has finished.
    QTimer::singleShot(0, this, [this] { hide(); });
  }
}

void TServerForm::UpdateConsoleCaption() {
  const double start = fClient.ServerInfo.Time;
  const double startLocal = UTCToLocal(start);
  const double todayLocal = UTCToLocal(NowUTC());
  // Counts local midnights passed, not spans of 24 hours: a start at 45000.9 and a present time of
  // 45001.1 give 1 day, though only 0.2 of a day has gone by. A server clock ahead of this PC
  // would give a negative count, which becomes 0.
  const int days = std::max(0, static_cast<int>(std::floor(todayLocal) - std::floor(startLocal)));
  setWindowTitle(QString::fromStdString(fmt::sprintf("%s - started %s (%d days ago)", fClient.ServerConfig.ServerName,
                                                     FormatLocalDateTime("dddd ddmmmyyyy hh:nn:ss", start), days)));
}

void TServerForm::miStatusCopyClick() {
  QApplication::clipboard()->setText(QString::fromStdString(fStatusProxy->GetSelectedText()));
}

void TServerForm::miConnectionsDisconnectClick() {
  const TEnumConnection* connection = fConnectionProxy->GetSelected();
  if (!connection) {
    MessageDlg("Select a user to disconnect", TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  // Session and name are taken before the question, because the connection may leave the list
  // while the box is open and the pointer must not be used after that.
  const uint32_t session = connection->Session;
  const std::string user = fConnectionProxy->UserText(connection->UserId);
  if (!ConsoleConfirmed(fmt::sprintf("Disconnect %s from %s server?", user, kProductName))) return;
  TUserCommandBlob command;
  command.Kind = kDisconnectCommand;
  command.SenderSession = fClient.SessionHandle;
  command.Time = NowUTC();
  // The recipient is the session, not the user id, so the command names this one connection even
  // if the user has several. The cast keeps the bits: session 0x80000001 travels as -2147483647.
  command.SetRecipientList({static_cast<int32_t>(session)});
  fClient.UserCommandSend(ConsoleRecordText(command));
}

void TServerForm::miFileTimeSyncClick() { fClient.TimeSync(); }

void TServerForm::miFileCloseClick() {
  if (ConsoleConfirmed(fmt::sprintf("Close down the remote %s server?", kProductName))) fClient.ServerClose();
}

void TServerForm::btnBackNowClick() {
  if (ConsoleConfirmed("The database backup may stop the server responding for a few minutes - Continue?"))
    fClient.BackupNow();
}

void TServerForm::btnRestoreBackupClick() {
  TRestoreBackupForm dialog(fClient, this, fHub);
  // The dialog only chooses; the restore is sent here after it has closed with OK. It is a local
  // object, so its id must be read before this function returns.
  if (RunModal(&dialog) == QDialog::Accepted) fClient.BackupRestore(dialog.BackupId());
}

void TServerForm::btnApplyConfigClick() {
  // Validation writes into a copy, so a refused entry leaves the client's record untouched.
  // Starting from the current record keeps the values that ValidateConfig does not set. Editing
  // ends as soon as the update is sent, without waiting for an answer.
  TServerConfig copy = fClient.ServerConfig;
  if (!ValidateConfig(copy)) return;
  fClient.ServerConfigUpdate(ConsoleRecordText(copy));
  SetConfigEditing(false);
}

void TServerForm::btnBackupApplyClick() {
  // Same path as btnApplyConfigClick: a copy is checked, sent whole, and only then does editing
  // end.
  TServerBackupConfig copy = fClient.BackupConfig;
  if (!ValidateBackupConfig(copy)) return;
  fClient.BackupConfigUpdate(ConsoleRecordText(copy));
  SetBackupEditing(false);
}

void TServerForm::ServerConfigEvent(void* sender, int32_t code, intptr_t, const std::string&) {
  // Keeps bits 8 to 15 of the change and drops the low byte, so 0x0312 would compare as 0x0300.
  const int32_t change = HookChange(code) & 0xFF00;
  // The hook id alone does not tell whose record changed, so the sender must be this client's own.
  // The caption is redone as well because it contains the server name.
  if (sender == &fClient.ServerConfig && (change == ccAdd || change == ccUpdate || change == ccLoaded)) {
    ShowConfig();
    UpdateConsoleCaption();
  }
}

// Works like ServerConfigEvent, but leaves the caption alone, since nothing in it comes from the
// backup configuration.
void TServerForm::BackupConfigEvent(void* sender, int32_t code, intptr_t, const std::string&) {
  const int32_t change = HookChange(code) & 0xFF00;
  if (sender == &fClient.BackupConfig && (change == ccAdd || change == ccUpdate || change == ccLoaded))
    ShowBackupConfig();
}

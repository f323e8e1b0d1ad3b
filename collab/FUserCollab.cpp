/*
 * Drives the collaboration window: a chat page with a room for all users and one for the current
 * project, beside further pages made by registered factories. Hub events wired up in Subscribe
 * carry project, folder, connection and session changes to handlers that refresh the lists, the
 * caption and the tab image. fProjectRoomShown decides which of the two user lists and chat views
 * is shown and acted on. The project's chats are acquired when a project becomes current and must
 * be released before the lists of a closing project or session go. Two visitor counts, the latest
 * and the one before, decide when the hidden window appears minimised and when the visitor sound
 * plays.
 */
#include "collab/FUserCollab.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <fmt/printf.h>

#include "core/HookIds.h"
#include "core/records/EnumFolders.h"
#include "core/records/ProjectAccessRule.h"
#include "rpc/BrowserClient.h"
#include "rpc/orpc.h"
#include "ui/adapters/ChatMemoProxy.h"
#include "ui/adapters/ConnectionsLBProxy.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/pictures/images.h"
#include "ui/sound/obeeper.h"

namespace {

// One tag per subscription of the window (a handler is known by owner and tag).
const char kCollabHookTags[16] = {};

// The array is created on first use, so a factory can be registered even during static
// initialisation. It is indexed by TCollabPage, and a page nobody registered holds an empty
// function.
std::array<TUserCollabForm::TPageFactory, 4>& PageFactories() {
  static std::array<TUserCollabForm::TPageFactory, 4> factories;
  return factories;
}

// Names put between "'" in a caption keep their "&" as text.
QString DoubledAmpersands(const std::string& text) {
  // A project called "R&D" becomes "R&&D", which a caption draws as "R&D" again.
  return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString CollabHint(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// BuildPages reads the factories once, in the constructor, so a registration counts only for
// windows created after it. A second call for the same page replaces the first.
void TUserCollabForm::SetPageFactory(TCollabPage page, TPageFactory factory) {
  PageFactories()[static_cast<int>(page)] = std::move(factory);
}

// The order of the steps matters. The menus and pages attach to widgets made by BuildComponents,
// and the adapters need their list widgets. ProjectChanged comes after both fProjectUsers and
// fProjectChat exist, because it uses them without a test.
TUserCollabForm::TUserCollabForm(TBrowserClient& client, TPorts ports)
    : TBaseForm(nullptr), fClient(client), fPorts(std::move(ports)) {
  setObjectName("UserCollabForm");
  // Its own taskbar button, not kept above the main window.
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  SetSizeable(true);
  SetHelpContext(kHelpContext);
  BuildComponents();
  BuildMenus();
  BuildPages();
  Subscribe();
  fGlobalUsers = std::make_unique<TConnectionsLBProxy>(&fClient.Connections, chklbGlobalUsers, &fClient);
  fGlobalUsers->OnFilter = [this](const TEnumConnection& c, bool& include) {
    // The room for all users lists a connection only if it belongs to another session and has both
    // a user and an open project.
    include = c.Session != fClient.SessionHandle && c.UserId != 0 && c.ProjectId != 0;
  };
  fProjectUsers = std::make_unique<TConnectionsLBProxy>(&fClient.Connections, chklbProjectUsers, &fClient);
  fProjectUsers->OnFilter = [this](const TEnumConnection& c, bool& include) {
    // The test for a current project has to stay: with no project open the id is 0, and
    // connections that have no project would otherwise match it.
    include = c.Session != fClient.SessionHandle && c.UserId != 0 && fClient.CurrentProjectId > 0 &&
              c.ProjectId == static_cast<uint16_t>(fClient.CurrentProjectId);
  };
  // The filters were set after the adapters' first fill.
  fGlobalUsers->CollectionEvent(&fClient.Connections, hidConnections | ccLoaded, 0, {});
  fProjectUsers->CollectionEvent(&fClient.Connections, hidConnections | ccLoaded, 0, {});
  rdoAllUsers->setChecked(true);
  RoomClicked(false);
  fProjectChat = std::make_unique<TChatMemoProxy>(memoOpenProjectChat, &fClient);
  fProjectChat->OnAppended = [this](TChatMemoProxy&, int updating) {
    if (updating == 0) ChatChanged();
  };
  setWindowIcon(QApplication::windowIcon());
  ApplyChatTextSize();
  ProjectChanged();
  UpdateCaption();
  UpdateChatTabImage();
}

// The queued turn, the flash timer and the hooks go first, so that nothing calls back into a
// window being taken apart. The chat adapter is destroyed before the chats it shows are released,
// and the user adapters go while their list widgets, which Qt deletes later as children, still
// exist.
TUserCollabForm::~TUserCollabForm() {
  TTurnQueue::Gui().Cancel(this);
  StopFlashing();
  Unsubscribe();
  fProjectChat.reset();
  if (fProjectChats) fClient.Chats.Release(fProjectChats);
  fGlobalUsers.reset();
  fProjectUsers.reset();
}

// ---- building ------------------------------------------------------------------

void TUserCollabForm::BuildComponents() {
  // Both rooms have their own users list and chat view in the same layouts, and RoomClicked shows
  // one of each. The signals are connected at the end, so no handler runs while the controls are
  // being set up.
  resize(490, 352);
  setMinimumSize(450, 233);
  auto* root = new QVBoxLayout(this);
  pcProjectCollab = new QTabWidget(this);
  pcProjectCollab->setObjectName("pcProjectCollab");
  root->addWidget(pcProjectCollab, 1);

  tsChat = new QWidget(pcProjectCollab);
  tsChat->setObjectName("tsChat");
  auto* chat = new QHBoxLayout(tsChat);
  auto* left = new QVBoxLayout;
  lblUsers = new QLabel(tsChat);
  chklbGlobalUsers = new QListWidget(tsChat);
  chklbGlobalUsers->setObjectName("chklbGlobalUsers");
  chklbProjectUsers = new QListWidget(tsChat);
  chklbProjectUsers->setObjectName("chklbProjectUsers");
  left->addWidget(lblUsers);
  for (QListWidget* list : {chklbGlobalUsers, chklbProjectUsers}) {
    list->setToolTip(CollabHint("Displays current users in chat room - tick to select chat message recipients "
                          "(right-click for menu options)"));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tooltip events for the rows arrive at the viewport and not at the list widget, so the filter
    // is installed there, and eventFilter compares with the viewport too.
    list->viewport()->installEventFilter(this);
    left->addWidget(list, 1);
  }
  chat->addLayout(left, 2);

  auto* right = new QVBoxLayout;
  lblHistoryWindow = new TEllipsisLabel(tsChat);
  lblHistoryWindow->SetShowEndEllipsis(true);
  lblHistoryWindow->setMinimumHeight(fontMetrics().height() + 2);
  memoGlobalChat = new TURLRichEdit(tsChat);
  memoGlobalChat->setObjectName("memoGlobalChat");
  memoGlobalChat->SetPlainText(true);
  memoGlobalChat->setToolTip(CollabHint("Displays All Users chat history - right-click for menu options"));
  memoOpenProjectChat = new TURLRichEdit(tsChat);
  memoOpenProjectChat->setObjectName("memoOpenProjectChat");
  memoOpenProjectChat->setToolTip(
      CollabHint("Displays project chat history (chats are automatically saved) - right-click for menu options"));
  right->addWidget(lblHistoryWindow);
  for (TURLRichEdit* view : {memoGlobalChat, memoOpenProjectChat}) {
    view->setReadOnly(true);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->OnHyperlinkClicked = [this](TURLRichEdit*, int, int, const QString& text) { LinkClicked(text); };
    right->addWidget(view, 3);
  }
  lblMsgWindow = new QLabel("Type your message and click Send", tsChat);
  right->addWidget(lblMsgWindow);
  auto* typing = new QHBoxLayout;
  memoMessage = new QPlainTextEdit(tsChat);
  memoMessage->setObjectName("memoMessage");
  memoMessage->setToolTip(CollabHint("Type your message here, then click Send or press Alt+D"));
  memoMessage->setMaximumHeight(4 * fontMetrics().height() + 12);
  btnSendMessage = new QPushButton("Sen&d", tsChat);
  btnSendMessage->setObjectName("btnSendMessage");
  btnSendMessage->setToolTip(CollabHint("Click (or press Alt+D) to send your message to other users"));
  typing->addWidget(memoMessage, 1);
  typing->addWidget(btnSendMessage, 0, Qt::AlignBottom);
  right->addLayout(typing, 1);
  chat->addLayout(right, 5);

  auto* bottom = new QHBoxLayout;
  lblShow = new QLabel("Chat Room", this);
  rdoAllUsers = new QRadioButton("All Users", this);
  rdoAllUsers->setObjectName("rdoAllUsers");
  rdoAllUsers->setToolTip(CollabHint("List all users logged in to this server"));
  rdoProjectUsers = new QRadioButton("Current Work Project", this);
  rdoProjectUsers->setObjectName("rdoProjectUsers");
  rdoProjectUsers->setToolTip(CollabHint("List only those users accessing the currently opened project"));
  chkbDoNotDisturb = new QCheckBox("Do not disturb", this);
  chkbDoNotDisturb->setObjectName("chkbDoNotDisturb");
  chkbDoNotDisturb->setToolTip(CollabHint("Monitor chat only (you still receive alerts sent by others)"));
  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  // In a QDialog a push button is auto-default, so Enter pressed elsewhere in the window could
  // hide it or send the message. It is switched off for both buttons.
  btnClose->setAutoDefault(false);
  btnSendMessage->setAutoDefault(false);
  for (QWidget* w : std::initializer_list<QWidget*>{lblShow, rdoAllUsers, rdoProjectUsers, chkbDoNotDisturb})
    bottom->addWidget(w);
  bottom->addStretch(1);
  bottom->addWidget(btnClose);
  root->addLayout(bottom);

  fFlashTimer = new QTimer(this);
  fFlashTimer->setInterval(kFlashMs);
  connect(fFlashTimer, &QTimer::timeout, this, [this] { FlashTick(); });
  connect(btnSendMessage, &QPushButton::clicked, this, [this] { SendClicked(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { hide(); });
  // The signal is clicked, which setChecked does not emit. Code that switches the room by checking
  // a radio button therefore has to call RoomClicked itself.
  connect(rdoAllUsers, &QRadioButton::clicked, this, [this] { RoomClicked(false); });
  connect(rdoProjectUsers, &QRadioButton::clicked, this, [this] { RoomClicked(true); });
  connect(chkbDoNotDisturb, &QCheckBox::clicked, this, [this] { DoNotDisturbClicked(); });
  connect(pcProjectCollab, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
}

void TUserCollabForm::BuildMenus() {
  menuusers = new QMenu(this);
  miUsersSendAlert = menuusers->addAction("Send &Alert", this, [this] { SendAlertClicked(); });
  miUsersSendAlert->setStatusTip("Send an alert beep to the selected user");
  miUsersAssignToDoTask = menuusers->addAction("Assign To-Do Task...", this, [this] { AssignToDoTaskClicked(); });
  miUsersAssignToDoTask->setStatusTip("Assign a task to selected user");
  miUsersSendEmail = menuusers->addAction("Send Email...", this, [this] { SendEmailClicked(); });
  miUsersSendEmail->setStatusTip("Send an email to selected user");
  for (QListWidget* list : {chklbGlobalUsers, chklbProjectUsers})
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
      // A right press acts on the row under the mouse.
      if (QListWidgetItem* item = list->itemAt(at)) list->setCurrentItem(item);
      menuusers->popup(list->viewport()->mapToGlobal(at));
    });

  menuChat = new QMenu(this);
  miSaveChatAsResource = menuChat->addAction("Save Chat as Project Resource...", this, [this] { SaveChatClicked(); });
  miSaveChatAsResource->setStatusTip("Save chat history as a resource file in current project");
  miTextSize = menuChat->addMenu("Text Size");
  miTextSize->menuAction()->setStatusTip("Select font size for chat history window");
  auto* sizes = new QActionGroup(this);
  const char* names[] = {"Small", "Medium", "Large"};
  // The handlers count the sizes from 1: "Small" at index 0 calls TextSizeClicked(1) and "Large"
  // at index 2 calls TextSizeClicked(3). The action group keeps one of them checked at a time.
  for (int i = 0; i < 3; ++i) {
    miTextSizes[i] = miTextSize->addAction(names[i], this, [this, i] { TextSizeClicked(i + 1); });
    miTextSizes[i]->setCheckable(true);
    sizes->addAction(miTextSizes[i]);
  }
  menuChat->addSeparator();
  // VisibleChat is asked when the entry is chosen, not when the menu is built, so one menu serves
  // the chat views of both rooms.
  miChatCopy = menuChat->addAction("Copy", this, [this] { VisibleChat()->copy(); });
  miChatCopy->setStatusTip("Copy all text selected in chat window");
  miChatSelectAll = menuChat->addAction("Select All", this, [this] { VisibleChat()->selectAll(); });
  miChatSelectAll->setStatusTip("Select all text in chat window");
  miChatClear = menuChat->addAction("Clear...", this, [this] { ChatClearClicked(); });
  miChatClear->setStatusTip("Permanently delete this chat history from the project");
  for (TURLRichEdit* view : {memoGlobalChat, memoOpenProjectChat})
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
      ChatMenuOpening();
      menuChat->popup(view->viewport()->mapToGlobal(at));
    });
}

// Adds the chat tab first and then the tabs of the other pages in the order of the table.
// Switching tabs by number would break when a page is absent, so the pages are found through
// fPages and TabOf.
void TUserCollabForm::BuildPages() {
  fPages[static_cast<int>(TCollabPage::Chat)] = tsChat;
  pcProjectCollab->addTab(tsChat, MenuImages().Icon(fChatTabImage), "Chat");
  struct TOther {
    TCollabPage Page;
    int Image;
    const char* Title;
  };
  const TOther others[] = {{TCollabPage::NoticeBoard, kNoticeBoardImage, "Noticeboard"},
                           {TCollabPage::QuickShare, kQuickShareImage, "QuickShare"},
                           {TCollabPage::Forum, kForumImage, "Forum"}};
  for (const TOther& other : others) {
    const TPageFactory& factory = PageFactories()[static_cast<int>(other.Page)];
    // The factory runs while the window's constructor is still at work: the hooks and the adapters
    // for users and chat do not exist yet, so a page must not use them while it is being made. A
    // null result, like a missing factory, means no tab, and callers of Page have to expect null.
    QWidget* page = factory ? factory(*this, fClient) : nullptr;
    if (!page) continue;
    fPages[static_cast<int>(other.Page)] = page;
    pcProjectCollab->addTab(page, ProjectImages().Icon(other.Image), other.Title);
  }
  pcProjectCollab->setCurrentWidget(tsChat);
}

// Gives -1 both for a page that was not created and for a tab that is hidden because the server
// does not support it, so callers need only one test.
int TUserCollabForm::TabOf(TCollabPage page) const {
  QWidget* widget = Page(page);
  const int index = widget ? pcProjectCollab->indexOf(widget) : -1;
  return index >= 0 && pcProjectCollab->isTabVisible(index) ? index : -1;
}

void TUserCollabForm::Subscribe() {
  THooks* hub = MainHub();
  if (!hub) return;
  // The tag is picked by the current size of the list, before the new hook is added, so each hook
  // gets an address of its own. Plain handlers start at tag 0 and observers at tag 8 of 16, so
  // neither kind may grow beyond eight; four handlers and three observers are in use.
  auto add = [&](int32_t number, THookProc proc) {
    fHooks.push_back(MakeHookFn(this, &kCollabHookTags[fHooks.size()], std::move(proc), "TUserCollabForm"));
    hub->AddHook(number, fHooks.back());
  };
  // Observers are also told the sender, which ConnectionsChanged needs to ignore events of
  // connection lists other than the client's own.
  auto observe = [&](int32_t number, THookProc2 proc) {
    fObserverHooks.push_back(
        MakeHookFn2(this, &kCollabHookTags[8 + fObserverHooks.size()], std::move(proc), "TUserCollabForm"));
    hub->AddHook2(number, fObserverHooks.back());
  };
  add(chUserCommand, [this](int32_t, intptr_t, const std::string& text) { UserCommandArrived(text); });
  // The window follows the project in a turn of its own (once for a
  // switch's close and open), so that its pages do not add their fill to the
  // switch's turn; only what it holds of a closing project goes at once (the
  // project's lists may be freed after this turn).
  add(hkProjectChanged, [this](int32_t, intptr_t data, const std::string&) {
    if (data == 0) {
      ReleaseProjectChat();
      Q_EMIT ProjectSwitched(0);
    }
    // The request is filed under this window, which lets the destructor cancel a turn that has not
    // run yet.
    TTurnQueue::Gui().Request(this, [this] { ProjectChanged(); });
  });
  add(hidProjects, [this](int32_t code, intptr_t data, const std::string&) { ProjectsChanged(code, data); });
  add(hidFolders, [this](int32_t code, intptr_t data, const std::string&) { FoldersChanged(code, data); });
  observe(hidConnections, [this](void* sender, int32_t code, intptr_t data, const std::string&) {
    ConnectionsChanged(sender, code, data);
  });
  observe(hidUsers, [this](void* sender, int32_t code, intptr_t data, const std::string&) {
    UsersChanged(sender, code, data);
  });
  observe(hkServerConfigChanged, [this](void*, int32_t, intptr_t, const std::string&) { UpdateCaption(); });
}

void TUserCollabForm::Unsubscribe() {
  THooks* hub = MainHub();
  if (!hub) return;
  for (const THookEvent& hook : fHooks) hub->RemoveHook(hook);
  for (const THookEvent2& hook : fObserverHooks) hub->RemoveHook2(hook);
  fHooks.clear();
  fObserverHooks.clear();
}

// ---- showing ---------------------------------------------------------------------

void TUserCollabForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // Older servers keep no notice board (up to protocol 13) and no forum (up to 22).
  const uint16_t protocol = fClient.ServerInfo.Build;
  // With protocol 13 the notice board tab is hidden, with 14 it shows. ConnectionsChanged applies
  // the same limit, written as >= 14, so the two have to be changed together.
  if (QWidget* page = Page(TCollabPage::NoticeBoard))
    pcProjectCollab->setTabVisible(pcProjectCollab->indexOf(page), protocol > 13);
  if (QWidget* page = Page(TCollabPage::Forum))
    pcProjectCollab->setTabVisible(pcProjectCollab->indexOf(page), protocol > 22);
  UpdateCaption();
}

void TUserCollabForm::closeEvent(QCloseEvent* event) {
  // Closing only hides: the window lives as long as the main window. The
  // pages end an edit first, as the Close button has them do.
  Q_EMIT Closing();
  event->accept();
  hide();
}

// The message goes out both when the window becomes active and when it stops being so. The port is
// optional and is tested before use.
void TUserCollabForm::changeEvent(QEvent* event) {
  TBaseForm::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && fPorts.PostToMainWindow)
    fPorts.PostToMainWindow(kRefreshStatusMessage);
}

// Returning true consumes the tooltip event, so a row with a hint shows that hint in place of the
// list's general tooltip. An empty hint returns false, and the normal tooltip handling goes on.
bool TUserCollabForm::eventFilter(QObject* watched, QEvent* event) {
  // The users lists' hints: the row's user and local time, for a minute.
  if (event->type() == QEvent::ToolTip) {
    for (auto [list, users] : {std::pair{chklbGlobalUsers, fGlobalUsers.get()},
                               std::pair{chklbProjectUsers, fProjectUsers.get()}}) {
      // The filter is installed before the constructor creates the adapters, so users can still be
      // null here.
      if (watched != list->viewport() || !users) continue;
      const QPoint at = static_cast<QHelpEvent*>(event)->pos();
      QRect rect;
      std::string text;
      users->GetHintAt(at, rect, text);
      if (text.empty()) return false;
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), QString::fromStdString(text), list->viewport(),
                         rect, 60000);
      return true;
    }
  }
  return TBaseForm::eventFilter(watched, event);
}

// showNormal also restores a minimised window. This path takes the focus, unlike
// ShowMinimisedWithoutFocus.
void TUserCollabForm::ShowFromMenu() {
  showNormal();
  raise();
  activateWindow();
}

void TUserCollabForm::HideWindow() { hide(); }

void TUserCollabForm::ShowMinimisedWithoutFocus() {
  // Mapped first, then minimised: a window manager may map a window that
  // asks to start minimised (as a hidden minimised window does) as a normal
  // one.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  // The attribute is set for this one show only; left on, later calls to show would not activate
  // the window either.
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  show();
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  setWindowState(windowState() | Qt::WindowMinimized);
}

// activeWindow is null while another program has the focus, so the window comes up only when the
// user is already working in this application and no modal dialog is open.
bool TUserCollabForm::MayShowOverMain() const {
  return QApplication::activeWindow() != nullptr && QApplication::activeModalWidget() == nullptr;
}

void TUserCollabForm::ShowChatPage() {
  if (fPorts.BringMainWindowToFront) fPorts.BringMainWindowToFront();
  // When the window may not come up over the main window, the chat page is still selected, so it
  // is in front once the user opens the window.
  if (MayShowOverMain()) {
    if (isMinimized()) showNormal();
    show();
    raise();
  }
  pcProjectCollab->setCurrentWidget(tsChat);
  // setCurrentWidget emits currentChanged only when the tab really changes. The direct call makes
  // sure that flashing also stops when the chat page was already in front.
  PageChanged();
}

void TUserCollabForm::ShowAndFocus() {
  QWidget* page = pcProjectCollab->currentWidget();
  if (!page) return;
  show();
  raise();
  // A page that accepts no focus is shown all the same, and the focus stays where it was.
  if (page->focusPolicy() != Qt::NoFocus) page->setFocus();
}

void TUserCollabForm::FocusUsersList() {
  ShowAndFocus();
  (fProjectRoomShown ? chklbProjectUsers : chklbGlobalUsers)->setFocus();
}

// ---- rooms and pages ---------------------------------------------------------------

TConnectionsLBProxy* TUserCollabForm::VisibleUsers() const {
  // Follows fProjectRoomShown, as VisibleChat does, and not the radio buttons, so the answer is
  // right only after RoomClicked has run for a switch.
  return fProjectRoomShown ? fProjectUsers.get() : fGlobalUsers.get();
}

TURLRichEdit* TUserCollabForm::VisibleChat() const {
  return fProjectRoomShown ? memoOpenProjectChat : memoGlobalChat;
}

// Switches both the users list and the chat view. fProjectRoomShown must be set before
// SetHistoryCaption, which reads it. The radio buttons are not touched here, so a caller that
// switches from code checks the button first.
void TUserCollabForm::RoomClicked(bool projectRoom) {
  StopFlashing();
  fProjectRoomShown = projectRoom;
  chklbProjectUsers->setVisible(projectRoom);
  memoOpenProjectChat->setVisible(projectRoom);
  chklbGlobalUsers->setVisible(!projectRoom);
  memoGlobalChat->setVisible(!projectRoom);
  lblUsers->setText(projectRoom ? "Visitors (Current project)" : "Visitors (All Users chat room)");
  SetHistoryCaption();
  Q_EMIT RoomChanged(projectRoom);
}

void TUserCollabForm::SetHistoryCaption() {
  if (!fProjectRoomShown) {
    lblHistoryWindow->SetCaption("Chat history (All Users chat room)");
    return;
  }
  // A project that is missing from the client's list gives an empty name, and the caption then
  // falls back to plain "Chat history" without quotes around nothing.
  const std::string name = CurrentProjectName();
  lblHistoryWindow->SetCaption(fClient.CurrentProjectId > 0 && !name.empty()
                                   ? QString("Chat history ('%1' project)").arg(DoubledAmpersands(name))
                                   : QString("Chat history"));
}

// Brings the room controls in line with the current page and project. It runs on a change of tab
// and is also called directly by ShowChatPage and ProjectChanged, so it must give the same result
// when nothing has changed.
void TUserCollabForm::PageChanged() {
  QWidget* current = pcProjectCollab->currentWidget();
  const bool board = current && current == Page(TCollabPage::NoticeBoard);
  lblShow->setEnabled(!board);
  rdoAllUsers->setEnabled(!board);
  rdoProjectUsers->setEnabled(!board && CurrentIsWorkProject());
  if (current && current == Page(TCollabPage::Forum))
    lblShow->setText("Forum");
  else if (current && current == Page(TCollabPage::QuickShare))
    lblShow->setText("QuickShare");
  else
    lblShow->setText("Chat Room");
  // Opening the chat page ends the flashing only if the flashing button is the checked one. If the
  // other room is flashing, its messages are still not in view and the flashing goes on.
  if (current == tsChat && fFlashing && fFlashing->isChecked()) StopFlashing();
  // When the project room can no longer be used, the window falls back to All Users. The notice
  // board is excepted: it disables the buttons only while it is in front, and the chosen room must
  // still be there afterwards.
  if (!board && !rdoProjectUsers->isEnabled() && rdoProjectUsers->isChecked()) {
    rdoAllUsers->setChecked(true);
    RoomClicked(false);
  }
}

bool TUserCollabForm::CurrentIsWorkProject() const { return fClient.IsWorkProject(); }

std::string TUserCollabForm::CurrentProjectName() const {
  const TEnumProject* project =
      fClient.CurrentProjectId > 0 ? fClient.Projects.FindProject(fClient.CurrentProjectId) : nullptr;
  return project ? project->Name : std::string();
}

void TUserCollabForm::ReleaseProjectChat() {
  // The adapter lets go of the chats before they are released, so it is not left showing a list
  // that the client may free.
  fProjectChat->SetData(nullptr);
  if (fProjectChats) fClient.Chats.Release(fProjectChats);
  fChatsProject = 0;
}

// Moves everything tied to the project over to the current one. It also runs from the constructor
// and at the start of a session, so it has to work with no project open and with an unchanged
// project, whose chats it releases and acquires again.
void TUserCollabForm::ProjectChanged() {
  if (fFlashing == rdoProjectUsers) StopFlashing();
  ReleaseProjectChat();
  // Between sessions the window holds nothing of the client's lists.
  fChatsProject = fClient.SessionOpen() ? fClient.CurrentProjectId : 0;
  if (fChatsProject > 0) {
    fClient.Chats.Acquire(fChatsProject, fProjectChats);
    fProjectChat->SetData(fProjectChats);
  }
  // The project room lists the current project's visitors.
  fProjectUsers->CollectionEvent(&fClient.Connections, hidConnections | ccLoaded, 0, {});
  // The update handler is called by hand, as if the project had just changed, so that the project
  // button and the room follow the kind of the new project.
  if (fClient.CurrentProjectId > 0) {
    if (const TEnumProject* project = fClient.Projects.FindProject(fClient.CurrentProjectId))
      ProjectsChanged(hidProjects | ccUpdate, reinterpret_cast<intptr_t>(project));
  }
  SetHistoryCaption();
  PageChanged();
  Q_EMIT ProjectSwitched(fClient.CurrentProjectId);
  // Visitors arrived while no project was open, and CheckAutoShow put off showing the window until
  // now. The flag is cleared first, so one arrival shows the window once.
  if (fShowPending && fClient.CurrentProjectId > 0 && !isVisible()) {
    fShowPending = false;
    ShowMinimisedWithoutFocus();
  }
}

void TUserCollabForm::ProjectsChanged(int32_t code, intptr_t data) {
  // The mask leaves only the kind of change, so hidProjects | ccUpdate compares equal to ccUpdate.
  if ((code & 0xFF00) != ccUpdate || fClient.CurrentProjectId <= 0) return;
  const auto* project = reinterpret_cast<const TEnumProject*>(data);
  // The pointer must be the very object the client's list holds for the current id, so updates of
  // other projects end here.
  if (!project || project != fClient.Projects.FindProject(fClient.CurrentProjectId)) return;
  const bool work = IsWorkProject(*project);
  rdoProjectUsers->setEnabled(work && pcProjectCollab->currentWidget() != Page(TCollabPage::NoticeBoard));
  if (!work && !rdoAllUsers->isChecked()) {
    rdoAllUsers->setChecked(true);
    RoomClicked(false);
  }
}

void TUserCollabForm::FoldersChanged(int32_t code, intptr_t data) {
  // The caption names the project only in the project room, so a renamed folder matters only while
  // that room is chosen. For the other room SetHistoryCaption builds the text anew at the next
  // switch.
  if ((code & 0xFF00) != ccUpdate || !rdoProjectUsers->isChecked()) return;
  const auto* node = reinterpret_cast<const TEnumFolder*>(data);
  if (node && fClient.CurrentProjectId > 0 && node->Id == fClient.CurrentProjectId)
    lblHistoryWindow->SetCaption(QString("Chat history ('%1' project)").arg(DoubledAmpersands(node->Name)));
}

// ---- visitors ------------------------------------------------------------------------

bool TUserCollabForm::OthersVisitor(const TEnumConnection& connection) const {
  return connection.ProjectId != 0 && connection.Session != fClient.SessionHandle;
}

int TUserCollabForm::VisitorCount() const {
  // The lock is held over the whole loop, so that the count and the items belong to the same state
  // of the list. There is no early return in between that would leave it locked.
  fClient.Connections.Lock();
  int count = 0;
  for (int i = 0; i < fClient.Connections.Count(); ++i)
    if (const TEnumConnection* c = fClient.Connections.GetItem(i); c && OthersVisitor(*c)) ++count;
  fClient.Connections.Unlock();
  return count;
}

// Without a session the handle is 0 and the result is null, as it is when the list does not hold
// the session.
const TEnumConnection* TUserCollabForm::OwnConnection() const {
  return fClient.SessionHandle ? fClient.Connections.FindBySession(fClient.SessionHandle) : nullptr;
}

// Each change refreshes the caption and the tab image first. The switch then brings fVisitorCount
// up to date, and only after that are the two counts compared for the sound, so a new case that
// affects visitors has to set the count before it leaves the switch.
void TUserCollabForm::ConnectionsChanged(void* sender, int32_t code, intptr_t data) {
  if (sender != &fClient.Connections) return;
  UpdateCaption();
  UpdateChatTabImage();
  const int32_t change = code & 0xFF00;
  switch (change) {
    case ccAdd:
    case ccUpdate: {
      CheckAutoShow();
      const auto* record = reinterpret_cast<const TEnumConnection*>(data);
      // When this session's own record names another project, the project room is filled again.
      // While fOwnProject is 0, each record of this session does the same.
      if (record && record->Session == fClient.SessionHandle && (fOwnProject == 0 || record->ProjectId != fOwnProject)) {
        fOwnProject = record->ProjectId;
        fProjectUsers->CollectionEvent(&fClient.Connections, hidConnections | ccLoaded, 0, {});
      }
      break;
    }
    // Visitors who leave only lower the count; they do not bring the window up, so CheckAutoShow
    // is not used here.
    case ccDelete:
    case ccClear: fVisitorCount = VisitorCount(); break;
    case ccLoaded: CheckAutoShow(); break;
    case ccDownloadComplete: fPreviousVisitorCount = VisitorCount(); break;
    case 0x8000:
      if (QWidget* page = Page(TCollabPage::NoticeBoard))
        pcProjectCollab->setTabVisible(pcProjectCollab->indexOf(page), fClient.ServerInfo.Build >= 14);
      break;
    case ccSessionEnd: ResetWindow(); break;
    case ccSessionBegin: SessionBegun(); break;
    default: break;
  }
  // With two visitors known and a third one added, CheckAutoShow has set fVisitorCount to 3 while
  // the previous count is still 2, so the sound plays if a project is open. The previous count
  // then becomes 3, and an update that adds nobody stays silent.
  if (fVisitorCount > fPreviousVisitorCount && fClient.CurrentProjectId > 0 &&
      (change == ccAdd || change == ccUpdate || change == ccDelete))
    Sound(kChatVisitorSound);
  fPreviousVisitorCount = fVisitorCount;
}

void TUserCollabForm::CheckAutoShow() {
  const int count = VisitorCount();
  // The new count is compared before it replaces the old one below; storing it first would hide
  // the rise. Going from 1 to 2 shows a hidden window minimised, or only sets fShowPending when no
  // project is open, for ProjectChanged to act on later.
  if (count > fVisitorCount && !isVisible()) {
    if (fClient.CurrentProjectId <= 0)
      fShowPending = true;
    else
      ShowMinimisedWithoutFocus();
  }
  fVisitorCount = count;
}

void TUserCollabForm::UpdateChatTabImage() {
  fChatTabImage = VisitorCount() > 0 ? kChatVisitorsImage : kChatIdleImage;
  const int index = pcProjectCollab->indexOf(tsChat);
  if (index >= 0) pcProjectCollab->setTabIcon(index, MenuImages().Icon(fChatTabImage));
}

// Without a connection the title shows "<not connected>" in place of the address. The visitor
// count is part of the title, so it is rebuilt on each connection change.
void TUserCollabForm::UpdateCaption() {
  const TRPC* connection = fClient.Connection();
  const std::string address = connection ? connection->Address() : std::string("<not connected>");
  setWindowTitle(QString::fromStdString(fmt::sprintf("%d visitors - Project Collaboration - %s (%s)", VisitorCount(),
                                                     fClient.ServerConfig.ServerName, address)));
}

// Puts the window back to the chat page and the All Users room when a session ends. Dropping
// fShowPending keeps a postponed showing from carrying over into the next session.
void TUserCollabForm::ResetWindow() {
  fShowPending = false;
  pcProjectCollab->setCurrentWidget(tsChat);
  rdoProjectUsers->setEnabled(false);
  if (rdoProjectUsers->isChecked()) {
    rdoAllUsers->setChecked(true);
    RoomClicked(false);
  }
  // The session's lists go next: the project's chat and every page's lists.
  ReleaseProjectChat();
  Q_EMIT WindowReset();
}

// The window follows the project before SessionStarted goes out, so the pages hear of the new
// session when the window's own lists are already in place.
void TUserCollabForm::SessionBegun() {
  ProjectChanged();
  UpdateCaption();
  Q_EMIT SessionStarted();
}

// ---- flashing ---------------------------------------------------------------------

void TUserCollabForm::StartFlashing(QRadioButton* button) {
  // Only one button can flash, since fFlashing holds just one. The previous button gets its normal
  // look back before the pointer is replaced, otherwise it could stay bold and red.
  StopFlashing();
  fFlashing = button;
  fFlashOn = false;
  fFlashTimer->start();
}

// Can be called whether or not a button is flashing, as the switch of rooms and the destructor do.
// An empty palette removes the red and lets the button take its colours from its parent again.
void TUserCollabForm::StopFlashing() {
  if (fFlashTimer) fFlashTimer->stop();
  if (fFlashing) {
    QFont font = fFlashing->font();
    font.setBold(false);
    fFlashing->setFont(font);
    fFlashing->setPalette(QPalette());
  }
  fFlashing = nullptr;
  fFlashOn = false;
}

void TUserCollabForm::FlashTick() {
  if (!fFlashing) return;
  fFlashOn = !fFlashOn;
  QFont font = fFlashing->font();
  font.setBold(fFlashOn);
  fFlashing->setFont(font);
  // The palette starts empty on each tick, so the ticks with fFlashOn false remove the red without
  // the old colour having to be remembered. The first tick after StartFlashing turns it on.
  QPalette palette;
  if (fFlashOn) palette.setColor(QPalette::WindowText, Qt::red);
  fFlashing->setPalette(palette);
}

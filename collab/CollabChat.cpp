// The collaboration window's chat: sending to the ticked users, lines and
// alerts from others, the attention they draw, and the chat views' menu.
#include "collab/CollabChat.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <fmt/printf.h>

#include "collab/FToDoTask.h"
#include "collab/FUserCollab.h"
#include "core/HookIds.h"
#include "core/SendFileParams.h"
#include "core/TimeUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/UserCommand.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "rpc/UserRecordUpdate.h"
#include "ui/adapters/ChatMemoProxy.h"
#include "ui/adapters/ConnectionsLBProxy.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/forms/OutsideLinks.h"
#include "ui/forms/WindowHelpers.h"
#include "ui/sound/obeeper.h"

namespace {

// Values of TUserCommandBlob.Kind. SendUserCommand writes them and UserCommandArrived branches on
// them; a command of another kind is dropped there without notice.
constexpr uint32_t kChatCommand = 1, kAlertCommand = 3;
// One bit of a connection's StatusFlags. The other bits belong to other settings and must survive
// a change of this one, see DoNotDisturbClicked.
constexpr uint16_t kDoNotDisturbFlag = 2;

// Packs a record into a block marked with the type's own tag. ReadCollabRecord must be called with
// the same record type to get it back. A chat goes through here twice: first the TUserChat as
// payload, then the command that carries the payload.
template <class R>
std::string CollabRecordText(const R& record) {
  std::string out;
  SaveBlockToStr(kRecordVersion, R::Tag, [&record](TStream& s, uint16_t v) { record.WriteToStream(s, v); }, out);
  return out;
}

// False means that the text could not be loaded as a block of this type. The callers then drop it
// without telling the user.
template <class R>
bool ReadCollabRecord(const std::string& text, R& record) {
  return LoadBlockFromStr(text, R::Tag, [&record](TStream& s, uint16_t v) { record.ReadFromStream(s, v); });
}

void InformChatUser(const std::string& text) { MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok); }

// Clears a flag when the scope ends, also by an exception.
struct TAlertShowingReset {
  // A reference, so that the destructor clears the caller's own flag and not a copy.
  bool& Flag;
  ~TAlertShowingReset() { Flag = false; }
};

}  // namespace

// ---- rules -------------------------------------------------------------------------

QString TrimmedChatMessage(const QString& typed) {
  // The range is half open and both loops test the bounds first, so a message of blanks alone ends
  // with begin equal to end and gives an empty string. For "  hi" and a line break (5 characters)
  // begin stops at 2 and end at 4, which leaves "hi".
  int begin = 0, end = static_cast<int>(typed.size());
  while (begin < end && typed[begin].unicode() <= ' ') ++begin;
  while (end > begin && typed[end - 1].unicode() <= ' ') --end;
  return typed.mid(begin, end - begin);
}

// The order of the tests decides which text the user sees and where SendClicked puts the focus:
// with no row ticked and nothing typed, the missing recipients are reported first.
TChatRefusal CheckChatMessage(int checkedRows, const QString& message, int maxLength) {
  if (checkedRows <= 0) return TChatRefusal::NoRecipients;
  if (message.isEmpty()) return TChatRefusal::NoMessage;
  // Counts UTF-16 units of the trimmed message. Exactly maxLength still goes, and the postscript
  // is added after this test, so it does not count.
  if (message.size() > maxLength) return TChatRefusal::TooLong;
  return TChatRefusal::None;
}

const char* ChatRefusalText(TChatRefusal refusal) {
  switch (refusal) {
    case TChatRefusal::NoRecipients: return kNoRecipientsText;
    case TChatRefusal::NoMessage: return kNoMessageText;
    case TChatRefusal::TooLong: return kMessageTooLongText;
    case TChatRefusal::None: break;
  }
  // Reached for None, so that the caller gets an empty text and not a null pointer.
  return "";
}

std::string ChatPostscript(int checkedRows, int listedRows, const std::vector<std::string>& logins) {
  // With 5 of 5 rows ticked everyone listed gets the message and no note is needed; 2 of 5 goes on
  // to name the two.
  if (checkedRows >= listedRows) return {};
  std::string names;
  for (const std::string& login : logins) names += (names.empty() ? "" : ", ") + login;
  return "\r\n[P.S. Sent to " + names + " only]";
}

bool ChatFontForSize(int setting, const QFont& base, QFont& font) {
  // Returns before font is touched, so the caller must not use it after false.
  if (setting >= 4 && setting <= 255) return false;
  font = base;
  // Only the size differs from base; family and style are kept. 0 ends up at 8 pt just like 2,
  // which is why ChatMenuOpening ticks the medium entry for it.
  font.setPointSize(setting == 1 ? 7 : setting == 3 ? 10 : 8);
  return true;
}

// ---- sending -----------------------------------------------------------------------

void TUserCollabForm::SendClicked() {
  TConnectionsLBProxy* users = VisibleUsers();
  // Must be the list behind VisibleUsers(), because ChatPostscript compares the ticked rows with
  // the row count of this one.
  QListWidget* list = fProjectRoomShown ? chklbProjectUsers : chklbGlobalUsers;
  const std::vector<const TEnumConnection*> checked = users->GetCheckedList();
  const QString text = TrimmedChatMessage(memoMessage->toPlainText());
  const TChatRefusal refusal = CheckChatMessage(static_cast<int>(checked.size()), text, kMaxChatLength);
  // A refused message stays in the edit field, and the focus goes to the place where the user can
  // put it right.
  if (refusal != TChatRefusal::None) {
    InformChatUser(ChatRefusalText(refusal));
    if (refusal == TChatRefusal::NoRecipients)
      FocusUsersList();
    else
      memoMessage->setFocus();
    return;
  }
  // A connection whose user is not known yet is still sent to; only its name is left out of the
  // note.
  std::vector<std::string> logins;
  for (const TEnumConnection* connection : checked)
    if (const TEnumUser* user = fClient.Users.FindById(connection->UserId)) logins.push_back(user->UserName);
  SendChat(checked, text.toStdString() + ChatPostscript(static_cast<int>(checked.size()), list->count(), logins));
  memoMessage->clear();
  memoMessage->setFocus();
}

void TUserCollabForm::SendChat(const std::vector<const TEnumConnection*>& to, const std::string& text) {
  // The sender is among the recipients: its own view shows the line when the server returns it.
  std::vector<const TEnumConnection*> recipients = to;
  // Only Session is filled in, as that is all SendUserCommand reads of a recipient. The pointer to
  // this local stays valid because the list is used up before this method returns.
  TEnumConnection self;
  self.Session = fClient.SessionHandle;
  recipients.push_back(&self);
  TUserChat chat;
  chat.ChatText = text;
  chat.ChatKind = fProjectRoomShown ? kProjectRoom : kAllUsersRoom;
  // Project id 0 goes with a chat that belongs to no project.
  const int32_t project = rdoProjectUsers->isChecked() ? fClient.CurrentProjectId : 0;
  SendUserCommand(kChatCommand, project, CollabRecordText(chat), recipients);
}

void TUserCollabForm::SendUserCommand(uint32_t kind, int32_t projectId, const std::string& payload,
                                      const std::vector<const TEnumConnection*>& to) {
  TUserCommandBlob command;
  command.Kind = kind;
  command.SenderSession = fClient.SessionHandle;
  std::vector<int32_t> sessions;
  for (const TEnumConnection* connection : to) sessions.push_back(static_cast<int32_t>(connection->Session));
  command.SetRecipientList(sessions);
  // An empty list reaches everyone, so a caller must not pass one by accident. SendChat always
  // adds the sender and therefore never gets here with an empty list.
  if (sessions.empty()) command.CommandFlags |= ucfEveryone;
  command.Time = NowUTC();
  command.Payload = payload;
  command.ProjectId = static_cast<uint32_t>(projectId);
  fClient.UserCommandSend(CollabRecordText(command));
}

// ---- receiving ---------------------------------------------------------------------

void TUserCollabForm::UserCommandArrived(const std::string& text) {
  // Without a connection there are no sessions to match the sender against.
  if (!fClient.Connection()) return;
  TUserCommandBlob command;
  if (!ReadCollabRecord(text, command)) return;
  const TEnumConnection* connection = fClient.Connections.FindBySession(command.SenderSession);
  // Session leads to connection and connection to user; sender stays null when either is not known
  // here. A chat line is then dropped, while an alert is passed on with the null and refused by
  // AlertReceived.
  const TEnumUser* sender = connection ? fClient.Users.FindById(connection->UserId) : nullptr;
  if (command.Kind == kChatCommand && sender)
    ChatReceived(command, *sender);
  else if (command.Kind == kAlertCommand)
    AlertReceived(command, sender);
}

void TUserCollabForm::ChatReceived(const TUserCommandBlob& command, const TEnumUser& sender) {
  TUserChat chat;
  // The payload is a block of its own inside the command and can fail to load even though the
  // command did.
  if (!ReadCollabRecord(command.Payload, chat)) return;
  // Project-room lines show from the project's stored chat only.
  if (chat.ChatKind == kAllUsersRoom) {
    // Shows the sending time converted to local time, then the login name, as in "14:05 ann>
    // hello".
    AppendPlainLine(memoGlobalChat, QString::fromStdString(fmt::sprintf(
                                        "%s %s> %s", FormatLocalDateTime("hh:nn", command.Time), sender.UserName,
                                        chat.ChatText)));
    // Keeps the newest line in sight.
    QScrollBar* bar = memoGlobalChat->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Flashes only when the new line cannot be seen, because the other room or another page is in
    // front, and not a second time while flashing already runs.
    if (!fFlashing && (fProjectRoomShown || pcProjectCollab->currentWidget() != tsChat)) StartFlashing(rdoAllUsers);
  }
  // Also runs for a project-room chat, although that added no line above.
  Attention();
}

void TUserCollabForm::ChatChanged() {
  // While the flashing lasts, further changes are passed over entirely, so a burst of lines makes
  // one sound and raises the window once.
  if (fFlashing) return;
  if (!fProjectRoomShown || pcProjectCollab->currentWidget() != tsChat) StartFlashing(rdoProjectUsers);
  Attention();
}

void TUserCollabForm::AlertReceived(const TUserCommandBlob& command, const TEnumUser* sender) {
  // The box below is modal and keeps handling events, so another alert can arrive while it is
  // open. That one is dropped, not queued.
  if (fAlertShowing || !sender) return;
  TUserAlert alert;
  if (!ReadCollabRecord(command.Payload, alert)) return;
  Sound(kChatAlertSound);
  fAlertShowing = true;
  TAlertShowingReset showing{fAlertShowing};
  const bool projectRoom = alert.AlertKind == kProjectRoom;
  // setChecked does not emit clicked(), so RoomClicked is called directly to switch the room. When
  // the project room's button is disabled the shown room stays as it is.
  if (projectRoom && rdoProjectUsers->isEnabled()) {
    rdoProjectUsers->setChecked(true);
    RoomClicked(true);
  } else if (!projectRoom) {
    rdoAllUsers->setChecked(true);
    RoomClicked(false);
  }
  bool mayShow = true;
  // A disabled window is neither raised nor switched to the chat page, but the box still appears.
  // mayShow stays true in that case.
  if (isEnabled()) {
    if (fPorts.BringMainWindowToFront) fPorts.BringMainWindowToFront();
    mayShow = MayShowOverMain();
    if (mayShow) {
      if (isMinimized()) showNormal();
      show();
      raise();
    }
    pcProjectCollab->setCurrentWidget(tsChat);
    // A tab widget reports no change when the page is already the current one, so PageChanged is
    // called in either case.
    PageChanged();
  }
  InformChatUser(fmt::sprintf(projectRoom ? "%s has sent you a chat alert (Project chat room)"
                                  : "%s has sent you a chat alert (All Users chat room)",
                      sender->FullName.empty() ? std::string("??") : sender->FullName));
  if (mayShow) ShowAndFocus();
}

void TUserCollabForm::Attention() {
  // A hidden window is never the foreground one, whatever focus it last had.
  const bool foreground = isVisible() && !isMinimized() && isActiveWindow();
  // A user already working in this window needs no signal; a ticked box or a disabled window also
  // suppresses it.
  if (chkbDoNotDisturb->isChecked() || foreground || !isEnabled()) return;
  ShowChatPage();
  Sound(nullptr);
  raise();
  activateWindow();
}

void TUserCollabForm::Sound(const char* event) {
  // When set, this function replaces the program's own sounds altogether. It must accept null,
  // which Attention passes for the plain beep.
  if (PlaySound) {
    PlaySound(event);
    return;
  }
  // No beeper here: an event without a sound of the user's scheme beeps.
  if (event)
    PlayProgramSound(event, nullptr);
  else
    SystemBeep();
}

// ---- users menu --------------------------------------------------------------------

const TEnumConnection* TUserCollabForm::SelectedUserOrSay(const char* noneText) {
  const TEnumConnection* connection = VisibleUsers()->GetSelected();
  // The user has been told and the focus moved by the time null is returned, so callers only need
  // to leave.
  if (!connection) {
    InformChatUser(noneText);
    FocusUsersList();
  }
  return connection;
}

void TUserCollabForm::SendAlertClicked() {
  const TEnumConnection* connection = SelectedUserOrSay(kNoAlertRecipientText);
  if (!connection) return;
  TUserAlert alert;
  alert.AlertKind = fProjectRoomShown ? kProjectRoom : kAllUsersRoom;
  // The project id is 0 here; the room travels as AlertKind in the payload.
  SendUserCommand(kAlertCommand, 0, CollabRecordText(alert), {connection});
  const TEnumUser* user = fClient.Users.FindById(connection->UserId);
  // Leaves a trace of the alert in the chat of the receiver and, as SendChat adds the sender, in
  // the sender's own.
  SendChat({connection}, fmt::sprintf(kSentAlertText, user ? user->FullName : std::string(kUndetectedUserText)));
}

void TUserCollabForm::AssignToDoTaskClicked() {
  const TEnumConnection* connection = SelectedUserOrSay(kNoTaskUserText);
  if (!connection) return;
  // A task of the server's community project, linked to nothing.
  AddToDoTask(fClient, static_cast<int32_t>(fClient.ServerConfig.CommunityFolderId), std::string(), false,
              std::string(), connection->UserId);
}

void TUserCollabForm::SendEmailClicked() {
  const TEnumConnection* connection = SelectedUserOrSay(kNoEmailUserText);
  if (!connection) return;
  const TEnumUser* user = fClient.Users.FindById(connection->UserId);
  THooks* hub = MainHub();
  // Without the user's record there is no address, and without a hub nobody to take the job.
  if (!user || !hub) return;
  TSendFileParams mail;
  mail.AddTo(user->FullName, user->Email);
  // A receiver that keeps the job moves it out before Fire returns.
  hub->Fire(hkSendEmail, reinterpret_cast<intptr_t>(&mail), "emailuser");
}

void TUserCollabForm::DoNotDisturbClicked() {
  const TEnumConnection* own = OwnConnection();
  if (!own) return;
  uint16_t flags = own->StatusFlags;
  // Changes this bit alone: flags 5 become 7 when ticked, and 7 goes back to 5 when unticked.
  flags = chkbDoNotDisturb->isChecked() ? (flags | kDoNotDisturbFlag) : (flags & ~kDoNotDisturbFlag);
  fClient.ConnectionSetFlags(own->Session, flags);
}

// ---- chat menu ---------------------------------------------------------------------

void TUserCollabForm::ChatMenuOpening() {
  miSaveChatAsResource->setEnabled(fClient.CurrentProjectId > 0 && fPorts.SaveChatAsResource != nullptr);
  miChatCopy->setEnabled(VisibleChat()->textCursor().hasSelection());
  int setting = fClient.User.ChatFontSize;
  // The record in Users is preferred, since that collection reports the server's updates;
  // fClient.User serves when it has no entry for the user.
  if (const TEnumUser* own = fClient.Users.FindById(fClient.GetUserId())) setting = own->ChatFontSize;
  if (setting == 0) setting = 2;
  // Entries 0 to 2 stand for settings 1 to 3. A setting of 4 or more ticks none of them.
  for (int i = 0; i < 3; ++i) miTextSizes[i]->setChecked(setting == i + 1);
}

void TUserCollabForm::TextSizeClicked(int tag) {
  // The whole record is sent, not just the size, so it must start from the most current copy or
  // older values of the other fields would be written back.
  TEnumUser user = fClient.User;
  if (const TEnumUser* own = fClient.Users.FindById(fClient.GetUserId())) user = *own;
  user.ChatFontSize = static_cast<uint8_t>(tag);
  // The font follows when the server's copy of the record comes back.
  SendUserRecord(fClient, user);
}

void TUserCollabForm::ApplyChatTextSize() {
  int setting = fClient.User.ChatFontSize;
  if (const TEnumUser* own = fClient.Users.FindById(fClient.GetUserId())) setting = own->ChatFontSize;
  QFont font;
  // For a setting of 4 to 255 the views keep the font they have.
  if (!ChatFontForSize(setting, QApplication::font(), font)) return;
  for (TURLRichEdit* view : {memoGlobalChat, memoOpenProjectChat}) {
    view->setFont(font);
    view->document()->setDefaultFont(font);
  }
}

void TUserCollabForm::UsersChanged(void* sender, int32_t code, intptr_t data) {
  // Must come before the cast below: data points to a TEnumUser only when the sender is the Users
  // collection.
  if (sender != &fClient.Users) return;
  // The kind of change sits in the second byte; the low byte is masked off.
  const int32_t change = code & 0xFF00;
  const auto* user = reinterpret_cast<const TEnumUser*>(data);
  if ((change == ccAdd || change == ccUpdate) && user && user->Id == fClient.GetUserId()) ApplyChatTextSize();
}

void TUserCollabForm::ChatClearClicked() {
  // Clearing the All Users room empties only this view, while the project room's history is
  // deleted on the server.
  if (!fProjectRoomShown) {
    if (MessageDlg("Clear all users chat history", TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) ==
        QMessageBox::Yes)
      memoGlobalChat->clear();
  } else if (fClient.CurrentProjectId > 0) {
    // The view empties when the project's chat replica reports the deletion.
    if (MessageDlg(fmt::sprintf("Permanently clear chat history for project '%s'", CurrentProjectName()),
                   TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
      fClient.ChatClear(fClient.CurrentProjectId, std::string(), 4);
  }
  ShowAndFocus();
}

void TUserCollabForm::SaveChatClicked() {
  // The same conditions as for the menu entry, tested again because the project may have closed
  // since the menu opened.
  if (fClient.CurrentProjectId <= 0 || !fPorts.SaveChatAsResource) return;
  fPorts.SaveChatAsResource(this, fClient.CurrentProjectId, VisibleChat()->toPlainText().toStdString());
  ShowAndFocus();
}

void TUserCollabForm::LinkClicked(const QString& url) {
  // Other users' words: only web and mail links open without a question.
  if (THooks* hub = MainHub()) OpenOutsideLink(*hub, url.toStdString(), 1);
}

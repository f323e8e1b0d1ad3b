#include "ui/adapters/ChatMemoProxy.h"

#include <QScrollBar>
#include <QTextCursor>
#include <cmath>
#include <fmt/printf.h>

#include "core/TimeUtils.h"
#include "core/ohooks.h"
#include "core/records/UserCommand.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/controls/CURLRichEdit.h"

namespace {
// From this server protocol on the chat holds lines addressed to others too.
constexpr uint16_t kAddressedChatProtocol = 27;
}  // namespace

void AppendPlainLine(QTextEdit* edit, const QString& text) {
  QTextCursor cursor(edit->document());
  // One edit: the view lays the new line out once, not once per step (and
  // moving to the end inside it skips measuring the last line).
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::End);
  if (!edit->document()->isEmpty()) cursor.insertBlock();
  QString plain = text;
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  cursor.insertText(plain);
  cursor.endEditBlock();
}

TChatMemoProxy::TChatMemoProxy(TURLRichEdit* edit, const TBrowserClient* client) : fEdit(edit), fClient(client) {
  fEdit->SetPlainText(true);
}

TChatMemoProxy::~TChatMemoProxy() { Shutdown(); }

void TChatMemoProxy::SetData(TUserCommandChats* chats) {
  fChats = chats;
  fRefreshPending = false;
  Attach(chats, hidChats);
}

bool TChatMemoProxy::Shown(const TUserCommandChat& line) const {
  if (!fClient || fClient->ServerInfo.Build < kAddressedChatProtocol) return true;
  const int32_t user = fClient->GetUserId();
  return line.SenderId == user || line.FindRecipient(user) >= 0;
}

int TChatMemoProxy::WriteLine(const TUserCommandChat& line) {
  if (!Shown(line)) return 0;
  int written = 0;
  const auto day = static_cast<int32_t>(std::floor(UTCToLocal(line.Time)));
  if (day > fLastDay) {
    fLastDay = day;
    AppendPlainLine(fEdit, QString::fromStdString(fmt::sprintf("Date: %s", FormatLocalDateTime("dddd ddmmmyyyy", line.Time))));
    ++written;
  }
  const TEnumUser* sender = fClient ? fClient->Users.FindById(line.SenderId) : nullptr;
  TUserChat payload;
  LoadBlockFromStr(line.Payload, TUserChat::Tag, [&payload](TStream& s, uint16_t v) { payload.ReadFromStream(s, v); });
  AppendPlainLine(fEdit, QString::fromStdString(fmt::sprintf("%s %s> %s", FormatLocalDateTime("hh:nn", line.Time),
                                                    sender ? sender->UserName : std::string(), payload.ChatText)));
  return written + 1;
}

void TChatMemoProxy::ScrollDown(int lines) {
  if (lines <= 0) return;
  QScrollBar* bar = fEdit->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void TChatMemoProxy::ItemAdded(intptr_t data) {
  const auto* line = reinterpret_cast<const TUserCommandChat*>(data);
  if (!line) return;
  const int written = WriteLine(*line);
  ScrollDown(written);
  if (written > 0 && OnAppended) OnAppended(*this, UpdateDepth());
}

void TChatMemoProxy::ItemDeleted(intptr_t) {
  if (InUpdate()) fRefreshPending = true;
}

void TChatMemoProxy::Cleared() {
  fLastDay = 0;
  fEdit->clear();
}

void TChatMemoProxy::EndUpdate() {
  if (InUpdate() || !fRefreshPending) return;
  fRefreshPending = false;
  // Queued, so the list's bracket has ended everywhere before the rebuild.
  if (THooks* hub = Hub(); hub && fChats) hub->PostFrom(fChats, hidChats | ccLoaded, 0, "refresh");
}

void TChatMemoProxy::Loaded() {
  Cleared();
  if (!fChats) return;
  fEdit->BeginUpdate();
  int written = 0;
  for (int i = 0; i < fChats->Count(); ++i) written += WriteLine(*fChats->GetItem(i));
  fEdit->EndUpdate();
  ScrollDown(written);
}

#include "ui/adapters/ChatMemoProxy.h"

#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>
#include <cmath>
#include <fmt/printf.h>

#include "core/TimeUtils.h"
#include "core/ohooks.h"
#include "core/records/UserCommand.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/adapters/TurnQueue.h"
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

TChatMemoProxy::~TChatMemoProxy() {
  Shutdown();
  StopSlices();
}

void TChatMemoProxy::SetData(TUserCommandChats* chats) {
  fChats = chats;
  fRefreshPending = false;
  StopSlices();
  Attach(chats, hidChats);
}

void TChatMemoProxy::StopSlices() {
  TTurnQueue::Gui().Cancel(this);
  fPending.clear();
  fFollow = false;
}

bool TChatMemoProxy::Shown(const TUserCommandChat& line) const {
  if (!fClient || fClient->ServerInfo.Build < kAddressedChatProtocol) return true;
  const int32_t user = fClient->GetUserId();
  return line.SenderId == user || line.FindRecipient(user) >= 0;
}

TChatMemoProxy::TWaitingLine TChatMemoProxy::Waiting(const TUserCommandChat& line) {
  return {line.Time, line.SenderId, line.Payload};
}

int TChatMemoProxy::FormatLine(const TWaitingLine& line, QStringList& out) {
  int written = 0;
  const auto day = static_cast<int32_t>(std::floor(UTCToLocal(line.Time)));
  if (day > fLastDay) {
    fLastDay = day;
    out.push_back(QString::fromStdString(fmt::sprintf("Date: %s", FormatLocalDateTime("dddd ddmmmyyyy", line.Time))));
    ++written;
  }
  const TEnumUser* sender = fClient ? fClient->Users.FindById(line.SenderId) : nullptr;
  TUserChat payload;
  LoadBlockFromStr(line.Payload, TUserChat::Tag, [&payload](TStream& s, uint16_t v) { payload.ReadFromStream(s, v); });
  out.push_back(QString::fromStdString(fmt::sprintf("%s %s> %s", FormatLocalDateTime("hh:nn", line.Time),
                                                    sender ? sender->UserName : std::string(), payload.ChatText)));
  return written + 1;
}

int TChatMemoProxy::WriteLine(const TUserCommandChat& line) {
  if (!Shown(line)) return 0;
  QStringList lines;
  const int written = FormatLine(Waiting(line), lines);
  if (written > 0) AppendPlainLine(fEdit, lines.join(QLatin1Char('\n')));
  return written;
}

void TChatMemoProxy::AppendSlice() {
  // Formatted here, a slice at a time: formatting thousands of lines at once costs as much as laying them out.
  QStringList slice;
  while (!fPending.empty() && slice.size() < kSliceLines) {
    FormatLine(fPending.front(), slice);
    fPending.pop_front();
  }
  if (slice.isEmpty()) return;
  fEdit->BeginUpdate();
  AppendPlainLine(fEdit, slice.join(QLatin1Char('\n')));
  fEdit->EndUpdate();
  if (fFollow) ScrollDown(1);
  if (!fPending.empty())
    TTurnQueue::Gui().Request(this, [this] { AppendSlice(); });
  else
    fFollow = false;
}

void TChatMemoProxy::ScrollDown(int lines) {
  if (lines <= 0) return;
  QScrollBar* bar = fEdit->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void TChatMemoProxy::ItemAdded(intptr_t data) {
  const auto* line = reinterpret_cast<const TUserCommandChat*>(data);
  if (!line) return;
  if (!Shown(*line)) return;
  if (!fPending.empty() || InUpdate()) {
    // After the history still being appended; and a bulk of lines (a
    // download from the server) goes in slice by slice, not line by line.
    fPending.push_back(Waiting(*line));
    fFollow = true;
    if (!TTurnQueue::Gui().Waiting(this)) TTurnQueue::Gui().Request(this, [this] { AppendSlice(); });
  } else {
    ScrollDown(WriteLine(*line));
  }
  if (OnAppended) OnAppended(*this, UpdateDepth());
}

void TChatMemoProxy::ItemDeleted(intptr_t) {
  if (InUpdate()) fRefreshPending = true;
}

void TChatMemoProxy::Cleared() {
  StopSlices();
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
  // A long history goes in slice by slice between events: the view lays
  // each insertion out at once, and thousands of lines in one go (or one
  // by one) hold the window for a visible while.
  for (int i = 0; i < fChats->Count(); ++i)
    if (const TUserCommandChat& line = *fChats->GetItem(i); Shown(line)) fPending.push_back(Waiting(line));
  AppendSlice();
}

// TMailQueue: the queue on the server thread and the sending passes of its
// worker. See OMailQueue.h for the lifecycle and the threads.
#include "server/OMailQueue.h"

#include <QThread>
#include <fmt/printf.h>

#include <chrono>
#include <deque>
#include <mutex>

#include "core/HookIds.h"
#include "core/MailSocket.h"
#include "core/Smtp.h"
#include "core/ThreadBlock.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "server/ServerCore.h"

namespace {

constexpr uint32_t kMailPending = 0x0800;  // worker thread message: run a sending pass
constexpr int kStopStepMs = 50;            // Stop aborts the send again at every step

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

std::string WithoutLineBreaks(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// An entry whose display name cannot break a line; false when its address
// holds a line break (then nothing can make it safe).
bool SafeEntry(const std::string& entry, std::string& safe) {
  std::string address, name;
  SplitAddress(entry, address, name);
  if (HasLineBreak(address)) return false;
  safe = entry.find('|') == std::string::npos ? address : address + "|" + WithoutLineBreaks(name);
  return true;
}

// The lines of a text whose lines end in CR LF, LF or CR; a final line end
// adds no empty line.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

std::string FirstRecipient(const TSMTP& smtp) {
  return smtp.Recipients.empty() ? std::string() : MailEntryDisplay(smtp.Recipients.front());
}

// The server's reply that refused the message, or the failure's own text
// when the refusal did not come from a reply.
std::string RefusalText(const TSMTP& smtp) {
  const std::vector<std::string>& reply = smtp.Response();
  if (reply.empty() || reply.back().compare(0, 3, smtp.Failure().Message) != 0) return smtp.Failure().Message;
  std::string text;
  for (const std::string& line : reply) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

std::string FailureText(const TSMTP& smtp) {
  const TMailFailure& failure = smtp.Failure();
  const std::string to = FirstRecipient(smtp);
  switch (failure.Kind) {
    case TMailErrorKind::Mail:
      return fmt::sprintf("Mail Server \"%s\" error \"%s\" sending email to %s, %s", smtp.Server, RefusalText(smtp), to,
                          smtp.Subject);
    case TMailErrorKind::TimedOut:
      return fmt::sprintf("Mail Server \"%s\" timed out sending email to %s, %s", smtp.Server, to, smtp.Subject);
    case TMailErrorKind::Canceled:
      return fmt::sprintf("Aborted sending email via mail server %s to %s, %s", smtp.Server, to, smtp.Subject);
    case TMailErrorKind::Socket:
      return fmt::sprintf("%s sending email via mail server %s to %s, %s", failure.Message, smtp.Server, to,
                          smtp.Subject);
    default:
      return fmt::sprintf("Unknown error %s:%s sending email via mail server %s to %s, %s", failure.ClassName,
                          failure.Message, smtp.Server, to, smtp.Subject);
  }
}

void TraceStep(const char* step) {
  if (TraceOn) DS(step);
}

// One attempt: a whole SMTP session, always closed.
bool Attempt(TSMTP& smtp) {
  bool ok = smtp.Open();
  TraceStep("smtp.Open");
  if (ok) {
    ok = smtp.Login();
    TraceStep("smtp.Login");
  }
  if (ok) {
    ok = smtp.Send();
    TraceStep("smtp.Send");
  }
  if (ok) {
    ok = smtp.Logout();
    TraceStep("smtp.Logout");
  }
  smtp.Close();
  TraceStep("smtp.Close");
  return ok;
}

}  // namespace

std::string MailEntryDisplay(const std::string& entry) {
  std::string address, name;
  SplitAddress(entry, address, name);
  return name.empty() ? address : name + " <" + address + ">";
}

// ---------------------------------------------------------------------------
// What the worker shares with the queue. It outlives the queue when Stop has
// to leave a worker behind.

struct TMailQueue::TShared {
  mutable std::mutex Lock;
  std::deque<std::unique_ptr<TSMTP>> Queue;  // the head is the next to send
  TSMTP* Current = nullptr;                  // the head while it is being sent
  std::atomic<bool> StopFlag{false};
  // The outcome of the message a stop interrupted (a stopping server no
  // longer delivers hub events, so Stop logs it itself).
  std::string StopReport;
  uint32_t StopReportKind = 0;
  THooks* Hub = nullptr;   // null once the queue gave the worker up
  void* Sender = nullptr;
  bool Busy = false;       // worker thread only: a pass runs

  void Report(int32_t code, intptr_t data = 0, const std::string& text = {}) {
    std::lock_guard<std::mutex> guard(Lock);
    if (Hub) Hub->PostFrom(Sender, code, data, text);
  }
  void AbortCurrent(bool stop = false) {
    std::lock_guard<std::mutex> guard(Lock);
    if (stop) StopFlag = true;
    if (Current) Current->Abort();
  }
  // The failure text of the last attempt made; empty when one succeeded.
  std::string Send(TSMTP& smtp) {
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      if (Attempt(smtp)) return {};
      // A stop skips the remaining attempts: the server is waiting for us.
      if (StopFlag) break;
    }
    return FailureText(smtp);
  }
  void MailPending();
};

void TMailQueue::TShared::MailPending() {
  // The client never pumps messages while it waits, so a pass cannot nest;
  // the flag keeps it that way whatever a future client does.
  if (Busy) return;
  if (TraceOn) DE("TMailQueue.UMMailPending()");
  Busy = true;
  struct TEndOfPass {
    TShared& Shared;
    ~TEndOfPass() {
      Shared.Busy = false;
      Shared.Report(hcPassEnded);
      if (TraceOn) DL("TMailQueue.UMMailPending()");
    }
  } endOfPass{*this};

  for (;;) {
    TSMTP* smtp = nullptr;
    {
      std::lock_guard<std::mutex> guard(Lock);
      if (StopFlag || Queue.empty()) break;
      smtp = Queue.front().get();
      Current = smtp;
    }
    const std::string failure = Send(*smtp);
    const uint32_t kind = failure.empty() ? skInfo : skError;
    const std::string line =
        failure.empty() ? fmt::sprintf("Sent email to %s, %s", FirstRecipient(*smtp), smtp->Subject) : failure;
    std::unique_ptr<TSMTP> done;  // freed outside the lock
    std::lock_guard<std::mutex> guard(Lock);
    Current = nullptr;
    done = std::move(Queue.front());
    Queue.pop_front();
    // Decided under the lock Stop sets the flag under, so the line is
    // either posted or left to Stop, never lost between the two.
    if (StopFlag) {
      StopReport = line;
      StopReportKind = kind;
    } else if (Hub) {
      Hub->PostFrom(Sender, hcStatusLine, kind, line);
    }
  }
}

// ---------------------------------------------------------------------------
// The queue (server thread)

TMailQueue::TMailQueue() : fShared(std::make_shared<TShared>()) {}

TMailQueue::TMailQueue(TServerCore& server, THooks& hub)
    : fServer(&server), fHub(&hub), fShared(std::make_shared<TShared>()) {
  fShared->Hub = &hub;
  fShared->Sender = this;
  hub.AddHook2(shTaskMonitor, this, &TMailQueue::HookEvent);
}

TMailQueue::~TMailQueue() {
  Stop();
  {
    // A worker left behind may still hold the message it sends.
    std::lock_guard<std::mutex> guard(fShared->Lock);
    std::erase_if(fShared->Queue, [this](const std::unique_ptr<TSMTP>& m) { return m.get() != fShared->Current; });
    fShared->Hub = nullptr;
  }
  if (fHub) fHub->RemoveHook2(this, &TMailQueue::HookEvent);
}

void TMailQueue::AddMailItem(const std::string& recipient, const std::string& subject, const std::string& body) {
  std::string address, name;
  SplitAddress(recipient, address, name);
  AddMailItem(address, {recipient}, TextLines(body), subject);
}

void TMailQueue::AddMailItem(const std::string& sender, const std::vector<std::string>& recipients,
                             const std::vector<std::string>& body, const std::string& subject) {
  if (TraceOn) DEA("TMailQueue.AddMailItem(aRecipient=%s, aSubject=%s...)", SmtpRecipientsText(recipients), subject);
  if (!fServer) {
    if (TraceOn) DL("TMailQueue.AddMailItem (no server: dropped)");
    return;
  }
  auto smtp = std::make_unique<TSMTP>();
  bool safe = SafeEntry(sender, smtp->From) && !HasLineBreak(subject);
  for (const std::string& entry : recipients) {
    smtp->Recipients.emplace_back();
    safe = safe && SafeEntry(entry, smtp->Recipients.back());
  }
  if (!safe) {
    const std::string to = recipients.empty() ? std::string() : MailEntryDisplay(recipients.front());
    fServer->StatusLog(skError, fmt::sprintf("Refused email to %s, %s: an address or the subject holds a line break",
                                             WithoutLineBreaks(to), WithoutLineBreaks(subject)));
    if (TraceOn) DL("TMailQueue.AddMailItem (refused)");
    return;
  }
  smtp->Subject = subject;
  smtp->Body = body;
  {
    std::lock_guard<std::recursive_mutex> guard(fServer->ServerLock());
    if (const TServerConfig* config = fServer->Config.get()) {
      smtp->Server = config->SmtpServer;
      if (config->EncodeType == 1) smtp->SetEncoding(etUU);
      if (config->EncodeType == 2) smtp->SetEncoding(etMIME);
      if (config->CharSet == 1) smtp->SetCharSet(csUSASCII);
      if (config->CharSet == 2) smtp->SetCharSet(csISO8859);
    }
  }
  {
    std::lock_guard<std::mutex> guard(fShared->Lock);
    fShared->Queue.push_back(std::move(smtp));
  }
  if (!fThread) StartWorker();
  if (fThread) fThread->Post(kMailPending);
  if (TraceOn) DL("TMailQueue.AddMailItem");
}

void TMailQueue::StartWorker() {
  fShared->StopFlag = false;
  TMsgThread::TOptions options;
  options.Name = "mailqueue";
  options.OnStart = [] { SetTraceName("mailqueue"); };
  // The worker holds the shared part, so a worker left behind by Stop never
  // touches freed memory.
  options.OnMessage = [shared = fShared](uint32_t msg, uintptr_t, intptr_t) {
    if (msg == kMailPending) shared->MailPending();
  };
  options.OnException = [](const std::string& what, uint32_t msg, uintptr_t, intptr_t) {
    DoError(0, 0, fmt::sprintf("TMailQueue.ThreadWndProc msg=%d (%s)", msg, what));
  };
  auto thread = std::make_unique<TMsgThread>(std::move(options));
  if (!thread->Start()) {
    // The mail stays queued; the next message tries again.
    DoError(0, 0, "TMailQueue: cannot start the mail thread");
    return;
  }
  if (QThread* q = thread->Thread()) q->setPriority(QThread::LowestPriority);
  fThread = std::move(thread);
}

void TMailQueue::Stop() {
  if (!fThread) return;
  if (TraceOn) DS("TMailQueue.Stop");
  fShared->AbortCurrent(true);
  fThread->PostQuit();
  // The client forgets an abort when a new attempt opens, so it is repeated
  // until the worker has left.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StopWaitMs);
  bool ended = fThread->Wait(0);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    ended = fThread->Wait(kStopStepMs);
    if (!ended) fShared->AbortCurrent();
  }
  std::string report;
  uint32_t reportKind = skError;
  {
    std::lock_guard<std::mutex> guard(fShared->Lock);
    report.swap(fShared->StopReport);
    reportKind = fShared->StopReportKind;
    if (!ended) fShared->Hub = nullptr;  // the worker left behind reports to nobody
  }
  if (ended) {
    fThread.reset();
  } else {
    // Freeing the thread object would wait for it without limit.
    (void)fThread.release();
  }
  if (!fServer) return;
  if (!report.empty()) fServer->StatusLog(reportKind, report);
  if (!ended)
    fServer->StatusLog(skError, fmt::sprintf("Thread %s did not end within %d secs", "mailqueue", StopWaitMs / 1000));
}

bool TMailQueue::WorkerRunning() const { return fThread != nullptr; }

size_t TMailQueue::Count() const {
  std::lock_guard<std::mutex> guard(fShared->Lock);
  return fShared->Queue.size();
}

void TMailQueue::HookEvent(void* sender, int32_t code, intptr_t data, const std::string& text) {
  if (sender != this || !fServer) return;
  switch ((code >> 8) & 0xFF) {
    case (hcStatusLine >> 8) & 0xFF:
      fServer->StatusLog(static_cast<uint32_t>(data), text);
      break;
    case (hcPassEnded >> 8) & 0xFF:
      // The check and AddMailItem both run here, so no mail slips in between.
      if (Count() == 0) Stop();
      break;
    default:
      break;
  }
}

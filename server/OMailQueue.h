// The server's outgoing mail: a first-in first-out queue of prepared SMTP
// messages and a worker thread ("mailqueue") that sends them one after the
// other, so the server thread never waits for an SMTP server.
//
// Lifecycle: the server makes its queue on its thread at start and frees it
// there at stop. The worker exists only while there is mail: the first
// queued message starts it, and when a sending pass ends (hub code 0x8101)
// and the server thread finds the queue empty, it is stopped.
//
// Sending: each message gets up to three attempts back to back (open, greet,
// send, quit, always close). Server mail is sent without authentication;
// STARTTLS is used whenever the SMTP server offers it. Every outcome becomes
// one status line: kind 6 "Sent email to ..." or, after the third failed
// attempt, kind 3 with the failure (texts in OMailQueue.cpp). A message is
// removed after its attempts whatever the outcome; failed mail is never
// retried later. Mail server names are "host" or "host:port".
//
// Addresses: a sender or recipient entry is the address, "|" and the display
// name (split at the first "|"). Nothing from outside shapes the protocol: a
// line break in an address or the subject refuses the message at once (a
// kind-3 status line, nothing is sent); one in a display name becomes a blank.
//
// Stopping: Stop sets the stop flag, aborts the send under way, skips that
// message's remaining attempts, waits a bounded time for the worker and never
// asks anybody anything. The outcome of the message it interrupted is logged
// by Stop itself (a stopping server no longer delivers hub events), and a
// worker that does not end in time is logged and left behind. Destroying the
// queue stops it and drops the waiting mail without status lines.
//
// Threads: AddMailItem, Stop, HookEvent and the destructor run on the server
// thread; the worker sends. The list of messages is the only shared
// structure and is touched only under its lock, never held while sending.
// Status lines and the end of a pass travel to the server thread as events 1
// of the server hub (0x8001: data = status kind, text = the line; 0x8101),
// sent with the queue as sender.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TServerCore;
class THooks;
class TMsgThread;

class TMailQueue {
 public:
  static constexpr int32_t hcStatusLine = 0x8001;  // data: status kind, text: the line
  static constexpr int32_t hcPassEnded = 0x8101;
  static constexpr int kAttempts = 3;
  static constexpr int kStopWaitMs = 20000;

  // A queue wired to nothing: it drops what it is given (the base of test
  // doubles that capture the server's mail).
  TMailQueue();
  // The server's queue, made on the server thread: reports on `hub` (the
  // server hub) and takes the SMTP settings from the server's configuration.
  TMailQueue(TServerCore& server, THooks& hub);
  // Stops the worker and drops the waiting mail without status lines.
  virtual ~TMailQueue();
  TMailQueue(const TMailQueue&) = delete;
  TMailQueue& operator=(const TMailQueue&) = delete;

  // One mail from the server to one recipient ("address|Name"): the body's
  // lines are separated by CR LF (or LF). The sender is the recipient's own
  // address: the server has no mailbox of its own.
  virtual void AddMailItem(const std::string& recipient, const std::string& subject, const std::string& body);
  // One mail from `sender` to every entry of `recipients`.
  virtual void AddMailItem(const std::string& sender, const std::vector<std::string>& recipients,
                           const std::vector<std::string>& body, const std::string& subject);

  // Ends the worker if one runs (see above). Server thread.
  void Stop();
  bool WorkerRunning() const;
  size_t Count() const;  // messages waiting, the one being sent included
  // How long Stop waits for the worker; tests shorten it.
  int StopWaitMs = kStopWaitMs;

  // Server hub, event 1: status lines and the end of a pass.
  void HookEvent(void* sender, int32_t code, intptr_t data, const std::string& text);

  struct TShared;  // what the worker shares with the queue (OMailQueue.cpp)

 private:
  void StartWorker();

  TServerCore* fServer = nullptr;
  THooks* fHub = nullptr;
  std::shared_ptr<TShared> fShared;
  std::unique_ptr<TMsgThread> fThread;
};

// "Name <address>" for an entry "address|Name"; an entry without a name (no
// "|", or nothing after it) is shown as its address.
std::string MailEntryDisplay(const std::string& entry);

// TRPCServer: the project server's listener.
//
// It listens on a list of local addresses and ports, accepts connections
// (refusing other computers unless told to accept all), gives each accepted
// connection a TRPC with the server's handler table, keeps the sorted list of
// live sessions that every handler checks a packet's context against, pings
// the connections on request and frees those that closed.
//
// Threads: the listener lives on the server thread, the thread of the
// server's hub (events 1 to 3); accepting, creating and freeing connections
// and the session list all happen there. Its listening sockets and their
// window belong to the socket thread, which hands "a connection waits"
// (0x8002, data the listening socket) to the server thread through the hub.
// A listening socket is not watched again until that connection was taken,
// so one waiting connection makes one event.
//
// Hub codes (server hub, sender the listener unless said otherwise):
//   0x8002 a connection waits to be accepted (data: the listening socket)
//   0x8102 an accepted connection closed (sender the connection, data its
//          handle, text its serialised error record)
//   0x8202 write the changes waiting and send the packets held for them
//   0x8302 the socket thread has let go of a closed connection (data its
//          handle): it is freed, and when its queues once held a lot, or
//          many connections have closed since the most were open, the
//          heap's free pages go back to the system
//   0x8503 a status line (data 4)        0x8403 an error (serialised record)
//   0x8103 a connection is gone (data its handle): its sessions go too
//
// Key exchange: once the server has accepted a client's hello, its connect
// handler queues the key packet with KeyText() on that connection
// (TRPC::SendKey); from then on everything the server sends to that client
// is Blowfish-enciphered inside TLS, while the client's packets stay as they
// are.
//
// Group commit: clients learn what became of a request only from what the
// server sends them, so while the server says changes are not yet written,
// every packet for an accepted connection is held (and, to keep the order,
// so is every packet while some are held). The first packet held queues one
// commit behind the requests already waiting on the server thread, so all
// of those share it: the commit writes the changes once and then sends
// every packet held, in order. Requests that arrive while it runs share the
// next one. A commit whose write fails sends first the notices the server
// gives for it (the clients whose changes were not saved), then the packets
// held.
//
// Connections before logon: a connection counts as held before logon from
// its accept (its wait for a turn included) until its owner says it logged
// on (NoteLoggedOn), and again from the moment its owner says it has no
// logged-on session left while it stays open (NoteLoggedOff: a log-off, or
// the close of the session), with its time to log on starting afresh; so
// logging on once and off again holds no connection for longer than one
// that never logs on. Those are bounded per peer address and in all
// (SetLogonBounds), and each is closed when it has not logged on in time. A
// connection past a bound is still taken up, so that its client can be told
// why (RefusalOf, answered at its hello), but only a few such at once and
// none for an address whose connections wait for their turns: past that it
// is closed at once. When every place is taken, a newcomer from an address
// that holds fewer than another is taken all the same: the oldest
// connection of the address that holds the most is sent away instead (told
// that the server is full), so that strangers from many addresses cannot
// keep a new user out. Whether a newcomer is closed at once is decided
// before anything is done for it: it books no turn (SetAcceptWait) and
// sends nobody away. A connection whose time is up is told (the owner's
// tell function) and closed once the notice has left, or at once when it
// cannot be told. A connection that leaves before it ever logged on is
// reported (SetAbandoned); one that had logged on is not.
//
// A log-off is not a new arrival: the connection's descriptor is taken
// already, and a user who logs on as another on the same connection is not
// sent away in the middle. It counts even where that takes its address or
// the total past a bound; newcomers are then refused (or make room) as
// before. That stays bounded: a logged-off connection was logged on, so an
// address holds at most its bound and the sessions its accounts may hold.
//
// Errors 1040-1049 (rpc/RPCErrors.h) are set as the last error and shown as
// 0x8403; 1040 and 1041 also go through the error report.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ErrorRec.h"
#include "rpc/orpc.h"

class QObject;
class QTimer;
class THooks;
class TMsgTarget;
class TSocketEvents;

// The ports text a server listens on by default.
inline constexpr const char* kDefaultRPCPorts = "5423";
// The key text the server sends in its key packets unless its settings name
// another (51 bytes, two lines).
inline constexpr const char* kDefaultRPCKeyText = "Corvallumen Browser project key\n\xC2\xA9 Orbelle.Hub 2003";

// Server hub codes.
constexpr int32_t slAcceptWaiting = 0x8002;
constexpr int32_t slCommitHeld = 0x8202;
constexpr int32_t slReleased = 0x8302;
constexpr int32_t ssConnectionGone = 0x8103;
constexpr int32_t ssError = 0x8403;
constexpr int32_t ssStatus = 0x8503;

// Status line texts.
inline constexpr const char* kAcceptAllText = "Accepting connections from all computers";
inline constexpr const char* kAcceptLocalText = "Accepting connections from only this computer";

struct TSocketRec {
  int Socket = -1;
  int32_t Port = 0;
  std::string Address;  // the entry as shown ("*:5423", "127.0.0.1:6000")
};

class TRPCServer {
 public:
  // On the server thread; subscribes to event 2 of `serverHub`.
  explicit TRPCServer(THooks* serverHub);
  // Stops, frees every connection still open, unsubscribes.
  ~TRPCServer();
  TRPCServer(const TRPCServer&) = delete;
  TRPCServer& operator=(const TRPCServer&) = delete;

  void SetPorts(const std::string& text) { fPorts = text; }
  const std::string& Ports() const { return fPorts; }
  // Takes effect for the next accepted connection; shows its status line.
  void SetAcceptAll(bool all);
  bool AcceptAll() const { return fAcceptAll; }
  // The handler table every accepted connection gets.
  void SetHandlers(int first, int last, std::vector<TRPCHandler> table);
  void SetKeyText(std::string text) { fKeyText = std::move(text); }
  // The largest packet a newly accepted connection takes until its owner
  // raises it (TRPC::SetPacketLimit); 1,024,000 unless set.
  void SetFirstPacketLimit(uint32_t bytes) { fFirstPacketLimit = bytes; }
  uint32_t FirstPacketLimit() const { return fFirstPacketLimit; }
  // What may wait to be sent to an accepted connection: a packet that would
  // take it further drops the connection (rpc/orpc.h). Unbounded unless set;
  // set it before Start.
  void SetSendLimit(size_t bytes) { fSendLimit = bytes; }
  // How long a connection accepted from a peer address waits before it is
  // taken up (its handshake begins): ms, 0 at once, below 0 refused (closed
  // at once). Asked as each is accepted (`wait` books nothing); `book` then
  // runs for each one that is taken up or waits, never for one closed at
  // once. Unset, every one goes at once.
  void SetAcceptWait(std::function<int(const std::string& address)> wait,
                     std::function<void(const std::string& address)> book) {
    fAcceptWait = std::move(wait);
    fAcceptBook = std::move(book);
  }
  // Accepted connections waiting to be taken up.
  size_t WaitingAccepts() const { return fWaiting.size(); }

  // Connections before logon (above).
  struct TLogonBounds {
    size_t PerAddress = SIZE_MAX;  // held from one peer address at once
    size_t Total = SIZE_MAX;       // held in all
    int LogonMs = 0;               // from the accept to the logon at most; 0 no limit
  };
  enum TRefusal : int { rfNone = 0, rfAddressFull, rfServerFull, rfTimeUp };
  // Tells the client why it is sent away (`bound`: the bound it met, the
  // limit in seconds for rfTimeUp); false when the connection cannot be
  // told (it has not said hello).
  using TTellRefusal = std::function<bool(TRPC& connection, TRefusal why, size_t bound)>;
  void SetLogonBounds(const TLogonBounds& bounds) { fBounds = bounds; }
  const TLogonBounds& LogonBounds() const { return fBounds; }
  void SetTellRefusal(TTellRefusal tell) { fTellRefusal = std::move(tell); }
  void SetAbandoned(std::function<void(const std::string& address)> abandoned) { fAbandoned = std::move(abandoned); }
  // Why the connection was taken up only to be sent away (rfNone when it
  // was not), and the bound it met.
  TRefusal RefusalOf(const TRPC& connection, size_t& bound) const;
  // The connection has logged on: it no longer counts, and keeps its time.
  void NoteLoggedOn(const TRPC& connection);
  // The connection, open and accepted here, has no logged-on session any
  // more: it counts again, and its time to log on starts now.
  void NoteLoggedOff(const TRPC& connection);
  // Closes the connection once what was queued for it has left (or a
  // moment later at the most).
  void CloseWhenSent(const TRPC& connection);
  // Connections held before logon, in all and from one address.
  size_t HeldBeforeLogon() const { return fHeldTotal; }
  size_t HeldBeforeLogon(const std::string& address) const;
  size_t SendLimit() const { return fSendLimit; }
  // The bytes queued over all accepted connections - packets received and
  // not yet dispatched, packets to be sent and not yet written - within
  // which a connection may read a large request (rpc/orpc.h); unbounded
  // unless set. Whatever the bound, one large request is read while
  // nothing else is queued.
  void SetQueueLimit(size_t bytes) { fQueueLimit = bytes; }
  size_t QueueLimit() const { return fQueueLimit; }
  // What is queued now; any thread.
  size_t QueuedBytes() const;
  // Counts `bytes` of a large request when they fit; otherwise false, and
  // the connection's socket window gets UM_RESUMEREAD once they may.
  bool ReserveQueued(size_t bytes, uint32_t wakeWindow);
  // Bytes queued (above 0) or no longer queued (below 0); any thread.
  void CountQueued(int64_t bytes);
  const std::string& KeyText() const { return fKeyText; }

  // Starts listening on the ports text: true when at least one entry
  // listens (1041 set when not all do), false with 1040 (or 1035 when the
  // server's certificate cannot be had).
  bool Start();
  // Stops listening; accepted connections stay open.
  void Stop();
  bool Listening() const { return fListening; }
  // The first entry that listens: its bound address ("" when bound to every
  // address) and port; false while nothing listens. Any thread.
  bool FirstListener(std::string& boundAddress, int& port) const;
  // Why the last Start did not listen on every entry (1040, 1041 or 1035);
  // code 0 when it did.
  const TDoErrorRec& ListenError() const { return fListenError; }

  void PingAll();

  // Group commit (above): `pending` says whether changes wait to be
  // written, `write` writes them (false when it could not), and after a
  // write that failed `failed` gives the packets to send before the held
  // ones, each with the handle of its connection. Without `pending` and
  // `write` nothing is held.
  using TCommitNotices = std::vector<std::pair<uint32_t, std::unique_ptr<TRPCData>>>;
  void SetCommit(std::function<bool()> pending, std::function<bool()> write,
                 std::function<TCommitNotices()> failed = {});
  // Takes a packet bound for `connection` when it must wait (the pointer is
  // emptied); `front` as the connection would have queued it. Any thread.
  bool HoldPacket(TRPC& connection, std::unique_ptr<TRPCData>& packet, bool front);
  // Writes the changes now and sends the packets held for them.
  void CommitNow();
  size_t HeldPackets() const;

  // The live sessions (handles), ascending.
  void AddClient(uint32_t session);
  void RemoveClient(uint32_t session);
  bool IsValidClient(uint32_t session) const;

  void ShowStatus(int32_t data, const std::string& text);
  void ShowError(const TDoErrorRec& rec);

  THooks* Hub() const { return fHub; }
  // This computer's name and IPv4 addresses, as taken when created.
  const std::vector<std::string>& LocalAddresses() const { return fLocalAddresses; }
  const std::vector<std::shared_ptr<TRPC>>& Connections() const { return fConnections; }

 private:
  void HookEvent(int32_t code, intptr_t data, const std::string& text);
  void AcceptStep(int socket);
  void TakeUp(int socket, const std::string& address, TRefusal refusal = rfNone, size_t bound = 0);
  // Counting the connections held before logon.
  void Hold(const std::string& address);
  void Unhold(const std::string& address);
  void ForgetBeforeLogon(uint32_t handle, bool abandoned);
  // When a connection held from `now` must have logged on.
  std::chrono::steady_clock::time_point LogonDue(std::chrono::steady_clock::time_point now) const;
  // Runs the sweep while any connection is held before logon.
  void SweepWhileHeld();
  // Closes what waits too long or was told (timer, while any is held).
  void SweepBeforeLogon();
  void CloseNow(uint32_t handle);
  TRPC* FindConnection(uint32_t handle) const;
  // With every place taken: the oldest connection of the address that
  // holds the most, when that holds more than `address` would; 0 when there
  // is none to send away.
  uint32_t RoomFor(const std::string& address) const;
  // Sends that connection away (told that the server is full).
  void SendAway(uint32_t handle);
  bool HoldsPacketsFor(uint32_t handle) const;
  void DisconnectStep(uint32_t connection, const TDoErrorRec& error);
  bool IsLocalPeer(const std::string& dotted) const;

  // Socket thread.
  struct TEntry;
  int32_t ListenStep(std::vector<TEntry>& entries);
  void StopStep();
  void ListenerProc(uint32_t msg, uintptr_t wParam);
  void SetShowError(uint16_t code, const std::string& text);

  THooks* fHub;
  std::string fPorts = kDefaultRPCPorts;
  bool fAcceptAll = false;
  bool fListening = false;
  TDoErrorRec fListenError;
  std::string fKeyText = kDefaultRPCKeyText;
  uint32_t fFirstPacketLimit = kRPCMaxPacket;
  size_t fSendLimit = SIZE_MAX;
  int fFirst = 0;
  int fLast = -1;
  std::vector<TRPCHandler> fHandlers;
  std::vector<std::string> fLocalAddresses;
  std::vector<std::shared_ptr<TRPC>> fConnections;
  // Closed connections waiting for the socket thread to let them go
  // (TRPC::ReleaseSocketSide), so that freeing one never waits for it.
  std::vector<std::shared_ptr<TRPC>> fReleasing;
  std::vector<uint32_t> fSessions;
  std::function<int(const std::string&)> fAcceptWait;
  std::function<void(const std::string&)> fAcceptBook;
  struct TWaiting {
    int Socket;
    std::string Address;
  };
  std::vector<TWaiting> fWaiting;  // accepted sockets waiting for their turn (fAcceptWait)
  // Connections before logon (above), by handle.
  struct TBeforeLogon {
    enum TStage { sOpen, sTold, sClosed };
    std::string Address;
    std::chrono::steady_clock::time_point Since;  // accepted
    std::chrono::steady_clock::time_point Due;  // the time is up, or (told) the close is due
    TRefusal Refusal = rfNone;
    size_t Bound = 0;
    TStage Stage = sOpen;
    bool LoggedOnBefore = false;  // held again after a log-off
  };
  TLogonBounds fBounds;
  TTellRefusal fTellRefusal;
  std::function<void(const std::string&)> fAbandoned;
  std::unordered_map<uint32_t, TBeforeLogon> fBeforeLogon;
  std::unordered_map<std::string, size_t> fHeldFrom;  // held before logon (waiting for a turn too), not refused
  size_t fHeldTotal = 0;
  size_t fRefusing = 0;  // taken up only to be told
  QTimer* fSweep = nullptr;  // a child of fTurns
  // The most connections open since the heap was last handed back.
  size_t fPeakConnections = 0;
  std::unique_ptr<QObject> fTurns;  // the timers of their turns, gone with it
  std::function<bool()> fChangesPending;
  std::function<bool()> fWriteChanges;
  std::function<TCommitNotices()> fCommitFailed;
  struct THeldPacket {
    uint32_t Connection;  // its handle
    std::unique_ptr<TRPCData> Packet;
    bool Front;
  };
  // The count of queued bytes and the connections waiting for room in it.
  struct TQueueWaiter {
    uint32_t Window;
    size_t Bytes;
  };
  mutable std::mutex fQueueLock;
  size_t fQueued = 0;
  size_t fQueueLimit = SIZE_MAX;
  std::deque<TQueueWaiter> fQueueWaiters;
  mutable std::mutex fHeldLock;  // the held packets and the commit mark
  std::vector<THeldPacket> fHeld;
  bool fCommitQueued = false;

  // Socket thread (changed only inside calls the server thread waits for).
  std::unique_ptr<TMsgTarget> fWindow;
  std::vector<TSocketRec> fSockets;
  std::vector<std::unique_ptr<TSocketEvents>> fEvents;  // beside fSockets
  // A copy of the first listener for other threads.
  mutable std::mutex fFirstLock;
  std::string fFirstBound;
  int fFirstPort = 0;
};

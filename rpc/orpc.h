// TRPC: one end of a connection of the client/server protocol.
//
// Two threads meet here. The dispatch thread (the one that created the
// object: the GUI thread for the client, the server thread for an accepted
// connection) owns the dispatch window and runs the handlers; the socket
// thread (rpc/SocketThread.h) owns the socket, its window, the secure channel
// and the receive and send states. They share two queues and two byte
// counters under the connection's lock.
//
// On the wire: TLS (rpc/TlsChannel.h) carries the program's own packets
// (rpc/ORPCData.h) unchanged. A connection counts as connected only once the
// handshake is done and, on the client, the server's certificate matched its
// pin; until then nothing can be queued. Inside TLS, a key packet switches
// the direction it travels in to Blowfish-CBC, one chain from a zero start
// value: the sender after the key packet has left, the receiver as soon as it
// has arrived (only the server sends one; see rpc/RPCListener.h).
//
// Queues: a received request or reply goes to the front of the receive
// queue, a notification to the back; every announcement (0x806, 0x807,
// 0x808 to the dispatch window) takes the head, so waiting requests and
// replies go before waiting notifications, whose order is kept. A reply is
// queued at the front of the send queue. Pings are dropped on arrival; key
// packets switch the cipher and are dropped.
//
// Fairness (accepted connections, whose dispatch thread serves them all):
// each has at most one dispatch round announced at a time, and a round
// dispatches at most a few packets before the connection's next round goes
// to the back of the thread's queue, so a client that sends without pause
// gets its share of the server thread and no more. A turn is counted in
// bytes as well: each round adds 64 KiB to what the connection may
// dispatch, a packet goes once that covers its length, and an idle
// connection starts again from nothing; a 1 MB request thus waits sixteen
// rounds while every other connection has its turns. Its socket is not
// read while its receive queue is full (the peer's sending then waits in
// the network, not in memory); reading goes on once the dispatch has taken
// half of it. What waits to be sent is counted in bytes (SendQueueBytes),
// so the server can leave out what a recipient that falls behind can do
// without.
//
// Large requests (above kRPCLargePacket) of an accepted connection: at
// most one is read ahead - the body of the next is left in the network
// until the one queued has been dispatched - and a large one is read only
// while the bytes queued over all the listener's connections stay within
// its bound (TRPCServer::SetQueueLimit); otherwise the connection waits,
// its body unread, until the others' queues have room. Before a large one
// is dispatched its connection's gate (SetLargeGate) may hold it back.
//
// What an accepted connection holds is counted in its listener's count of
// queued bytes (TRPCServer::CountQueued) before it is published in a queue,
// under the connection's lock (the count's own lock is taken inside it,
// never the other way round): the other thread may take the packet and
// release its bytes as soon as that lock is let go.
//
// Memory per accepted connection is bounded in bytes, not packets: while
// more than 1 MiB waits to be sent to the peer, its socket is not read (a
// peer that sends requests without taking the answers stops being served
// instead of being answered into memory); reading goes on once half of it
// has left. A packet that would take what waits past the listener's send
// limit (TRPCServer::SetSendLimit) drops the connection (1011): everything
// queued for it is freed at once and the close follows on the socket
// thread. A connection owns no more than its queues; what they held is
// handed back to the system when it is freed (rpc/RPCListener.h, 0x8302).
//
// Size: no packet above 1,024,000 bytes (padding included) is sent
// (Notify fails with 1005 and the caller keeps the packet) or accepted (a
// header announcing more closes the connection with 1009). An accepted
// connection takes packets up to its listener's first limit only
// (TRPCServer::SetFirstPacketLimit) until its owner raises it
// (SetPacketLimit): a caller that has not logged on sends no large request.
//
// Close: every failure closes the connection; the close step runs once per
// connection attempt, frees every queued packet and announces the close
// exactly once: an accepted connection posts 0x8102 (with the serialised
// last error and its handle) to its listener's hub, any other connection
// posts hook id OR 0x8100 to its hub (the serialised error, or an empty text
// for a close its owner asked for). Progress and "connected" go out as hook
// id OR 0x8200 and OR 0x8400. Nothing is posted under hook id 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rpc/ORPCData.h"

class THooks;
class TMsgTarget;
class TRPCServer;

enum TRPCState : int {
  rsClosed = 0,
  rsResolving = 1,
  rsResolved = 3,
  rsConnecting = 4,
  rsAccepting = 5,
  rsConnected = 6,
};

// Dispatch window messages.
constexpr uint32_t UM_RPCNOTIFY = 0x806;
constexpr uint32_t UM_RPCREQUEST = 0x807;
constexpr uint32_t UM_RPCREPLY = 0x808;
constexpr uint32_t UM_RPCCLOSED = 0x809;

constexpr uint16_t kDefaultRPCPort = 5423;
// A packet above this many bytes is a large one: more than a caller that has
// not logged on may send, and read ahead, queued and paced as such (above).
constexpr uint32_t kRPCLargePacket = 16 * 1024;

// Hook-id sub-codes of the connection events.
constexpr int32_t rcClosed = 0x8100;
constexpr int32_t rcProgress = 0x8200;
constexpr int32_t rcConnected = 0x8400;
// The listener's hub: an accepted connection closed.
constexpr int32_t rcAcceptedClosed = 0x8102;

class TRPC;
// A handler: (connection, packet, reply); reply is null for a notification.
using TRPCHandler = std::function<void(TRPC& connection, TRPCData& packet, TRPCData* reply)>;

// For tests that must hold a thread at the moment it has published a packet:
// the hook runs on the thread that has just put a packet of `length` bytes
// in one of the connection's queues (`sendQueue`: to be sent; else
// received), before that thread goes on. The other thread may have taken
// the packet already, so only its length is passed. Null (the default)
// removes it; the hook must outlive its use.
using TRPCPublishedHook = std::function<void(TRPC& connection, bool sendQueue, uint32_t length)>;
void SetRPCPublishedHookForTests(const TRPCPublishedHook* hook);

// "host", "host:port": the port is used when it is a decimal number from 0
// to 65535, else 5423; the host is the text before the first ":".
void SplitRPCAddress(const std::string& address, std::string& host, uint16_t& port);

class TRPC {
 public:
  TRPC();   // on the dispatch thread
  ~TRPC();  // on the dispatch thread: no more dispatch, close, free
  TRPC(const TRPC&) = delete;
  TRPC& operator=(const TRPC&) = delete;

  // Before connecting (dispatch thread).
  void SetHandlers(int first, int last, std::vector<TRPCHandler> table);
  void SetHookId(int32_t hookId) { fHookId = hookId; }
  int32_t HookId() const { return fHookId; }
  // The hub of the hook-id events; null (the default) means the main hub.
  void SetHub(THooks* hub) { fHub = hub; }

  // Starts connecting to "host[:port]"; true once the first step has run on
  // the socket thread (its outcome comes as hub events). False with 1038
  // when not closed or when the socket thread cannot run the step.
  bool Connect(const std::string& address);
  // Takes over a socket the listener accepted: the socket thread takes it
  // up when it comes to it (nothing waits for that). False with 1039 when
  // there is no socket thread (the socket is then closed).
  bool Accept(int socket, const std::string& peerAddress, TRPCServer* listener);
  // For a connection that has closed: asks the socket thread, without
  // waiting, to let go of it; `done` runs there once it has. Freeing the
  // connection after that needs no call onto the socket thread.
  void ReleaseSocketSide(std::function<void()> done);
  // Closes the connection (its close event carries no error).
  void Disconnect();
  // The largest packet taken from the peer from its next header on (at
  // most 1,024,000); any thread.
  void SetPacketLimit(uint32_t bytes);
  uint32_t PacketLimit() const;

  // Queues the packet as a notification; on success the connection owns it
  // (the pointer is emptied). False without an error when not connected,
  // with 1005 when it is too large, with 1006 when the sender is gone.
  bool Notify(std::unique_ptr<TRPCData>& packet);
  bool Ping();
  // Queues a key packet; false when not connected or the key is unusable
  // (an empty key switches the cipher off).
  bool SendKey(const std::string& keyText);

  // Whether `session` is a live session of this connection: the listener's
  // session list for an accepted connection, else the owner list.
  bool IsValidClient(uint32_t session) const;
  // The sessions of a connection without a listener (IsValidClient knows
  // them by these numbers); their maker frees them, not the connection.
  void AddOwner(uint32_t handle);
  void RemoveOwner(uint32_t handle);

  // Runs the handler of a notification at once on the calling thread (the
  // journal replay); the caller keeps the packet. False with 1003 (handler
  // raised) or 1034 (no handler); false for other kinds.
  bool DispatchNow(TRPCData& packet);
  // Queues a packet the listener held back (see rpc/RPCListener.h, group
  // commit); dropped when the connection is no longer connected.
  void SendHeld(std::unique_ptr<TRPCData> packet, bool front);
  // Asked on the dispatch thread before a packet above kRPCLargePacket is
  // dispatched (its length, the session its context names): false keeps it
  // queued, the gate having held the dispatch (HoldDispatch) until it may
  // go. No other large packet is read meanwhile. Set on the dispatch thread.
  void SetLargeGate(std::function<bool(const TRPCData& packet)> gate) { fLargeGate = std::move(gate); }
  // Holding keeps every later packet queued, in order, until Resume (both
  // on the dispatch thread): a request whose answer comes later (a logon
  // checked by another thread) is answered before the requests after it.
  void HoldDispatch() { fHeld = true; }
  void ResumeDispatch();
  // The packet whose handler is running (dispatch thread), or null.
  TRPCData* CurrentPacket() const { return fCurrent; }

  TRPCState State() const { return static_cast<TRPCState>(fState.load()); }
  int64_t BytesSent() const { return fBytesSent.load(); }
  int64_t BytesReceived() const { return fBytesReceived.load(); }
  // The handle that stands for this connection in hub events.
  uint32_t Handle() const { return fHandle; }
  const std::string& Host() const { return fHost; }
  const std::string& Address() const { return fAddress; }
  uint16_t Port() const { return fPort; }
  TRPCServer* Listener() const { return fListener; }
  size_t ReceiveQueueCount() const;
  size_t SendQueueCount() const;
  // Bytes of the packets queued to be sent (the packet under way not counted).
  size_t SendQueueBytes() const;
  // The most bytes its two queues held at once since it was made.
  size_t PeakQueueBytes() const;
  // Whether its socket is left unread now, a queue being full.
  bool ReadPaused() const;
  // Whether anything handed over to be sent has not reached the socket yet:
  // a packet queued, the one under way, or bytes the channel still holds.
  // A polite end waits for it before Disconnect, which drops all of these.
  bool SendPending() const;

 private:
  struct TSocketSide;

  // Dispatch thread.
  void DispatchProc(uint32_t msg);
  // An accepted connection's round: a few packets, then its turn passes.
  void DispatchRound();
  // The receive queue's head (null when empty, or when longer than
  // `most`); asks the socket side to read again once a paused queue has room.
  // With `keepLarge` a large packet taken still counts as read ahead (no
  // other large one is read) until LargeLetGo or PutBack.
  std::unique_ptr<TRPCData> TakeReceived(size_t most = SIZE_MAX, bool keepLarge = false);
  // The large packet taken (keepLarge) goes to its dispatch: the next may be read.
  void LargeLetGo();
  // A packet taken (keepLarge) that must wait after all goes back to the head.
  void PutBack(std::unique_ptr<TRPCData> packet);
  // Bytes this connection no longer holds in its listener's count.
  void Uncount(size_t bytes);
  void Dispatch(std::unique_ptr<TRPCData> packet);
  bool Queue(std::unique_ptr<TRPCData>& packet, bool front, uint16_t wakeError, const char* wakeText);
  bool QueueNow(std::unique_ptr<TRPCData>& packet, bool front, uint16_t wakeError, const char* wakeText);
  TRPCHandler HandlerOf(const TRPCData& packet) const;

  // Socket thread.
  void SocketProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);
  void OnSocketEvent(int event);
  void ConnectStep(int error);
  void AcceptStep(int socket);
  bool OpenWindow(const char* name);
  bool StartTls(bool server);
  bool DriveHandshake();
  void Connected();
  void DoRead();
  void ReadPlain();
  void ResumeReading();
  // Under fLock: whether a paused socket may be read again.
  bool ReadMayGoOnLocked() const;
  // Under fLock: whether the dispatch side is to ask for reading again now
  // (marked as asked when it is).
  bool ResumeDueLocked();
  // Stops reading while too much waits to be sent (socket thread).
  bool PauseForSendBacklog();
  bool PacketReceived(std::unique_ptr<TRPCData> packet);
  // Whether the large packet whose header came may be read now; otherwise
  // reading pauses until it may (socket thread).
  bool AdmitLarge(uint32_t length);
  void PauseReading();
  void DoWrite();
  bool FlushOut();
  void UpdateWriteWatch();
  void HandleClose(int error);
  void Fail(uint16_t code, const std::string& text);
  void CloseStep(bool report);
  bool IsOpen() const;
  void Post(int32_t subCode, const std::string& text);
  std::string Elapsed() const;

  // Fixed while connected; set by the dispatch thread before the socket
  // thread starts using them.
  std::string fHost;
  std::string fAddress;
  uint16_t fPort = kDefaultRPCPort;
  TRPCServer* fListener = nullptr;
  int32_t fHookId = 0;
  THooks* fHub = nullptr;
  uint32_t fHandle = 0;

  // Dispatch thread.
  std::unique_ptr<TMsgTarget> fDispatch;
  int fFirst = 0;
  int fLast = -1;
  std::vector<TRPCHandler> fHandlers;
  TRPCData* fCurrent = nullptr;
  std::vector<uint32_t> fOwners;
  bool fHeld = false;
  size_t fHeldWakes = 0;  // announcements that came while held
  bool fRoundHeld = false;  // a round stopped by a hold: Resume announces the next one
  size_t fTurnBytes = 0;    // what this connection's turns have let it dispatch, not used yet
  std::function<bool(const TRPCData&)> fLargeGate;

  // Shared: the fairness of accepted connections (above).
  std::atomic<bool> fRoundAnnounced{false};

  // Shared.
  std::atomic<int> fState{rsClosed};
  std::atomic<uint32_t> fSocketWnd{0};  // the socket window's handle while it exists
  std::atomic<bool> fSocketUsed{false};  // Connect or Accept ran: freeing waits for the socket thread
  std::atomic<bool> fSocketReleased{false};  // ...unless it has let go already (ReleaseSocketSide)
  mutable std::mutex fLock;             // the queues and what is counted with them
  std::deque<std::unique_ptr<TRPCData>> fReceiveQueue;
  std::deque<std::unique_ptr<TRPCData>> fSendQueue;
  size_t fReceiveBytes = 0;
  size_t fSendBytes = 0;
  size_t fPeakBytes = 0;       // the most fReceiveBytes + fSendBytes reached
  bool fSendOverflow = false;  // past the send bound: nothing more is queued, the close is under way
  bool fReadPaused = false;    // the socket side stopped reading: a queue is full
  size_t fLargeQueued = 0;     // packets above kRPCLargePacket in the receive queue
  size_t fCounted = 0;         // bytes of this connection in its listener's count of queued bytes
  bool fResumePosted = false;  // the dispatch side asked it to read again
  std::atomic<int64_t> fBytesSent{0};
  // Socket thread: a packet taken from the queue, or bytes of one, not yet
  // written to the socket.
  std::atomic<bool> fWritePending{false};
  std::atomic<int64_t> fBytesReceived{0};

  // Socket thread.
  std::unique_ptr<TSocketSide> fSock;
};

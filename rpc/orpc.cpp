#include "rpc/orpc.h"

#include <fmt/printf.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "core/ErrorRec.h"
#include "core/OBlowFish.h"
#include "core/Resolver.h"
#include "core/Sockets.h"
#include "core/TextUtils.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "platform/HandleTable.h"
#include "platform/Messages.h"
#include "rpc/RPCErrors.h"
#include "rpc/RPCListener.h"
#include "rpc/RPCReceiver.h"
#include "rpc/SocketThread.h"
#include "rpc/TlsChannel.h"
#include "rpc/TlsIdentity.h"

namespace {

constexpr size_t kChunk = 16384;          // plain text per channel write; bytes per receive call
constexpr size_t kOutBuffer = 64 * 1024;  // cipher text handed to one send call at most
constexpr size_t kWriteBudget = 256 * 1024;  // plain text per write event, so others get their turn
constexpr uintptr_t kHandshakeTimer = 1;
// Fairness of accepted connections: packets per dispatch round, the bytes
// a round adds to a connection's turn, and the receive queue at which
// reading stops (it goes on at half of it).
constexpr int kDispatchRound = 8;
constexpr size_t kRoundBytes = 64 * 1024;
constexpr size_t kReceiveMostPackets = 64;
constexpr size_t kReceiveMostBytes = 4 * 1024 * 1024;
// What may wait to be sent to an accepted connection's peer before its
// socket is no longer read (it goes on at half of it).
constexpr size_t kSendPauseBytes = 1024 * 1024;

int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Errors of a receive or send call that mean the connection is gone rather
// than that this end did something wrong.
bool IsLostError(int error) {
  return error == ECONNRESET || error == EPIPE || error == ETIMEDOUT || error == EHOSTUNREACH ||
         error == ENETUNREACH || error == ECONNABORTED;
}

uint32_t PaddedLength(uint32_t length) { return length % 8 == 0 ? length : (length | 7) + 1; }

std::atomic<const TRPCPublishedHook*> gPublishedHook{nullptr};

void NotePublished(TRPC& connection, bool sendQueue, uint32_t length) {
  if (const TRPCPublishedHook* hook = gPublishedHook.load()) (*hook)(connection, sendQueue, length);
}

}  // namespace

void SetRPCPublishedHookForTests(const TRPCPublishedHook* hook) { gPublishedHook = hook; }

struct TRPC::TSocketSide {
  int Socket = -1;
  std::unique_ptr<TMsgTarget> Window;
  std::unique_ptr<TSocketEvents> Events;
  std::unique_ptr<TTlsChannel> Tls;
  std::unique_ptr<TRPCReceiver> Receiver;
  uint32_t Lookup = 0;
  in_addr Address{};
  bool TcpConnecting = false;
  bool ReadPaused = false;  // the socket side's view of fReadPaused
  bool Admitted = false;    // the large packet under way may be read (counted already)
  int64_t StartMs = 0;
  // Send state: the packet under way and what of it went into the channel
  // (enciphered up to there when the direction is keyed).
  std::unique_ptr<TRPCData> Sending;
  uint32_t SendLength = 0;  // padded; kept apart because the header may be enciphered
  uint32_t SendCounted = 0;  // its Length as it was queued and counted, for the same reason
  uint32_t SendPos = 0;
  bool SendKeyed = false;
  TBlowFish SendCipher;
  // Cipher text taken from the channel that the socket has not taken yet;
  // made at the first send (a connection without a socket never needs it).
  std::vector<uint8_t> Out;
  size_t OutPos = 0;
  size_t OutLen = 0;
};

void SplitRPCAddress(const std::string& address, std::string& host, uint16_t& port) {
  SplitHostPort(address, kDefaultRPCPort, host, port);
}

// ---------------------------------------------------------------------------
// Dispatch thread

TRPC::TRPC() : fSock(std::make_unique<TSocketSide>()) {
  // Hub events carry this handle, never the address; it is looked up only on
  // the thread that frees the connection.
  fHandle = HandleAdd(std::shared_ptr<TRPC>(this, [](TRPC*) {}));
  fDispatch = std::make_unique<TMsgTarget>([this](uint32_t msg, uintptr_t, intptr_t) { DispatchProc(msg); },
                                           "TRPC.MainWndProc");
  fDispatch->SetExceptionHandler([](const std::string& what, uint32_t msg, uintptr_t, intptr_t) {
    DoError(erRPCDispatchWindow, 0, fmt::sprintf(rpctext::DispatchWindow, msg, what));
  });
  fSock->Receiver = std::make_unique<TRPCReceiver>(
      [this](std::unique_ptr<TRPCData> packet) { return PacketReceived(std::move(packet)); });
}

TRPC::~TRPC() {
  HandleRemove(fHandle);
  fDispatch.reset();  // no more dispatch
  // Once the socket side was used, the socket thread may still be inside this
  // connection's procedure (a close it made itself is announced before its
  // procedure returns): the call onto that thread waits until it is out.
  // A socket thread already freed is not started again for it.
  if (fSocketUsed.load() && !fSocketReleased.load()) {
    if (!WinSockThread() || !CallOnWinSockThread(
            [this] {
              CloseStep(false);
              return 1;
            },
            "TRPC.Destroy")) {
      // The socket thread is gone: nothing can deliver to the socket side any more.
      CloseSocket(fSock->Socket);
      fSock->Socket = -1;
      (void)fSock->Events.release();  // its notifiers belong to the finished thread
      (void)fSock->Window.release();
    }
  }
  // The owners are session numbers, not handle-table entries: whoever made
  // a session frees it when it hears that the connection is gone.
  // (Counted after the close: a packet queued while it ran.)
  if (fListener && fCounted > 0) fListener->CountQueued(-static_cast<int64_t>(fCounted));
}

void TRPC::SetHandlers(int first, int last, std::vector<TRPCHandler> table) {
  fFirst = first;
  fLast = last;
  fHandlers = std::move(table);
}

bool TRPC::Connect(const std::string& address) {
  if (State() != rsClosed) {
    SetLastErr(erRPCCannotConnect, 0, rpctext::CannotConnect);
    return false;
  }
  fAddress = address;
  SplitRPCAddress(address, fHost, fPort);
  fListener = nullptr;
  fSocketUsed = true;
  const int32_t done = CallOnWinSockThread(
      [this] {
        ConnectStep(0);
        return 1;
      },
      "TRPC.Connect");
  if (done == 0) {
    SetLastErr(erRPCCannotConnect, 0, fmt::sprintf(rpctext::CannotConnectCause, LastErr().Text));
    return false;
  }
  return true;
}

bool TRPC::Accept(int socket, const std::string& peerAddress, TRPCServer* listener) {
  if (State() != rsClosed) {
    SetLastErr(erRPCCannotAccept, 0, rpctext::CannotAccept);
    return false;
  }
  fListener = listener;
  SetPacketLimit(listener->FirstPacketLimit());
  fHost = peerAddress;
  fAddress = peerAddress;
  fSocketUsed = true;
  // The listener's thread serves every client: it does not wait for the
  // socket thread, which may be busy with other connections' handshakes.
  if (!PostToWinSockThread([this, socket] { AcceptStep(socket); }, "TRPC.Accept")) {
    fSocketUsed = false;
    CloseSocket(socket);
    SetLastErr(erRPCCannotAccept, 0, fmt::sprintf(rpctext::CannotAcceptCause, "no socket thread"));
    return false;
  }
  return true;
}

void TRPC::ReleaseSocketSide(std::function<void()> done) {
  if (!fSocketUsed.load()) return done();
  // Run on the socket thread from its own loop, so never inside this
  // connection's procedure: once the close has run, nothing there will
  // reach the connection again.
  const bool posted = PostToWinSockThread(
      [this, done] {
        if (State() == rsClosed && fSock->Socket < 0 && !fSock->Window) fSocketReleased = true;
        done();
      },
      "TRPC.Release");
  if (!posted) done();
}

void TRPC::Disconnect() {
  if (fSocketWnd.load() == 0 && State() == rsClosed) return;
  CallOnWinSockThread(
      [this] {
        CloseStep(false);
        return 1;
      },
      "TRPC.Disconnect");
}

bool TRPC::Queue(std::unique_ptr<TRPCData>& packet, bool front, uint16_t wakeError, const char* wakeText) {
  // The server holds what it sends while changes are unwritten.
  if (fListener && fListener->HoldPacket(*this, packet, front)) return true;
  return QueueNow(packet, front, wakeError, wakeText);
}

void TRPC::SendHeld(std::unique_ptr<TRPCData> packet, bool front) {
  if (State() == rsConnected) QueueNow(packet, front, erRPCNotifySend, rpctext::NotifySend);
}

bool TRPC::QueueNow(std::unique_ptr<TRPCData>& packet, bool front, uint16_t wakeError, const char* wakeText) {
  const TRPCData* raw = packet.get();
  const uint32_t length = packet->Length();
  bool wasEmpty = false;
  bool overflow = false;
  int64_t released = 0;  // what an overflow takes from the listener's count of queued bytes
  std::deque<std::unique_ptr<TRPCData>> dropped;  // freed outside the lock
  {
    std::lock_guard<std::mutex> guard(fLock);
    if (fSendOverflow) return false;  // dropped already: the close is under way
    if (fListener && fSendBytes + packet->Length() > fListener->SendLimit()) {
      // The peer takes nothing: what waits for it goes now, and so does it.
      overflow = fSendOverflow = true;
      dropped.swap(fSendQueue);
      released = -static_cast<int64_t>(std::min(fSendBytes, fCounted));
      fCounted += released;
      fSendBytes = 0;
    } else {
      wasEmpty = fSendQueue.empty();
      fSendBytes += length;
      if (fListener) {
        // Counted before it is published: the socket thread may write it
        // and release its bytes the moment the lock is let go.
        fListener->CountQueued(length);
        fCounted += length;
      }
      fPeakBytes = std::max(fPeakBytes, fSendBytes + fReceiveBytes);
      if (front)
        fSendQueue.push_front(std::move(packet));
      else
        fSendQueue.push_back(std::move(packet));
    }
  }
  if (overflow) {
    if (released != 0) fListener->CountQueued(released);
    dropped.clear();
    PostMsg(fSocketWnd.load(), UM_SENDPENDING);  // the socket side closes
    return false;
  }
  NotePublished(*this, true, length);
  // A busy sender reaches the packet by itself; an idle one needs waking.
  if (!wasEmpty || PostMsg(fSocketWnd.load(), UM_SENDPENDING)) return true;
  const int error = errno;
  {
    // The sender is gone (closing): take the packet back unless the close
    // already freed it.
    std::lock_guard<std::mutex> guard(fLock);
    auto it = std::find_if(fSendQueue.begin(), fSendQueue.end(), [raw](const auto& p) { return p.get() == raw; });
    if (it == fSendQueue.end()) return true;
    packet = std::move(*it);
    fSendQueue.erase(it);
    fSendBytes -= packet->Length();
  }
  Uncount(packet->Length());
  DoError(wakeError, 0, fmt::sprintf(wakeText, error));
  return false;
}

bool TRPC::Notify(std::unique_ptr<TRPCData>& packet) {
  if (!packet || State() != rsConnected) return false;
  if (PaddedLength(packet->Length()) > kRPCMaxPacket) {
    SetLastErr(erRPCPacketTooLarge, 0, fmt::sprintf(rpctext::PacketTooLarge, packet->Length(), kRPCMaxPacket));
    return false;
  }
  packet->SetTag(packet->Tag() | pkNotification);
  return Queue(packet, false, erRPCNotifySend, rpctext::NotifySend);
}

bool TRPC::Ping() {
  if (State() != rsConnected) return false;
  std::unique_ptr<TRPCData> packet = TRPCData::Create(pkPing, 0);
  return Queue(packet, false, erRPCPingSend, rpctext::PingSend);
}

bool TRPC::SendKey(const std::string& keyText) {
  if (State() != rsConnected) return false;
  // Refused here rather than after the packet has left: the receiver would
  // have to drop the connection. (A server sends the same key to every
  // client: the key schedule is worked out once for it.)
  thread_local std::string lastUsable;
  if (!keyText.empty() && keyText != lastUsable) {
    TBlowFish probe;
    if (!probe.SetKey(keyText)) return false;
    lastUsable = keyText;
  }
  std::unique_ptr<TRPCData> packet = TRPCDataKey::Create(keyText);
  return Queue(packet, false, erRPCPingSend, rpctext::PingSend);
}

bool TRPC::IsValidClient(uint32_t session) const {
  if (session == 0) return false;
  if (fListener) return fListener->IsValidClient(session);
  return std::find(fOwners.begin(), fOwners.end(), session) != fOwners.end();
}

void TRPC::AddOwner(uint32_t handle) {
  if (handle != 0 && std::find(fOwners.begin(), fOwners.end(), handle) == fOwners.end()) fOwners.push_back(handle);
}

void TRPC::RemoveOwner(uint32_t handle) { std::erase(fOwners, handle); }

size_t TRPC::ReceiveQueueCount() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fReceiveQueue.size();
}

size_t TRPC::SendQueueCount() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fSendQueue.size();
}

bool TRPC::SendPending() const {
  std::lock_guard<std::mutex> guard(fLock);
  return !fSendQueue.empty() || fWritePending.load();
}

size_t TRPC::SendQueueBytes() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fSendBytes;
}

size_t TRPC::PeakQueueBytes() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fPeakBytes;
}

bool TRPC::ReadPaused() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fReadPaused;
}

void TRPC::SetPacketLimit(uint32_t bytes) { fSock->Receiver->SetMaxLength(bytes); }

uint32_t TRPC::PacketLimit() const { return fSock->Receiver->MaxLength(); }

TRPCHandler TRPC::HandlerOf(const TRPCData& packet) const {
  const int function = packet.Function();
  if (function < fFirst || function > fLast || static_cast<size_t>(function - fFirst) >= fHandlers.size()) return {};
  return fHandlers[static_cast<size_t>(function - fFirst)];
}

bool TRPC::DispatchNow(TRPCData& packet) {
  if (packet.Kind() != pkNotification) return false;
  TRPCHandler handler = HandlerOf(packet);
  if (!handler) {
    SetLastErr(erRPCUnknownTag, 0, fmt::sprintf(rpctext::UnknownTag, packet.Tag(), ""));
    return false;
  }
  TRPCData* previous = fCurrent;
  fCurrent = &packet;
  bool ok = true;
  try {
    handler(*this, packet, nullptr);
  } catch (const std::exception& e) {
    SetLastErr(erRPCNotifyException, 0, fmt::sprintf(rpctext::NotifyException, packet.Function(), e.what()));
    ok = false;
  }
  fCurrent = previous;
  return ok;
}

void TRPC::DispatchProc(uint32_t msg) {
  if (msg != UM_RPCNOTIFY && msg != UM_RPCREQUEST && msg != UM_RPCREPLY) return;  // 0x809 only wakes
  if (fListener) return DispatchRound();
  if (fHeld) {
    ++fHeldWakes;
    return;
  }
  if (std::unique_ptr<TRPCData> packet = TakeReceived()) Dispatch(std::move(packet));
}

void TRPC::DispatchRound() {
  // What turns left unused is kept only up to one packet of the largest
  // size: a flood of small packets earns no free pass for a large one.
  fTurnBytes = std::min<size_t>(fTurnBytes, kRPCMaxPacket) + kRoundBytes;
  for (int n = 0; n < kDispatchRound && !fHeld; ++n) {
    // A large one taken still counts as read ahead until its gate lets it
    // go: the next is not read while it may yet go back to the queue.
    std::unique_ptr<TRPCData> packet = TakeReceived(fTurnBytes, true);
    if (!packet) break;  // none, or the head waits for more turns
    const uint32_t length = packet->Length();
    if (length > kRPCLargePacket) {
      if (fLargeGate && !fLargeGate(*packet)) {
        PutBack(std::move(packet));
        break;
      }
      LargeLetGo();
    }
    fTurnBytes -= length;
    Dispatch(std::move(packet));
    Uncount(length);
  }
  if (fHeld) {
    fRoundHeld = true;  // still announced: nothing is posted until Resume
    return;
  }
  fRoundAnnounced = false;
  bool more;
  {
    std::lock_guard<std::mutex> guard(fLock);
    more = !fReceiveQueue.empty();
  }
  if (!more) fTurnBytes = 0;  // an idle connection saves no turns
  // The next round waits behind everything posted meanwhile.
  if (more && !fRoundAnnounced.exchange(true)) PostMsg(fDispatch->Handle(), UM_RPCNOTIFY);
}

std::unique_ptr<TRPCData> TRPC::TakeReceived(size_t most, bool keepLarge) {
  std::unique_ptr<TRPCData> packet;
  bool resume = false;
  {
    std::lock_guard<std::mutex> guard(fLock);
    if (fReceiveQueue.empty() || fReceiveQueue.front()->Length() > most) return nullptr;
    packet = std::move(fReceiveQueue.front());
    fReceiveQueue.pop_front();
    fReceiveBytes -= packet->Length();
    if (packet->Length() > kRPCLargePacket && !keepLarge) --fLargeQueued;
    resume = ResumeDueLocked();
  }
  if (resume) PostMsg(fSocketWnd.load(), UM_RESUMEREAD);
  return packet;
}

void TRPC::LargeLetGo() {
  bool resume = false;
  {
    std::lock_guard<std::mutex> guard(fLock);
    if (fLargeQueued > 0) --fLargeQueued;  // a close meanwhile has cleared it
    resume = ResumeDueLocked();
  }
  if (resume) PostMsg(fSocketWnd.load(), UM_RESUMEREAD);
}

void TRPC::PutBack(std::unique_ptr<TRPCData> packet) {
  // A large one was taken still counted as read ahead (TakeReceived).
  std::lock_guard<std::mutex> guard(fLock);
  fReceiveBytes += packet->Length();
  fReceiveQueue.push_front(std::move(packet));
}

void TRPC::Uncount(size_t bytes) {
  if (!fListener) return;
  size_t released;
  {
    // A close has released everything counted already.
    std::lock_guard<std::mutex> guard(fLock);
    released = std::min(bytes, fCounted);
    fCounted -= released;
  }
  if (released > 0) fListener->CountQueued(-static_cast<int64_t>(released));
}

void TRPC::ResumeDispatch() {
  if (!fHeld) return;
  fHeld = false;
  if (fListener) {
    if (std::exchange(fRoundHeld, false)) PostMsg(fDispatch->Handle(), UM_RPCNOTIFY);
    return;
  }
  // Each announcement takes the queue's head, so the order stays the queue's.
  for (; fHeldWakes > 0; --fHeldWakes) PostMsg(fDispatch->Handle(), UM_RPCNOTIFY);
}

void TRPC::Dispatch(std::unique_ptr<TRPCData> packet) {
  const uint16_t kind = packet->Kind();
  const int function = packet->Function();
  TRPCHandler handler = HandlerOf(*packet);
  std::unique_ptr<TRPCData> reply;
  if (kind == pkRequest) reply = TRPCData::Create(static_cast<uint16_t>(function | pkReply), 0);
  fCurrent = packet.get();
  if (handler && kind != pkReply) {
    try {
      handler(*this, *packet, reply.get());
    } catch (const std::exception& e) {
      if (kind == pkRequest)
        DoError(erRPCCallException, 0, fmt::sprintf(rpctext::CallException, function, e.what()));
      else
        DoError(erRPCNotifyException, 0, fmt::sprintf(rpctext::NotifyException, function, e.what()));
    }
  }
  fCurrent = nullptr;
  packet.reset();
  if (!reply || State() != rsConnected) return;
  if (PaddedLength(reply->Length()) > kRPCMaxPacket) {
    // The asker still gets its (empty) answer; the oversized one never leaves.
    DoError(erRPCPacketTooLarge, 0, fmt::sprintf(rpctext::PacketTooLarge, reply->Length(), kRPCMaxPacket));
    reply = TRPCData::Create(static_cast<uint16_t>(function | pkReply), 0);
  }
  Queue(reply, true, erRPCReplySend, rpctext::ReplySend);
}

// ---------------------------------------------------------------------------
// Socket thread: opening

bool TRPC::IsOpen() const { return fSock->Socket >= 0; }

std::string TRPC::Elapsed() const { return FormatDuration(static_cast<double>(SteadyMs() - fSock->StartMs) / 86400000.0); }

void TRPC::Post(int32_t subCode, const std::string& text) {
  if (fHookId == 0) return;
  THooks* hub = fHub ? fHub : MainHub();
  if (hub) hub->PostFrom(this, fHookId | subCode, 0, text);
}

bool TRPC::OpenWindow(const char* name) {
  fSock->Window = std::make_unique<TMsgTarget>(
      [this](uint32_t msg, uintptr_t w, intptr_t l) { SocketProc(msg, w, l); }, name);
  fSock->Window->SetExceptionHandler([](const std::string& what, uint32_t, uintptr_t, intptr_t) {
    DoError(erRPCSocketWindow, 0, fmt::sprintf(rpctext::SocketWindow, what));
  });
  fSocketWnd = fSock->Window->Handle();
  return fSocketWnd.load() != 0;
}

void TRPC::ConnectStep(int error) {
  TSocketSide& s = *fSock;
  try {
    if (State() == rsClosed) {
      s.StartMs = SteadyMs();
      s.SendKeyed = false;
      s.Receiver->ClearKey();
      s.Receiver->Reset();
      s.Receiver->SetPeerName(fHost);
      fState = rsResolving;
      if (!OpenWindow("TRPC.WinSockWndProc")) {
        SetApiCallError(erRPCConnectWindow, 0, "CreateWindowEx");
        CloseStep(true);
        return;
      }
      Post(rcProgress, fmt::sprintf("Resolving \"%s\"", fHost));
      if (!ParseDottedIPv4(fHost, s.Address)) {
        s.Lookup = StartHostLookup(fHost, fSocketWnd.load(), UM_HOSTRESOLVED);
        if (s.Lookup == 0) Fail(erRPCResolveStart, fmt::sprintf(rpctext::ResolveError, fHost, errno));
        return;  // the look-up's result comes back here
      }
      fState = rsResolved;
    } else if (State() == rsResolving) {
      const uint32_t lookup = s.Lookup;
      s.Lookup = 0;
      std::vector<in_addr> addresses;
      int lookupError = error;
      if (error != 0 || !TakeHostLookup(lookup, addresses, lookupError)) {
        Fail(erRPCResolve, fmt::sprintf(rpctext::ResolveError, fHost, lookupError));
        return;
      }
      s.Address = addresses.front();
      fState = rsResolved;
    }

    if (State() == rsResolved) {
      s.Socket = OpenTcpSocket();
      if (s.Socket < 0) {
        SetApiCallError(erRPCConnectSocket, 0, "Socket");
        CloseStep(true);
        return;
      }
      const sockaddr_in any = MakeSockAddr(in_addr{htonl(INADDR_ANY)}, 0);
      if (::bind(s.Socket, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        SetApiCallError(erRPCConnectBind, 0, "Bind");
        CloseStep(true);
        return;
      }
      const int one = 1;
      ::setsockopt(s.Socket, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
      s.Events = std::make_unique<TSocketEvents>(s.Socket, [this](int event) { OnSocketEvent(event); });
      fState = rsConnecting;
      Post(rcProgress, fmt::sprintf("Connecting to \"%s\"", fHost));
      const sockaddr_in to = MakeSockAddr(s.Address, fPort);
      if (::connect(s.Socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (errno != EINPROGRESS) {
          Fail(erRPCConnectCall, fmt::sprintf(rpctext::ConnectError, fHost, errno));
          return;
        }
        s.TcpConnecting = true;
        s.Events->WatchWrite(true);  // the connect attempt ends in write readiness
        return;
      }
      error = 0;
    }

    if (State() == rsConnecting) {
      s.TcpConnecting = false;
      if (error != 0) {
        Fail(erRPCConnectEvent, fmt::sprintf(rpctext::ConnectError, fHost, error));
        return;
      }
      s.Events->WatchWrite(false);
      StartTls(false);
    }
  } catch (const std::exception& e) {
    Fail(erRPCConnectException, fmt::sprintf(rpctext::ConnectException, fHost, e.what()));
  }
}

void TRPC::AcceptStep(int socket) {
  TSocketSide& s = *fSock;
  try {
    fState = rsAccepting;
    s.Socket = socket;
    Post(rcProgress, "Accepting connection");
    s.StartMs = SteadyMs();
    s.SendKeyed = false;
    s.Receiver->ClearKey();
    s.Receiver->Reset();
    s.Receiver->SetPeerName(fHost);
    if (!OpenWindow("TRPC.WinSockWndProc")) {
      SetApiCallError(erRPCAcceptWindow, 0, "CreateWindowEx");
      CloseStep(true);
      return;
    }
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0) fPort = ntohs(peer.sin_port);
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    s.Events = std::make_unique<TSocketEvents>(socket, [this](int event) { OnSocketEvent(event); });
    StartTls(true);
  } catch (const std::exception& e) {
    Fail(erRPCAcceptException, fmt::sprintf(rpctext::AcceptException, e.what()));
  }
}

bool TRPC::StartTls(bool server) {
  TSocketSide& s = *fSock;
  s.Tls = TTlsChannel::Create(server ? TTlsChannel::tsServer : TTlsChannel::tsClient, fHost);
  if (!s.Tls) {
    CloseStep(true);
    return false;
  }
  s.Window->SetTimer(kHandshakeTimer, TlsHandshakeTimeoutMs());
  s.Events->WatchRead(true);
  return server || DriveHandshake();  // the client speaks first
}

bool TRPC::DriveHandshake() {
  TSocketSide& s = *fSock;
  const int rc = s.Tls->Handshake();
  if (!FlushOut()) {
    if (!IsOpen()) return false;
  }
  if (rc < 0) {
    CloseStep(true);
    return false;
  }
  UpdateWriteWatch();
  if (rc == 0) return false;
  s.Window->KillTimer(kHandshakeTimer);
  if (!fListener) {
    const std::string key = fmt::sprintf("%s:%d", fHost, fPort);
    switch (CheckPin(key, s.Tls->PeerFingerprint())) {
      case TPinCheck::FirstUse:
      case TPinCheck::Match:
        break;
      case TPinCheck::Mismatch:
        Fail(erTlsPinMismatch, fmt::sprintf(rpctext::TlsPinMismatch, key, key, PinFilePath()));
        return false;
      case TPinCheck::Failed:
        CloseStep(true);
        return false;
    }
  }
  Connected();
  return IsOpen();
}

void TRPC::Connected() {
  fSock->Sending.reset();
  fSock->SendPos = 0;
  fSock->SendCounted = 0;
  fState = rsConnected;
  if (fListener)
    Post(rcConnected, fmt::sprintf("Connection from %s", fHost));
  else
    Post(rcConnected, fmt::sprintf("Connected to \"%s\"", fHost));
  DoWrite();  // a reply queued meanwhile
}

// ---------------------------------------------------------------------------
// Socket thread: events, receiving, sending

void TRPC::SocketProc(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  switch (msg) {
    case UM_HOSTRESOLVED:
      if (State() == rsResolving && static_cast<uint32_t>(wParam) == fSock->Lookup)
        ConnectStep(static_cast<int>(lParam));
      break;
    case UM_SENDPENDING:
      if (State() == rsConnected) DoWrite();
      break;
    case UM_RESUMEREAD:
      ResumeReading();
      break;
    case WM_TIMER_MSG:
      if (wParam == kHandshakeTimer) {
        fSock->Window->KillTimer(kHandshakeTimer);
        if (IsOpen() && State() != rsConnected)
          Fail(erTlsTimeout, fmt::sprintf(rpctext::TlsTimeout, fHost, (TlsHandshakeTimeoutMs() + 999) / 1000));
      }
      break;
    default:
      break;
  }
}

void TRPC::OnSocketEvent(int event) {
  if (event == seWrite) {
    if (fSock->TcpConnecting) {
      ConnectStep(PendingSocketError(fSock->Socket));
      return;
    }
    try {
      if (State() == rsConnected) {
        DoWrite();
      } else if (FlushOut()) {
        UpdateWriteWatch();
      }
    } catch (const std::exception& e) {
      Fail(erRPCWriteException, fmt::sprintf(rpctext::WriteException, fHost, e.what()));
    }
    return;
  }
  try {
    DoRead();
  } catch (const std::exception& e) {
    Fail(erRPCReadException, fmt::sprintf(rpctext::ReadException, fHost, e.what()));
  }
}

void TRPC::DoRead() {
  TSocketSide& s = *fSock;
  if (!IsOpen() || !s.Tls) return;
  // Bytes at a packet's start most likely complete a small packet for the
  // dispatch thread; waking it now lets its wake-up, the slowest step of the
  // way, overlap with reading and framing.
  if (s.Receiver->Pending() == 0 && s.Tls->HandshakeDone() && fDispatch) WakeTargetThread(fDispatch->Handle());
  uint8_t buffer[kChunk];
  const ssize_t n = ::recv(s.Socket, buffer, sizeof buffer, 0);
  if (n < 0) {
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) return;
    if (IsLostError(error))
      HandleClose(error);
    else
      Fail(erRPCReceive, fmt::sprintf(rpctext::Receive, fHost, error));
    return;
  }
  if (n == 0) {
    HandleClose(0);
    return;
  }
  s.Tls->PutInput(buffer, static_cast<size_t>(n));
  if (!s.Tls->HandshakeDone() && !DriveHandshake()) return;
  ReadPlain();
}

void TRPC::ReadPlain() {
  TSocketSide& s = *fSock;
  while (!s.ReadPaused && !PauseForSendBacklog()) {
    if (fListener && !s.Admitted) {
      // A large packet's body is read only once it may be queued.
      const uint32_t expected = s.Receiver->Expected();
      if (expected > kRPCLargePacket) {
        if (!AdmitLarge(expected)) break;
        s.Admitted = true;
      }
    }
    size_t room = 0;
    uint8_t* span = s.Receiver->NextSpan(4 * kChunk, room);
    const int n = s.Tls->Read(span, room);
    if (n == 0) break;
    if (n == -2) {
      HandleClose(0);
      return;
    }
    if (n < 0) {
      CloseStep(true);
      return;
    }
    fBytesReceived += n;
    if (!s.Receiver->Commit(static_cast<size_t>(n))) {
      if (IsOpen()) CloseStep(true);
      return;
    }
    if (!IsOpen()) return;
  }
  if (s.Tls->OutputPending() != 0) {
    FlushOut();
    if (IsOpen()) UpdateWriteWatch();
  }
}

void TRPC::ResumeReading() {
  TSocketSide& s = *fSock;
  {
    std::lock_guard<std::mutex> guard(fLock);
    fResumePosted = false;
    // Whoever filled a queue again since the resume was asked for asks again.
    if (!fReadPaused || !ReadMayGoOnLocked()) return;
    fReadPaused = false;
  }
  s.ReadPaused = false;
  if (!IsOpen() || !s.Events || !s.Tls) return;
  s.Events->WatchRead(true);
  // What the channel holds already is read now: the socket may have
  // nothing more to say.
  ReadPlain();
}

bool TRPC::ResumeDueLocked() {
  if (!fReadPaused || fResumePosted || !ReadMayGoOnLocked()) return false;
  fResumePosted = true;
  return true;
}

bool TRPC::ReadMayGoOnLocked() const {
  return fReceiveQueue.size() <= kReceiveMostPackets / 2 && fReceiveBytes <= kReceiveMostBytes / 2 &&
         fSendBytes <= kSendPauseBytes / 2 && fLargeQueued == 0;
}

void TRPC::PauseReading() {
  fSock->ReadPaused = true;
  if (fSock->Events) fSock->Events->WatchRead(false);
}

bool TRPC::PauseForSendBacklog() {
  if (!fListener) return false;
  {
    std::lock_guard<std::mutex> guard(fLock);
    if (fSendBytes < kSendPauseBytes) return false;
    fReadPaused = true;
  }
  PauseReading();
  return true;
}

bool TRPC::AdmitLarge(uint32_t length) {
  {
    // One large packet read ahead at most: the next waits until the
    // dispatch has taken it (TakeReceived then asks for reading again).
    std::lock_guard<std::mutex> guard(fLock);
    if (fLargeQueued > 0) {
      fReadPaused = true;
      PauseReading();
      return false;
    }
  }
  // The listener wakes the connection once the others' queues have room.
  if (!fListener->ReserveQueued(length, fSocketWnd.load())) {
    {
      std::lock_guard<std::mutex> guard(fLock);
      fReadPaused = true;
    }
    PauseReading();
    return false;
  }
  std::lock_guard<std::mutex> guard(fLock);
  fCounted += length;
  return true;
}

bool TRPC::PacketReceived(std::unique_ptr<TRPCData> packet) {
  const uint16_t kind = packet->Kind();
  const uint32_t length = packet->Length();
  // An admitted large packet is counted already; one that is not queued is not.
  const bool counted = std::exchange(fSock->Admitted, false);
  const bool queued = kind == pkRequest || kind == pkReply || kind == pkNotification;
  if (counted && !queued) Uncount(length);
  if (kind == pkKey) {
    if (!fSock->Receiver->SetKey(packet->GetStr())) {
      SetLastErr(erRPCReceive, 0, fmt::sprintf(rpctext::BadKey, fHost));
      return false;
    }
    return true;
  }
  uint32_t msg;
  if (kind == pkRequest)
    msg = UM_RPCREQUEST;
  else if (kind == pkReply)
    msg = UM_RPCREPLY;
  else if (kind == pkNotification)
    msg = UM_RPCNOTIFY;
  else
    return true;  // pings and unknown kinds are dropped
  bool pause = false;
  const bool count = fListener && !counted;
  {
    std::lock_guard<std::mutex> guard(fLock);
    fReceiveBytes += length;
    if (length > kRPCLargePacket) ++fLargeQueued;
    if (count) {
      // Counted before it is published: a dispatch round under way may take
      // it and release its bytes the moment the lock is let go.
      fListener->CountQueued(length);
      fCounted += length;
    }
    fPeakBytes = std::max(fPeakBytes, fSendBytes + fReceiveBytes);
    if (msg == UM_RPCNOTIFY)
      fReceiveQueue.push_back(std::move(packet));
    else
      fReceiveQueue.push_front(std::move(packet));
    if (fListener && !fReadPaused &&
        (fReceiveQueue.size() >= kReceiveMostPackets || fReceiveBytes >= kReceiveMostBytes))
      pause = fReadPaused = true;
  }
  NotePublished(*this, false, length);
  if (pause) PauseReading();
  // An accepted connection announces a round only when none is announced.
  if (fListener && fRoundAnnounced.exchange(true)) return true;
  if (!fDispatch || !PostMsg(fDispatch->Handle(), msg)) {
    SetApiCallError(erRPCAnnounce, 0, "PostMessage");
    return false;
  }
  // No yield here. The dispatch thread wakes on a processor of its own; a
  // yield would only hand this one to whatever else is runnable (on Linux
  // that is any thread, not just one of equal priority), and on a busy
  // machine the socket thread then waits a whole time slice while the
  // answer it must carry is already queued.
  return true;
}

bool TRPC::FlushOut() {
  TSocketSide& s = *fSock;
  for (;;) {
    if (s.OutPos == s.OutLen) {
      s.OutPos = s.OutLen = 0;
      if (!s.Tls || s.Tls->OutputPending() == 0) return true;
      if (s.Out.empty()) s.Out.resize(kOutBuffer);
      s.OutLen = s.Tls->TakeOutput(s.Out.data(), s.Out.size());
      if (s.OutLen == 0) return true;
    }
    const ssize_t n = ::send(s.Socket, s.Out.data() + s.OutPos, s.OutLen - s.OutPos, MSG_NOSIGNAL);
    if (n > 0) {
      s.OutPos += static_cast<size_t>(n);
      continue;
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) return false;
    if (IsLostError(error))
      HandleClose(error);
    else
      Fail(erRPCSend, fmt::sprintf(rpctext::Send, fHost, error));
    return false;
  }
}

void TRPC::DoWrite() {
  TSocketSide& s = *fSock;
  bool overflow;
  {
    std::lock_guard<std::mutex> guard(fLock);
    overflow = fSendOverflow;
  }
  if (overflow) {
    // What waited is freed already (QueueNow); the connection goes too.
    Fail(erRPCSend, fmt::sprintf(rpctext::SendBacklog, fHost, fListener ? fListener->SendLimit() : 0));
    return;
  }
  size_t written = 0;
  bool more = false;  // stopped by the budget, not by the socket or the queue
  bool resume = false;  // reading paused for what waited to be sent may go on
  while (IsOpen()) {
    if (!FlushOut()) break;
    if (written >= kWriteBudget) {
      more = true;
      break;
    }
    if (!s.Sending) {
      {
        std::lock_guard<std::mutex> guard(fLock);
        if (fSendQueue.empty()) break;
        s.Sending = std::move(fSendQueue.front());
        fSendQueue.pop_front();
        fWritePending = true;  // under the lock: never both empty and unflagged
        s.SendCounted = s.Sending->Length();
        fSendBytes -= s.SendCounted;
        resume = resume || ResumeDueLocked();
      }
      s.SendPos = 0;
      s.SendLength = s.Sending->PadLength();
    }
    const uint32_t length = s.SendLength;
    const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(length - s.SendPos, kChunk));
    // Enciphered a chunk at a time, just before it goes (kChunk is whole blocks).
    if (s.SendKeyed) s.SendCipher.EncryptCBC(s.Sending->Data() + s.SendPos, chunk);
    if (!s.Tls->Write(s.Sending->Data() + s.SendPos, chunk)) {
      CloseStep(true);
      return;
    }
    s.SendPos += chunk;
    written += chunk;
    fBytesSent += chunk;
    if (s.SendPos == length) {
      if (auto* key = dynamic_cast<TRPCDataKey*>(s.Sending.get())) {
        // Everything after the key packet goes out under the new key.
        s.SendKeyed = !key->KeyText().empty();
        if (s.SendKeyed) s.SendCipher.SetKey(key->KeyText());
      }
      // Its header may be enciphered by now: what was counted is released.
      s.Sending.reset();
      Uncount(std::exchange(s.SendCounted, 0));
    }
  }
  if (!IsOpen()) return;
  if (resume) PostMsg(fSocketWnd.load(), UM_RESUMEREAD);
  if (more)
    s.Events->WatchWrite(true);  // the next write readiness goes on
  else
    UpdateWriteWatch();
}

void TRPC::UpdateWriteWatch() {
  TSocketSide& s = *fSock;
  fWritePending = s.Sending || s.OutPos < s.OutLen || (s.Tls && s.Tls->OutputPending() != 0);
  if (!s.Events) return;
  bool pending = s.TcpConnecting || s.OutPos < s.OutLen || (s.Tls && s.Tls->OutputPending() != 0);
  if (!pending && State() == rsConnected) {
    std::lock_guard<std::mutex> guard(fLock);
    pending = s.Sending || !fSendQueue.empty();
  }
  s.Events->WatchWrite(pending);
}

// ---------------------------------------------------------------------------
// Socket thread: closing

void TRPC::HandleClose(int error) {
  if (error != 0)
    SetLastErr(erRPCClosed, 0, fmt::sprintf(rpctext::Lost, fHost, Elapsed(), error));
  else
    SetLastErr(erRPCClosed, 0, fmt::sprintf(rpctext::Closed, fHost, Elapsed()));
  CloseStep(true);
}

void TRPC::Fail(uint16_t code, const std::string& text) {
  SetLastErr(code, 0, text);
  CloseStep(true);
}

void TRPC::CloseStep(bool report) {
  TSocketSide& s = *fSock;
  if (State() == rsClosed && !s.Window && s.Socket < 0) return;  // closed already: announce once
  fState = rsClosed;
  if (fDispatch) PostMsg(fDispatch->Handle(), UM_RPCCLOSED);
  if (s.Lookup != 0) CancelHostLookup(s.Lookup);
  s.Lookup = 0;
  s.TcpConnecting = false;
  if (s.Tls && s.Socket >= 0 && s.Tls->HandshakeDone()) {
    // A polite close notice, if the socket takes it at once.
    s.Tls->Close();
    uint8_t notice[512];
    const size_t n = s.Tls->TakeOutput(notice, sizeof notice);
    if (n > 0) (void)::send(s.Socket, notice, n, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  s.Events.reset();
  CloseSocket(s.Socket);
  s.Socket = -1;
  fSocketWnd = 0;
  if (s.Window) s.Window->KillTimer(kHandshakeTimer);
  s.Window.reset();  // may be the window whose procedure runs now
  s.Tls.reset();
  s.Receiver->Reset();
  s.Sending.reset();
  s.SendCounted = 0;
  s.OutPos = s.OutLen = 0;
  size_t released;
  {
    std::lock_guard<std::mutex> guard(fLock);
    fWritePending = false;
    fReceiveQueue.clear();
    fSendQueue.clear();
    fReceiveBytes = fSendBytes = 0;
    fLargeQueued = 0;
    released = std::exchange(fCounted, 0);
    fReadPaused = fResumePosted = fSendOverflow = false;
  }
  if (fListener && released > 0) fListener->CountQueued(-static_cast<int64_t>(released));
  s.ReadPaused = false;
  s.Admitted = false;
  const std::string error = ErrorRecToStr(LastErr());
  if (fListener) {
    if (THooks* hub = fListener->Hub()) hub->PostFrom(this, rcAcceptedClosed, fHandle, error);
  } else {
    Post(rcClosed, report ? error : std::string());
  }
}

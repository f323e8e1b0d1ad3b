#include "rpc/RPCListener.h"

#include <QObject>
#include <QTimer>
#include <fmt/printf.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "core/BinarySearch.h"
#include "core/FreedMemory.h"
#include "core/HookIds.h"
#include "core/LocalAddresses.h"
#include "core/PortList.h"
#include "core/Resolver.h"
#include "core/Sockets.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "rpc/RPCErrors.h"
#include "rpc/SocketThread.h"
#include "rpc/TlsChannel.h"

namespace {

constexpr uint32_t UM_WATCHAGAIN = 0x802;  // listener window: watch socket wParam again
// Connections the kernel holds while the server thread is busy: a class
// starting at once (a hundred clients after a network outage) must not have
// its connects dropped and retried until their handshakes time out.
constexpr int kBacklog = 128;
// Queues that held this much at once leave enough free heap to hand back.
constexpr size_t kLargeBacklogBytes = 1024 * 1024;
// Accepted connections that may wait for their turn at once (fAcceptWait);
// beyond them a connection told to wait is closed.
constexpr size_t kMostWaiting = 4 * kBacklog;
// Connections taken up past a bound only to be told so: each costs a
// handshake, so only this many at once, and each for this long at most.
constexpr size_t kMostRefusing = 32;
constexpr std::chrono::seconds kRefusingFor{10};
// A connection told that its time is up is closed once the notice has
// left, or after this long at the most.
constexpr std::chrono::seconds kToldFor{2};
// How often the connections before logon are looked at: closes come this
// much after they are due at the most.
constexpr int kSweepMs = 100;
// Connections whose freeing hands the heap back: this many fewer than the
// most that were open at once (a burst of held connections gone).
constexpr size_t kClosedBeforeTrim = 64;

}  // namespace

// One entry of the ports text, with its host looked up before the listening
// step (look-ups may block; the socket thread must not).
struct TRPCServer::TEntry {
  TPortRec Port;
  std::string Text;
  in_addr Address{};
  int LookupError = 0;
};

TRPCServer::TRPCServer(THooks* serverHub) : fHub(serverHub), fTurns(std::make_unique<QObject>()) {
  GetLocalAddresses(fLocalAddresses);
  if (fHub) fHub->AddHook(shListener, this, &TRPCServer::HookEvent);
}

TRPCServer::~TRPCServer() {
  Stop();
  fTurns.reset();  // no turn comes any more, no sweep
  fSweep = nullptr;
  for (const TWaiting& waiting : fWaiting) CloseSocket(waiting.Socket);
  fConnections.clear();  // each closes on the socket thread and is freed here
  fReleasing.clear();
  if (fHub) fHub->RemoveHook(this, &TRPCServer::HookEvent);
}

void TRPCServer::SetAcceptAll(bool all) {
  fAcceptAll = all;
  ShowStatus(4, all ? kAcceptAllText : kAcceptLocalText);
}

void TRPCServer::SetHandlers(int first, int last, std::vector<TRPCHandler> table) {
  fFirst = first;
  fLast = last;
  fHandlers = std::move(table);
}

void TRPCServer::ShowStatus(int32_t data, const std::string& text) {
  if (fHub) fHub->FireFrom(this, ssStatus, data, text);
}

void TRPCServer::ShowError(const TDoErrorRec& rec) {
  if (fHub) fHub->FireFrom(this, ssError, 0, ErrorRecToStr(rec));
}

void TRPCServer::SetShowError(uint16_t code, const std::string& text) {
  SetLastErr(code, 0, text);
  ShowError(LastErr());
}

// ---------------------------------------------------------------------------
// Starting and stopping (server thread, steps on the socket thread)

bool TRPCServer::Start() {
  if (fListening) Stop();
  fListenError = {};
  if (!PrepareServerTls()) {
    fListenError = LastErr();
    ShowError(LastErr());
    return false;
  }
  std::vector<TPortRec> ports;
  ParsePortList(fPorts, ports);
  std::vector<TEntry> entries;
  for (const TPortRec& port : ports) {
    TEntry entry;
    entry.Port = port;
    entry.Text = PortRecToStr(port);
    entry.Address.s_addr = htonl(INADDR_ANY);
    if (!port.Host.empty() && !ParseDottedIPv4(port.Host, entry.Address)) {
      std::vector<in_addr> found;
      if (ResolveHostNow(port.Host, found, entry.LookupError))
        entry.Address = found.front();
    }
    entries.push_back(std::move(entry));
  }
  return CallOnWinSockThread([this, &entries] { return ListenStep(entries); }, "TRPCServer.Start") != 0;
}

int32_t TRPCServer::ListenStep(std::vector<TEntry>& entries) {
  if (!fWindow) {
    fWindow = std::make_unique<TMsgTarget>([this](uint32_t msg, uintptr_t w, intptr_t) { ListenerProc(msg, w); },
                                           "TRPCServer.WinSockWndProc");
    fWindow->SetExceptionHandler([this](const std::string& what, uint32_t msg, uintptr_t, intptr_t) {
      SetShowError(erRPCListenerWindow, fmt::sprintf(rpctext::ListenerWindow, msg, what));
    });
  }
  std::string failed, good;
  auto note = [](std::string& list, const std::string& text) { list += (list.empty() ? "" : ";") + text; };
  for (const TEntry& entry : entries) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) {
      SetShowError(erListenSocket, fmt::sprintf(rpctext::ListenSocket, errno));
      note(failed, entry.Text);
      break;  // no socket at all: the next entries would fail alike
    }
    if (entry.LookupError != 0) {
      SetShowError(erListenResolve, fmt::sprintf(rpctext::ListenResolve, entry.Text, entry.LookupError));
      ::close(s);
      note(failed, entry.Text);
      continue;
    }
    // A restarted server must get its port back while old connections linger.
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in address = MakeSockAddr(entry.Address, static_cast<uint16_t>(entry.Port.Port));
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      SetShowError(erListenBind, fmt::sprintf(rpctext::ListenBind, entry.Text, errno));
      ::close(s);
      note(failed, entry.Text);
      continue;
    }
    if (::listen(s, kBacklog) != 0) {
      SetShowError(erListenListen, fmt::sprintf(rpctext::ListenListen, entry.Text, errno));
      ::close(s);
      note(failed, entry.Text);
      continue;
    }
    auto events = std::make_unique<TSocketEvents>(s, [this, s](int) {
      // One event per waiting connection: quiet until the server thread took it.
      for (size_t i = 0; i < fSockets.size(); ++i)
        if (fSockets[i].Socket == s) fEvents[i]->WatchRead(false);
      if (fHub) fHub->PostFrom(this, slAcceptWaiting, s);
    });
    events->WatchRead(true);
    if (fSockets.empty()) {
      std::lock_guard<std::mutex> guard(fFirstLock);
      fFirstBound = entry.Address.s_addr == htonl(INADDR_ANY) ? std::string() : DottedIPv4(entry.Address);
      fFirstPort = entry.Port.Port;
    }
    fSockets.push_back(TSocketRec{s, entry.Port.Port, entry.Text});
    fEvents.push_back(std::move(events));
    ShowStatus(4, fmt::sprintf("Connect to the local server using %s", entry.Text));
    note(good, entry.Text);
  }
  if (!fSockets.empty()) {
    fListening = true;
    if (!failed.empty()) {
      const std::string text = fmt::sprintf(rpctext::ListenSome, failed, good);
      DoError(erListenSome, 0, text);
      SetShowError(erListenSome, text);
      fListenError = LastErr();
    }
    return 1;
  }
  const std::string text = fmt::sprintf(rpctext::ListenNone, failed.empty() ? fPorts : failed);
  DoError(erListenNone, 0, text);
  SetShowError(erListenNone, text);
  fListenError = LastErr();
  return 0;
}

void TRPCServer::Stop() {
  if (!fListening && !fWindow) return;
  CallOnWinSockThread(
      [this] {
        StopStep();
        return 1;
      },
      "TRPCServer.Stop");
}

bool TRPCServer::FirstListener(std::string& boundAddress, int& port) const {
  std::lock_guard<std::mutex> guard(fFirstLock);
  boundAddress = fFirstBound;
  port = fFirstPort;
  return fFirstPort != 0;
}

void TRPCServer::StopStep() {
  if (!fSockets.empty()) {
    fEvents.clear();
    for (const TSocketRec& rec : fSockets) ::close(rec.Socket);
    fSockets.clear();
    {
      std::lock_guard<std::mutex> guard(fFirstLock);
      fFirstBound.clear();
      fFirstPort = 0;
    }
    ShowStatus(4, "Server not accepting connections");
  }
  fWindow.reset();
  fListening = false;
}

void TRPCServer::ListenerProc(uint32_t msg, uintptr_t wParam) {
  if (msg != UM_WATCHAGAIN) return;
  for (size_t i = 0; i < fSockets.size(); ++i)
    if (fSockets[i].Socket == static_cast<int>(wParam)) fEvents[i]->WatchRead(true);
}

// ---------------------------------------------------------------------------
// Accepting and dropping connections (server thread)

void TRPCServer::HookEvent(int32_t code, intptr_t data, const std::string& text) {
  const int32_t sub = (code >> 8) & 0xFF;
  if (sub == 0x80) {
    AcceptStep(static_cast<int>(data));
  } else if (sub == 0x81) {
    TDoErrorRec error;
    StrToErrorRec(text, error);
    DisconnectStep(static_cast<uint32_t>(data), error);
  } else if (sub == 0x82) {
    CommitNow();
  } else if (sub == 0x83) {
    const uint32_t handle = static_cast<uint32_t>(data);
    auto it = std::find_if(fReleasing.begin(), fReleasing.end(),
                           [handle](const std::shared_ptr<TRPC>& c) { return c->Handle() == handle; });
    if (it == fReleasing.end()) return;
    // The packets a peer left unread were freed with its queues, but the
    // heap keeps their pages unless told: after a large backlog, hand them back.
    const bool heldMuch = (*it)->PeakQueueBytes() >= kLargeBacklogBytes;
    fReleasing.erase(it);
    // So do a burst of connections (held before logon, say), each small,
    // once enough of them have gone.
    const bool burstGone = fPeakConnections >= fConnections.size() + fReleasing.size() + kClosedBeforeTrim;
    if (heldMuch || burstGone) {
      ReturnFreedMemory();
      fPeakConnections = fConnections.size() + fReleasing.size();
    }
  }
}

// ---------------------------------------------------------------------------
// Group commit (server thread)

void TRPCServer::SetCommit(std::function<bool()> pending, std::function<bool()> write,
                           std::function<TCommitNotices()> failed) {
  fChangesPending = std::move(pending);
  fWriteChanges = std::move(write);
  fCommitFailed = std::move(failed);
}

bool TRPCServer::HoldPacket(TRPC& connection, std::unique_ptr<TRPCData>& packet, bool front) {
  if (!fHub || !fChangesPending) return false;
  // Asked before taking the list's lock: the server lock is taken first
  // everywhere else.
  const bool pending = fChangesPending();
  std::lock_guard<std::mutex> guard(fHeldLock);
  if (!pending && fHeld.empty()) return false;
  fHeld.push_back({connection.Handle(), std::move(packet), front});
  if (!fCommitQueued) {
    // Behind every request already waiting, so that they share it.
    fCommitQueued = true;
    fHub->PostFrom(this, slCommitHeld, 0);
  }
  return true;
}

void TRPCServer::CommitNow() {
  std::vector<THeldPacket> held;
  {
    std::lock_guard<std::mutex> guard(fHeldLock);
    held.swap(fHeld);
    fCommitQueued = false;
  }
  const bool written = !fWriteChanges || fWriteChanges();
  auto send = [this](uint32_t connection, std::unique_ptr<TRPCData> packet, bool front) {
    auto it = std::find_if(fConnections.begin(), fConnections.end(),
                           [connection](const std::shared_ptr<TRPC>& c) { return c->Handle() == connection; });
    if (it != fConnections.end() && packet) (*it)->SendHeld(std::move(packet), front);
  };
  // What the failed write's clients must know comes before any answer held for it.
  if (!written && fCommitFailed)
    for (auto& [connection, packet] : fCommitFailed()) send(connection, std::move(packet), false);
  for (THeldPacket& h : held) send(h.Connection, std::move(h.Packet), h.Front);
}

size_t TRPCServer::HeldPackets() const {
  std::lock_guard<std::mutex> guard(fHeldLock);
  return fHeld.size();
}

bool TRPCServer::IsLocalPeer(const std::string& dotted) const {
  return dotted == "127.0.0.1" || std::find(fLocalAddresses.begin(), fLocalAddresses.end(), dotted) != fLocalAddresses.end();
}

void TRPCServer::AcceptStep(int listening) {
  // The socket may have been closed (Stop) since the event was posted.
  if (std::none_of(fSockets.begin(), fSockets.end(), [listening](const TSocketRec& r) { return r.Socket == listening; }))
    return;
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  const int s = ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  const int error = errno;
  if (fWindow) PostMsg(fWindow->Handle(), UM_WATCHAGAIN, static_cast<uintptr_t>(listening));
  if (s < 0) {
    if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR && error != ECONNABORTED)
      SetShowError(erListenAccept, fmt::sprintf(rpctext::ListenAccept, error));
    return;
  }
  const std::string address = DottedIPv4(peer.sin_addr);
  if (!fAcceptAll && !IsLocalPeer(address)) {
    ShowStatus(4, fmt::sprintf("Connection from %s refused", address));
    CloseSocket(s);
    return;
  }
  // Decided before anything is done for it: a connection closed at once
  // books no turn and sends nobody away.
  const int waitMs = fAcceptWait ? fAcceptWait(address) : 0;
  if (waitMs < 0 || (waitMs > 0 && fWaiting.size() >= kMostWaiting)) {
    CloseSocket(s);
    return;
  }
  TRefusal refusal = rfNone;
  size_t bound = 0;
  uint32_t sentAway = 0;
  if (HeldBeforeLogon(address) >= fBounds.PerAddress) {
    refusal = rfAddressFull;
    bound = fBounds.PerAddress;
  } else if (fHeldTotal >= fBounds.Total && (sentAway = RoomFor(address)) == 0) {
    refusal = rfServerFull;
    bound = fBounds.Total;
  }
  if (refusal != rfNone) {
    // Telling costs a handshake: not for an address that keeps leaving
    // (waitMs), nor for more than a few at once.
    if (waitMs != 0 || fRefusing >= kMostRefusing) {
      CloseSocket(s);
      return;
    }
    if (fAcceptBook) fAcceptBook(address);
    TakeUp(s, address, refusal, bound);
    return;
  }
  if (sentAway != 0) SendAway(sentAway);
  if (fAcceptBook) fAcceptBook(address);
  if (waitMs > 0) {
    // Its handshake waits for its turn; the timer goes with fTurns. It is
    // held before logon from now on.
    Hold(address);
    fWaiting.push_back({s, address});
    QTimer::singleShot(waitMs, fTurns.get(), [this, s, address] {
      std::erase_if(fWaiting, [s](const TWaiting& w) { return w.Socket == s; });
      Unhold(address);
      TakeUp(s, address);
    });
    return;
  }
  TakeUp(s, address);
}

void TRPCServer::TakeUp(int s, const std::string& address, TRefusal refusal, size_t bound) {
  auto connection = std::make_shared<TRPC>();
  connection->SetHandlers(fFirst, fLast, fHandlers);
  if (!connection->Accept(s, address, this)) {
    ShowError(LastErr());
    return;
  }
  ShowStatus(4, fmt::sprintf("Connection from %s accepted", address));
  const auto now = std::chrono::steady_clock::now();
  TBeforeLogon entry{address, now, now, refusal, bound, TBeforeLogon::sOpen};
  if (refusal != rfNone) {
    ++fRefusing;
    entry.Due = now + kRefusingFor;
  } else {
    Hold(address);
    entry.Due = LogonDue(now);
  }
  fBeforeLogon.emplace(connection->Handle(), std::move(entry));
  SweepWhileHeld();
  fConnections.push_back(std::move(connection));
  fPeakConnections = std::max(fPeakConnections, fConnections.size() + fReleasing.size());
}

// ---------------------------------------------------------------------------
// Connections before logon (server thread)

void TRPCServer::Hold(const std::string& address) {
  ++fHeldFrom[address];
  ++fHeldTotal;
}

void TRPCServer::Unhold(const std::string& address) {
  auto it = fHeldFrom.find(address);
  if (it == fHeldFrom.end()) return;
  if (--it->second == 0) fHeldFrom.erase(it);
  --fHeldTotal;
}

std::chrono::steady_clock::time_point TRPCServer::LogonDue(std::chrono::steady_clock::time_point now) const {
  return fBounds.LogonMs > 0 ? now + std::chrono::milliseconds(fBounds.LogonMs)
                             : std::chrono::steady_clock::time_point::max();
}

void TRPCServer::SweepWhileHeld() {
  if (!fSweep) {
    fSweep = new QTimer(fTurns.get());
    QObject::connect(fSweep, &QTimer::timeout, [this] { SweepBeforeLogon(); });
  }
  if (!fSweep->isActive()) fSweep->start(kSweepMs);
}

size_t TRPCServer::HeldBeforeLogon(const std::string& address) const {
  auto it = fHeldFrom.find(address);
  return it == fHeldFrom.end() ? 0 : it->second;
}

void TRPCServer::ForgetBeforeLogon(uint32_t handle, bool abandoned) {
  auto it = fBeforeLogon.find(handle);
  if (it == fBeforeLogon.end()) return;
  const std::string address = it->second.Address;
  const bool loggedOnBefore = it->second.LoggedOnBefore;
  if (it->second.Refusal != rfNone)
    --fRefusing;
  else
    Unhold(address);
  fBeforeLogon.erase(it);
  if (fBeforeLogon.empty() && fSweep) fSweep->stop();
  if (abandoned && !loggedOnBefore && fAbandoned) fAbandoned(address);
}

TRPCServer::TRefusal TRPCServer::RefusalOf(const TRPC& connection, size_t& bound) const {
  auto it = fBeforeLogon.find(connection.Handle());
  if (it == fBeforeLogon.end()) return rfNone;
  bound = it->second.Bound;
  return it->second.Refusal;
}

void TRPCServer::NoteLoggedOn(const TRPC& connection) { ForgetBeforeLogon(connection.Handle(), false); }

void TRPCServer::NoteLoggedOff(const TRPC& connection) {
  const uint32_t handle = connection.Handle();
  // Held already, or closed (or not ours): nothing to count.
  if (fBeforeLogon.count(handle) != 0 || FindConnection(handle) != &connection) return;
  const auto now = std::chrono::steady_clock::now();
  Hold(connection.Address());
  TBeforeLogon entry{connection.Address(), now, LogonDue(now), rfNone, 0, TBeforeLogon::sOpen};
  entry.LoggedOnBefore = true;
  fBeforeLogon.emplace(handle, std::move(entry));
  SweepWhileHeld();
}

void TRPCServer::CloseWhenSent(const TRPC& connection) {
  auto it = fBeforeLogon.find(connection.Handle());
  if (it == fBeforeLogon.end() || it->second.Stage != TBeforeLogon::sOpen) return;
  it->second.Stage = TBeforeLogon::sTold;
  it->second.Due = std::chrono::steady_clock::now() + kToldFor;
}

bool TRPCServer::HoldsPacketsFor(uint32_t handle) const {
  std::lock_guard<std::mutex> guard(fHeldLock);
  return std::any_of(fHeld.begin(), fHeld.end(), [handle](const THeldPacket& h) { return h.Connection == handle; });
}

uint32_t TRPCServer::RoomFor(const std::string& address) const {
  // The address that holds the most, when it holds more than this one would.
  const size_t own = HeldBeforeLogon(address);
  const std::string* largest = nullptr;
  size_t most = own + 1;
  for (const auto& [from, count] : fHeldFrom)
    if (count > most) {
      most = count;
      largest = &from;
    }
  if (!largest) return 0;
  // Its oldest connection (one waiting for its turn has none to send away).
  uint32_t oldest = 0;
  std::chrono::steady_clock::time_point since = std::chrono::steady_clock::time_point::max();
  for (const auto& [handle, entry] : fBeforeLogon)
    if (entry.Stage == TBeforeLogon::sOpen && entry.Refusal == rfNone && entry.Address == *largest &&
        entry.Since < since) {
      oldest = handle;
      since = entry.Since;
    }
  return oldest;
}

void TRPCServer::SendAway(uint32_t handle) {
  TBeforeLogon& entry = fBeforeLogon[handle];
  // From now on it is one being sent away.
  Unhold(entry.Address);
  entry.Refusal = rfServerFull;
  entry.Bound = fBounds.Total;
  ++fRefusing;
  const auto now = std::chrono::steady_clock::now();
  TRPC* connection = FindConnection(handle);
  if (connection && fTellRefusal && fTellRefusal(*connection, rfServerFull, fBounds.Total)) {
    entry.Stage = TBeforeLogon::sTold;
    entry.Due = now + kToldFor;
  } else {
    entry.Stage = TBeforeLogon::sClosed;
    CloseNow(handle);
  }
}

TRPC* TRPCServer::FindConnection(uint32_t handle) const {
  auto it = std::find_if(fConnections.begin(), fConnections.end(),
                         [handle](const std::shared_ptr<TRPC>& c) { return c->Handle() == handle; });
  return it == fConnections.end() ? nullptr : it->get();
}

void TRPCServer::CloseNow(uint32_t handle) {
  // Its close event frees it later.
  if (TRPC* connection = FindConnection(handle)) connection->Disconnect();
}

void TRPCServer::SweepBeforeLogon() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<uint32_t> closing;
  for (auto& [key, entry] : fBeforeLogon) {
    const uint32_t handle = key;
    if (entry.Stage == TBeforeLogon::sClosed) continue;
    if (entry.Stage == TBeforeLogon::sTold) {
      const TRPC* connection = FindConnection(handle);
      const bool sent = !connection || (!connection->SendPending() && !HoldsPacketsFor(handle));
      if (sent || now >= entry.Due) closing.push_back(handle);
      continue;
    }
    if (now < entry.Due) continue;
    // Its time is up (or, taken up to be sent away, it never asked why).
    TRPC* connection = FindConnection(handle);
    const size_t seconds = static_cast<size_t>((fBounds.LogonMs + 999) / 1000);
    if (entry.Refusal == rfNone && connection && fTellRefusal && fTellRefusal(*connection, rfTimeUp, seconds)) {
      entry.Stage = TBeforeLogon::sTold;
      entry.Due = now + kToldFor;
    } else {
      closing.push_back(handle);
    }
  }
  for (uint32_t handle : closing) {
    auto it = fBeforeLogon.find(handle);
    if (it != fBeforeLogon.end()) it->second.Stage = TBeforeLogon::sClosed;
    CloseNow(handle);
  }
}

void TRPCServer::DisconnectStep(uint32_t handle, const TDoErrorRec& error) {
  try {
    if (error.Code == erRPCClosed)
      ShowStatus(4, error.Text);
    else if (error.Code != 0)
      ShowError(error);
    ForgetBeforeLogon(handle, true);
    if (fHub) fHub->FireFrom(this, ssConnectionGone, handle);
    auto it = std::find_if(fConnections.begin(), fConnections.end(),
                           [handle](const std::shared_ptr<TRPC>& c) { return c->Handle() == handle; });
    if (it != fConnections.end()) {
      TRPC* gone = it->get();
      fReleasing.push_back(std::move(*it));
      fConnections.erase(it);
      THooks* hub = fHub;
      gone->ReleaseSocketSide([this, hub, handle] {
        if (hub) hub->PostFrom(this, slReleased, handle);
      });
    }
  } catch (const std::exception& e) {
    SetShowError(erRPCDisconnectClient, fmt::sprintf(rpctext::DisconnectClient, e.what()));
  }
}

void TRPCServer::PingAll() {
  for (const auto& connection : fConnections) connection->Ping();
}

// ---------------------------------------------------------------------------
// Sessions (server thread)

namespace {

// The session list ascends by handle.
bool FindSession(const std::vector<uint32_t>& sessions, uint32_t session, int& index) {
  return BinarySearch(0, static_cast<int>(sessions.size()) - 1, index,
                      [&](int i) { return CompareInt(sessions[static_cast<size_t>(i)], session); });
}

}  // namespace

void TRPCServer::AddClient(uint32_t session) {
  int index = 0;
  if (session != 0 && !FindSession(fSessions, session, index)) fSessions.insert(fSessions.begin() + index, session);
}

void TRPCServer::RemoveClient(uint32_t session) {
  int index = 0;
  if (FindSession(fSessions, session, index)) fSessions.erase(fSessions.begin() + index);
}

bool TRPCServer::IsValidClient(uint32_t session) const {
  int index = 0;
  return session != 0 && FindSession(fSessions, session, index);
}

// ---------------------------------------------------------------------------
// The bytes queued over all connections

size_t TRPCServer::QueuedBytes() const {
  std::lock_guard<std::mutex> guard(fQueueLock);
  return fQueued;
}

bool TRPCServer::ReserveQueued(size_t bytes, uint32_t wakeWindow) {
  std::lock_guard<std::mutex> guard(fQueueLock);
  if (fQueued == 0 || (fQueued <= fQueueLimit && bytes <= fQueueLimit - fQueued)) {
    fQueued += bytes;
    return true;
  }
  const auto waiting = std::find_if(fQueueWaiters.begin(), fQueueWaiters.end(),
                                    [wakeWindow](const TQueueWaiter& w) { return w.Window == wakeWindow; });
  if (waiting == fQueueWaiters.end())
    fQueueWaiters.push_back(TQueueWaiter{wakeWindow, bytes});
  else
    waiting->Bytes = bytes;
  return false;
}

void TRPCServer::CountQueued(int64_t bytes) {
  std::lock_guard<std::mutex> guard(fQueueLock);
  if (bytes >= 0) {
    fQueued += static_cast<size_t>(bytes);
    return;
  }
  fQueued -= std::min(fQueued, static_cast<size_t>(-bytes));
  // The connections that waited longest, as many as the room now takes;
  // each asks again (ReserveQueued) when it reads on. One closed meanwhile
  // has no window any more and is passed over.
  size_t promised = fQueued;
  while (!fQueueWaiters.empty()) {
    const TQueueWaiter next = fQueueWaiters.front();
    if (promised != 0 && (promised > fQueueLimit || next.Bytes > fQueueLimit - promised)) break;
    fQueueWaiters.pop_front();
    if (PostMsg(next.Window, UM_RESUMEREAD)) promised += next.Bytes;
  }
}

// TBrowserServer: a client's arrival on the listener and its departure.
//
// Every accepted connection gets the stub table. The table reaches a session
// only through SessionOf: the context must be listed by the connection's
// listener AND name a session of the server's list that is attached to that
// same connection, so a handle seen on one connection is worthless on
// another. A connection that closes detaches its sessions at once (the
// connection object is freed right after) and frees them later from the hub
// queue, never during a walk of the session list. Each hello makes a
// session, so a connection holds at most SessionsPerConnection of them.
#include <fmt/printf.h>

#include "core/FileUtils.h"
#include "core/ProductIds.h"
#include "rpc/RPCListener.h"
#include "rpc/ServerStubs.h"
#include "rpc/orpc.h"
#include "server/OBrowserSClient.h"
#include "server/RecordBlobs.h"
#include "server/ServerControl.h"
#include "server/ServerErrors.h"

namespace {

constexpr int32_t kConnectRefused = 0x0B25;
// Clients before this protocol version do not speak the current operations.
constexpr uint16_t kOldestClientBuild = 16;

// Why the listener sends a connection away, as its client shows it.
TDoErrorRec RefusalRecord(const TRPC& connection, int why, size_t bound) {
  const int n = static_cast<int>(bound);
  switch (why) {
    case TRPCServer::rfAddressFull:
      return {srverr::kAddressConnectionsFull, 0,
              fmt::sprintf(srverr::kAddressConnectionsFullText, n, connection.Address())};
    case TRPCServer::rfServerFull:
      return {srverr::kServerConnectionsFull, 0, fmt::sprintf(srverr::kServerConnectionsFullText, n)};
    default:
      return {srverr::kLogonTimeUp, 0, fmt::sprintf(srverr::kLogonTimeUpText, n)};
  }
}

// The listed sessions of a connection: the listener's list for an accepted
// connection, the connection's own owner list otherwise.
void Unlist(TRPC& connection, uint32_t session) {
  if (TRPCServer* listener = connection.Listener())
    listener->RemoveClient(session);
  else
    connection.RemoveOwner(session);
}

}  // namespace

void TServerControl::InstallStubs() {
  if (!Listener) return;
  TStubServices services;
  // The lambdas run on the server thread, inside the connection's dispatch.
  auto sessionOf = [this](TRPC& connection, uint32_t context) -> TBrowserSClient* {
    if (!connection.IsValidClient(context)) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(fLock);
    auto* session = dynamic_cast<TBrowserSClient*>(FindSession(context));
    return session && session->RPC() == &connection ? session : nullptr;
  };
  services.Session = [sessionOf](TRPC& connection, uint32_t context) -> IBrowserClient* {
    return sessionOf(connection, context);
  };
  services.Connect = [this](TRPC& connection, const std::string& hello) { ClientConnect(connection, hello); };
  services.CloseSession = [this, sessionOf](TRPC& connection, uint32_t context) {
    TBrowserSClient* session = sessionOf(connection, context);
    if (!session) return;  // already gone, or not this connection's
    Unlist(connection, context);
    FreeSession(context);
  };
  std::vector<TRPCHandler> stubs = MakeServerStubs(services);
  // A client whose request changed something hears of a failed write before
  // any answer (server/DurableAnswers.cpp).
  for (TRPCHandler& stub : stubs) {
    if (!stub) continue;
    stub = [this, stub = std::move(stub)](TRPC& connection, TRPCData& packet, TRPCData* reply) {
      // Noted also when the operation ends in an exception after a change.
      struct TServed {
        TServerControl& Server;
        uint32_t Connection;
        uint64_t Changes;
        ~TServed() { Server.NoteRequestServed(Connection, Changes); }
      } served{*this, connection.Handle(), Disk.Changes()};
      stub(connection, packet, reply);
    };
  }
  Listener->SetHandlers(0, kServerStubCount - 1, std::move(stubs));
}

void TServerControl::ClientConnect(TRPC& connection, const std::string& hello) {
  if (TRPCServer* listener = connection.Listener()) {
    size_t bound = 0;
    const TRPCServer::TRefusal refusal = listener->RefusalOf(connection, bound);
    if (refusal != TRPCServer::rfNone) {
      SendRawMessage(connection, kConnectRefused, ErrorRecToStr(RefusalRecord(connection, refusal, bound)));
      listener->CloseWhenSent(connection);
      return;
    }
  }
  TRPCClientInfo info;
  // An unreadable hello identifies no product of ours: refused like a foreign one.
  const bool readable = info.FromHello(hello);
  if (!readable || info.ProductId != kProductGuid) {
    SetLastErr(srverr::kForeignClient, 0, fmt::sprintf(srverr::kForeignClientText, info.ProductName, kProductName));
    SendRawMessage(connection, kConnectRefused, ErrorRecToStr(LastErr()));
    return;
  }
  if (info.Build < kOldestClientBuild) {
    SetLastErr(srverr::kClientTooOld, 0,
               fmt::sprintf(srverr::kClientTooOldText, info.ProductName, info.VersionText, kProductName,
                            ProgramVersionText()));
    SendRawMessage(connection, kConnectRefused, ErrorRecToStr(LastErr()));
    return;
  }
  {
    // Every hello makes a session: one connection holds a bounded number of
    // them, and what sessions it closed it no longer holds.
    std::lock_guard<std::recursive_mutex> guard(fLock);
    auto [first, last] = fConnectionSessions.equal_range(connection.Handle());
    size_t held = 0;
    for (auto it = first; it != last;) {
      auto* listed = dynamic_cast<TBrowserSClient*>(FindSession(it->second));
      if (listed && listed->RPC() == &connection) {
        ++held;
        ++it;
      } else {
        it = fConnectionSessions.erase(it);
      }
    }
    if (held >= Settings.SessionsPerConnection) {
      SetLastErr(srverr::kConnectionSessionsFull, 0,
                 fmt::sprintf(srverr::kConnectionSessionsFullText, static_cast<int>(held)));
      SendRawMessage(connection, kConnectRefused, ErrorRecToStr(LastErr()));
      return;
    }
  }
  auto session = std::make_unique<TBrowserSClient>(*this, info);
  TBrowserSClient* raw = session.get();
  raw->SetRPC(&connection);
  if (TRPCServer* listener = connection.Listener())
    listener->AddClient(raw->Handle());
  else
    connection.AddOwner(raw->Handle());
  {
    std::lock_guard<std::recursive_mutex> guard(fLock);
    fConnectionSessions.emplace(connection.Handle(), raw->Handle());
  }
  AddSession(std::move(session));
  raw->SendServerInfo();
  // Queued after the server information, which therefore travels in clear.
  const TRPCServer* listener = connection.Listener();
  connection.SendKey(listener ? listener->KeyText() : Settings.RPCKeyText);
}

bool TServerControl::TellRefusal(TRPC& connection, int why, size_t bound) {
  {
    std::lock_guard<std::recursive_mutex> guard(fLock);
    if (fConnectionSessions.find(connection.Handle()) == fConnectionSessions.end()) return false;
  }
  SendRawMessage(connection, kConnectRefused, ErrorRecToStr(RefusalRecord(connection, why, bound)));
  return true;
}

void TServerControl::SessionLoggedOff(TRPC& connection) {
  TRPCServer* listener = connection.Listener();
  if (!listener) return;
  {
    std::lock_guard<std::recursive_mutex> guard(fLock);
    auto [first, last] = fConnectionSessions.equal_range(connection.Handle());
    for (auto it = first; it != last; ++it) {
      auto* session = dynamic_cast<TBrowserSClient*>(FindSession(it->second));
      if (session && session->RPC() == &connection && session->User) return;
    }
  }
  connection.SetPacketLimit(listener->FirstPacketLimit());
  listener->NoteLoggedOff(connection);
}

bool TServerControl::LargeRequestAllowed(TRPC& connection, uint32_t context, uint32_t bytes) {
  TBrowserSClient* payer = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(fLock);
    auto [first, last] = fConnectionSessions.equal_range(connection.Handle());
    for (auto it = first; it != last; ++it) {
      auto* session = dynamic_cast<TBrowserSClient*>(FindSession(it->second));
      if (!session || session->RPC() != &connection || !session->User) continue;
      if (it->second == context) {
        payer = session;
        break;
      }
      if (!payer) payer = session;
    }
  }
  return !payer || payer->LargeRequestAllowed(bytes);
}

void TServerControl::SendRawMessage(TRPC& connection, int32_t code, const std::string& text, int32_t value) {
  std::unique_ptr<TRPCData> packet = ServerMessagePacket(code, value, text);
  connection.Notify(packet);  // a refused message is lost with its packet
}

void TServerControl::ConnectionLost(uint32_t connection) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  auto [first, last] = fConnectionSessions.equal_range(connection);
  std::vector<uint32_t> handles;
  for (auto it = first; it != last; ++it) handles.push_back(it->second);
  fConnectionSessions.erase(first, last);
  for (uint32_t handle : handles) {
    auto* session = dynamic_cast<TBrowserSClient*>(FindSession(handle));
    if (!session || !session->RPC() || session->RPC()->Handle() != connection) continue;
    TRPC& gone = *session->RPC();
    const std::string address = gone.Address();
    Unlist(gone, session->Handle());
    // Nobody waits for its password check any more: the workers and the
    // address's line let it go at once.
    session->DropPasswordCheck();
    session->SetRPC(nullptr);
    if (session->User) {
      SetLastErr(srverr::kConnectionLost, 0, fmt::sprintf(srverr::kConnectionLostText, address, session->User->FullName));
      ReportErrorRecord(LastErr());
    }
    PostHub(shcFreeSession, static_cast<intptr_t>(session->Handle()));
  }
}

std::string TServerControl::ClientConfigText() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!Config) return {};
  TServerConfig copy = *Config;
  copy.HttpsKey.clear();  // the server's own secret
  return RecordText(copy);
}

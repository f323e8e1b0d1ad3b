// A live project server for client-side tests: the cvserver program in a
// process of its own on a fresh data folder and a free loopback port, and
// clients on the real client API (TBrowserClient on a real TRPC connection
// over loopback TLS) in the test process.
//
//   livetest::TLiveServer server;
//   ASSERT_TRUE(server.Start(folder));
//   livetest::TLiveClient admin;
//   ASSERT_TRUE(admin.ConnectAndCreateAdministrator(server.Address(), "admin", "secret"));
//   livetest::TLiveClient reader;
//   ASSERT_TRUE(reader.ConnectAndLogon(server.Address(), "reader", "pw"));
//
// Each client fires the server's messages on a hub of its own (Hub()); its
// replicas take TReplicaContext{&client.Api, &client.Hub(), ...}. Collection
// events go to the process's main hub, which the test sets. Every message a
// client received is kept in Messages. HoldSteps keeps the client's
// AsyncStep requests back (counted in Steps) until ReleaseSteps, so a test
// can look at a replica between two chunks.
//
// Waiting: Pump(pred) runs the test thread's messages until pred() or the
// timeout (generous; nothing sleeps).
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "core/records/RPCInfo.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/ORPCData.h"
#include "rpc/orpc.h"

namespace livetest {

constexpr int kWaitMs = 60000;
constexpr int32_t kWorkFolder = 1;         // the first run's "Work" folder
constexpr int32_t kProjectCreated = 0x800E;
constexpr int32_t kEchoCode = 0x0117;

inline bool Pump(const std::function<bool()>& pred, int ms = kWaitMs) { return ProcessMessagesUntil(pred, ms); }

inline int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

template <class Rec>
std::string RecordText(const Rec& rec) {
  std::string out;
  SaveBlockToStr(kRecordVersion, Rec::Tag, [&rec](TStream& s, uint16_t v) { rec.WriteToStream(s, v); }, out);
  return out;
}
template <class List>
std::string ListText(const List& list) {
  TMemoryStream s;
  list.SaveToStream(s);
  return s.TakeData();
}

#ifdef CV_SERVER_PATH
// The server program on `home` (its data folder) and a free loopback port.
class TLiveServer {
 public:
  ~TLiveServer() { Kill(); }

  bool Start(const std::string& home) {
    ForceDirectories(home);
    fHome = home;
    fPort = FreeLoopbackPort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVALLUMEN_HOME", QString::fromStdString(home));
    fProcess = std::make_unique<QProcess>();
    fProcess->setProcessEnvironment(env);
    fProcess->start(CV_SERVER_PATH, {QString::fromStdString("-ports=" + Address())});
    if (!fProcess->waitForStarted(10000)) return false;
    while (fOut.find("READY") == std::string::npos) {
      if (!fProcess->waitForReadyRead(30000)) {
        fOut += fProcess->readAllStandardOutput().toStdString();
        fErr += fProcess->readAllStandardError().toStdString();
        return fOut.find("READY") != std::string::npos;
      }
      fOut += fProcess->readAllStandardOutput().toStdString();
    }
    return true;
  }
  void Kill() {
    if (!fProcess || fProcess->state() == QProcess::NotRunning) return;
    fProcess->kill();
    fProcess->waitForFinished(10000);
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(fPort); }
  const std::string& Err() const { return fErr; }
  const std::string& Home() const { return fHome; }

 private:
  std::string fHome;
  int fPort = 0;
  std::unique_ptr<QProcess> fProcess;
  std::string fOut, fErr;
};
#endif

struct TLiveMsg {
  int32_t Code = 0;
  int32_t Value = 0;
  std::string Text;
};

// The client API, keeping every message and (when asked) its AsyncSteps.
class TRecordingClient : public TBrowserClient {
 public:
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    if (packet && packet->Function() == opAsyncStep) {
      ++Steps;
      if (HoldSteps) {
        Held.push_back(std::move(packet));
        return true;
      }
    }
    return TBrowserClient::Send(packet);
  }
  void SendMessage(int32_t code, int32_t value, const std::string& text) override {
    Messages.push_back({code, value, text});
    const auto start = std::chrono::steady_clock::now();
    TBrowserClient::SendMessage(code, value, text);
    HandlerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  void ReleaseSteps() {
    HoldSteps = false;
    std::vector<std::unique_ptr<TRPCData>> held = std::move(Held);
    Held.clear();
    for (auto& packet : held) TBrowserClient::Send(packet);
  }

  std::vector<TLiveMsg> Messages;
  double HandlerSeconds = 0;  // spent in the hub's handlers of the messages
  std::vector<std::unique_ptr<TRPCData>> Held;
  bool HoldSteps = false;
  int Steps = 0;
};

class TLiveClient {
 public:
  TLiveClient() {
    fRpc.SetHub(&fHub);
    fRpc.SetHookId(hkConnection);
    Api.SetHub(&fHub);
    fHub.AddHook(hkConnection, MakeHookFn(this, &kConnectionTag, [this](int32_t code, intptr_t, const std::string& text) {
                   if ((code & 0xFF00) == (rcConnected & 0xFF00)) {
                     Api.SetRPC(&fRpc);
                     Api.Connect();
                   } else if ((code & 0xFF00) == (rcClosed & 0xFF00)) {
                     Closed = true;
                     StrToErrorRec(text, CloseError);
                     Api.SetRPC(nullptr);
                   }
                 }));
    fHub.AddHook(chConnect, MakeHookFn(this, &kInfoTag, [this](int32_t code, intptr_t, const std::string& text) {
                   if ((code & 0xFF00) != 0) return;
                   LoadBlockFromStr(text, TRPCServerInfo::Tag,
                                    [this](TStream& s, uint16_t v) { Api.ServerInfo.ReadFromStream(s, v); });
                   if (Api.ServerInfo.Build > 15) Api.SessionHandle = Api.ServerInfo.Session;
                 }));
    fHub.AddHook(chLogon, MakeHookFn(this, &kLogonTag, [this](int32_t code, intptr_t, const std::string& text) {
                   if (Question == 0) {
                     Question = code;  // 0x8308: no administrator yet; 0x8108: log on
                     return;
                   }
                   LogonAnswer = code;
                   TEnumUser user;
                   if (code == 0x8008 &&
                       LoadBlockFromStr(text, TEnumUser::Tag, [&user](TStream& s, uint16_t v) { user.ReadFromStream(s, v); }))
                     UserId = user.Id;
                 }));
    fHub.AddHook(kEchoCode & 0xFF, MakeHookFn(this, &kEchoTag, [this](int32_t code, intptr_t value, const std::string&) {
                   if (code == kEchoCode) EchoSeen = static_cast<int32_t>(value);
                 }));
  }
  ~TLiveClient() { Disconnect(); }
  TLiveClient(const TLiveClient&) = delete;
  TLiveClient& operator=(const TLiveClient&) = delete;

  THooks& Hub() { return fHub; }
  TRPC& Rpc() { return fRpc; }

  bool Connect(const std::string& address) {
    fRpc.Connect(address);
    return Pump([&] { return Question != 0 || Closed; }) && Question != 0 && Api.SessionHandle != 0;
  }
  bool ConnectAndCreateAdministrator(const std::string& address, const std::string& name, const std::string& password) {
    if (!Connect(address) || Question != 0x8308) return false;
    TEnumUser user;
    user.UserName = name;
    user.FullName = name;
    Api.LogonNewUser(RecordText(user), password, 0);
    return Pump([&] { return LogonAnswer != 0 || Closed; }) && LogonAnswer == 0x8008;
  }
  bool ConnectAndLogon(const std::string& address, const std::string& name, const std::string& password) {
    if (!Connect(address)) return false;
    Api.Logon(name, password, "");
    return Pump([&] { return LogonAnswer != 0 || Closed; }) && LogonAnswer == 0x8008;
  }
  void Disconnect() {
    if (Api.Connection()) Api.SetRPC(nullptr);
    fRpc.Disconnect();
  }

  // Every request sent before has been handled by the server.
  bool Sync() {
    const int32_t seq = ++fEchoSeq;
    Api.Echo(kEchoCode, seq, {});
    return Pump([&] { return EchoSeen == seq || Closed; }) && EchoSeen == seq;
  }
  // The errors (channel 49) received so far.
  std::vector<int32_t> Errors() const {
    std::vector<int32_t> out;
    for (const TLiveMsg& m : Api.Messages)
      if ((m.Code & 0xFF) == chError || (m.Code & 0xFF00) == 0x0B00) out.push_back(m.Value);
    return out;
  }

  // A new project under `parent`; its id, 0 when refused.
  int32_t NewProject(const std::string& name, int32_t parent = kWorkFolder) {
    TEnumProject project;
    project.ParentId = parent;
    project.Name = name;
    project.Kind = fkProject;
    const size_t before = Api.Messages.size();
    Api.ProjectCreate(RecordText(project), {}, {}, {}, {}, 0, 0, {});
    int32_t id = 0;
    Pump([&] {
      for (size_t i = before; i < Api.Messages.size(); ++i) {
        if (Api.Messages[i].Code == kProjectCreated) id = Api.Messages[i].Value;
        if ((Api.Messages[i].Code & 0xFF) == chError) return true;
      }
      return id != 0 || Closed;
    });
    return id;
  }
  // Adds bookmarks to a project (opened for this client first) in blocks
  // that fit into one request each.
  bool AddBookmarks(int32_t project, const std::vector<TEnumBookmark>& bookmarks, size_t perBlock = 3000) {
    Api.OpenProject(project, 0x02);
    for (size_t at = 0; at < bookmarks.size(); at += perBlock) {
      TEnumBookmarks block;
      for (size_t i = at; i < std::min(bookmarks.size(), at + perBlock); ++i) block.AddNew()->Assign(bookmarks[i]);
      Api.BookmarkAddBlock(project, ListText(block), {}, 0);
      if (!Sync()) return false;
    }
    return Errors().empty();
  }
  // A new account made by this (administrator's) client.
  bool NewAccount(const std::string& name, const std::string& password) {
    TEnumUser user;
    user.UserName = name;
    user.FullName = name;
    Api.UserUpdate(RecordText(user), password, {});
    return Sync();
  }
  // Grants `rights` in `category` of `object` to `userId`.
  bool Grant(int32_t userId, int32_t object, uint8_t category, uint8_t rights) {
    TMemoryStream s;
    WritePermissionRec(s, {userId, object, category, rights});
    Api.PermissionsUpdate(1, s.TakeData());
    return Sync();
  }

  TRecordingClient Api;
  int32_t Question = 0;
  int32_t LogonAnswer = 0;
  int32_t UserId = 0;
  int32_t EchoSeen = 0;
  bool Closed = false;
  TDoErrorRec CloseError;

 private:
  static inline const char kConnectionTag = 0, kInfoTag = 0, kLogonTag = 0, kEchoTag = 0;
  THooks fHub{MainHubFirst, MainHubLast};
  TRPC fRpc;
  int32_t fEchoSeq = 0;
};

}  // namespace livetest

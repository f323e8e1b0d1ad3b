// Clients of a live project server for client-side tests and benchmarks:
// the real client API (TBrowserClient on a real TRPC connection over
// loopback TLS) in this process, talking to the server program started
// with testsupport/ServerProcess.h.
//
//   testsupport::TServerProcess server(folder);
//   ASSERT_TRUE(server.Start());
//   testsupport::TLiveClient admin;
//   ASSERT_TRUE(admin.ConnectAndCreateAdministrator(server.Address(), "admin", "secret"));
//   testsupport::TLiveClient reader;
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

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "core/records/Permissions.h"
#include "core/records/RPCInfo.h"
#include "core/records/ServerConfig.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/ORPCData.h"
#include "rpc/orpc.h"
#include "server/RecordBlobs.h"
#include "testsupport/ServerProcess.h"

namespace testsupport {

constexpr int kWaitMs = 60000;
constexpr int32_t kWorkFolder = 1;         // the first run's "Work" folder
constexpr int32_t kProjectCreated = 0x800E;
constexpr int32_t kEchoCode = 0x0117;

inline bool Pump(const std::function<bool()>& pred, int ms = kWaitMs) { return ProcessMessagesUntil(pred, ms); }

// Joins a client API to its connection on `hub` as the main window does:
// once connected the API takes the connection and says hello; the server's
// information gives the session handle; a close lets the connection go and
// hands its error to `closed`.
inline void WireClient(THooks& hub, TRPC& rpc, TBrowserClient& api,
                       const std::function<void(const TDoErrorRec&)>& closed) {
  static const char kConnectionTag = 0, kInfoTag = 0;
  rpc.SetHub(&hub);
  rpc.SetHookId(hkConnection);
  api.SetHub(&hub);
  hub.AddHook(hkConnection, MakeHookFn(&api, &kConnectionTag, [&rpc, &api, closed](int32_t code, intptr_t,
                                                                                    const std::string& text) {
                if ((code & 0xFF00) == (rcConnected & 0xFF00)) {
                  api.SetRPC(&rpc);
                  api.Connect();
                } else if ((code & 0xFF00) == (rcClosed & 0xFF00)) {
                  TDoErrorRec error;
                  StrToErrorRec(text, error);
                  closed(error);
                  api.SetRPC(nullptr);
                }
              }));
  hub.AddHook(chConnect, MakeHookFn(&api, &kInfoTag, [&api](int32_t code, intptr_t, const std::string& text) {
                if ((code & 0xFF00) != 0) return;
                LoadBlockFromStr(text, TRPCServerInfo::Tag,
                                 [&api](TStream& s, uint16_t v) { api.ServerInfo.ReadFromStream(s, v); });
                if (api.ServerInfo.Build > 15) api.SessionHandle = api.ServerInfo.Session;
              }));
}

// A new bookmark of `url`, filed under the category whose name is sent
// beside it (BookmarkProps).
inline TEnumBookmark BookmarkOf(const std::string& url, const std::string& description) {
  TEnumBookmark bookmark;
  bookmark.Url = url;
  bookmark.Description = description;
  bookmark.Status = kBookmarked;
  bookmark.CategoryId = -1;
  return bookmark;
}

template <class List>
std::string ListText(const List& list) {
  TMemoryStream s;
  list.SaveToStream(s);
  return s.TakeData();
}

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
    WireClient(fHub, fRpc, Api, [this](const TDoErrorRec& error) {
      Closed = true;
      CloseError = error;
    });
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

  // A new project under `parent` with the project `flags`; its id, 0 when refused.
  int32_t NewProject(const std::string& name, int32_t parent = kWorkFolder, uint8_t flags = 0) {
    TEnumProject project;
    project.ParentId = parent;
    project.Name = name;
    project.Kind = fkProject;
    project.Flags = flags;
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
  // A new server serves only its own computer: this administrator lets the
  // others in (callers from other loopback addresses).
  bool AllowOtherComputers() {
    TServerConfig config;
    for (const TLiveMsg& m : Api.Messages)
      if (m.Code == chServerConfig && !LoadRecordText(m.Text, config)) return false;
    config.Flags &= ~scfLocalOnly;
    Api.ServerConfigUpdate(RecordText(config));
    return Sync();
  }
  // Grants `rights` in `category` of `object` to `userId`.
  bool Grant(int32_t userId, int32_t object, uint8_t category, uint8_t rights) {
    TMemoryStream s;
    WritePermissionRec(s, {userId, object, category, rights});
    Api.PermissionsUpdate(1, s.TakeData());
    return Sync();
  }

 private:
  // Declared ahead of the client so it outlives it: the client's replicas
  // unhook themselves from it as they are destroyed.
  THooks fHub{MainHubFirst, MainHubLast};

 public:
  TRecordingClient Api;
  int32_t Question = 0;
  int32_t LogonAnswer = 0;
  int32_t UserId = 0;
  int32_t EchoSeen = 0;
  bool Closed = false;
  TDoErrorRec CloseError;

 private:
  static inline const char kLogonTag = 0, kEchoTag = 0;
  TRPC fRpc;
  int32_t fEchoSeq = 0;
};

}  // namespace testsupport

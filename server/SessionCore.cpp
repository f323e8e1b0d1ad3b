// TBrowserSClient: construction and destruction, the messages it sends and
// the facts the server core reads.
#include <fmt/printf.h>

#include <algorithm>
#include <atomic>

#include "core/HookIds.h"
#include "core/TimeUtils.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "rpc/ServerStubs.h"
#include "rpc/orpc.h"
#include "server/Collaboration.h"
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"
#include "server/ProjectTree.h"
#include "server/RecordBlobs.h"
#include "server/ServerControl.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {

// Bytes waiting to be sent past which a client counts as fallen behind:
// a few seconds of what a busy project sends a client that keeps up.
constexpr size_t kFallenBehindBytes = 1024 * 1024;

// Session handles: never 0, never reused while the process runs.
uint32_t NewSessionHandle() {
  static std::atomic<uint32_t> next{0};
  uint32_t handle;
  do handle = ++next;
  while (handle == 0);
  return handle;
}

}  // namespace

TBrowserSClient::TBrowserSClient(TServerCore& server, const TRPCClientInfo& info)
    : ClientInfo(info), fServer(server), fHandle(NewSessionHandle()) {
  Connection.Session = fHandle;
  Connection.ClientTime = info.Time;
  Connection.ClientBuild = info.Build;
  fServer.Connections.AddCopy(Connection);
  ActivityTime = fServer.Clock.Utc();
}

TBrowserSClient::TBrowserSClient(TServerCore& server, TRPC* replayConnection)
    : Replay(true), fServer(server), fHandle(NewSessionHandle()) {
  Connection.Session = fHandle;
  fServer.Connections.AddCopy(Connection);
  ActivityTime = fServer.Clock.Utc();
  SetRPC(replayConnection);
}

TBrowserSClient::~TBrowserSClient() {
  fServer.RemoveSession(this);
  DropPasswordCheck();
  if (User) Logoff();
  fServer.Broadcast(bkConnections, 0, IdText(static_cast<int32_t>(fHandle)), ccDelete);
  fServer.Connections.DeleteId(fHandle);
  AsyncList.clear();
  fServer.ServerControl().LogMemoryAfterSession();
}

void TBrowserSClient::SetRPC(TRPC* connection) {
  if (fRPC) {
    ClientHandle = 0;
    Connection.Traffic1 = static_cast<uint32_t>(fRPC->BytesReceived());
    Connection.Traffic2 = static_cast<uint32_t>(fRPC->BytesSent());
  }
  fRPC = connection;
  if (fRPC && fRPC->CurrentPacket()) ClientHandle = fRPC->CurrentPacket()->GetContext();
}

void TBrowserSClient::SetUser(TEnumUser* user) {
  User = user;
  ActivityTime = fServer.Clock.Utc();
}

std::string TBrowserSClient::GetUserName() const { return User ? User->UserName : "<unauthenticated>"; }

std::string TBrowserSClient::UserFullName() const { return User ? User->FullName : std::string(); }

std::string TBrowserSClient::RemoteAddress() const { return fRPC ? fRPC->Address() : std::string(); }

bool TBrowserSClient::TrafficCounters(uint64_t& received, uint64_t& sent) const {
  if (!fRPC) return false;
  received = static_cast<uint64_t>(fRPC->BytesReceived());
  sent = static_cast<uint64_t>(fRPC->BytesSent());
  return true;
}

void TBrowserSClient::SendMessage(int32_t code, int32_t value, const std::string& text) {
  if (Replay) {
    // A replay has no client: its failures only count in the replay's report.
    const bool failure = (code & 0xFF) == chError || (code & 0xFF00) == scFailed;
    if (failure && fServer.Journal) fServer.Journal->CountError(text);
    return;
  }
  if (!fRPC) return;
  std::unique_ptr<TRPCData> p = ServerMessagePacket(code, value, text);
  fRPC->Notify(p);  // a refused message is lost with its packet
}

void TBrowserSClient::SendError(uint16_t code, uint16_t subCode, const std::string& text) {
  SendErrorRec(TDoErrorRec{code, subCode, text});
}

void TBrowserSClient::SendErrorRec(const TDoErrorRec& rec) { SendMessage(chError, rec.Code, ErrorRecToStr(rec)); }

bool TBrowserSClient::AdministratorOnly(const char* right, const char* what) {
  if (!User) return false;
  if (fServer.IsAdministrator(User->Id)) return true;
  SendError(srverr::kAdministratorRequired, 0, fmt::sprintf(srverr::kAdministratorRequiredText, right, what));
  return false;
}

bool TBrowserSClient::FallenBehind() const { return fRPC && fRPC->SendQueueBytes() > kFallenBehindBytes; }

bool TBrowserSClient::PostAllowed(int32_t code, int32_t value) {
  const TServerSettings& settings = fServer.Settings;
  if (Replay) return true;
  // The account's pace as well as the session's: more sessions of one
  // account post no faster than one.
  TPostPacing& account = fServer.AccountPosts[User ? User->Id : 0];
  if (TPostPacing::TakeBoth(fPostPacing, account, settings.PostsPerSecond, settings.PostBurst, TPostPacing::TClock::now()))
    return true;
  if (!FallenBehind()) {
    const TDoErrorRec refusal{srverr::kPostsTooFast, 0,
                              fmt::sprintf(srverr::kPostsTooFastText, settings.PostsPerSecond, settings.PostBurst)};
    if (code == 0)
      SendErrorRec(refusal);
    else
      SendMessage(code, value, ErrorRecToStr(refusal));
  }
  HoldForPace(std::max(fPostPacing.MsUntilNext(settings.PostsPerSecond), account.MsUntilNext(settings.PostsPerSecond)));
  return false;
}

bool TBrowserSClient::LargeRequestAllowed(uint32_t bytes) {
  if (Replay || !User) return true;
  const TServerSettings& settings = fServer.Settings;
  TPostPacing& account = fServer.AccountLargeRequests[User->Id];
  const uint32_t rate = settings.LargeRequestBytesPerSecond;
  // A burst below the largest request would never let that one go.
  const uint32_t burst = std::max(settings.LargeRequestBurstBytes, kRPCMaxPacket);
  if (account.Take(rate, burst, TPostPacing::TClock::now(), bytes)) return true;
  if (!fRPC) return true;  // nothing to hold: served now rather than never
  if (fPaceHeld) {
    // A pace holds already, and its end asks again: this one waits for it
    // too, even where the connection's dispatch went on meanwhile.
    fRPC->HoldDispatch();
    return false;
  }
  HoldForPace(account.MsUntilNext(rate, bytes));
  return false;
}

void TBrowserSClient::HoldForPace(int ms) {
  if (!fRPC || fPaceHeld) return;
  fPaceHeld = true;
  fRPC->HoldDispatch();
  TServerCore* server = &fServer;
  const uint32_t handle = fHandle;
  if (!fServer.RunLater(ms, [server, handle] {
        if (TBrowserSClient* session = server->Collaboration().SessionOfHandle(handle)) session->EndPaceHold();
      }))
    EndPaceHold();
}

void TBrowserSClient::EndPaceHold() {
  fPaceHeld = false;
  if (fRPC && fPasswordTicket == 0) fRPC->ResumeDispatch();
}

std::string TBrowserSClient::ProjectNameOf(int32_t projectId) {
  std::string name;
  if (!fServer.ProjectTree().FolderNameOf(projectId, name)) name = std::to_string(projectId);
  return name;
}

void TBrowserSClient::RefuseInvalidRecord(const char* why) {
  SendError(srverr::kRequestRecordInvalid, 0, fmt::sprintf(srverr::kRequestRecordInvalidText, why));
}

void TBrowserSClient::BroadcastConnection() {
  if (TEnumConnection* rec = fServer.Connections.FindBySession(fHandle)) rec->Assign(Connection);
  const std::string text = RecordText(Connection);
  fServer.Broadcast(bkConnections, 0, text, ccUpdate);
  PostToMainHub(nullptr, hidConnections | ccUpdate, 0, text);
}

// Operations that do nothing on the server.
void TBrowserSClient::Reserved35(int32_t, const std::string&) {}
void TBrowserSClient::ChatSend(int32_t, const std::string&) {}
void TBrowserSClient::Reserved48(int32_t) {}

// TBrowserSClient: the answer to a hello, logon, account creation at logon
// and logoff.
//
// Failed logons are counted per session and per name: the count restarts
// when another name is tried and after a successful logon, and the refusal
// text gives the real count. The guest template only opens the creation of
// one guest account, and only on the session that was told so (2130).
//
// A logon's password is compared by a password worker: the session holds
// its client's later requests until the answer has been sent, so the client
// sees the same messages in the same order as if it had been answered at
// once. Each failure makes the next attempt of that name from that peer
// address wait longer (server/LogonDelays.h), on whatever connection it
// comes; the wait holds only that answer, and a name's further attempts
// from that address, like an address's attempts beyond its few places,
// wait in the address's line (server/SessionPasswordChecks.cpp). The
// password worker counts a wrong password as it compares it; what it did
// not count (a right password refused for another reason) is counted here.
// Every comparison spends its account's and connection's pace
// (server/ComparisonPace.h), so logging on and off in a loop is paced too.
// A full check queue
// is answered "busy" (7103) a moment later and counts nothing, as does a
// logon of an account that holds as many sessions as one may (7106).
#include <fmt/printf.h>

#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/records/NoticeBoard.h"
#include "rpc/RPCListener.h"
#include "rpc/orpc.h"
#include "server/Collaboration.h"
#include "server/OBrowserSClient.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/ServerControl.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"
#include "server/UserStore.h"

namespace {

// From this failure in a row on, the refusal says how many there were.
constexpr int32_t kFailuresCounted = 3;

// Account creation modes (low two bits of the request's flags).
enum : int { amAdministrator = 0, amGuest = 2 };

// The user's stored search settings (Users.dat column "Search"); empty when none.
std::string StoredSearchSettings(TServerCore& server, int32_t userId) {
  std::string text;
  server.RecordRows().LoadSearchSettings(userId, text);
  return text;
}

// What every successful logon sends and announces, in this order.
void SendLogonState(TBrowserSClient& session, bool searchSettings) {
  TServerCore& server = session.Server();
  // Large requests are taken from a logged-on user only, from the
  // moment the client can know it is one.
  // It is no longer held as a connection before logon either.
  if (TRPC* connection = session.RPC()) {
    connection->SetPacketLimit(kRPCMaxPacket);
    if (TRPCServer* listener = connection->Listener()) listener->NoteLoggedOn(*connection);
    // ...and served at the pace of the account whose session each is for,
    // whichever of the connection's sessions logged on last (the gate
    // belongs to the connection, which it outlives not).
    TServerControl* control = &server.ServerControl();
    connection->SetLargeGate([control, connection](const TRPCData& packet) {
      return control->LargeRequestAllowed(*connection, packet.GetContext(), packet.Length());
    });
  }
  session.SendMessage(kLogonUser, 0, RecordText(*session.User));  // the record form holds no password
  std::string lists;
  server.FolioBillingBlock(lists);
  session.SendMessage(kFolioBillingLists, 0, lists);
  if (searchSettings) session.SendMessage(chSearchSettings, 0, StoredSearchSettings(server, session.User->Id));

  const double now = server.Clock.Utc();
  session.ActivityTime = now;
  session.Connection.LogonTime = now;
  session.Connection.UserId = static_cast<uint16_t>(session.User->Id);
  uint64_t received = 0, sent = 0;
  if (session.TrafficCounters(received, sent)) {
    session.Connection.Traffic1 = static_cast<uint32_t>(received);
    session.Connection.Traffic2 = static_cast<uint32_t>(sent);
  }
  session.BroadcastConnection();

  std::string schedule;
  {
    std::lock_guard<std::recursive_mutex> guard(server.ServerLock());
    if (server.BackupConfig) schedule = RecordText(*server.BackupConfig);
  }
  session.SendMessage(chBackupConfig, 0, schedule);
  TServerNoticeBoard board;
  if (server.LoadNoticeBoard(board)) session.SendMessage(chNoticeboard, 0, RecordText(board));
  TUserTextPad pad;
  if (server.RecordRows().LoadTextPad(session.User->Id, pad)) session.SendMessage(chClipPad, 0, RecordText(pad));
  // The first administrator to log on learns of tables lost since the start.
  if (server.Tables && server.IsAdministrator(session.User->Id))
    for (const std::string& report : server.Tables->TakeUntoldReplacements())
      session.SendError(srverr::kTableReplaced, 0, report);
}

}  // namespace

void TBrowserSClient::SendServerInfo() {
  TRPCServerInfo info;
  {
    std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
    info = fServer.ServerInfo;
  }
  info.Session = fHandle;  // the context of every later request
  SendMessage(chConnect, 0, RecordText(info));
  SendMessage(chServerConfig, 0, fServer.ServerControl().ClientConfigText());
  SendMessage(fServer.UserStore().NeedsAdministrator() ? kNeedsFirstAdmin : kLogonMayStart, 0, {});
}

void TBrowserSClient::Logon(const std::string& username, const std::string& password, const std::string& newpassword) {
  Logoff();
  if (Replay) {
    // A replay runs its operations one after another on this thread.
    TEnumUser* user = nullptr;
    const bool ok = fServer.UserStore().Logon(username, password, user, newpassword);
    AnswerLogon(username, ok, user);
    return;
  }
  TUserStore::TLogonStart start;
  fServer.UserStore().StartLogon(username, start);
  TPasswordCheck check = TUserStore::LogonCheck(start, password, newpassword);
  check.PacedName = username;
  check.BusyLater = true;
  TServerCore* server = &fServer;
  const std::string address = RemoteAddress();
  const bool queued = CheckPasswordOffThread(
      std::move(check),
      [username, start](TBrowserSClient& session, const TPasswordVerdict& verdict) {
        if (verdict.Busy)
          session.AnswerLogonBusy();
        else
          session.CompleteLogon(username, start, verdict);
      },
      [server, username, address](const TPasswordVerdict& verdict) {
        // A caller who hangs up early still waits longer next time (the
        // worker has counted a wrong password it compared).
        if (!verdict.Matches && !verdict.Busy && !verdict.FailureCounted)
          server->LogonDelays.NoteFailure(username, address, TLogonDelays::TClock::now());
      });
  if (!queued) AnswerLogonBusy();
}

void TBrowserSClient::AnswerLogonBusy() {
  // Not a failure of the caller's: nothing is counted and no delay grows.
  TDoErrorRec busy = PasswordBusy();
  busy.Text = fmt::sprintf("Login failed (%s) - try again", busy.Text);
  SendMessage(kLogonMayStart, busy.Code, ErrorRecToStr(busy));
}

void TBrowserSClient::CompleteLogon(const std::string& username, const TUserStore::TLogonStart& start,
                                    const TPasswordVerdict& verdict) {
  // An account holds a bounded number of sessions: one more logon is
  // refused, once its password has been found right, so that only the
  // account's user learns why (and nothing is counted or stored).
  if (verdict.Matches && !start.Guest && start.UserId != 0) {
    const int held = fServer.Collaboration().AccountSessionCount(start.UserId);
    if (held >= static_cast<int>(fServer.Settings.SessionsPerAccount)) {
      const TDoErrorRec full{srverr::kAccountSessionsFull, 0,
                             fmt::sprintf(srverr::kAccountSessionsFullText, username, held)};
      fServer.StatusLog(skLogon, fmt::sprintf("%s login refused (%s)", OneLine(username), full.Text));
      SendMessage(kLogonMayStart, full.Code, ErrorRecToStr({full.Code, 0, fmt::sprintf("Login failed (%s)", full.Text)}));
      return;
    }
  }
  TEnumUser* user = nullptr;
  const bool ok = fServer.UserStore().FinishLogon(username, start, verdict, user);
  AnswerLogon(username, ok, user, verdict.FailureCounted);
}

void TBrowserSClient::AnswerLogon(const std::string& username, bool ok, TEnumUser* user, bool failureCounted) {
  if (ok) {
    User = user;
    FailedLogons = 0;
    FailedLogonName.clear();
    GuestOffered = false;
    fServer.LogonDelays.NoteSuccess(username, RemoteAddress());
    fServer.StatusLog(skLogon, fmt::sprintf("User %s logged in", OneLine(User->FullName)));
    SendLogonState(*this, true);
    return;
  }
  TDoErrorRec error = LastErr();
  if (error.Code == srverr::kGuestTemplateNamed) {
    GuestOffered = true;  // not a failure: the client may now create a guest account
    SendMessage(kGuestMayBeCreated, 0, {});
    return;
  }
  if (!Replay && !failureCounted) fServer.LogonDelays.NoteFailure(username, RemoteAddress(), TLogonDelays::TClock::now());
  if (username != FailedLogonName) {
    FailedLogonName = username;
    FailedLogons = 0;
  }
  ++FailedLogons;
  ++LogonFailures;
  fServer.StatusLog(skLogon, fmt::sprintf("%s login attempt failed (%s)", OneLine(username), OneLine(error.Text)));
  if (Replay) {
    error.Text = fmt::sprintf("Login failed (%s)", error.Text);
    SendMessage(kReplayLogonFailed, 0, ErrorRecToStr(error));
    return;
  }
  if (FailedLogons < kFailuresCounted) {
    error.Text = fmt::sprintf("Login failed (%s) - try again", error.Text);
    SendMessage(kLogonMayStart, error.Code, ErrorRecToStr(error));
    return;
  }
  error.Text = fmt::sprintf("Login failed %d times in a row (%s).", FailedLogons, error.Text);
  SendMessage(kLogonRefused, error.Code, ErrorRecToStr(error));
}

void TBrowserSClient::LogonNewUser(const std::string& userBlob, const std::string& password, uint16_t aFlags) {
  const int mode = aFlags & 3;
  // A session holds one user: whoever was logged on leaves first.
  Logoff();
  auto refuse = [this, mode](const TDoErrorRec& error) { RefuseNewUser(mode, error); };
  TEnumUser requested;
  if (!LoadRecordText(userBlob, requested)) return refuse(LastErr());  // the record reader has said why
  if (mode == amGuest && !GuestOffered) return refuse({srverr::kGuestNotOffered, 0, srverr::kGuestNotOfferedText});
  if (mode != amAdministrator && mode != amGuest)
    return refuse({srverr::kNewAccountKindUnknown, 0, fmt::sprintf(srverr::kNewAccountKindUnknownText, mode)});
  // A first administrator that may not be made is refused without a hash.
  if (mode == amAdministrator && !fServer.UserStore().NeedsAdministrator()) return FinishNewUser(mode, requested, {});
  const bool queued = CheckPasswordOffThread(
      TPasswordCheck::HashOf(password), [mode, requested](TBrowserSClient& session, const TPasswordVerdict& verdict) {
        if (verdict.NewStored.empty())
          session.RefuseNewUser(mode, UnhashedRefusal(verdict));
        else
          session.FinishNewUser(mode, requested, verdict.NewStored);
      });
  if (!queued) refuse(PasswordBusy());
}

void TBrowserSClient::RefuseNewUser(int mode, TDoErrorRec error) {
  error.Text = fmt::sprintf("Login failed (%s) - try again", error.Text);
  const int32_t code = mode == amAdministrator ? kNeedsFirstAdmin : mode == amGuest ? kGuestMayBeCreated : chLogon;
  SendMessage(code, error.Code, ErrorRecToStr(error));
}

void TBrowserSClient::FinishNewUser(int mode, const TEnumUser& requested, const std::string& storedPassword) {
  TEnumUser* user = nullptr;
  const bool ok = mode == amAdministrator ? fServer.UserStore().LogonNewAdmin(requested, storedPassword, user)
                                          : fServer.UserStore().LogonNewGuest(requested, storedPassword, user);
  if (!ok) return RefuseNewUser(mode, LastErr());
  User = user;
  FailedLogons = 0;
  FailedLogonName.clear();
  GuestOffered = false;
  SendLogonState(*this, false);
}

void TBrowserSClient::Logoff() { LogoffWithReason(TDoErrorRec{}); }

void TBrowserSClient::LogoffWithReason(const TDoErrorRec& reason) {
  if (!User) return;
  if (Project || UserSession) OpenProject(0, 2);  // closes the open project's visit
  fServer.SaveUser(*User, false);  // stamps the time of this logoff
  fServer.UserStore().NoteLogoff(*User);
  fServer.StatusLog(skLogon, fmt::sprintf("User %s logged off", OneLine(User->FullName)));
  SendMessage(kLoggedOff, 0, ErrorRecToStr(reason));
  fServer.ReleaseUser(User);
  User = nullptr;
  // Once none of its sessions is logged on, the connection takes no large
  // request any more, and is bounded and timed again.
  if (fRPC && fRPC->Listener()) fServer.ServerControl().SessionLoggedOff(*fRPC);
  Connection.UserId = 0;
  uint64_t received = 0, sent = 0;
  if (TrafficCounters(received, sent)) {
    Connection.Traffic1 = static_cast<uint32_t>(received);
    Connection.Traffic2 = static_cast<uint32_t>(sent);
  }
  BroadcastConnection();
}

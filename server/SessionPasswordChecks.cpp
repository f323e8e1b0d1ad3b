// TBrowserSClient: handing password checks to the password workers and
// taking them back.
//
// Each peer address has a few places with the workers, and each account
// name from it one (server/LogonLines.h); an attempt that finds its places
// taken waits in its address's line, so one address piling up logons waits
// behind itself, and a name under attack only behind that name. The workers
// hold a logon's check until the growing delay of its name from its address
// (server/LogonDelays.h) allows, and count a wrong password as they compare
// it, whatever connection carries it; its standing is looked up when its
// check goes to the workers. A logon that finds the workers' queue full is
// answered "busy" a moment later, holding its places meanwhile. Its wrong
// passwords spend its address's and its name's budgets with the workers
// (server/CheckBudgets.h), and every comparison its account's and its
// connection's pace (server/ComparisonPace.h). A session whose caller
// leaves takes its check back at once (DropPasswordCheck): from the line,
// or from the workers' queue when not yet started; a check already being
// compared ends as the leaving caller's (`gone`).
//
// A connection's first logon (until one of its logons has failed), when its
// name has earned no wait from its address, is a first attempt: it waits
// only for its address's places for first attempts, not behind the
// address's other logons, and the workers compare it before everything
// else. So whoever knows the password gets in at once while strangers at
// the same address keep failing at other names, or at the same name from
// other addresses; a caller opening new connections to be first again
// meets the name's growing delay all the same. The connection's failures
// add to the standing of its later attempts.
#include <algorithm>
#include <atomic>

#include "rpc/orpc.h"
#include "server/Collaboration.h"
#include "server/OBrowserSClient.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"
#include "server/UserStore.h"

namespace {

uint64_t NewPasswordTicket() {
  static std::atomic<uint64_t> next{0};
  return ++next;
}

// The connection's failures counted in a standing, at the most.
constexpr int32_t kConnectionFailuresCounted = 1000;

}  // namespace

struct TBrowserSClient::TQueuedCheck {
  TPasswordCheck Check;
  TPasswordFinish Finish;
  std::function<void(const TPasswordVerdict&)> Gone;
};

bool TBrowserSClient::CheckPasswordOffThread(TPasswordCheck check, TPasswordFinish finish,
                                             std::function<void(const TPasswordVerdict&)> gone) {
  if (Replay) {
    finish(*this, fServer.UserStore().CheckAndWait(std::move(check)));
    return true;
  }
  if (!fServer.PasswordChecks) return false;
  const std::string address = RemoteAddress();
  const auto now = TLogonDelays::TClock::now();
  const bool first = !check.PacedName.empty() && LogonFailures == 0 &&
                     fServer.LogonDelays.NotBefore(check.PacedName, address, now) <= now;
  const TCheckLine line{address, check.PacedName, first};
  check.Address = line.Address;
  check.Connection = fHandle;
  check.Ticket = NewPasswordTicket();
  const uint64_t ticket = check.Ticket;
  auto queued = std::make_shared<TQueuedCheck>(TQueuedCheck{std::move(check), std::move(finish), std::move(gone)});
  fPasswordTicket = ticket;
  fPasswordLine = line;
  if (fServer.LogonLines.TakePlace(line.Address, line.Name, line.First)) {
    if (!SubmitPasswordCheck(line, *queued, false)) {
      fPasswordTicket = 0;
      FreePasswordPlace(fServer, line);
      return false;
    }
  } else {
    TServerCore* server = &fServer;
    const uint32_t handle = fHandle;
    fServer.LogonLines.Wait(line.Address, line.Name, ticket, [server, handle, ticket, line, queued] {
      TBrowserSClient* session = server->Collaboration().SessionOfHandle(handle);
      if (session && session->fPasswordTicket == ticket) {
        if (session->SubmitPasswordCheck(line, *queued, true)) return;
        // The workers have stopped: answered as a stopping queue answers.
        session->FinishPasswordCheck(*queued, TPasswordVerdict{});
      }
      FreePasswordPlace(*server, line);
    }, line.First);
  }
  // The client's later requests wait until this one is answered.
  if (fRPC) fRPC->HoldDispatch();
  return true;
}

bool TBrowserSClient::SubmitPasswordCheck(const TCheckLine& line, const TQueuedCheck& queued, bool inPlaceOfAnother) {
  TPasswordCheck check = queued.Check;
  // In order of standing, each no sooner than its name's growing delay from
  // this address allows (the workers hold it until then).
  const auto now = TLogonDelays::TClock::now();
  check.NotBefore = now;
  check.FirstAttempt = line.First;
  if (!check.PacedName.empty()) {
    check.Standing = fServer.LogonDelays.Standing(check.PacedName, line.Address, now) +
                     static_cast<uint32_t>(std::clamp(LogonFailures, 0, kConnectionFailuresCounted));
  }
  TServerCore* server = &fServer;
  const uint32_t handle = fHandle;
  const uint64_t ticket = check.Ticket;
  TPasswordFinish finish = queued.Finish;
  std::function<void(const TPasswordVerdict&)> gone = queued.Gone;
  check.Done = [server, handle, ticket, line, finish, gone](const TPasswordVerdict& verdict) {
    ClearLastErr();
    server->CallInThread(0, false, [server, handle, ticket, line, finish, gone, verdict](void*, int32_t) {
      TBrowserSClient* session = server->Collaboration().SessionOfHandle(handle);
      const bool waiting = session && session->fPasswordTicket == ticket;
      if (waiting)
        session->FinishPasswordCheck({{}, finish, gone}, verdict);
      else if (gone)
        gone(verdict);
      // Only now, with this answer counted, does the line's next attempt
      // start (counted in flight before this one leaves, so that the count
      // never reads 0 while one waits).
      FreePasswordPlace(*server, line);
      --server->LogonsInFlight;
      return 0;
    }, nullptr);
    if (LastErr().Code == srverr::kThreadCallNotProcessed) --server->LogonsInFlight;
  };
  ++fServer.LogonsInFlight;
  if (fServer.PasswordChecks) {
    if (fServer.PasswordChecks->Submit(check, inPlaceOfAnother)) return true;
    if (check.BusyLater) {
      // Nothing to compare: the answer only waits, as a check waits for its
      // moment, without a hash.
      check.Busy = true;
      check.Password.clear();
      check.NewPassword.clear();
      check.NotBefore = now + TPasswordChecks::kBusyAnswerDelay;
      if (fServer.PasswordChecks->Submit(std::move(check))) return true;
    }
  }
  --fServer.LogonsInFlight;
  return false;
}

void TBrowserSClient::FinishPasswordCheck(const TQueuedCheck& queued, const TPasswordVerdict& verdict) {
  fPasswordTicket = 0;
  queued.Finish(*this, verdict);
  // Unless the answer started another check (or the pace holds them), the
  // client's later requests go on.
  if (fRPC && fPasswordTicket == 0 && !fPaceHeld) fRPC->ResumeDispatch();
}

void TBrowserSClient::DropPasswordCheck() {
  const uint64_t ticket = std::exchange(fPasswordTicket, 0);
  if (ticket == 0) return;
  if (fServer.LogonLines.Leave(fPasswordLine.Address, ticket)) return;  // waited in line: held no place
  if (fServer.PasswordChecks && fServer.PasswordChecks->Drop(ticket)) {
    FreePasswordPlace(fServer, fPasswordLine);
    --fServer.LogonsInFlight;
  }
}

void TBrowserSClient::FreePasswordPlace(TServerCore& server, const TCheckLine& line) {
  if (std::function<void()> start = server.LogonLines.FreePlace(line.Address, line.Name, line.First)) start();
}

TDoErrorRec TBrowserSClient::PasswordBusy() { return {srverr::kLogonBusy, 0, srverr::kLogonBusyText}; }

TDoErrorRec TBrowserSClient::UnhashedRefusal(const TPasswordVerdict& verdict) {
  return verdict.Failure.Code != 0 ? verdict.Failure : PasswordBusy();  // the hash failed, or the workers stopped
}

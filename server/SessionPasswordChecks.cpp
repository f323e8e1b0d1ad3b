// TBrowserSClient: handing password checks to the password workers and
// taking them back.
//
// Each peer address has a few places with the workers (server/LogonLines.h);
// an attempt that finds them taken waits in its address's line, so one
// address piling up logons waits behind itself. A logon's growing delay
// (server/LogonDelays.h) is looked up when its check goes to the workers,
// after the address's earlier attempts have been counted. A session whose
// caller leaves takes its check back at once (DropPasswordCheck): from the
// line, or from the workers' queue when not yet started; a check already
// being compared ends as the leaving caller's (`gone`).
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
  check.Ticket = NewPasswordTicket();
  const uint64_t ticket = check.Ticket;
  auto queued = std::make_shared<TQueuedCheck>(TQueuedCheck{std::move(check), std::move(finish), std::move(gone)});
  fPasswordTicket = ticket;
  fPasswordAddress = address;
  if (fServer.LogonLines.TakePlace(address)) {
    if (!SubmitPasswordCheck(address, *queued, false)) {
      fPasswordTicket = 0;
      FreePasswordPlace(fServer, address);
      return false;
    }
  } else {
    TServerCore* server = &fServer;
    const uint32_t handle = fHandle;
    fServer.LogonLines.Wait(address, ticket, [server, handle, ticket, address, queued] {
      TBrowserSClient* session = server->Collaboration().SessionOfHandle(handle);
      if (session && session->fPasswordTicket == ticket) {
        if (session->SubmitPasswordCheck(address, *queued, true)) return;
        // The workers have stopped: answered as a stopping queue answers.
        session->FinishPasswordCheck(*queued, TPasswordVerdict{});
      }
      FreePasswordPlace(*server, address);
    });
  }
  // The client's later requests wait until this one is answered.
  if (fRPC) fRPC->HoldDispatch();
  return true;
}

bool TBrowserSClient::SubmitPasswordCheck(const std::string& address, const TQueuedCheck& queued,
                                          bool inPlaceOfAnother) {
  TPasswordCheck check = queued.Check;
  // In order of arrival, each no sooner than its own growing delay allows.
  const auto now = TLogonDelays::TClock::now();
  check.NotBefore = check.PacedName.empty() ? now : std::max(now, fServer.LogonDelays.NotBefore(check.PacedName, address, now));
  TServerCore* server = &fServer;
  const uint32_t handle = fHandle;
  const uint64_t ticket = check.Ticket;
  TPasswordFinish finish = queued.Finish;
  std::function<void(const TPasswordVerdict&)> gone = queued.Gone;
  check.Done = [server, handle, ticket, address, finish, gone](const TPasswordVerdict& verdict) {
    ClearLastErr();
    server->CallInThread(0, false, [server, handle, ticket, address, finish, gone, verdict](void*, int32_t) {
      TBrowserSClient* session = server->Collaboration().SessionOfHandle(handle);
      if (session && session->fPasswordTicket == ticket)
        session->FinishPasswordCheck({{}, finish, gone}, verdict);
      else if (gone)
        gone(verdict);
      // Only now, with this answer counted, does the address's next attempt
      // start (counted in flight before this one leaves, so that the count
      // never reads 0 while one waits).
      FreePasswordPlace(*server, address);
      --server->LogonsInFlight;
      return 0;
    }, nullptr);
    if (LastErr().Code == srverr::kThreadCallNotProcessed) --server->LogonsInFlight;
  };
  ++fServer.LogonsInFlight;
  if (fServer.PasswordChecks && fServer.PasswordChecks->Submit(std::move(check), inPlaceOfAnother)) return true;
  --fServer.LogonsInFlight;
  return false;
}

void TBrowserSClient::FinishPasswordCheck(const TQueuedCheck& queued, const TPasswordVerdict& verdict) {
  fPasswordTicket = 0;
  queued.Finish(*this, verdict);
  // Unless the answer started another check, the client's later requests go on.
  if (fRPC && fPasswordTicket == 0) fRPC->ResumeDispatch();
}

void TBrowserSClient::DropPasswordCheck() {
  const uint64_t ticket = std::exchange(fPasswordTicket, 0);
  if (ticket == 0) return;
  if (fServer.LogonLines.Leave(fPasswordAddress, ticket)) return;  // waited in line: held no place
  if (fServer.PasswordChecks && fServer.PasswordChecks->Drop(ticket)) {
    FreePasswordPlace(fServer, fPasswordAddress);
    --fServer.LogonsInFlight;
  }
}

void TBrowserSClient::FreePasswordPlace(TServerCore& server, const std::string& address) {
  if (std::function<void()> start = server.LogonLines.FreePlace(address)) start();
}

TDoErrorRec TBrowserSClient::PasswordBusy() { return {srverr::kLogonBusy, 0, srverr::kLogonBusyText}; }

TDoErrorRec TBrowserSClient::UnhashedRefusal(const TPasswordVerdict& verdict) {
  return verdict.Failure.Code != 0 ? verdict.Failure : PasswordBusy();  // the hash failed, or the workers stopped
}

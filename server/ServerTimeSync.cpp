// TBrowserServer: the Internet clock check of the server machine.
//
// One check at a time; it runs on its own worker and reports to the server
// thread. When it has finished, its result becomes a status line, a clock
// that differs is set (through the replaceable setter of core/onist.h), and
// the check object goes once its notification has returned.
#include <fmt/printf.h>

#include "core/onist.h"
#include "server/ServerControl.h"
#include "server/ServerErrors.h"

bool TServerControl::StartTimeSync() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (TimeSync) {
    SetLastErr(srverr::kTimeSyncRunning, 0, srverr::kTimeSyncRunningText);
    return false;
  }
  auto check = std::make_unique<TNist2>();
  check->OnNotify = [this](void* sender, int32_t code, intptr_t, const std::string& text) {
    TimeSyncEvent(sender, code, text);
  };
  LoadTimeServerList(HKEY_LOCAL_MACHINE, kTimeServersKey, check->Servers);
  if (!check->StartCheck()) return false;
  TimeSync = std::move(check);
  return true;
}

void TServerControl::TimeSyncEvent(void* sender, int32_t code, const std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!TimeSync || sender != TimeSync.get()) return;
  switch (code & 0xFF00) {
    case ncProgress:
      StatusLog(skTime, text);
      break;
    case ncNetworkError: {
      TDoErrorRec rec;
      if (StrToErrorRec(text, rec)) ReportError(rec);
      break;
    }
    case ncFinished: {
      bool differs = false;
      std::string result;
      TimeSync->GetResultText(differs, result);
      StatusLog(skTime, result);
      if (differs && !TimeSync->SetPCTime()) ReportError(LastErr());
      // The check is still delivering this notification: it ends and goes
      // with the next message of the server thread.
      std::shared_ptr<TNist2> done(TimeSync.release());
      CallInThread(0, false, [done](void*, int32_t) { return 0; }, nullptr);
      break;
    }
    default:
      break;
  }
}

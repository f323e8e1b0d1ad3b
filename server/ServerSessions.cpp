// TBrowserServer: the session list, change broadcasts, messages to every
// session, and the folio and billing code lists.
//
// The list is changed and walked only under the server lock; a broadcast
// holds it for the whole walk, so one change reaches every session before
// the next begins.
#include <fmt/printf.h>

#include "core/TextUtils.h"
#include "core/records/RecordTags.h"
#include "server/ServerCore.h"

namespace {
constexpr int32_t kNewFolioCode = 0x800F;
constexpr int32_t kNewBillingCode = 0x810F;
}  // namespace

void TServerCore::AddSession(std::unique_ptr<IServerSession> session) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  fSessions.push_back(std::move(session));
}

void TServerCore::RemoveSession(IServerSession* session) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  for (auto it = fSessions.begin(); it != fSessions.end(); ++it) {
    if (it->get() != session) continue;
    it->release();  // the caller is the session's own destruction
    fSessions.erase(it);
    return;
  }
}

void TServerCore::FreeSession(uint32_t handle) {
  std::unique_ptr<IServerSession> gone;
  {
    std::lock_guard<std::recursive_mutex> guard(fLock);
    for (auto it = fSessions.begin(); it != fSessions.end(); ++it) {
      if ((*it)->Handle() != handle) continue;
      gone = std::move(*it);
      fSessions.erase(it);
      break;
    }
  }
}

size_t TServerCore::SessionCount() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return fSessions.size();
}

void TServerCore::Broadcast(int32_t key, int32_t context, const std::string& data, int32_t code) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  for (const std::unique_ptr<IServerSession>& session : fSessions) session->NotifyAsync(key, context, data, code);
}

void TServerCore::SendToAllSessions(int32_t code, int32_t value, const std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  for (const std::unique_ptr<IServerSession>& session : fSessions) session->SendMessage(code, value, text);
}

void TServerCore::AddFolio(const std::string& text) {
  std::string code = Trim(text);
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (FolioBilling && FolioBilling->AddFolioCode(code)) SendToAllSessions(kNewFolioCode, 0, code);
}

void TServerCore::AddBilling(const std::string& text) {
  std::string code = Trim(text);
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (FolioBilling && FolioBilling->AddBillingCode(code)) SendToAllSessions(kNewBillingCode, 0, code);
}

bool TServerCore::FolioBillingBlock(std::string& out) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  out.clear();
  return FolioBilling && FolioBilling->SaveToStr(out);
}

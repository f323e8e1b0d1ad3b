// TBrowserServer: the session list, change broadcasts, messages to every
// session, and the folio and billing code lists.
//
// The list is changed and walked only under the server lock; a broadcast
// holds it for the whole walk, so one change reaches every session before
// the next begins.
#include <fmt/printf.h>

#include <algorithm>

#include "core/TextUtils.h"
#include "core/records/RecordTags.h"
#include "server/ServerCore.h"

namespace {
constexpr int32_t kNewFolioCode = 0x800F;
constexpr int32_t kNewBillingCode = 0x810F;
}  // namespace

void TServerCore::AddSession(std::unique_ptr<IServerSession> session) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // The index keeps a plain pointer while the list owns the session. The handle has to be read
  // here, before the move below empties `session`.
  fSessionIndex[session->Handle()] = session.get();
  fSessions.push_back(std::move(session));
}

void TServerCore::RemoveSession(IServerSession* session) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  auto indexed = fSessionIndex.find(session->Handle());
  // A session that FreeSession or TakeAllSessions has already taken out is no longer indexed and
  // ends here. The pointer test protects the entry of a different session under the same handle.
  if (indexed == fSessionIndex.end() || indexed->second != session) return;
  fSessionIndex.erase(indexed);
  auto it = std::find_if(fSessions.begin(), fSessions.end(), [session](const auto& s) { return s.get() == session; });
  if (it == fSessions.end()) return;
  // Without the release, erasing the entry would delete an object that is already being destroyed.
  it->release();  // the caller is the session's own destruction
  fSessions.erase(it);
}

void TServerCore::FreeSession(uint32_t handle) {
  // Declared outside the block so that the session is destroyed after this guard has let go of the
  // lock. By then neither index nor list leads to it, and a RemoveSession call from its
  // destruction finds nothing to do.
  std::unique_ptr<IServerSession> gone;
  {
    std::lock_guard<std::recursive_mutex> guard(fLock);
    auto indexed = fSessionIndex.find(handle);
    if (indexed == fSessionIndex.end()) return;
    IServerSession* session = indexed->second;
    fSessionIndex.erase(indexed);
    auto it = std::find_if(fSessions.begin(), fSessions.end(), [session](const auto& s) { return s.get() == session; });
    if (it == fSessions.end()) return;
    gone = std::move(*it);
    fSessions.erase(it);
  }
}

// The caller gets a borrowed pointer. To keep FreeSession on another thread from destroying the
// session meanwhile, hold fLock around both the look-up and the use; the mutex is recursive, so
// that is allowed.
IServerSession* TServerCore::FindSession(uint32_t handle) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  auto indexed = fSessionIndex.find(handle);
  return indexed == fSessionIndex.end() ? nullptr : indexed->second;
}

// Ownership passes to the caller, who destroys the sessions when the returned vector goes.
std::vector<std::unique_ptr<IServerSession>> TServerCore::TakeAllSessions() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  fSessionIndex.clear();
  std::vector<std::unique_ptr<IServerSession>> sessions = std::move(fSessions);
  fSessions.clear();
  return sessions;
}

void TServerCore::ListenToStatus(IServerSession* session, bool listening) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (listening) {
    ++fStatusListeners[session->Handle()];
    return;
  }
  auto it = fStatusListeners.find(session->Handle());
  // Requests are counted per handle: after two calls with true, the first false leaves 1 and the
  // second removes the entry. A false without an entry changes nothing.
  if (it != fStatusListeners.end() && --it->second <= 0) fStatusListeners.erase(it);
}

size_t TServerCore::SessionCount() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return fSessions.size();
}

// NotifyAsync must not add or remove sessions on this thread: the recursive lock would let it
// through and the walk's iterator would become invalid.
void TServerCore::Broadcast(int32_t key, int32_t context, const std::string& data, int32_t code) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  for (const std::unique_ptr<IServerSession>& session : fSessions) session->NotifyAsync(key, context, data, code);
}

void TServerCore::BroadcastEach(int32_t key, int32_t context, const std::vector<std::string>& records, int32_t code) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  for (const std::unique_ptr<IServerSession>& session : fSessions) {
    // Asked once per session, not per record: with 3 sessions, one of them not taking the key, 100
    // records cost 200 notifications instead of 300.
    if (!session->TakesBroadcasts(key)) continue;
    for (const std::string& data : records) session->NotifyAsync(key, context, data, code);
  }
}

void TServerCore::SendToAllSessions(int32_t code, int32_t value, const std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  for (const std::unique_ptr<IServerSession>& session : fSessions) session->SendMessage(code, value, text);
}

void TServerCore::AddFolio(const std::string& text) {
  std::string code = Trim(text);
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // Sessions hear of the code only if AddFolioCode returns true. The lock spans both steps, so
  // messages go out in the order the codes were added.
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

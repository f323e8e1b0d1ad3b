#include "server/PasswordChecks.h"

#include <algorithm>
#include <future>

#include "core/ThreadBlock.h"

TPasswordChecks::TPasswordChecks(const TServerSettings& settings, size_t workers, size_t queueLimit)
    : fSettings(settings), fLimit(queueLimit) {
  if (workers == 0) workers = 1;
  for (size_t i = 0; i < workers; ++i) fThreads.emplace_back([this] { WorkerLoop(); });
}

TPasswordChecks::~TPasswordChecks() { Stop(); }

bool TPasswordChecks::Submit(TPasswordCheck check, bool inPlaceOfAnother) {
  {
    std::lock_guard<std::mutex> guard(fMutex);
    if (fStopping || (fQueue.size() >= fLimit && !inPlaceOfAnother)) return false;
    fQueue.push_back(std::move(check));
  }
  fWake.notify_one();
  return true;
}

bool TPasswordChecks::Drop(uint64_t ticket) {
  if (ticket == 0) return false;
  std::lock_guard<std::mutex> guard(fMutex);
  auto it = std::find_if(fQueue.begin(), fQueue.end(), [ticket](const TPasswordCheck& c) { return c.Ticket == ticket; });
  if (it == fQueue.end()) return false;
  fQueue.erase(it);
  // A worker waiting for this check's moment finds the next one by itself.
  return true;
}

size_t TPasswordChecks::Queued() {
  std::lock_guard<std::mutex> guard(fMutex);
  return fQueue.size();
}

TPasswordVerdict TPasswordChecks::RunAndWait(TPasswordCheck check) {
  auto answer = std::make_shared<std::promise<TPasswordVerdict>>();
  std::future<TPasswordVerdict> verdict = answer->get_future();
  check.NotBefore = {};
  check.Done = [answer](const TPasswordVerdict& v) { answer->set_value(v); };
  {
    std::lock_guard<std::mutex> guard(fMutex);
    if (fStopping) return {};
    fQueue.insert(fQueue.begin(), std::move(check));
  }
  fWake.notify_one();
  return verdict.get();
}

void TPasswordChecks::Stop() {
  std::vector<TPasswordCheck> dropped;
  {
    std::lock_guard<std::mutex> guard(fMutex);
    fStopping = true;
    dropped.swap(fQueue);
  }
  fWake.notify_all();
  for (std::thread& t : fThreads)
    if (t.joinable()) t.join();
  fThreads.clear();
  // Whoever waits for a dropped check still gets an answer: no match.
  for (TPasswordCheck& check : dropped)
    if (check.Done) check.Done(TPasswordVerdict{});
}

TPasswordVerdict TPasswordChecks::Verdict(const TPasswordCheck& check, const TServerSettings& settings) {
  TPasswordVerdict verdict;
  if (!check.Compare && !check.HashOnly) return verdict;
  // A password only to be stored is hashed even when it is empty.
  verdict.Matches = check.HashOnly || CheckPassword(check.Password, check.Stored);
  const bool hash = check.HashOnly || !check.NewPassword.empty();
  if (verdict.Matches && hash && !HashPassword(check.NewPassword, settings, verdict.NewStored)) {
    verdict.Failure = LastErr();
    verdict.NewStored.clear();
  }
  return verdict;
}

void TPasswordChecks::WorkerLoop() {
  SetTraceName("Password checks");
  std::unique_lock<std::mutex> lock(fMutex);
  for (;;) {
    if (fStopping) return;
    // The earliest ready check; checks still waiting for their moment keep
    // their place without holding a worker.
    auto next = fQueue.end();
    for (auto it = fQueue.begin(); it != fQueue.end(); ++it)
      if (next == fQueue.end() || it->NotBefore < next->NotBefore) next = it;
    if (next == fQueue.end()) {
      fWake.wait(lock);
      continue;
    }
    if (next->NotBefore > std::chrono::steady_clock::now()) {
      // A copy: the wait reads its deadline again after waking, by when a
      // Submit may have moved the queue's checks elsewhere.
      const auto until = next->NotBefore;
      fWake.wait_until(lock, until);
      continue;
    }
    TPasswordCheck check = std::move(*next);
    fQueue.erase(next);
    lock.unlock();
    TPasswordVerdict verdict = Verdict(check, fSettings);
    if (check.Done) check.Done(verdict);
    lock.lock();
  }
}

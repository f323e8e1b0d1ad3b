#include "server/PasswordChecks.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <optional>

#include "core/TextCase.h"
#include "core/ThreadBlock.h"

TPasswordChecks::TPasswordChecks(const TServerSettings& settings, size_t workers, size_t queueLimit,
                                 TLogonDelays* delays)
    : fSettings(settings), fLimit(queueLimit), fDelays(delays) {
  if (workers == 0) workers = 1;
  for (size_t i = 0; i < workers; ++i) fThreads.emplace_back([this] { WorkerLoop(); });
}

TPasswordChecks::~TPasswordChecks() { Stop(); }

bool TPasswordChecks::Submit(TPasswordCheck check, bool inPlaceOfAnother) {
  {
    std::lock_guard<std::mutex> guard(fMutex);
    if (fStopping) return false;
    if (!inPlaceOfAnother) {
      const auto now = std::chrono::steady_clock::now();
      if (fQueue.size() >= ParkedLimit()) return false;
      if (StartsAt(check, now) <= now && DueAhead(check, now) >= fLimit) return false;
    }
    fQueue.push_back(std::move(check));
  }
  fWake.notify_one();
  return true;
}

size_t TPasswordChecks::DueAhead(const TPasswordCheck& check, std::chrono::steady_clock::time_point now) {
  // Checks waiting for their budgets, like those waiting for their moment,
  // cost no hash before them.
  return static_cast<size_t>(std::count_if(fQueue.begin(), fQueue.end(), [&](const TPasswordCheck& c) {
    return Rank(c) <= Rank(check) && StartsAt(c, now) <= now;
  }));
}

bool TPasswordChecks::Budgeted(const TPasswordCheck& check) {
  return check.Compare && !check.HashOnly && !check.Busy && !check.Stored.empty() && !check.Address.empty() &&
         check.Standing > 0;
}

bool TPasswordChecks::Paced(const TPasswordCheck& check) {
  return !check.HashOnly && !check.Busy && !check.PacedName.empty();
}

bool TPasswordChecks::ComparesLogon(const TPasswordCheck& check) {
  return check.Compare && !check.HashOnly && !check.Busy && !check.Stored.empty() && !check.PacedName.empty();
}

std::pair<std::string, std::string> TPasswordChecks::PairOf(const TPasswordCheck& check) {
  return {UpperCase(check.PacedName), check.Address};
}

std::chrono::steady_clock::time_point TPasswordChecks::StartsAt(const TPasswordCheck& check,
                                                               std::chrono::steady_clock::time_point now) {
  if (check.NotBefore > now) return check.NotBefore;
  auto at = check.NotBefore;
  if (Paced(check)) {
    if (fComparing.count(PairOf(check)) != 0) return kNever;
    if (fDelays) at = std::max(at, fDelays->NotBefore(check.PacedName, check.Address, now));
    if (at > now) return at;
  }
  if (Budgeted(check)) at = std::max(at, fBudgets.ReadyAt(check.Address, check.PacedName, now, check.FirstAttempt));
  if (at > now) return at;
  if (ComparesLogon(check)) at = std::max(at, fPace.ReadyAt(check.PacedName, check.Connection, now));
  return at;
}

size_t TPasswordChecks::Due() {
  std::lock_guard<std::mutex> guard(fMutex);
  const auto now = std::chrono::steady_clock::now();
  return static_cast<size_t>(
      std::count_if(fQueue.begin(), fQueue.end(), [now](const TPasswordCheck& c) { return c.NotBefore <= now; }));
}

void TPasswordChecks::Hold(bool held) {
  {
    std::lock_guard<std::mutex> guard(fMutex);
    fHeld = held;
  }
  fWake.notify_all();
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
  check.Standing = 0;
  check.FirstAttempt = true;  // the server's own: nothing goes before it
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
  verdict.Busy = check.Busy;
  if (check.Busy || (!check.Compare && !check.HashOnly)) return verdict;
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
  // A hash takes the processor for tens of milliseconds: on a machine with
  // few cores the threads that serve the logged-on sessions go first, and
  // the hashes have what those leave (and all of it on an idle machine).
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
  std::unique_lock<std::mutex> lock(fMutex);
  for (;;) {
    if (fStopping) return;
    // Of the checks due, the first attempts, then the lowest standing (the
    // first queued among equals); checks still waiting for their moment or
    // their budgets keep their place without holding a worker.
    const auto now = std::chrono::steady_clock::now();
    auto next = fQueue.end();
    std::optional<std::chrono::steady_clock::time_point> soonest;
    if (!fHeld)
      for (auto it = fQueue.begin(); it != fQueue.end(); ++it) {
        const auto starts = StartsAt(*it, now);
        if (starts <= now) {
          if (next == fQueue.end() || Rank(*it) < Rank(*next)) next = it;
        } else if (starts != kNever && (!soonest || starts < *soonest)) {
          soonest = starts;
        }
      }
    if (fHeld || (next == fQueue.end() && !soonest)) {
      // (A check waiting for its pair's comparison is woken when that ends.)
      fWake.wait(lock);
      continue;
    }
    if (next == fQueue.end()) {
      // Then the queue is looked at again: a Submit may have changed it.
      fWake.wait_until(lock, *soonest);
      continue;
    }
    TPasswordCheck check = std::move(*next);
    fQueue.erase(next);
    const bool spends = Budgeted(check) && fBudgets.Take(check.Address, check.PacedName, now, check.FirstAttempt);
    if (ComparesLogon(check)) fPace.Take(check.PacedName, check.Connection, now);
    const bool paced = Paced(check);
    if (paced) fComparing.insert(PairOf(check));
    lock.unlock();
    TPasswordVerdict verdict = Verdict(check, fSettings);
    lock.lock();
    if (spends && verdict.Matches) fBudgets.GiveBack(check.Address, check.PacedName);
    if (paced) {
      if (ComparesLogon(check)) ++fLogonsCompared;
      // A wrong password counts before anyone can learn it was wrong (a
      // guest template without a password is compared with nothing: no
      // failure).
      if (!verdict.Matches && fDelays && !(check.Compare && check.Stored.empty())) {
        fDelays->NoteFailure(check.PacedName, check.Address, std::chrono::steady_clock::now());
        verdict.FailureCounted = true;
      }
      fComparing.erase(PairOf(check));
      // The pair's next check may start (once its delay allows).
      fWake.notify_all();
    }
    lock.unlock();
    if (check.Done) check.Done(verdict);
    lock.lock();
  }
}

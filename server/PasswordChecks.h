// TPasswordChecks: the worker threads that compare offered passwords with
// their stored Argon2id strings, and hash the passwords of new accounts and
// changed passwords, so that the server thread never spends the time and
// memory of a hash.
//
// A check is queued with the earliest moment it may start, its standing
// (server/LogonDelays.h) and the routine that takes its answer; the answer
// routine runs on the worker thread, so it hands the answer on to whoever
// waits for it. Of the checks that are due, a worker takes a connection's
// first attempt (FirstAttempt) before any other, then the one of the lowest
// standing, the earliest queued among equals: a caller who cannot have
// failed yet, and then one who has failed nothing lately, goes before the
// checks of callers who keep failing, however many they are.
//
// A logon's check (one with an account name) waits for
// the growing delay of that name from that address, and for no other
// comparison of the pair to be under way; its wrong password is counted
// there, under the workers' lock, before its answer leaves the worker
// (TPasswordVerdict::FailureCounted). So how often one name is compared
// from one address is bounded by that delay, however many connections
// carry the attempts. Its comparison also spends the pace of its account
// and its connection whatever the outcome (server/ComparisonPace.h).
//
// Bounds: a check that is due is refused (Submit false) when `queueLimit`
// checks due already stand before it, so nobody is queued behind more
// hashes than the workers do in a few seconds; checks still waiting for
// their moment cost no hash and are not counted there, only against a far
// larger bound of everything queued (each is a caller's open connection).
// Wrong passwords of one address or one name spend a budget
// (server/CheckBudgets.h): a check that may fail, of a caller who has
// failed lately (standing above 0), waits queued while its address's or its
// name's budget is spent, and does not count among the due checks meanwhile;
// a match gives back what its check took. A first attempt may take its
// comparison a little ahead of those budgets (TCheckBudgets::kAhead).
// A check given a ticket can be taken back before it starts (its caller
// left): Drop. Stop answers what is still queued as not matching and waits
// for the workers.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/ErrorRec.h"
#include "server/CheckBudgets.h"
#include "server/ComparisonPace.h"
#include "server/LogonDelays.h"
#include "server/ServerSettings.h"

// What a check found.
struct TPasswordVerdict {
  bool Matches = false;
  bool Busy = false;      // nothing was compared: the check was a delayed "busy" answer (TPasswordCheck::Busy)
  std::string NewStored;  // the new password's stored form, when one was asked for and it matched (or HashOnly)
  TDoErrorRec Failure;    // the new password could not be hashed (Matches stays true)
  // A logon's wrong password (or unknown name), counted already in the
  // pair's growing delay by the worker: whoever takes the answer counts it
  // no more.
  bool FailureCounted = false;
};

struct TPasswordCheck {
  std::string Stored;       // the stored form; empty: no stored account (nothing is compared)
  std::string Password;     // offered
  std::string NewPassword;  // hashed only when the offered one matches
  bool Compare = true;      // false: only the delay, no comparison (an unknown name)
  bool HashOnly = false;    // nothing to compare: NewPassword is hashed (a new account's, a changed one)
  std::chrono::steady_clock::time_point NotBefore{};
  uint32_t Standing = 0;  // of checks due at once, the lowest goes first
  // A connection's first attempt, which cannot have failed yet: it goes
  // before every other check due, and may be compared ahead of its
  // budgets' refill (server/CheckBudgets.h).
  bool FirstAttempt = false;
  // Nothing is compared: the verdict only says Busy, at NotBefore. A logon
  // that found the queue full is answered so after a moment, which keeps a
  // caller who asks again at once from spinning on the answer.
  bool Busy = false;
  // The account name whose growing delay from the caller's address the
  // check waits for ("" none); its comparisons spend that name's budget
  // and its account's pace.
  std::string PacedName;
  // The caller's peer address, whose budget its comparisons spend ("":
  // none, a check on the server's own behalf).
  std::string Address;
  // The session whose check it is (its handle; 0: none), whose pace of
  // comparisons it spends.
  uint32_t Connection = 0;
  // A full queue answers the check Busy after a moment instead of refusing
  // it at once (read by whoever queues the check, as PacedName).
  bool BusyLater = false;
  uint64_t Ticket = 0;  // names the check for Drop; 0: cannot be dropped
  std::function<void(const TPasswordVerdict&)> Done;  // runs on a worker thread

  // A check that only hashes `password` for storing.
  static TPasswordCheck HashOf(const std::string& password) {
    TPasswordCheck check;
    check.NewPassword = password;
    check.HashOnly = true;
    return check;
  }
};

class TPasswordChecks {
 public:
  // How long a "busy" answer of a full queue waits (TPasswordCheck::BusyLater).
  static constexpr std::chrono::milliseconds kBusyAnswerDelay{1000};

  // `delays`: the growing delays that logons' checks wait for and count
  // their failures in (null: none).
  TPasswordChecks(const TServerSettings& settings, size_t workers, size_t queueLimit, TLogonDelays* delays = nullptr);
  ~TPasswordChecks();
  TPasswordChecks(const TPasswordChecks&) = delete;
  TPasswordChecks& operator=(const TPasswordChecks&) = delete;

  // False when the queue is full (see the bounds above) or the workers
  // stopped (the check is dropped). `inPlaceOfAnother`: the check takes the
  // room one just left for it, even when newer checks have filled that room
  // meanwhile.
  bool Submit(TPasswordCheck check, bool inPlaceOfAnother = false);
  // Takes the check with `ticket` out of the queue unanswered (its Done
  // never runs); false when it is not queued (running, answered, unknown).
  bool Drop(uint64_t ticket);
  // The check run on the calling thread's behalf by a worker, waited for
  // (no delay, not counted against the queue's bound).
  TPasswordVerdict RunAndWait(TPasswordCheck check);
  void Stop();
  size_t Workers() const { return fThreads.size(); }
  size_t QueueLimit() const { return fLimit; }
  size_t Queued();
  // The checks queued that are due now (their budgets aside).
  size_t Due();
  // While held the workers take no new check (a test's way to keep checks
  // due in the queue); Hold(false) lets them go on.
  void Hold(bool held);
  // Everything queued, due or not, is at most this many.
  size_t ParkedLimit() const { return fLimit * kParkedPerLimit; }
  // The logons' passwords compared so far (a test's count of the work done).
  uint64_t LogonsCompared() const { return fLogonsCompared; }

  // The comparison (and the new hash) of one check, on the calling thread.
  static TPasswordVerdict Verdict(const TPasswordCheck& check, const TServerSettings& settings);

 private:
  static constexpr size_t kParkedPerLimit = 64;
  static constexpr std::chrono::steady_clock::time_point kNever = std::chrono::steady_clock::time_point::max();
  // The workers' niceness (a share of about a third of a core's time each
  // against a busy thread of the default).
  static constexpr int kWorkerNice = 5;
  void WorkerLoop();
  // Whether the check's comparison spends budgets: one that may fail, of a
  // caller with a standing above 0.
  static bool Budgeted(const TPasswordCheck& check);
  // Whether the check is a logon's (an account name, from its peer address):
  // it waits for the pair's growing delay and counts its failure there.
  static bool Paced(const TPasswordCheck& check);
  // Whether it compares a logon's password with a stored one (and so
  // spends the pace of its account and connection).
  static bool ComparesLogon(const TPasswordCheck& check);
  // The pair (name as compared, address) of a logon's check.
  static std::pair<std::string, std::string> PairOf(const TPasswordCheck& check);
  // The moment the check may start: its own, or later while its pair's
  // delay runs or its budgets or paces are spent; kNever while another
  // check of its pair is being compared.
  std::chrono::steady_clock::time_point StartsAt(const TPasswordCheck& check, std::chrono::steady_clock::time_point now);
  // Due checks queued that `check` would wait behind.
  size_t DueAhead(const TPasswordCheck& check, std::chrono::steady_clock::time_point now);
  // Of two checks due, the lower goes first.
  static std::pair<bool, uint32_t> Rank(const TPasswordCheck& check) { return {!check.FirstAttempt, check.Standing}; }

  TServerSettings fSettings;
  size_t fLimit;
  bool fHeld = false;
  std::mutex fMutex;
  std::condition_variable fWake;
  std::vector<TPasswordCheck> fQueue;  // in arrival order
  TCheckBudgets fBudgets;
  TComparisonPace fPace;
  TLogonDelays* fDelays;
  std::set<std::pair<std::string, std::string>> fComparing;  // pairs of logons being compared (PairOf)
  std::atomic<uint64_t> fLogonsCompared{0};
  bool fStopping = false;
  std::vector<std::thread> fThreads;
};

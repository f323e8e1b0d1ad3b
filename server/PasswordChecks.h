// TPasswordChecks: the worker threads that compare offered passwords with
// their stored Argon2id strings, and hash the passwords of new accounts and
// changed passwords, so that the server thread never spends the time and
// memory of a hash.
//
// A check is queued with the earliest moment it may start (a repeating
// caller's growing delay) and the routine that takes its answer; the answer
// routine runs on the worker thread, so it hands the answer on to whoever
// waits for it. The queue is bounded because every check running holds the
// hash's memory: Submit refuses a check when it is full. A check given a
// ticket can be taken back before it starts (its caller left): Drop. Stop
// answers what is still queued as not matching and waits for the workers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ErrorRec.h"
#include "server/ServerSettings.h"

// What a check found.
struct TPasswordVerdict {
  bool Matches = false;
  std::string NewStored;  // the new password's stored form, when one was asked for and it matched (or HashOnly)
  TDoErrorRec Failure;    // the new password could not be hashed (Matches stays true)
};

struct TPasswordCheck {
  std::string Stored;       // the stored form; empty: no stored account (nothing is compared)
  std::string Password;     // offered
  std::string NewPassword;  // hashed only when the offered one matches
  bool Compare = true;      // false: only the delay, no comparison (an unknown name)
  bool HashOnly = false;    // nothing to compare: NewPassword is hashed (a new account's, a changed one)
  std::chrono::steady_clock::time_point NotBefore{};
  // The account name whose growing delay from the caller's address sets
  // NotBefore ("" none); read by whoever queues the check, not the workers.
  std::string PacedName;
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
  TPasswordChecks(const TServerSettings& settings, size_t workers, size_t queueLimit);
  ~TPasswordChecks();
  TPasswordChecks(const TPasswordChecks&) = delete;
  TPasswordChecks& operator=(const TPasswordChecks&) = delete;

  // False when the queue is full or the workers stopped (the check is
  // dropped). `inPlaceOfAnother`: the check takes the room one just left
  // for it, even when newer checks have filled that room meanwhile.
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

  // The comparison (and the new hash) of one check, on the calling thread.
  static TPasswordVerdict Verdict(const TPasswordCheck& check, const TServerSettings& settings);

 private:
  void WorkerLoop();

  TServerSettings fSettings;
  size_t fLimit;
  std::mutex fMutex;
  std::condition_variable fWake;
  std::vector<TPasswordCheck> fQueue;  // in arrival order; the earliest ready one goes first
  bool fStopping = false;
  std::vector<std::thread> fThreads;
};

// TComparisonPace: how often the password workers compare passwords for
// one account name and for one connection, whatever the outcome. Each has a
// bucket (server/PostPacing.h): an account's holds kAccountBurst
// comparisons and refills at kAccountPerSecond, a connection's holds
// kConnectionBurst and refills at kConnectionPerSecond. A logon's
// comparison takes one from both as it starts and never gives it back,
// right password or wrong; one whose account or connection has nothing left
// stays queued until both have (ReadyAt), costing no hash meanwhile.
//
// So whoever holds a password and logs on and off in a loop, on one
// connection or on many, gets that many hashes of the workers' time and no
// more, and the others' logons and requests keep the rest; a user who logs
// off and on again, or a few colleagues sharing an account, stay within the
// bursts and wait for nothing. Wrong passwords have their own, smaller
// budget besides (server/CheckBudgets.h), so strangers guessing a name
// leave its owner room in this pace.
//
// Names are compared as account names are (case-insensitively); a
// connection is its session's handle (0: none, only the account is paced).
// Only the password workers use it, under their lock. A bucket that has
// refilled is no different from none: those go first when a table is full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/BucketTable.h"
#include "server/PostPacing.h"

class TComparisonPace {
 public:
  using TClock = TPostPacing::TClock;
  static constexpr uint32_t kAccountPerSecond = 2;
  static constexpr uint32_t kAccountBurst = 10;
  static constexpr uint32_t kConnectionPerSecond = 1;
  static constexpr uint32_t kConnectionBurst = 4;

  explicit TComparisonPace(size_t capacity = 10000)
      : fAccounts(capacity, &AccountAtRest), fConnections(capacity, &ConnectionAtRest) {}

  // The moment both buckets hold a comparison again (`now` when they do).
  TClock::time_point ReadyAt(const std::string& name, uint32_t connection, TClock::time_point now);
  // True, taking one comparison from each bucket, when both hold one.
  bool Take(const std::string& name, uint32_t connection, TClock::time_point now);
  size_t Size() const { return fAccounts.Size() + fConnections.Size(); }

 private:
  static bool AccountAtRest(TPostPacing& bucket, TClock::time_point now) {
    return bucket.Full(kAccountPerSecond, kAccountBurst, now);
  }
  static bool ConnectionAtRest(TPostPacing& bucket, TClock::time_point now) {
    return bucket.Full(kConnectionPerSecond, kConnectionBurst, now);
  }

  TBucketTable<TPostPacing> fAccounts;     // by the name as compared
  TBucketTable<TPostPacing> fConnections;  // by the session's handle
};

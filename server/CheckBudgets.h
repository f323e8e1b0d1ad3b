// TCheckBudgets: how many wrong passwords the password workers compare for
// one peer address and for one account name. Each has a bucket
// (server/PostPacing.h) of kBurst comparisons that refills at kPerSecond; a
// comparison that may fail takes one from its address's bucket and one from
// its name's as it starts, and gives both back when the password matched,
// so only wrong passwords spend them. A comparison whose address or name
// has nothing left stays queued until both have (ReadyAt), costing no hash
// meanwhile: callers cycling wrong passwords over many names from one
// address, or at one name from many addresses, get that much of the
// workers' time and no more, and the server's other users keep the rest.
//
// A connection's first attempt (`ahead`) need not wait for the refill: it
// may take its comparison up to kAhead ahead of it, leaving the buckets
// below empty. So the owner of an account, logging on from an address (or
// by a name) whose budget strangers keep spent, is compared at once - and
// gives back what it took when it matches - while wrong passwords still get
// no more than the budget over time: what is taken ahead is refilled before
// any other comparison of that address or name may start, and a caller
// opening new connections to be "first" again meets the same bound.
//
// Names are compared as account names are (case-insensitively). Only the
// password workers use it, under their lock. A bucket that has refilled is
// no different from none: those go first when a table is full, so a caller
// trying many names or addresses cannot make it grow without limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/BucketTable.h"
#include "server/PostPacing.h"

class TCheckBudgets {
 public:
  using TClock = TPostPacing::TClock;
  static constexpr uint32_t kPerSecond = 1;
  static constexpr uint32_t kBurst = 5;
  static constexpr uint32_t kAhead = 2;

  explicit TCheckBudgets(size_t capacity = 10000) : fAddresses(capacity, &AtRest), fNames(capacity, &AtRest) {}

  // The moment both buckets hold a comparison again (`now` when they do);
  // `ahead`: the moment one may be taken ahead of their refill.
  TClock::time_point ReadyAt(const std::string& address, const std::string& name, TClock::time_point now,
                             bool ahead = false);
  // True, taking one comparison from each bucket, when both hold one (or,
  // `ahead`, when one may be taken ahead of their refill).
  bool Take(const std::string& address, const std::string& name, TClock::time_point now, bool ahead = false);
  // The comparison matched: it spent nothing.
  void GiveBack(const std::string& address, const std::string& name);
  size_t Size() const { return fAddresses.Size() + fNames.Size(); }

 private:
  static bool AtRest(TPostPacing& bucket, TClock::time_point now) { return bucket.Full(kPerSecond, kBurst, now); }

  TBucketTable<TPostPacing> fAddresses;
  TBucketTable<TPostPacing> fNames;  // by the name as compared
};

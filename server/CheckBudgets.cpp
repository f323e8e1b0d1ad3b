/*
 * Paces password comparisons with two buckets, one for the peer address and one for the
 * upper-cased account name: ReadyAt works out the wait, Take charges both, and GiveBack refunds
 * both after a match.
 */
#include "server/CheckBudgets.h"

#include <algorithm>

#include "core/TextCase.h"

TCheckBudgets::TClock::time_point TCheckBudgets::ReadyAt(const std::string& address, const std::string& name,
                                                         TClock::time_point now, bool ahead) {
  const uint32_t overdraft = ahead ? kAhead : 0;
  TPostPacing& from = fAddresses.Entry(address, now);
  TPostPacing& of = fNames.Entry(UpperCase(name), now);
  int waitMs = 0;
  if (!from.Holds(kPerSecond, kBurst, now, 1, overdraft)) waitMs = from.MsUntilNext(kPerSecond, 1, overdraft);
  // The longer wait wins: 400 ms for the address and 900 ms for the name give now plus 900 ms.
  if (!of.Holds(kPerSecond, kBurst, now, 1, overdraft)) waitMs = std::max(waitMs, of.MsUntilNext(kPerSecond, 1, overdraft));
  return now + std::chrono::milliseconds(waitMs);
}

bool TCheckBudgets::Take(const std::string& address, const std::string& name, TClock::time_point now, bool ahead) {
  return TPostPacing::TakeBoth(fAddresses.Entry(address, now), fNames.Entry(UpperCase(name), now), kPerSecond,
                               kBurst, now, ahead ? kAhead : 0);
}

void TCheckBudgets::GiveBack(const std::string& address, const std::string& name) {
  // A bucket no longer in the table is skipped, as there is nothing to refund.
  if (TPostPacing* bucket = fAddresses.Find(address)) bucket->GiveBack(kBurst);
  if (TPostPacing* bucket = fNames.Find(UpperCase(name))) bucket->GiveBack(kBurst);
}

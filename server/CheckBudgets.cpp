#include "server/CheckBudgets.h"

#include <algorithm>
#include <iterator>

#include "core/TextCase.h"

TCheckBudgets::TClock::time_point TCheckBudgets::ReadyAt(const std::string& address, const std::string& name,
                                                         TClock::time_point now) {
  TPostPacing& from = Bucket(fAddresses, address, now);
  TPostPacing& of = Bucket(fNames, UpperCase(name), now);
  int waitMs = 0;
  if (!from.Holds(kPerSecond, kBurst, now)) waitMs = from.MsUntilNext(kPerSecond);
  if (!of.Holds(kPerSecond, kBurst, now)) waitMs = std::max(waitMs, of.MsUntilNext(kPerSecond));
  return now + std::chrono::milliseconds(waitMs);
}

bool TCheckBudgets::Take(const std::string& address, const std::string& name, TClock::time_point now) {
  return TPostPacing::TakeBoth(Bucket(fAddresses, address, now), Bucket(fNames, UpperCase(name), now), kPerSecond,
                               kBurst, now);
}

void TCheckBudgets::GiveBack(const std::string& address, const std::string& name) {
  if (auto it = fAddresses.find(address); it != fAddresses.end()) it->second.GiveBack(kBurst);
  if (auto it = fNames.find(UpperCase(name)); it != fNames.end()) it->second.GiveBack(kBurst);
}

TPostPacing& TCheckBudgets::Bucket(std::map<std::string, TPostPacing>& table, const std::string& key,
                                   TClock::time_point now) {
  if (auto it = table.find(key); it != table.end()) return it->second;
  if (table.size() >= fCapacity) {
    for (auto it = table.begin(); it != table.end();)
      it = it->second.Full(kPerSecond, kBurst, now) ? table.erase(it) : std::next(it);
    // Still full: every bucket is being spent; one of them starts afresh.
    if (table.size() >= fCapacity) table.erase(table.begin());
  }
  return table[key];
}

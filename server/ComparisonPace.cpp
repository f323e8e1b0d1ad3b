/*
 * Paces password comparisons with one bucket per upper-cased account name and one per connection,
 * charging them only once neither needs a wait.
 */
#include "server/ComparisonPace.h"

#include <algorithm>

#include "core/TextCase.h"

TComparisonPace::TClock::time_point TComparisonPace::ReadyAt(const std::string& name, uint32_t connection,
                                                             TClock::time_point now) {
  // Becomes the longer wait: 300 ms for the account and 800 for the connection give now + 800 ms.
  int waitMs = 0;
  TPostPacing& account = fAccounts.Entry(UpperCase(name), now);
  if (!account.Holds(kAccountPerSecond, kAccountBurst, now)) waitMs = account.MsUntilNext(kAccountPerSecond);
  if (connection != 0) {
    TPostPacing& from = fConnections.Entry(std::to_string(connection), now);
    if (!from.Holds(kConnectionPerSecond, kConnectionBurst, now))
      waitMs = std::max(waitMs, from.MsUntilNext(kConnectionPerSecond));
  }
  return now + std::chrono::milliseconds(waitMs);
}

bool TComparisonPace::Take(const std::string& name, uint32_t connection, TClock::time_point now) {
  // Checked before either bucket is charged, so a refusal costs neither anything.
  if (ReadyAt(name, connection, now) > now) return false;
  fAccounts.Entry(UpperCase(name), now).Take(kAccountPerSecond, kAccountBurst, now);
  if (connection != 0) fConnections.Entry(std::to_string(connection), now).Take(kConnectionPerSecond, kConnectionBurst, now);
  return true;
}

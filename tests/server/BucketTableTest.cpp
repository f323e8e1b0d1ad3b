// The bounded table of refill buckets under a caller who keeps it full.
#include "server/BucketTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An entry is busy while its bucket holds fewer than kBucketTableBurst.
constexpr uint32_t kBucketTableBurst = 4, kBucketTablePerSecond = 1;
size_t gBucketTableChecks = 0;
bool BucketAtRest(TPostPacing& bucket, TPostPacing::TClock::time_point now) {
  ++gBucketTableChecks;
  return bucket.Full(kBucketTablePerSecond, kBucketTableBurst, now);
}

}  // namespace

// Ever new keys while every entry is busy: the table stays at its capacity,
// a key still in use stays, and each new key costs a few checks on average,
// not one for every entry in the table.
TEST(BucketTable, ANewKeyInAFullTableOfBusyEntriesCostsAFewChecks) {
  constexpr size_t kCapacity = 2000, kNewKeys = 20000;
  TBucketTable<TPostPacing> table(kCapacity, &BucketAtRest);
  const auto now = TPostPacing::TClock::now();
  const std::string kept = "0.kept";  // sorts before every other key
  table.Entry(kept, now).Take(kBucketTablePerSecond, kBucketTableBurst, now);
  gBucketTableChecks = 0;
  for (size_t i = 0; i < kNewKeys; ++i) {
    table.Entry("key" + std::to_string(i), now).Take(kBucketTablePerSecond, kBucketTableBurst, now);
    if (i % 100 == 0) ASSERT_NE(table.Find(kept), nullptr) << "a key in use was forgotten at " << i;
    ASSERT_LE(table.Size(), kCapacity);
  }
  EXPECT_LE(gBucketTableChecks, 10 * kNewKeys) << "checks for " << kNewKeys << " new keys";
}

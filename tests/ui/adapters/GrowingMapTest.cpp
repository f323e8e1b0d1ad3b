// The report model's look-up table growing through several second maps,
// with the larger buckets made ahead whenever it nears a growth (as the
// model does on a spare turn) or never: every value is found, removed ones
// are gone, and a map whose buckets were made is no longer near a growth.
#include <gtest/gtest.h>

#include <memory>

#include "ui/adapters/GrowingMap.h"

namespace {

TEST(GrowingMapTest, ValuesSurviveGrowthWithTheBucketsMadeAheadOrNot) {
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "buckets made ahead" : "buckets made at growth");
    TGrowingMap<int, int> map;
    int prepared = 0;
    for (int key = 0; key < 60000; ++key) {
      map.Insert(key, std::make_unique<int>(key * 3));
      if (key % 7 == 0) EXPECT_EQ(*map.Take(key), key * 3);
      if (ahead && map.NearsGrowth()) {
        map.PrepareGrowth();
        EXPECT_FALSE(map.NearsGrowth());
        ++prepared;
      }
    }
    if (ahead) EXPECT_GE(prepared, 3);  // 4096 -> 60000 passes several growths
    int found = 0;
    for (int key = 0; key < 60000; ++key) {
      const int* value = map.Find(key);
      if (key % 7 == 0) {
        EXPECT_EQ(value, nullptr) << key;
        continue;
      }
      ASSERT_NE(value, nullptr) << key;
      EXPECT_EQ(*value, key * 3);
      ++found;
    }
    EXPECT_EQ(map.Size(), static_cast<size_t>(found));
  }
}

}  // namespace

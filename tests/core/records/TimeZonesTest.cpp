/*
 * Exercises the time zone list, from adding zones through ordering and lookup to its stream form.
 * The helper Info builds a zone block with a chosen bias, and Keys reduces a list to its bias and
 * standard name pairs, so that one comparison checks both order and content. The stream test saves
 * one list, loads it into another that already holds a zone and compares the two.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "HubTape.h"
#include "core/records/EnumTimeZones.h"

namespace {

TZoneInfoBlock Info(int32_t bias) {
  TZoneInfoBlock info{};
  // The bias is the first four bytes of the block; the rest stays zero except the last of its 172
  // bytes, set so that a block cut short would show.
  std::memcpy(info.data(), &bias, 4);
  info[171] = 0x5A;
  return info;
}

std::vector<std::pair<int32_t, std::string>> Keys(const TEnumTimeZones& zones) {
  std::vector<std::pair<int32_t, std::string>> keys;
  for (int i = 0; i < zones.Count(); ++i) keys.push_back({zones.GetItem(i)->Bias(), zones.GetItem(i)->StandardName});
  return keys;
}

TEST(TimeZones, SortedByBiasThenStandardName) {
  THubTape tape({MainHubFirst});
  TEnumTimeZones zones;
  zones.AddOrUpdate(Info(300), "(GMT-05:00) Eastern", "Eastern Standard Time");
  zones.AddOrUpdate(Info(0), "(GMT) London", "GMT Standard Time");
  zones.AddOrUpdate(Info(-60), "(GMT+01:00) Berlin", "W. Europe Standard Time");
  zones.AddOrUpdate(Info(0), "(GMT) Casablanca", "Greenwich Standard Time");
  // The small a tests the case rule: by plain byte order this name would come after GMT, yet it is
  // expected before it.
  zones.AddOrUpdate(Info(0), "(GMT) Azores?", "azores Standard Time");
  EXPECT_EQ(Keys(zones), (std::vector<std::pair<int32_t, std::string>>{{-60, "W. Europe Standard Time"},
                                                                       {0, "azores Standard Time"},
                                                                       {0, "GMT Standard Time"},
                                                                       {0, "Greenwich Standard Time"},
                                                                       {300, "Eastern Standard Time"}}));
  EXPECT_EQ(zones.HookId, 0u);
  EXPECT_TRUE(tape.Events.empty());
}

TEST(TimeZones, AddOrUpdateOverwritesTheZoneWithThatKey) {
  TEnumTimeZones zones;
  zones.AddOrUpdate(Info(0), "old name", "GMT Standard Time");
  TZoneInfoBlock changed = Info(0);
  changed[100] = 7;
  // The key is bias and standard name without regard to case, so this call finds the first zone
  // and replaces its texts and block.
  TEnumTimeZone* zone = zones.AddOrUpdate(changed, "(GMT) London", "gmt standard time");
  EXPECT_EQ(zones.Count(), 1);
  EXPECT_EQ(zone->DisplayName, "(GMT) London");
  EXPECT_EQ(zone->StandardName, "gmt standard time");
  EXPECT_EQ(zone->ZoneInfo[100], 7);
  EXPECT_EQ(zones.FindByBiasAndName(0, "GMT STANDARD TIME"), zone);
  EXPECT_EQ(zones.FindByBiasAndName(60, "GMT Standard Time"), nullptr);
}

TEST(TimeZones, ListStreamIsCountAndZones) {
  TEnumTimeZones zones;
  zones.AddOrUpdate(Info(-60), "Berlin", "W. Europe Standard Time");
  zones.AddOrUpdate(Info(300), "Eastern", "Eastern Standard Time");
  TMemoryStream s;
  ASSERT_TRUE(zones.SaveToStream(s));
  EXPECT_EQ(s.Data().substr(6, 6), std::string("\x28\x00\x02\x00\x00\x00", 6));  // type 40, u32 count
  // Berlin takes 6 + 2 bytes, the standard name 23 + 2 and the block 172, together 205; with 4
  // more header bytes that gives 209, or 0xD1. The first two bytes hold the version, 0x78 or 120.
  EXPECT_EQ(s.Data().substr(12, 4), std::string("\x78\x00\xD1\x00", 4));  // 8 + 25 + 172 bytes, + 4
  TEnumTimeZones back;
  // A zone that must be gone after loading, since LoadFromStream replaces the content.
  back.AddOrUpdate(Info(5), "gone", "gone");
  s.SetPosition(0);
  ASSERT_TRUE(back.LoadFromStream(s));
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(*back.GetItem(0), *zones.GetItem(0));
  EXPECT_EQ(*back.GetItem(1), *zones.GetItem(1));
}

}  // namespace

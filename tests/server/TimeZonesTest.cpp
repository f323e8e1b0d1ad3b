// Time zones from the tz database as zone records: rules, names, the list.
#include <cstring>

#include "ServerTestUtil.h"
#include "server/TimeZonesTz.h"

using namespace servertest;

namespace {

// Copies four bytes out of the zone block rather than casting the pointer, so the offset needs no
// alignment. The value comes back in the machine's own byte order, and at + 4 must stay inside the
// block.
int32_t I32(const TZoneInfoBlock& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
// Returns a rule date as eight 16-bit words: word 1 is the month, word 3 the week of the month and
// word 4 the hour. at + 16 must stay inside the block.
std::vector<uint16_t> Date(const TZoneInfoBlock& b, size_t at) {
  std::vector<uint16_t> out(8);
  std::memcpy(out.data(), b.data() + at, 16);
  return out;
}
// Reads at most 32 16-bit characters and stops at the first zero, so a name filling the field
// without a terminator still ends. Narrowing to char suits ASCII names such as "CEST".
std::string Name(const TZoneInfoBlock& b, size_t at) {
  std::string out;
  for (size_t i = 0; i < 32; ++i) {
    uint16_t c;
    std::memcpy(&c, b.data() + at + 2 * i, 2);
    if (!c) break;
    out += static_cast<char>(c);
  }
  return out;
}

TEST(TimeZones, BerlinHasItsBiasAndEuropeanSummerTime) {
  if (!FileExists(JoinPath(TzFolder(), "Europe/Berlin"))) GTEST_SKIP() << "tzdata is not installed";
  TEnumTimeZone zone;
  ASSERT_TRUE(ReadTimeZone("Europe/Berlin", zone));
  // The bias is the minutes to add to local time to reach UTC, so UTC+1 gives -60.
  EXPECT_EQ(zone.Bias(), -60);
  EXPECT_EQ(zone.StandardName, "Europe/Berlin");
  EXPECT_EQ(zone.DisplayName, "(UTC+01:00) Europe/Berlin");
  const TZoneInfoBlock& b = zone.ZoneInfo;
  EXPECT_EQ(Name(b, 4), "CET");
  EXPECT_EQ(I32(b, 84), 0);    // standard bias
  EXPECT_EQ(Name(b, 88), "CEST");
  EXPECT_EQ(I32(b, 168), -60);  // daylight bias
  // Daylight time from the last Sunday of March 02:00 to the last Sunday of October 03:00.
  EXPECT_EQ(Date(b, 152), (std::vector<uint16_t>{0, 3, 0, 5, 2, 0, 0, 0}));
  EXPECT_EQ(Date(b, 68), (std::vector<uint16_t>{0, 10, 0, 5, 3, 0, 0, 0}));

  // The rule works with the program's own transition arithmetic: 31 March 2024 02:00.
  TZoneInfo info;
  info.Bias = -60;
  info.DaylightDate = TZoneRule{3, 0, 5, 2, 0, 0, 0};
  // Day 45382 is 31 March 2024 counted from 30 December 1899. The tolerance of 1e-9 days is under
  // a tenth of a millisecond.
  EXPECT_NEAR(ZoneTransitionTime(info.DaylightDate, 2024), 45382.0 + 2.0 / 24, 1e-9);
}

TEST(TimeZones, PosixRules) {
  struct Case {
    const char* Text;
    bool Ok;
    int32_t Bias, DaylightBias;
    uint16_t StartMonth, StartWeek, StartHour, EndMonth;
  };
  // POSIX offsets count westward: EST5 gives 5 * 60 = 300, IST-5:30 gives -330. A daylight name
  // without its own offset is one hour ahead, hence -60.
  const Case cases[] = {
      {"UTC0", true, 0, 0, 0, 0, 0, 0},
      {"EST5EDT,M3.2.0,M11.1.0", true, 300, -60, 3, 2, 2, 11},
      {"<-03>3", true, 180, 0, 0, 0, 0, 0},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", true, -600, -60, 10, 1, 2, 4},
      {"IST-5:30", true, -330, 0, 0, 0, 0, 0},
      {"<+0330>-3:30", true, -210, 0, 0, 0, 0, 0},
      {"XXX-2YYY,J60,J300", true, -120, 0, 0, 0, 0, 0},  // Julian days: no annual rule
      {"IST-2IDT,M3.4.4/26,M10.5.0", true, -120, -60, 3, 4, 23, 10},  // past midnight: clamped
      {"", false, 0, 0, 0, 0, 0, 0},
      {"AB1", false, 0, 0, 0, 0, 0, 0},
      {"CET-1CEST,M13.5.0,M10.5.0", false, 0, 0, 0, 0, 0, 0},
      {"CET-1CEST,M3.5.0", false, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TZoneInfoBlock b{};
    ASSERT_EQ(ParsePosixTimeZone(c.Text, b), c.Ok) << c.Text;
    if (!c.Ok) continue;
    EXPECT_EQ(I32(b, 0), c.Bias) << c.Text;
    EXPECT_EQ(I32(b, 168), c.DaylightBias) << c.Text;
    EXPECT_EQ(Date(b, 152)[1], c.StartMonth) << c.Text;
    EXPECT_EQ(Date(b, 152)[3], c.StartWeek) << c.Text;
    EXPECT_EQ(Date(b, 152)[4], c.StartHour) << c.Text;
    EXPECT_EQ(Date(b, 68)[1], c.EndMonth) << c.Text;
  }
}

TEST(TimeZones, TheListHoldsTheDatabaseZonesAndTheOwnZoneIsKnown) {
  TEnumTimeZones zones;
  ReadSystemTimeZones(zones);
  ASSERT_NE(zones.FindByBiasAndName(0, "UTC"), nullptr);
  if (FileExists(JoinPath(TzFolder(), "zone1970.tab"))) {
    EXPECT_GT(zones.Count(), 100);
    EXPECT_NE(zones.FindByBiasAndName(-60, "Europe/Berlin"), nullptr);
    EXPECT_NE(zones.FindByBiasAndName(300, "America/New_York"), nullptr);
  }
  // The value is copied because setenv may invalidate the pointer from getenv; later the pointer
  // serves merely as a flag that TZ was set.
  const char* saved = std::getenv("TZ");
  std::string original = saved ? saved : "";
  setenv("TZ", "Europe/Berlin", 1);
  TEnumTimeZone own = LocalTimeZone();
  if (FileExists(JoinPath(TzFolder(), "Europe/Berlin"))) {
    EXPECT_EQ(own.StandardName, "Europe/Berlin");
  }
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  EXPECT_EQ(LocalTimeZone().Bias(), 300);
  unsetenv("TZ");
  EXPECT_FALSE(LocalTimeZone().StandardName.empty());
  if (saved) setenv("TZ", original.c_str(), 1);
}

TEST(TimeZones, TzifFootersAreFoundOnlyInVersionTwoFiles) {
  EXPECT_EQ(TzifFooter(std::string("TZif2") + std::string(40, '\0') + "\nCET-1CEST,M3.5.0,M10.5.0/3\n"),
            "CET-1CEST,M3.5.0,M10.5.0/3");
  // The zero version byte is added as a char, since a literal would end at it. Version one has no
  // footer, so the text after the newline must not be taken for one.
  EXPECT_EQ(TzifFooter(std::string("TZif") + '\0' + std::string(40, '\0') + "\nUTC0\n"), "");
  EXPECT_EQ(TzifFooter("TZif2\nUTC0"), "");
  EXPECT_EQ(TzifFooter("TZif2\n\x01\x02\n"), "");
  EXPECT_EQ(TzifFooter(""), "");
}

}  // namespace

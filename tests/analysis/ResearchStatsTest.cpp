/*
 * Checks how TResearchStats turns seconds, a rate and the server's billing settings into money
 * texts. Each case builds its own config and object and compares the finished text, so unit
 * rounding, decimals, the K form and the currency are covered together.
 */
#include "analysis/ResearchStats.h"

#include <gtest/gtest.h>

namespace {

TServerConfig BillingConfig(uint32_t unitMinutes, uint32_t decimals, const std::string& currency = "") {
  TServerConfig config;
  config.BillingUnitMinutes = unitMinutes;
  config.BillingDecimals = decimals;
  config.CurrencySymbol = currency;
  return config;
}

}  // namespace

// The length of the finished text, not the amount, decides on the K form: 4938 units at 2.5 make
// 12345, which stays as it is without decimals but turns from "12345.00" into 12.00K with two.
TEST(ResearchStatsBilling, ChargeCountsStartedUnitsAtTheRate) {
  const struct {
    int32_t Seconds;
    uint32_t Unit;
    uint32_t Decimals;
    float Rate;
    const char* Text;
  } cases[] = {
      {3700, 15, 2, 2.5f, "12.50"},     // ceil(4.1) = 5 units
      {3700, 0, 2, 2.5f, "12.50"},      // no unit set: 15 minutes
      {3600, 15, 2, 2.5f, "10.00"},     // exactly 4 units
      {0, 15, 2, 2.5f, "0.00"},
      {1, 6, 0, 3.0f, "3"},             // a started unit counts
      {60 * 60 * 1000, 1, 2, 0.5f, "30.00K"},   // "30000.00" is longer than 6
      {60 * 15 * 4938, 15, 2, 2.5f, "12.00K"},  // 12345.00
      {60 * 15 * 4938, 15, 0, 2.5f, "12345"},
      {60 * 15 * 400000, 15, 0, 2.5f, "1000K"},
      {60 * 15 * 5000, 15, 2, 2.5f, "12.00K"},  // 12500.00: a half goes to the even thousand
      {60 * 15 * 5400, 15, 2, 2.5f, "14.00K"},  // 13500.00
      {60 * 15 * 5300, 15, 2, 2.5f, "13.00K"},  // 13250.00
  };
  for (const auto& c : cases)
    EXPECT_EQ(TResearchStats(BillingConfig(c.Unit, c.Decimals)).FormatCharge(c.Seconds, c.Rate), c.Text)
        << c.Seconds << " s, unit " << c.Unit << ", " << c.Decimals << " decimals";
}

TEST(ResearchStatsBilling, CurrencyAndRateTexts) {
  EXPECT_EQ(TResearchStats(BillingConfig(0, 2)).ChargeText(12.5), "$12.50");
  EXPECT_EQ(TResearchStats(BillingConfig(0, 0, "%")).ChargeText(12.5), "%12");
  // The literal is split because the 3 would otherwise be read as part of the hex escape.
  EXPECT_EQ(TResearchStats(BillingConfig(6, 2, "\xE2\x82\xAC")).ChargeText(3), "\xE2\x82\xAC" "3.00");
  // The rate keeps its two decimals even with BillingDecimals at 0, and a rate of 0 leaves the
  // amount blank.
  EXPECT_EQ(TResearchStats(BillingConfig(0, 0)).BillingRateText(2.5f), "$2.50 per 15 minute(s)");
  EXPECT_EQ(TResearchStats(BillingConfig(6, 0, "EUR ")).BillingRateText(0), "EUR  per 6 minute(s)");
}

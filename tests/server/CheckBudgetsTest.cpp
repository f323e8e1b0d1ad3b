// The budgets of wrong passwords per peer address and per account name.
#include "server/CheckBudgets.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono;

namespace {

constexpr int kBurst = static_cast<int>(TCheckBudgets::kBurst);
const milliseconds kRefill{1000 / TCheckBudgets::kPerSecond};

}  // namespace

// Cycling names from one address spends the address's budget; one name
// from many addresses spends the name's; either stops the comparisons of
// both until it refills, and other addresses and names go on.
TEST(CheckBudgets, AnAddressOverManyNamesAndANameOverManyAddressesEachGetTheirBurstThenTheRate) {
  struct TCase {
    const char* what;
    std::string (*address)(int);
    std::string (*name)(int);
  };
  const TCase cases[] = {
      {"one address, many names", [](int) { return std::string("10.0.0.1"); },
       [](int i) { return "name" + std::to_string(i); }},
      {"many addresses, one name", [](int i) { return "10.0.1." + std::to_string(i); },
       [](int i) { return std::string(i % 2 ? "Carol" : "CAROL"); }},  // names compare as account names do
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TCheckBudgets budgets;
    const auto t0 = TCheckBudgets::TClock::now();
    int i = 0;
    for (; i < kBurst; ++i) ASSERT_TRUE(budgets.Take(c.address(i), c.name(i), t0)) << i;
    EXPECT_FALSE(budgets.Take(c.address(i), c.name(i), t0));
    EXPECT_EQ(budgets.ReadyAt(c.address(i), c.name(i), t0), t0 + kRefill);
    EXPECT_TRUE(budgets.Take("10.9.9.9", "dave", t0)) << "another address and name are not held";
    EXPECT_FALSE(budgets.Take(c.address(i), c.name(i), t0 + kRefill - milliseconds(1)));
    EXPECT_TRUE(budgets.Take(c.address(i), c.name(i), t0 + kRefill));
    EXPECT_FALSE(budgets.Take(c.address(i), c.name(i), t0 + kRefill));
    // A minute later the whole burst is back, and never more.
    const auto later = t0 + minutes(1);
    for (i = 0; i < kBurst; ++i) ASSERT_TRUE(budgets.Take(c.address(i), c.name(i), later)) << i;
    EXPECT_FALSE(budgets.Take(c.address(i), c.name(i), later));
  }
}

TEST(CheckBudgets, AMatchGivesBackWhatItsComparisonTook) {
  TCheckBudgets budgets;
  const auto t0 = TCheckBudgets::TClock::now();
  for (int i = 0; i < 10 * kBurst; ++i) {
    ASSERT_TRUE(budgets.Take("10.0.0.1", "ann", t0)) << i;
    budgets.GiveBack("10.0.0.1", "ann");
  }
  EXPECT_EQ(budgets.ReadyAt("10.0.0.1", "ann", t0), t0);
}

// A caller trying new addresses and names does not grow the tables past
// their capacity: refilled buckets go first, then any.
TEST(CheckBudgets, TheTablesStayWithinTheirCapacity) {
  TCheckBudgets budgets(8);
  const auto t0 = TCheckBudgets::TClock::now();
  for (int i = 0; i < 100; ++i) {
    const std::string address = "10.0.2." + std::to_string(i), name = "name" + std::to_string(i);
    for (int n = 0; n < kBurst; ++n) budgets.Take(address, name, t0 + seconds(i / 2));
    ASSERT_LE(budgets.Size(), 16u) << i;
  }
}

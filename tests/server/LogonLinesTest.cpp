// The places of each peer address with the password workers, and the line
// of the attempts that wait for one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/LogonLines.h"

namespace {

// An attempt that waits for a place of `address` and notes in `started`
// when it gets one.
void WaitInLine(TLogonLines& lines, const std::string& address, uint64_t ticket, std::vector<uint64_t>& started) {
  lines.Wait(address, ticket, [&started, ticket] { started.push_back(ticket); });
}

}  // namespace

TEST(LogonLines, AnAddressBeyondItsPlacesWaitsInArrivalOrderWhileAnotherAddressGoesOn) {
  TLogonLines lines(2);
  std::vector<uint64_t> started;
  EXPECT_TRUE(lines.TakePlace("10.0.0.1"));
  EXPECT_TRUE(lines.TakePlace("10.0.0.1"));
  EXPECT_FALSE(lines.TakePlace("10.0.0.1"));
  for (uint64_t ticket : {11, 12, 13}) WaitInLine(lines, "10.0.0.1", ticket, started);
  EXPECT_EQ(lines.Waiting("10.0.0.1"), 3u);
  // The crowded address takes nothing from another one.
  EXPECT_TRUE(lines.TakePlace("10.0.0.2"));
  EXPECT_EQ(lines.PlacesTaken("10.0.0.2"), 1u);

  // A freed place passes to the first in line and stays taken.
  std::function<void()> next = lines.FreePlace("10.0.0.1");
  ASSERT_TRUE(next);
  next();
  EXPECT_EQ(started, std::vector<uint64_t>{11});
  EXPECT_EQ(lines.PlacesTaken("10.0.0.1"), 2u);
  EXPECT_FALSE(lines.TakePlace("10.0.0.1")) << "12 and 13 are still waiting";

  // One who leaves the line is never started; the next one is.
  EXPECT_TRUE(lines.Leave("10.0.0.1", 12));
  EXPECT_FALSE(lines.Leave("10.0.0.1", 12));
  EXPECT_FALSE(lines.Leave("10.0.0.2", 13)) << "waits at another address";
  lines.FreePlace("10.0.0.1")();
  EXPECT_EQ(started, (std::vector<uint64_t>{11, 13}));

  // With nobody waiting, freed places become free again, and an idle
  // address is forgotten.
  EXPECT_FALSE(lines.FreePlace("10.0.0.1"));
  EXPECT_FALSE(lines.FreePlace("10.0.0.1"));
  EXPECT_EQ(lines.PlacesTaken("10.0.0.1"), 0u);
  EXPECT_TRUE(lines.TakePlace("10.0.0.1"));
  EXPECT_FALSE(lines.FreePlace("an address never seen"));
}

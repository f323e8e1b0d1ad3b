// The places of each peer address and account name with the password
// workers, and the line of the attempts that wait for one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/LogonLines.h"

namespace {

// An attempt of `name` that waits for a place of `address` and notes in
// `started` when it gets one.
void WaitInLine(TLogonLines& lines, const std::string& address, const std::string& name, uint64_t ticket,
                std::vector<uint64_t>& started) {
  lines.Wait(address, name, ticket, [&started, ticket] { started.push_back(ticket); });
}

}  // namespace

TEST(LogonLines, AnAddressBeyondItsPlacesWaitsInArrivalOrderWhileAnotherAddressGoesOn) {
  TLogonLines lines(2);
  std::vector<uint64_t> started;
  EXPECT_TRUE(lines.TakePlace("10.0.0.1", "ann"));
  EXPECT_TRUE(lines.TakePlace("10.0.0.1", "bob"));
  EXPECT_FALSE(lines.TakePlace("10.0.0.1", "cid"));
  const char* names[] = {"cid", "dan", "eve"};
  for (uint64_t ticket : {11, 12, 13}) WaitInLine(lines, "10.0.0.1", names[ticket - 11], ticket, started);
  EXPECT_EQ(lines.Waiting("10.0.0.1"), 3u);
  // The crowded address takes nothing from another one.
  EXPECT_TRUE(lines.TakePlace("10.0.0.2", "ann"));
  EXPECT_EQ(lines.PlacesTaken("10.0.0.2"), 1u);

  // A freed place passes to the first in line and stays taken.
  std::function<void()> next = lines.FreePlace("10.0.0.1", "ann");
  ASSERT_TRUE(next);
  next();
  EXPECT_EQ(started, std::vector<uint64_t>{11});
  EXPECT_EQ(lines.PlacesTaken("10.0.0.1"), 2u);
  EXPECT_FALSE(lines.TakePlace("10.0.0.1", "fay")) << "12 and 13 are still waiting";

  // One who leaves the line is never started; the next one is.
  EXPECT_TRUE(lines.Leave("10.0.0.1", 12));
  EXPECT_FALSE(lines.Leave("10.0.0.1", 12));
  EXPECT_FALSE(lines.Leave("10.0.0.2", 13)) << "waits at another address";
  lines.FreePlace("10.0.0.1", "bob")();
  EXPECT_EQ(started, (std::vector<uint64_t>{11, 13}));

  // With nobody waiting, freed places become free again, and an idle
  // address is forgotten.
  EXPECT_FALSE(lines.FreePlace("10.0.0.1", "cid"));
  EXPECT_FALSE(lines.FreePlace("10.0.0.1", "eve"));
  EXPECT_EQ(lines.PlacesTaken("10.0.0.1"), 0u);
  EXPECT_TRUE(lines.TakePlace("10.0.0.1", "ann"));
  EXPECT_FALSE(lines.FreePlace("an address never seen", "ann"));
}

// A name under attack has one check at a time: its further attempts wait
// behind it, while another name from the same address - written in
// another case or not - goes at once, and is started first when a place
// frees even though it came later.
TEST(LogonLines, ANameWaitsBehindItselfAndNeverHoldsUpAnotherNameOfItsAddress) {
  TLogonLines lines;  // four places
  std::vector<uint64_t> started;
  EXPECT_TRUE(lines.TakePlace("10.0.0.1", "admin"));
  EXPECT_FALSE(lines.TakePlace("10.0.0.1", "ADMIN")) << "names compare as account names do";
  for (uint64_t ticket : {1, 2, 3}) WaitInLine(lines, "10.0.0.1", "admin", ticket, started);
  EXPECT_EQ(lines.PlacesTaken("10.0.0.1"), 1u) << "the waiting attempts take no place";
  EXPECT_TRUE(lines.TakePlace("10.0.0.1", "ann"));
  EXPECT_TRUE(lines.TakePlace("10.0.0.1", "bob"));
  EXPECT_TRUE(lines.TakePlace("10.0.0.1", "cid"));
  // The address is full now: "dan" waits for a place, behind the three admins.
  WaitInLine(lines, "10.0.0.1", "dan", 4, started);
  EXPECT_FALSE(lines.TakePlace("10.0.0.1", "eve"));

  // Ann's place goes to dan: the admins still wait for their name.
  lines.FreePlace("10.0.0.1", "ann")();
  EXPECT_EQ(started, std::vector<uint64_t>{4});
  // The admin check ends: the next admin attempt takes its place.
  lines.FreePlace("10.0.0.1", "Admin")();
  EXPECT_EQ(started, (std::vector<uint64_t>{4, 1}));
  EXPECT_EQ(lines.Waiting("10.0.0.1"), 2u);

  // Checks of no account (a new password's hash) wait only for places.
  EXPECT_FALSE(lines.TakePlace("10.0.0.1", "")) << "the four places are taken";
  lines.FreePlace("10.0.0.1", "bob");  // nobody who may go waits: the place is free
  EXPECT_TRUE(lines.TakePlace("10.0.0.1", ""));
  lines.FreePlace("10.0.0.1", "cid");
  EXPECT_TRUE(lines.TakePlace("10.0.0.1", ""));
  EXPECT_EQ(lines.PlacesTaken("10.0.0.1"), 4u);
}

// A connection's first attempt is not held by the others of its address:
// with every place taken and its own name under check, it takes one of the
// places of first attempts. Beyond those it waits for one of them - never
// for a shared place, which the attempts that have failed go on taking in
// their order - and a freed place of first attempts goes to the first
// first attempt in line.
TEST(LogonLines, AFirstAttemptHasPlacesOfItsOwnThatTheOthersOfItsAddressNeverHold) {
  TLogonLines lines(2, 2);
  std::vector<uint64_t> started;
  const std::string address = "10.0.0.1";
  ASSERT_TRUE(lines.TakePlace(address, "ann"));
  ASSERT_TRUE(lines.TakePlace(address, "bob"));
  WaitInLine(lines, address, "cid", 1, started);
  EXPECT_TRUE(lines.TakePlace(address, "ANN", true)) << "a first attempt of the name under check";
  EXPECT_TRUE(lines.TakePlace(address, "dan", true));
  EXPECT_EQ(lines.FirstPlacesTaken(address), 2u);
  EXPECT_EQ(lines.PlacesTaken(address), 2u) << "the shared places are as they were";
  EXPECT_FALSE(lines.TakePlace(address, "eve", true)) << "both places of first attempts are taken";
  lines.Wait(address, "eve", 2, [&started] { started.push_back(2); }, true);
  lines.Wait(address, "fay", 3, [&started] { started.push_back(3); }, true);

  // A shared place goes to cid, the first that may take one; the first
  // attempts behind it wait on.
  lines.FreePlace(address, "bob")();
  EXPECT_EQ(started, std::vector<uint64_t>{1});
  EXPECT_FALSE(lines.FreePlace(address, "cid")) << "only first attempts wait, and not for a shared place";
  // A place of first attempts goes to the first of them in line.
  lines.FreePlace(address, "ann", true)();
  EXPECT_EQ(started, (std::vector<uint64_t>{1, 2}));
  lines.FreePlace(address, "dan", true)();
  EXPECT_EQ(started, (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(lines.Waiting(address), 0u);
  EXPECT_FALSE(lines.FreePlace(address, "eve", true));
  EXPECT_FALSE(lines.FreePlace(address, "fay", true));
  lines.FreePlace(address, "ann");
  EXPECT_EQ(lines.FirstPlacesTaken(address) + lines.PlacesTaken(address), 0u);
}

// First attempts of one name from one address go one at a time: the flood
// of a name whose budget is spent, on connection after connection, holds
// one place of first attempts, and a user of another name at the same
// address takes the other one at once, though the flood's came first.
TEST(LogonLines, FirstAttemptsOfANameGoOneAtATimeAndLeaveTheOtherPlaceToAnotherName) {
  TLogonLines lines(4, 2);
  std::vector<uint64_t> started;
  const std::string address = "10.0.0.2";
  auto waitFirst = [&](const std::string& name, uint64_t ticket) {
    lines.Wait(address, name, ticket, [&started, ticket] { started.push_back(ticket); }, true);
  };
  ASSERT_TRUE(lines.TakePlace(address, "admin", true));
  EXPECT_FALSE(lines.TakePlace(address, "ADMIN", true)) << "names compare as account names do";
  waitFirst("admin", 1);
  waitFirst("admin", 2);
  EXPECT_EQ(lines.FirstPlacesTaken(address), 1u) << "the waiting admins take no place";
  EXPECT_TRUE(lines.TakePlace(address, "bob", true));
  EXPECT_FALSE(lines.TakePlace(address, "cid", true)) << "both places of first attempts are taken";
  waitFirst("cid", 3);

  // Bob's check ends: cid, not the admins ahead of him, may go.
  lines.FreePlace(address, "bob", true)();
  EXPECT_EQ(started, std::vector<uint64_t>{3});
  // The admin check ends: the next admin takes its place.
  lines.FreePlace(address, "admin", true)();
  EXPECT_EQ(started, (std::vector<uint64_t>{3, 1}));
  // Cid's ends: the last admin still waits for its name, and the place is free.
  EXPECT_FALSE(lines.FreePlace(address, "cid", true));
  EXPECT_EQ(lines.FirstPlacesTaken(address), 1u);
  EXPECT_TRUE(lines.TakePlace(address, "dan", true));
  lines.FreePlace(address, "admin", true)();
  EXPECT_EQ(started, (std::vector<uint64_t>{3, 1, 2}));
}

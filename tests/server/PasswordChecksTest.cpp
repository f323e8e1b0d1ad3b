// The password workers: comparisons off the caller's thread, a bounded
// queue, checks that wait for their moment without holding a worker.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/PasswordChecks.h"

using namespace std::chrono;

namespace {

TServerSettings CheapHashes() {
  TServerSettings settings;
  settings.HashPasses = 1;
  settings.HashMemoryKB = 8;
  return settings;
}

std::string Stored(const std::string& password) {
  std::string stored;
  EXPECT_TRUE(HashPassword(password, CheapHashes(), stored));
  return stored;
}

// A check whose answer arrives in `answer`.
TPasswordCheck CheckOf(const std::string& stored, const std::string& password,
                       std::shared_ptr<std::promise<TPasswordVerdict>> answer,
                       steady_clock::time_point notBefore = {}) {
  TPasswordCheck check;
  check.Stored = stored;
  check.Password = password;
  check.NotBefore = notBefore;
  check.Done = [answer](const TPasswordVerdict& v) { answer->set_value(v); };
  return check;
}

}  // namespace

TEST(PasswordChecks, AnswersMatchAndMismatchAndHashesANewPasswordOnlyAfterAMatch) {
  TPasswordChecks checks(CheapHashes(), 2, 8);
  const std::string stored = Stored("right");
  TPasswordCheck right = CheckOf(stored, "right", nullptr);
  right.NewPassword = "newer";
  right.Done = {};
  TPasswordVerdict v = checks.RunAndWait(right);
  EXPECT_TRUE(v.Matches);
  EXPECT_TRUE(CheckPassword("newer", v.NewStored));
  TPasswordCheck wrong = right;
  wrong.Password = "wrong";
  v = checks.RunAndWait(wrong);
  EXPECT_FALSE(v.Matches);
  EXPECT_TRUE(v.NewStored.empty());
  TPasswordCheck unknown;
  unknown.Compare = false;  // an unknown name: nothing to compare, never a match
  EXPECT_FALSE(checks.RunAndWait(unknown).Matches);
}

TEST(PasswordChecks, ACheckWaitsForItsMomentWithoutHoldingAWorker) {
  TPasswordChecks checks(CheapHashes(), 1, 2);
  const std::string stored = Stored("pw");
  const auto later = steady_clock::now() + milliseconds(400);
  auto delayed = std::make_shared<std::promise<TPasswordVerdict>>();
  auto ready = std::make_shared<std::promise<TPasswordVerdict>>();
  ASSERT_TRUE(checks.Submit(CheckOf(stored, "pw", delayed, later)));
  ASSERT_TRUE(checks.Submit(CheckOf(stored, "pw", ready)));
  // The one worker answers the ready check while the delayed one waits.
  auto readyAnswer = ready->get_future();
  ASSERT_EQ(readyAnswer.wait_for(seconds(10)), std::future_status::ready);
  EXPECT_LT(steady_clock::now(), later);
  EXPECT_TRUE(readyAnswer.get().Matches);
  auto delayedAnswer = delayed->get_future();
  ASSERT_EQ(delayedAnswer.wait_for(seconds(10)), std::future_status::ready);
  EXPECT_GE(steady_clock::now(), later);
  EXPECT_TRUE(delayedAnswer.get().Matches);
}

// Only checks that are due fill the queue: one more due check is refused,
// while checks waiting for their moment are taken up to the far larger
// bound of everything queued.
TEST(PasswordChecks, DueChecksFillTheQueueAndWaitingOnesOnlyItsOuterBound) {
  TPasswordChecks checks(CheapHashes(), 1, 2);
  const std::string stored = Stored("pw");
  checks.Hold(true);
  std::vector<std::shared_ptr<std::promise<TPasswordVerdict>>> due;
  for (int i = 0; i < 2; ++i) {
    due.push_back(std::make_shared<std::promise<TPasswordVerdict>>());
    ASSERT_TRUE(checks.Submit(CheckOf(stored, "pw", due.back())));
  }
  EXPECT_FALSE(checks.Submit(CheckOf(stored, "pw", std::make_shared<std::promise<TPasswordVerdict>>())));
  const auto later = steady_clock::now() + seconds(60);
  size_t parked = 0;
  while (checks.Submit(CheckOf(stored, "pw", std::make_shared<std::promise<TPasswordVerdict>>(), later))) ++parked;
  EXPECT_EQ(parked + due.size(), checks.ParkedLimit());
  EXPECT_EQ(checks.Due(), 2u);

  checks.Hold(false);
  for (auto& answer : due) EXPECT_EQ(answer->get_future().wait_for(seconds(10)), std::future_status::ready);
  // Room again once answered.
  auto again = std::make_shared<std::promise<TPasswordVerdict>>();
  EXPECT_TRUE(checks.Submit(CheckOf(stored, "pw", again)));
  EXPECT_EQ(again->get_future().wait_for(seconds(10)), std::future_status::ready);
}

// Of the checks due, a connection's first attempt goes first, then the
// lowest standing, the first queued among equals; a check is refused only
// when as many checks of its own rank or a better one are due before it as
// the queue holds.
TEST(PasswordChecks, TheLowestStandingGoesFirstAndIsNotRefusedForTheChecksOfWorseOnes) {
  TPasswordChecks checks(CheapHashes(), 1, 3);
  std::mutex lock;
  std::vector<std::string> order;
  auto check = [&](const std::string& name, uint32_t standing, bool first = false) {
    TPasswordCheck c;
    c.Compare = false;
    c.Standing = standing;
    c.FirstAttempt = first;
    c.Done = [&lock, &order, name](const TPasswordVerdict&) {
      std::lock_guard<std::mutex> guard(lock);
      order.push_back(name);
    };
    return c;
  };
  checks.Hold(true);
  ASSERT_TRUE(checks.Submit(check("flood1", 5)));
  ASSERT_TRUE(checks.Submit(check("flood2", 5)));
  ASSERT_TRUE(checks.Submit(check("flood3", 5)));
  EXPECT_FALSE(checks.Submit(check("flood4", 5))) << "three of its standing are due before it";
  ASSERT_TRUE(checks.Submit(check("honest", 0))) << "nothing of its standing is due before it";
  ASSERT_TRUE(checks.Submit(check("typo", 1)));
  ASSERT_TRUE(checks.Submit(check("first", 9, true))) << "a first attempt, whatever its standing";
  checks.Hold(false);
  auto answered = [&] {
    std::lock_guard<std::mutex> guard(lock);
    return order.size() == 6;
  };
  for (auto giveUp = steady_clock::now() + seconds(10); !answered() && steady_clock::now() < giveUp;)
    std::this_thread::sleep_for(milliseconds(5));
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "honest", "typo", "flood1", "flood2", "flood3"}));
}

// Wrong passwords from one address have spent its budget: a caller there
// who keeps failing waits for the refill, while a connection's first
// attempt from the same address, queued after it, is compared before it -
// at once, not when the budget has refilled.
TEST(PasswordChecks, AFirstAttemptIsComparedAheadOfTheSpentBudgetOfItsAddress) {
  TPasswordChecks checks(CheapHashes(), 1, 16);
  const std::string stored = Stored("pw");
  std::mutex lock;
  std::vector<std::string> order;
  auto check = [&](const std::string& name, const std::string& password, bool first,
                   std::shared_ptr<std::promise<TPasswordVerdict>> answer) {
    TPasswordCheck c = CheckOf(stored, password, nullptr);
    c.Address = "10.0.0.1";
    c.PacedName = name;
    c.Standing = 1;  // the address has failed lately: its comparisons spend its budget
    c.FirstAttempt = first;
    c.Done = [&lock, &order, name, answer](const TPasswordVerdict& v) {
      {
        std::lock_guard<std::mutex> guard(lock);
        order.push_back(name);
      }
      answer->set_value(v);
    };
    return c;
  };
  for (uint32_t i = 0; i < TCheckBudgets::kBurst; ++i) {
    auto spent = std::make_shared<std::promise<TPasswordVerdict>>();
    ASSERT_TRUE(checks.Submit(check("name" + std::to_string(i), "wrong", false, spent)));
    ASSERT_EQ(spent->get_future().wait_for(seconds(10)), std::future_status::ready);
  }
  auto failing = std::make_shared<std::promise<TPasswordVerdict>>();
  auto owner = std::make_shared<std::promise<TPasswordVerdict>>();
  ASSERT_TRUE(checks.Submit(check("failing", "wrong", false, failing)));
  ASSERT_TRUE(checks.Submit(check("owner", "pw", true, owner)));
  auto ownerAnswer = owner->get_future();
  ASSERT_EQ(ownerAnswer.wait_for(seconds(10)), std::future_status::ready);
  EXPECT_TRUE(ownerAnswer.get().Matches);
  ASSERT_EQ(failing->get_future().wait_for(seconds(10)), std::future_status::ready);
  std::lock_guard<std::mutex> guard(lock);
  ASSERT_EQ(order.size(), TCheckBudgets::kBurst + 2);
  EXPECT_EQ(order[TCheckBudgets::kBurst], "owner");
  EXPECT_EQ(order.back(), "failing");
}

TEST(PasswordChecks, StoppingAnswersWhatIsStillQueuedAsNoMatch) {
  auto checks = std::make_unique<TPasswordChecks>(CheapHashes(), 1, 4);
  auto waiting = std::make_shared<std::promise<TPasswordVerdict>>();
  ASSERT_TRUE(checks->Submit(CheckOf(Stored("pw"), "pw", waiting, steady_clock::now() + seconds(60))));
  checks->Stop();
  auto answer = waiting->get_future();
  ASSERT_EQ(answer.wait_for(seconds(1)), std::future_status::ready);
  EXPECT_FALSE(answer.get().Matches);
  auto late = std::make_shared<std::promise<TPasswordVerdict>>();
  EXPECT_FALSE(checks->Submit(CheckOf(Stored("pw"), "pw", late)));
}

TEST(PasswordChecks, ADroppedCheckIsNeverAnsweredAndLeavesItsRoomAtOnce) {
  TPasswordChecks checks(CheapHashes(), 1, 2);
  const std::string stored = Stored("pw");
  checks.Hold(true);  // the due checks stay queued until the test lets them go
  auto left = std::make_shared<std::promise<TPasswordVerdict>>();
  TPasswordCheck leaving = CheckOf(stored, "pw", left);
  leaving.Ticket = 7;
  ASSERT_TRUE(checks.Submit(leaving));
  auto other = std::make_shared<std::promise<TPasswordVerdict>>();
  ASSERT_TRUE(checks.Submit(CheckOf(stored, "pw", other)));
  EXPECT_FALSE(checks.Submit(CheckOf(stored, "pw", std::make_shared<std::promise<TPasswordVerdict>>())));

  EXPECT_FALSE(checks.Drop(0)) << "a check without a ticket cannot be dropped";
  EXPECT_FALSE(checks.Drop(8));
  EXPECT_TRUE(checks.Drop(7));
  EXPECT_FALSE(checks.Drop(7));
  EXPECT_EQ(checks.Queued(), 1u);
  auto room = std::make_shared<std::promise<TPasswordVerdict>>();
  EXPECT_TRUE(checks.Submit(CheckOf(stored, "pw", room)));
  checks.Hold(false);
  EXPECT_EQ(room->get_future().wait_for(seconds(10)), std::future_status::ready);
  EXPECT_EQ(other->get_future().wait_for(seconds(10)), std::future_status::ready);
  // Everything else has been answered; the dropped check never is.
  EXPECT_EQ(left->get_future().wait_for(milliseconds(100)), std::future_status::timeout);
}

TEST(PasswordChecks, ACheckInPlaceOfAnotherIsTakenWhenNewerOnesFilledTheRoom) {
  TPasswordChecks checks(CheapHashes(), 1, 1);
  checks.Hold(true);
  ASSERT_TRUE(checks.Submit(CheckOf(Stored("pw"), "pw", std::make_shared<std::promise<TPasswordVerdict>>())));
  EXPECT_FALSE(checks.Submit(CheckOf(Stored("pw"), "pw", std::make_shared<std::promise<TPasswordVerdict>>())));
  auto replacing = std::make_shared<std::promise<TPasswordVerdict>>();
  EXPECT_TRUE(checks.Submit(CheckOf(Stored("pw"), "pw", replacing), true));
  checks.Hold(false);
  EXPECT_EQ(replacing->get_future().wait_for(seconds(10)), std::future_status::ready);
}

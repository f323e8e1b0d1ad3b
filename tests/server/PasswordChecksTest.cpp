// The password workers: comparisons off the caller's thread, a bounded
// queue, checks that wait for their moment without holding a worker.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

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

TEST(PasswordChecks, AFullQueueRefusesAndACheckWaitsForItsMomentWithoutHoldingAWorker) {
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
  // Two checks waiting for their moment fill the queue: a third is refused.
  // (Filled only now: a worker free at once could take a ready check off
  // the queue before the third came.)
  auto second = std::make_shared<std::promise<TPasswordVerdict>>();
  ASSERT_TRUE(checks.Submit(CheckOf(stored, "pw", second, later)));
  auto refused = std::make_shared<std::promise<TPasswordVerdict>>();
  EXPECT_FALSE(checks.Submit(CheckOf(stored, "pw", refused)));
  auto delayedAnswer = delayed->get_future();
  ASSERT_EQ(delayedAnswer.wait_for(seconds(10)), std::future_status::ready);
  EXPECT_GE(steady_clock::now(), later);
  EXPECT_TRUE(delayedAnswer.get().Matches);
  ASSERT_EQ(second->get_future().wait_for(seconds(10)), std::future_status::ready);
  // Room again once answered.
  auto again = std::make_shared<std::promise<TPasswordVerdict>>();
  EXPECT_TRUE(checks.Submit(CheckOf(stored, "pw", again)));
  EXPECT_EQ(again->get_future().wait_for(seconds(10)), std::future_status::ready);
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
  auto parked = std::make_shared<std::promise<TPasswordVerdict>>();
  // Far enough ahead that no worker takes it during the test.
  TPasswordCheck left = CheckOf(stored, "pw", parked, steady_clock::now() + seconds(60));
  left.Ticket = 7;
  ASSERT_TRUE(checks.Submit(left));
  auto other = std::make_shared<std::promise<TPasswordVerdict>>();
  ASSERT_TRUE(checks.Submit(CheckOf(stored, "pw", other, steady_clock::now() + milliseconds(300))));
  EXPECT_FALSE(checks.Submit(CheckOf(stored, "pw", std::make_shared<std::promise<TPasswordVerdict>>())));

  EXPECT_FALSE(checks.Drop(0)) << "a check without a ticket cannot be dropped";
  EXPECT_FALSE(checks.Drop(8));
  EXPECT_TRUE(checks.Drop(7));
  EXPECT_FALSE(checks.Drop(7));
  EXPECT_EQ(checks.Queued(), 1u);
  auto room = std::make_shared<std::promise<TPasswordVerdict>>();
  EXPECT_TRUE(checks.Submit(CheckOf(stored, "pw", room)));
  EXPECT_EQ(room->get_future().wait_for(seconds(10)), std::future_status::ready);
  EXPECT_EQ(other->get_future().wait_for(seconds(10)), std::future_status::ready);
  // Everything else has been answered; the dropped check never is.
  EXPECT_EQ(parked->get_future().wait_for(milliseconds(100)), std::future_status::timeout);
}

TEST(PasswordChecks, ACheckInPlaceOfAnotherIsTakenWhenNewerOnesFilledTheRoom) {
  TPasswordChecks checks(CheapHashes(), 1, 1);
  const auto later = steady_clock::now() + seconds(60);
  ASSERT_TRUE(checks.Submit(CheckOf(Stored("pw"), "pw", std::make_shared<std::promise<TPasswordVerdict>>(), later)));
  EXPECT_FALSE(checks.Submit(CheckOf(Stored("pw"), "pw", std::make_shared<std::promise<TPasswordVerdict>>())));
  auto replacing = std::make_shared<std::promise<TPasswordVerdict>>();
  EXPECT_TRUE(checks.Submit(CheckOf(Stored("pw"), "pw", replacing), true));
  EXPECT_EQ(replacing->get_future().wait_for(seconds(10)), std::future_status::ready);
}

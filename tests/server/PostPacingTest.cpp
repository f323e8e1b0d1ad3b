// The pace of one session's posts: a burst, then a steady rate.
#include "server/PostPacing.h"

#include <gtest/gtest.h>

using namespace std::chrono;

// At 10 posts a second one post comes back every 100 ms. The times are passed in, so nothing here
// has to sleep.
TEST(PostPacing, ABurstGoesAtOnceThenOnePostPerTickOfTheRate) {
  TPostPacing pace;
  const auto t0 = TPostPacing::TClock::now();
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(pace.Take(10, 50, t0)) << i;
  EXPECT_FALSE(pace.Take(10, 50, t0)) << "the burst is spent";
  EXPECT_EQ(pace.MsUntilNext(10), 100);
  EXPECT_FALSE(pace.Take(10, 50, t0 + milliseconds(99)));
  EXPECT_TRUE(pace.Take(10, 50, t0 + milliseconds(101)));
  // After the post at 101 ms about 0.01 of a post is left; by 150 ms that has grown to 0.5, too
  // little, and by 210 ms to 1.1, enough for one.
  EXPECT_FALSE(pace.Take(10, 50, t0 + milliseconds(150))) << "a refused post takes nothing, and gives nothing";
  EXPECT_TRUE(pace.Take(10, 50, t0 + milliseconds(210)));
  // A long pause fills the bucket again, never beyond the burst.
  const auto later = t0 + seconds(60);
  // Sixty seconds at 10 a second would bring 600 posts, yet the fifty-first at that moment is
  // refused.
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(pace.Take(10, 50, later)) << i;
  EXPECT_FALSE(pace.Take(10, 50, later));
}

TEST(PostPacing, AClockThatGoesBackGivesNothing) {
  TPostPacing pace;
  const auto t0 = TPostPacing::TClock::now();
  EXPECT_TRUE(pace.Take(1, 1, t0));
  EXPECT_FALSE(pace.Take(1, 1, t0 - seconds(5)));
  // Had the earlier time become the new starting point, 5.5 seconds would have passed by now and
  // the post would go through. Counted from t0, only half a post is there.
  EXPECT_FALSE(pace.Take(1, 1, t0 + milliseconds(500)));
  EXPECT_TRUE(pace.Take(1, 1, t0 + milliseconds(1010)));
}

// A post of a session of an account takes from both paces or from neither.
TEST(PostPacing, TwoPacesGiveAPostOnlyTogether) {
  TPostPacing session, account, otherSession;
  const auto t0 = TPostPacing::TClock::now();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(TPostPacing::TakeBoth(session, account, 10, 5, t0)) << i;
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(TPostPacing::TakeBoth(otherSession, account, 10, 5, t0)) << i;
  // The account gave 3 posts to one session and 2 to the other, its whole 5, while this session
  // still holds 3 of its own. The direct takes below count those 3.
  EXPECT_FALSE(TPostPacing::TakeBoth(otherSession, account, 10, 5, t0)) << "the account's burst is spent";
  EXPECT_TRUE(otherSession.Take(10, 5, t0)) << "a refusal took nothing from the session";
  EXPECT_TRUE(otherSession.Take(10, 5, t0));
  EXPECT_TRUE(otherSession.Take(10, 5, t0));
  EXPECT_FALSE(otherSession.Take(10, 5, t0));
  EXPECT_TRUE(TPostPacing::TakeBoth(session, account, 10, 5, t0 + milliseconds(101)));
  EXPECT_FALSE(TPostPacing::TakeBoth(otherSession, account, 10, 5, t0 + milliseconds(150)));
}

TEST(PostPacing, APostGivenBackComesBackUpToTheBurst) {
  TPostPacing pace;
  const auto t0 = TPostPacing::TClock::now();
  EXPECT_TRUE(pace.Full(1, 2, t0));
  EXPECT_TRUE(pace.Take(1, 2, t0));
  EXPECT_TRUE(pace.Take(1, 2, t0));
  EXPECT_FALSE(pace.Holds(1, 2, t0));
  pace.GiveBack(2);
  EXPECT_TRUE(pace.Holds(1, 2, t0));
  // One post is held here: the first of these two calls fills the pace to 2, and the second adds
  // nothing.
  pace.GiveBack(2);
  pace.GiveBack(2);
  EXPECT_TRUE(pace.Full(1, 2, t0));
  EXPECT_TRUE(pace.Take(1, 2, t0));
  EXPECT_TRUE(pace.Take(1, 2, t0));
  EXPECT_FALSE(pace.Take(1, 2, t0)) << "nothing beyond the burst was given back";
}

// A bucket of bytes: a request takes its length, and waits until the rate
// has brought that many back.
TEST(PostPacing, ABucketOfBytesTakesEachRequestsLength) {
  TPostPacing pace;
  const auto t0 = TPostPacing::TClock::now();
  constexpr uint32_t kRate = 1000000, kBurst = 1500000;
  EXPECT_TRUE(pace.Take(kRate, kBurst, t0, 1000000));
  EXPECT_FALSE(pace.Take(kRate, kBurst, t0, 1000000)) << "half a million bytes are left";
  EXPECT_TRUE(pace.Take(kRate, kBurst, t0, 400000)) << "a smaller request fits";
  // 1,500,000 less 1,000,000 less 400,000 leaves 100,000, so 900,000 bytes are missing; at 1,000 a
  // millisecond they take 900 ms.
  EXPECT_EQ(pace.MsUntilNext(kRate, 1000000), 900);
  EXPECT_FALSE(pace.Take(kRate, kBurst, t0 + milliseconds(890), 1000000));
  EXPECT_TRUE(pace.Take(kRate, kBurst, t0 + milliseconds(910), 1000000));
}

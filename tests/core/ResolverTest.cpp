#include "core/Resolver.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <thread>

#include "core/Sockets.h"
#include "platform/Messages.h"

namespace {

constexpr uint32_t UM_DONE = 0x801;

// A window on the test's thread that collects look-up replies.
struct TReplies {
  std::vector<std::pair<uint32_t, int>> Got;
  TMsgTarget Window{[this](uint32_t msg, uintptr_t w, intptr_t l) {
    if (msg == UM_DONE) Got.emplace_back(static_cast<uint32_t>(w), static_cast<int>(l));
  }};
};

}  // namespace

TEST(SocketThreadLookup, AnswersByMessageOffTheAskingThread) {
  TReplies replies;
  const uint32_t lookup = StartHostLookup("localhost", replies.Window.Handle(), UM_DONE);
  ASSERT_NE(lookup, 0u);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !replies.Got.empty(); }, 10000));
  EXPECT_EQ(replies.Got[0], std::make_pair(lookup, 0));
  std::vector<in_addr> addresses;
  int error = -1;
  ASSERT_TRUE(TakeHostLookup(lookup, addresses, error));
  EXPECT_EQ(error, 0);
  ASSERT_FALSE(addresses.empty());
  EXPECT_EQ(DottedIPv4(addresses[0]), "127.0.0.1");
  EXPECT_FALSE(TakeHostLookup(lookup, addresses, error));  // taken once
}

TEST(SocketThreadLookup, FailuresAndCancelledLookUps) {
  TReplies replies;
  const uint32_t bad = StartHostLookup("", replies.Window.Handle(), UM_DONE);
  const uint32_t cancelled = StartHostLookup("localhost", replies.Window.Handle(), UM_DONE);
  CancelHostLookup(cancelled);
  auto badReply = [&] {
    for (const auto& got : replies.Got)
      if (got.first == bad) return true;
    return false;
  };
  ASSERT_TRUE(ProcessMessagesUntil(badReply, 10000));
  ProcessMessages(100);
  std::vector<in_addr> addresses;
  int error = 0;
  // The cancelled one may have answered before the cancel came; its result
  // is gone all the same, and nothing else came.
  for (const auto& got : replies.Got) {
    if (got.first == bad) EXPECT_EQ(got.second, static_cast<int>(EAI_NONAME));
    if (got.first != bad) EXPECT_EQ(got.first, cancelled);
  }
  EXPECT_LE(replies.Got.size(), 2u);
  EXPECT_FALSE(TakeHostLookup(cancelled, addresses, error));
  EXPECT_FALSE(TakeHostLookup(bad, addresses, error));
  EXPECT_EQ(error, EAI_NONAME);
  EXPECT_TRUE(addresses.empty());

  // The blocking form, for callers that may wait.
  EXPECT_TRUE(ResolveHostNow("127.0.0.1", addresses, error));
  EXPECT_EQ(DottedIPv4(addresses.at(0)), "127.0.0.1");
}

#include "core/SmtpReply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the bytes in chunks of `chunk` and collects every finished reply.
std::vector<std::vector<std::string>> Replies(const std::string& bytes, size_t chunk) {
  TSmtpReplyReader reader;
  std::vector<std::vector<std::string>> replies;
  std::vector<std::string> lines;
  for (size_t i = 0; i < bytes.size(); i += chunk) {
    reader.Feed(bytes.data() + i, std::min(chunk, bytes.size() - i));
    while (reader.TakeReply(lines)) replies.push_back(lines);
  }
  return replies;
}

}  // namespace

TEST(SmtpReply, LineEndsAndCodes) {
  struct Case {
    std::string Line;
    bool Ends;
    int Code;
  };
  const Case cases[] = {
      {"250 OK", true, 250},  {"250-SIZE 100", false, 250}, {"250", true, 250},    {"250 ", true, 250},
      {"2500 x", false, 250}, {"25", false, 500},           {"abc def", true, 500}, {"", false, 500},
      {"ab1", false, 500},    {"354 Go ahead", true, 354},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SmtpReplyLineEnds(c.Line), c.Ends) << c.Line;
    EXPECT_EQ(SmtpReplyCode(c.Line), c.Code) << c.Line;
  }
}

// Replies arrive whole whatever the packet boundaries; a long EHLO list is
// read whole; bytes after a reply wait for the next one.
TEST(SmtpReply, AssemblesRepliesAcrossChunks) {
  std::string ehlo = "250-peer.test\r\n";
  for (int i = 0; i < 60; ++i) ehlo += "250-X-EXTENSION-NUMBER-" + std::to_string(i) + " with some words\r\n";
  ehlo += "250 HELP\r\n";
  ASSERT_GT(ehlo.size(), 2048u);
  const std::string stream = "220 peer.test ready\r\n" + ehlo + "334 \r\n" + "235\n" + "221 Bye\r\n";
  for (size_t chunk : {1u, 3u, 7u, 1024u, 100000u}) {
    const auto replies = Replies(stream, chunk);
    ASSERT_EQ(replies.size(), 5u) << chunk;
    EXPECT_EQ(replies[0], std::vector<std::string>{"220 peer.test ready"});
    EXPECT_EQ(replies[1].size(), 62u);
    EXPECT_EQ(replies[1].front(), "250-peer.test");
    EXPECT_EQ(replies[1].back(), "250 HELP");
    EXPECT_EQ(replies[2], std::vector<std::string>{"334 "});
    EXPECT_EQ(replies[3], std::vector<std::string>{"235"});
    EXPECT_EQ(replies[4], std::vector<std::string>{"221 Bye"});
  }
  // An unfinished reply stays open; the overflow mark rises past the limit.
  TSmtpReplyReader reader;
  std::vector<std::string> lines;
  const std::string partial = "250-first\r\n250 la";
  reader.Feed(partial.data(), partial.size());
  EXPECT_FALSE(reader.TakeReply(lines));
  EXPECT_FALSE(reader.Overflow());
  const std::string flood(TSmtpReplyReader::kMaxReply, 'x');
  reader.Feed(flood.data(), flood.size());
  EXPECT_TRUE(reader.Overflow());
}

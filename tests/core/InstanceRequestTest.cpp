/*
 * Pins down the byte form in which shell macros are passed on, and how both ends treat what they
 * cannot accept. A request is the text "forward" and a newline, then for each macro its topic and
 * its line, each with a 32-bit length in front. The encoder is held to fixed bytes and to a round
 * trip through the decoder. Bad input is built by hand from Le32 and Record, so the decoder is
 * also tested without the encoder's help.
 */
#include "core/InstanceRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lowest byte first, whatever the byte order of the machine: 100 becomes 64 00 00 00 in hex.
std::string Le32(uint32_t n) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  return out;
}

// The lengths count bytes, not characters, and are not checked, so a case can hold any topic or
// line, even invalid UTF-8.
std::string Record(const std::string& topic, const std::string& line) {
  return Le32(static_cast<uint32_t>(topic.size())) + topic + Le32(static_cast<uint32_t>(line.size())) + line;
}

}  // namespace

TEST(InstanceRequest, GoldenBytes) {
  const std::string bytes = EncodeInstanceRequest({{"OpenFile", "http:https://a.example/"}});
  EXPECT_EQ(bytes, std::string("forward\n"
                               "\x08\x00\x00\x00OpenFile"
                               "\x17\x00\x00\x00http:https://a.example/",
                               8 + 4 + 8 + 4 + 23));
  EXPECT_EQ(EncodeInstanceRequest({}), "forward\n");  // what older copies send
}

TEST(InstanceRequest, RoundTripKeepsOrder) {
  const std::vector<TShellMacro> sent = {{"ImportFile", "file:/home/ana/p.kwx"},
                                         {"OpenFile", "htmlfile:/home/ana/ü page.html"},
                                         {"OpenFile", "http:https://a.example/?q=1:2"}};
  std::vector<TShellMacro> got;
  ASSERT_TRUE(DecodeInstanceRequest(EncodeInstanceRequest(sent), got));
  EXPECT_EQ(got, sent);
  std::string document;
  ASSERT_TRUE(MacroDocument(got[2].Line, document));
  EXPECT_EQ(document, "https://a.example/?q=1:2");  // only the first ":" separates
  EXPECT_FALSE(MacroDocument("no colon", document));
}

// Two kinds of fault are kept apart: a record that is whole but unusable is dropped and the rest
// still counts, while a wrong start, a broken length or too many bytes refuses the whole request.
TEST(InstanceRequest, BadRecordsAreLeftOutAndBadRequestsRefused) {
  const std::string good = Record("OpenFile", "htmlfile:/a.html");
  struct TCase {
    std::string bytes;
    bool accepted;
    size_t macros;
    const char* why;
  };
  const std::vector<TCase> cases = {
      {"forward\n" + good, true, 1, "one good record"},
      {"forward\n" + Record("Shutdown", "x:y") + good, true, 1, "an unknown topic"},
      {"forward\n" + Record("OpenFile", "no colon") + good, true, 1, "a line without a colon"},
      {"forward\n" + Record("OpenFile", "htmlfile:\xC3\x28") + good, true, 1, "a line that is not UTF-8"},
      {"forward\n" + Record("Open\xFF", "a:b") + good, true, 1, "a topic that is not UTF-8"},
      {"forward\n" + Record("openfile", "a:b"), true, 0, "topics are exact"},
      {"shutdown\nforward\n" + good, false, 0, "another start"},
      {"forward\n" + good + "\x01\x00", false, 0, "a length cut short"},
      {"forward\n" + Le32(100) + "OpenFile", false, 0, "a topic longer than the bytes"},
      {"forward\n" + Le32(0xFFFFFFFFu), false, 0, "a huge length"},
      {"forward\n" + Record("OpenFile", "x:" + std::string(kMaxInstanceRequest, 'a')), false, 0, "over the limit"},
  };
  for (const TCase& c : cases) {
    // The list starts with an old entry, so a count of 0 shows that decoding empties it even when
    // it refuses, and a count of 1 that it does not append.
    std::vector<TShellMacro> got{{"stale", "x:y"}};
    EXPECT_EQ(DecodeInstanceRequest(c.bytes, got), c.accepted) << c.why;
    EXPECT_EQ(got.size(), c.macros) << c.why;
  }
}

TEST(InstanceRequest, TheSenderLeavesOutWhatWouldPassTheLimit) {
  // The prefix and the filler together are longer than the limit, so this macro can never fit. The
  // short one behind it must still be sent: the encoder passes over the large one and goes on.
  const std::string huge = "htmlfile:" + std::string(kMaxInstanceRequest, 'a');
  const std::string bytes = EncodeInstanceRequest({{"OpenFile", huge}, {"OpenFile", "http:https://a.example/"}});
  EXPECT_LE(bytes.size(), kMaxInstanceRequest);
  std::vector<TShellMacro> got;
  ASSERT_TRUE(DecodeInstanceRequest(bytes, got));
  EXPECT_EQ(got, (std::vector<TShellMacro>{{"OpenFile", "http:https://a.example/"}}));
}

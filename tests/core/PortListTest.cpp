/*
 * Exercises two parsers of port text: one packs bare numbers into a byte string, the other builds
 * host and port records. Each table row starts with a stale result, so a rejected or empty input
 * has to clear what the caller passed in as well as return false. Packed numbers are mostly
 * checked by turning them back into text, while one test pins the exact bytes.
 */
#include "core/PortList.h"

#include <gtest/gtest.h>

TEST(PortsNumbers, ParseTable) {
  struct Case {
    const char* text;
    bool ok;
    const char* joined;
  } cases[] = {
      {"80;443;0;70000", true, "80;443"},
      {"", false, ""},
      {"0, 65536", false, ""},
      {"port 8080, x21y", true, "8080;21"},
      {"65535 1 080", true, "65535;1;80"},
      {"99999999999999999999999 22", true, "22"},  // a long run is skipped, not wrapped
  };
  for (const Case& c : cases) {
    std::string packed = "old";
    EXPECT_EQ(ParsePortNumbers(c.text, packed), c.ok) << c.text;
    EXPECT_EQ(PortNumbersToStr(packed), c.joined) << c.text;
  }
}

TEST(PortsNumbers, PackedLayout) {
  std::string packed;
  ASSERT_TRUE(ParsePortNumbers("80;443", packed));
  // Each number takes four bytes, low byte first: 443 is 0x01BB, stored as bb 01 00 00. The length
  // 8 is spelled out because the literal contains zero bytes.
  EXPECT_EQ(packed, std::string("\x50\x00\x00\x00\xbb\x01\x00\x00", 8));
  // A trailing piece shorter than a number is ignored.
  EXPECT_EQ(PortNumbersToStr(packed + "\x01\x02"), "80;443");
  EXPECT_EQ(PortNumbersToStr(""), "");
}

TEST(PortsList, ParseTable) {
  struct Entry {
    const char* host;
    int port;
  };
  // A bad piece is dropped without ending the parse: a:70000, b:x and c: vanish, yet the 0 after
  // them is kept.
  struct Case {
    const char* text;
    std::vector<Entry> entries;
  } cases[] = {
      {"host:8080, 21", {{"host", 8080}, {"", 21}}},
      {"a:70000 b:x c: 0\t;d:65535", {{"", 0}, {"d", 65535}}},
      {"[::1]:5423;127.0.0.1:1", {{"[::1]", 5423}, {"127.0.0.1", 1}}},
      {":99 +5 -1 12a", {{"", 99}}},
      {"", {}},
      {" ,;\t", {}},
  };
  for (const Case& c : cases) {
    std::vector<TPortRec> ports = {{"stale", 1}};
    EXPECT_EQ(ParsePortList(c.text, ports), !c.entries.empty()) << c.text;
    ASSERT_EQ(ports.size(), c.entries.size()) << c.text;
    for (size_t i = 0; i < ports.size(); ++i) {
      EXPECT_EQ(ports[i].Host, c.entries[i].host) << c.text;
      EXPECT_EQ(ports[i].Port, c.entries[i].port) << c.text;
    }
  }
}

TEST(PortsList, RecordText) {
  EXPECT_EQ(PortRecToStr({"", 21}), "*:21");
  EXPECT_EQ(PortRecToStr({"host", 8080}), "host:8080");
  std::vector<TPortRec> ports;
  ASSERT_TRUE(ParsePortList("host:8080, 21", ports));
  EXPECT_EQ(PortRecToStr(ports[1]), "*:21");
}

#include "core/VersionedRecord.h"

#include <gtest/gtest.h>

#include "core/ErrorRec.h"

namespace {

std::string Payload(size_t n) { return std::string(n, 'x'); }

TBlockWriter WriteRaw(const std::string& bytes) {
  return [bytes](TStream& s, uint16_t) { WriteBuffer(s, bytes.data(), bytes.size()); };
}

std::string Save(uint16_t tag, const std::string& payload) {
  std::string out;
  EXPECT_TRUE(SaveBlockToStr(kRecordVersion, tag, WriteRaw(payload), out));
  return out;
}

// Reads the whole payload back into `into`.
TBlockReader ReadAll(std::string& into) {
  return [&into](TStream& s, uint16_t) {
    into.resize(static_cast<size_t>(s.Remaining()));
    ReadBuffer(s, into.data(), into.size());
  };
}

uint16_t U16At(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

}  // namespace

TEST(VersionedRecord, EnvelopeLayoutGolden) {
  std::string rec = Save(12, "ab");
  const std::string expected("\x78\x00\x06\x00\x00\x00\x0c\x00" "ab", 10);
  EXPECT_EQ(rec, expected);
}

TEST(VersionedRecord, ShortAndLongLengthBoundary) {
  std::string shortForm = Save(3, Payload(65530));
  EXPECT_EQ(U16At(shortForm, 2), 65534);
  EXPECT_EQ(shortForm.size(), 8u + 65530u);

  std::string longForm = Save(3, Payload(65531));
  EXPECT_EQ(U16At(longForm, 2), 0xFFFF);
  EXPECT_EQ(U16At(longForm, 4), 65535);  // u32 65535, low half
  EXPECT_EQ(U16At(longForm, 6), 0);
  EXPECT_EQ(longForm.size(), 12u + 65531u);

  for (const std::string* rec : {&shortForm, &longForm}) {
    std::string back;
    ASSERT_TRUE(LoadBlockFromStr(*rec, 3, ReadAll(back)));
    EXPECT_EQ(back.size(), rec == &shortForm ? 65530u : 65531u);
  }
}

TEST(VersionedRecord, EmptyPayloadRoundTrips) {
  std::string rec = Save(9, "");
  EXPECT_EQ(U16At(rec, 2), 4);
  bool called = false;
  EXPECT_TRUE(LoadBlockFromStr(rec, 9, [&](TStream& s, uint16_t) { called = true; }));
  EXPECT_TRUE(called);
}

TEST(VersionedRecord, ReaderErrorsTable) {
  const std::string good = Save(15, "hello");
  std::string badCheck = good;
  badCheck[4] = 1;
  std::string oversized = good;
  oversized[2] = 40;  // says 36 payload bytes, only 5 present
  std::string longCut = Save(15, Payload(70000)).substr(0, 5);
  std::string lengthThree = good;
  lengthThree[2] = 3;

  struct Case {
    const char* name;
    std::string bytes;
    uint16_t tag;
    uint16_t code;
  } cases[] = {
      {"empty input", "", 15, 6506},
      {"length missing", good.substr(0, 3), 15, 6500},
      {"long length missing", longCut, 15, 6501},
      {"length below 4", lengthThree, 15, 6502},
      {"check missing", good.substr(0, 5), 15, 6503},
      {"tag missing", good.substr(0, 7), 15, 6504},
      {"tag other than expected", good, 16, 6505},
      {"payload truncated", good.substr(0, good.size() - 1), 15, 6507},
      {"length beyond the data", oversized, 15, 6507},
      {"check not zero", badCheck, 15, 6508},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool called = false;
    ClearLastErr();
    EXPECT_FALSE(LoadBlockFromStr(c.bytes, c.tag, [&](TStream&, uint16_t) { called = true; }));
    EXPECT_EQ(LastErr().Code, c.code);
    EXPECT_EQ(LastErr().Text, "Error reading data");
    EXPECT_FALSE(called);
  }
}

TEST(VersionedRecord, ReaderFailuresAreRefused) {
  const std::string rec = Save(15, "abc");
  // A reader that reads past its payload is refused, never handed zeros.
  EXPECT_FALSE(LoadBlockFromStr(rec, 15, [](TStream& s, uint16_t) { ReadU32(s); }));
  EXPECT_EQ(LastErr().Code, 6509);
  EXPECT_FALSE(LoadBlockFromStr(rec, 15, [](TStream&, uint16_t) { throw std::runtime_error("x"); }));
  EXPECT_EQ(LastErr().Code, 6509);

  std::string legacy("\x6e\x00\x00\x00" "ab", 6);  // version 110
  EXPECT_FALSE(LoadBlockFromStr(legacy, 15, [](TStream& s, uint16_t) { ReadU32(s); }));
  EXPECT_EQ(LastErr().Code, 6512);
}

TEST(VersionedRecord, LegacyRecordSkipsTagAndPassesVersion) {
  std::string legacy("\x6e\x00\xaa\xbb" "ab", 6);
  uint16_t seen = 0;
  std::string body;
  ASSERT_TRUE(LoadBlockFromStr(legacy, 999, [&](TStream& s, uint16_t v) {
    seen = v;
    body.resize(2);
    ReadBuffer(s, body.data(), 2);
  }));
  EXPECT_EQ(seen, 110);
  EXPECT_EQ(body, "ab");
}

TEST(VersionedRecord, StreamStandsBehindRecordWhateverTheReaderUsed) {
  TMemoryStream s;
  ASSERT_TRUE(SaveBlock(s, kRecordVersion, 1, WriteRaw("longer payload")));
  ASSERT_TRUE(SaveBlock(s, kRecordVersion, 2, WriteRaw("second")));
  s.SetPosition(0);
  ASSERT_TRUE(LoadBlock(s, 1, [](TStream& r, uint16_t) { ReadU8(r); }));
  std::string second;
  ASSERT_TRUE(LoadBlock(s, 2, ReadAll(second)));
  EXPECT_EQ(second, "second");
}

TEST(VersionedRecord, WriterFailures) {
  TMemoryStream s;
  EXPECT_FALSE(SaveBlock(s, kRecordVersion, 1, [](TStream&, uint16_t) { throw std::runtime_error("disk on fire"); }));
  EXPECT_EQ(LastErr().Code, 6510);
  EXPECT_EQ(LastErr().Text, "Exception saving data (disk on fire)");
  EXPECT_EQ(s.Size(), 0);

  for (int limit : {0, 1, 3, 7, 9}) {
    SCOPED_TRACE(limit);
    TMemoryStream target;
    TFaultStream faulty(target, limit);
    EXPECT_FALSE(SaveBlock(faulty, kRecordVersion, 1, WriteRaw("payload")));
    EXPECT_EQ(LastErr().Code, 6511);
    EXPECT_EQ(LastErr().Text, "Error saving data");
  }
}

TEST(VersionedRecord, Strings) {
  struct Case {
    size_t length;
    size_t encoded;
  } cases[] = {{0, 2}, {5, 7}, {65534, 65536}, {65535, 65541}, {70000, 70006}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    TMemoryStream s;
    WriteStr(s, std::string(c.length, 'q'));
    EXPECT_EQ(static_cast<size_t>(s.Size()), c.encoded);
    s.SetPosition(0);
    EXPECT_EQ(ReadStr(s), std::string(c.length, 'q'));
  }
  TMemoryStream longForm;
  WriteStr(longForm, std::string(65535, 'z'));
  EXPECT_EQ(U16At(longForm.Data(), 0), 0xFFFF);
  EXPECT_EQ(U16At(longForm.Data(), 2), 65535);

  TMemoryStream truncated(std::string("\x05\x00" "abc", 5));
  EXPECT_THROW(ReadStr(truncated), EStreamError);
  EXPECT_TRUE(truncated.Failed());
}

TEST(VersionedRecord, StringListsAndProgress) {
  TMemoryStream s;
  WriteStrings(s, {"a", "", "ccc"});
  s.SetPosition(0);
  std::vector<std::string> list{"stale"};
  ReadStrings(s, list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "", "ccc"}));

  TMemoryStream huge(std::string("\xff\xff\xff\x7f", 4));
  EXPECT_THROW(ReadStrings(huge, list), EStreamError);

  uint32_t pos = 0, total = 0;
  std::string text;
  ASSERT_TRUE(UnpackProgress(PackProgress(7, 9, "half"), pos, total, text));
  EXPECT_EQ(pos, 7u);
  EXPECT_EQ(total, 9u);
  EXPECT_EQ(text, "half");
  EXPECT_FALSE(UnpackProgress("\x01\x00", pos, total, text));
}

TEST(VersionedRecord, LegacyForms) {
  std::string ver;
  SaveToVerStr(100, WriteRaw("xy"), ver);
  EXPECT_EQ(ver, std::string("\x64\x00\x00\x00" "xy", 6));
  std::string back;
  uint16_t seen = 0;
  EXPECT_TRUE(LoadBlockFromVerStr(ver, 100, 4, [&](TStream& s, uint16_t v) {
    seen = v;
    back.resize(2);
    ReadBuffer(s, back.data(), 2);
  }));
  EXPECT_EQ(seen, 100);
  EXPECT_EQ(back, "xy");
  EXPECT_TRUE(LoadBlockFromVerStr(Save(4, "zz"), 120, 4, ReadAll(back)));
  EXPECT_EQ(back, "zz");

  const std::string marker("\xce\x43\xf6\xa4", 4);
  TMemoryStream marked(marker + "ab" + marker);
  EXPECT_TRUE(LoadBlockOrMarked(marked, 100, 0, [&](TStream& s, uint16_t) {
    back.resize(2);
    ReadBuffer(s, back.data(), 2);
  }));
  TMemoryStream wrongMarker(marker + "ab" + "xxxx");
  EXPECT_THROW(LoadMarkedBlock(wrongMarker, 100, [](TStream& s, uint16_t) { ReadU16(s); }), EStreamError);
}

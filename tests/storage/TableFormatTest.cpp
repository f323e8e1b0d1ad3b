// The table file format: the bytes of a new table, chunk allocation and
// freeing inside a block, piece sizes and array capacities.
#include <gtest/gtest.h>

#include "core/Streams.h"
#include "storage/TableFormat.h"
#include "tests/storage/TableTestUtil.h"

using namespace table;
using namespace tabletest;

namespace {

// The Put helpers overwrite bytes already in the string, so it must reach past the offset; the Add
// helpers append. Both write numbers in the byte order of the machine.
void Put16(std::string& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void Put32(std::string& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Add16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
void Add32(std::string& s, int32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
// The length goes first as 16 bits and no terminator follows, so "Name" takes 6 bytes.
void AddStr16(std::string& s, const std::string& text) {
  Add16(s, static_cast<uint16_t>(text.size()));
  s += text;
}
// Puts 8 bytes in front of the payload. The second number counts the payload plus the 4 bytes of
// the two numbers after it, but not the first 4 bytes.
std::string Envelope(uint16_t tag, const std::string& payload) {
  std::string r;
  Add16(r, 120);
  Add16(r, static_cast<uint16_t>(payload.size() + 4));
  Add16(r, 0);
  Add16(r, tag);
  return r + payload;
}

}  // namespace

// The whole first block of a new table, built from the layout by hand.
TEST(TableFormat, NewEmptyTableIsOneGoldenBlock) {
  std::string path = TablePath();
  {
    TDWTable t;
    t.FieldDefs().Add("ID", ftAutoInc);
    t.FieldDefs().Add("Name", ftString, 20, 1);
    t.IndexDefs().Add("ByName", "Name", ixCaseInsensitive | ixPrimary);
    ASSERT_TRUE(t.CreateTable(path, 7));
    // Closed before the file is read, so the comparison sees the finished table.
    ASSERT_TRUE(t.Close());
  }
  std::string fields;
  Add32(fields, 2);
  AddStr16(fields, "ID");
  fields += std::string{char(14), char(0)};
  Add32(fields, 0);
  Add32(fields, 0);
  AddStr16(fields, "Name");
  fields += std::string{char(1), char(1)};
  Add32(fields, 20);
  // Name starts at offset 4 in the record, right behind the four bytes of ID.
  Add32(fields, 4);
  Add32(fields, 7);  // schema version
  std::string indexes;
  Add32(indexes, 1);
  AddStr16(indexes, "ByName");
  AddStr16(indexes, "Name");
  indexes += std::string{char(0x09), char(1), char(1)};
  std::string fieldBlob = Envelope(73, fields), indexBlob = Envelope(74, indexes);

  // Starts as zeros, so every byte not set below is required to be zero in the file too.
  std::string expected(4096, '\0');
  // 32 bytes of block head and 312 of table header put the field blob at 344. It is 46 bytes long
  // and takes 48, so the index blob starts at 392; that one has 29 bytes and takes 32, which
  // leaves free space from 424.
  int fieldAt = 32 + 312, indexAt = fieldAt + RoundUp4(static_cast<int>(fieldBlob.size()));
  int freeAt = indexAt + RoundUp4(static_cast<int>(indexBlob.size()));
  Put16(expected, 12, static_cast<uint16_t>(freeAt));
  Put16(expected, 14, static_cast<uint16_t>(4096 - freeAt));
  // A free chunk begins with the offset of the next one, here left 0 for none, followed by its own
  // size: 4096 - 424 = 3672.
  Put16(expected, freeAt + 2, static_cast<uint16_t>(4096 - freeAt));
  const char title[] = "Halvorquint Vendimar Project DataBase";
  // The length byte counts the 37 characters of the title and the 0x1A behind them.
  expected[32] = 38;
  std::memcpy(expected.data() + 33, title, 37);
  expected[32 + 38] = 0x1A;
  Put16(expected, 32 + 51, 3);
  // The header keeps the exact blob sizes, 46 and 29, not the rounded space they take.
  Put32(expected, 32 + 57, static_cast<int32_t>(fieldBlob.size()));
  Put32(expected, 32 + 61, fieldAt);
  Put32(expected, 32 + 65, static_cast<int32_t>(indexBlob.size()));
  Put32(expected, 32 + 69, indexAt);
  // ID takes 4 bytes and a string of 20 takes 22, two more than its declared length.
  Put32(expected, 32 + 81, 4 + 22);  // recsize
  Put32(expected, 32 + 85, 1);
  Put32(expected, 32 + 89, 4096);
  std::memcpy(expected.data() + fieldAt, fieldBlob.data(), fieldBlob.size());
  std::memcpy(expected.data() + indexAt, indexBlob.data(), indexBlob.size());

  std::string file = ReadFileBytes(path);
  ASSERT_EQ(file.size(), 4096u);
  // The table's identity: random, never zero.
  const size_t idAt = 32 + 39;
  EXPECT_NE(file.substr(idAt, 8), std::string(8, '\0'));
  // The random identity cannot be predicted, so it is copied from the file once it is known not to
  // be zero; all other bytes must still match exactly.
  std::memcpy(expected.data() + idAt, file.data() + idAt, 8);
  for (size_t i = 0; i < file.size(); ++i) ASSERT_EQ(uint8_t(file[i]), uint8_t(expected[i])) << "byte " << i;
}

// Every table gets an identity of its own; a table of an older writer
// (none) keeps none while it is only read, and gets one with its first
// flush that writes anything; a rebuilt table is a new one.
TEST(TableFormat, EveryTableHasAnIdentityOfItsOwn) {
  const std::string path = TablePath(), other = TablePath(".other.dat");
  auto identity = [](const std::string& file) {
    uint64_t id = 0;
    std::memcpy(&id, ReadFileBytes(file).data() + kHeaderOffset + hdr::TableId, sizeof id);
    return id;
  };
  // Both tables get the same definition and the same row, so their content gives no reason for the
  // identities to differ.
  for (const std::string& file : {path, other}) {
    TDWTable t;
    DefineSample(t);
    ASSERT_TRUE(t.CreateTable(file, 1));
    ASSERT_TRUE(AddRow(t, "row"));
    ASSERT_TRUE(t.Close());
  }
  const uint64_t made = identity(path);
  EXPECT_NE(made, 0u);
  EXPECT_NE(identity(other), made);

  const uint64_t none = 0;
  // Zeroing the identity in the closed file turns it into a table without one.
  PatchHeader(path, hdr::TableId, &none, sizeof none);
  const std::string older = ReadFileBytes(path);
  {
    TDWTable t;
    ASSERT_TRUE(t.Open(path));
    EXPECT_EQ(t.RecordCount(), 1);
    ASSERT_TRUE(t.Close());
  }
  EXPECT_EQ(ReadFileBytes(path), older) << "only read, the file is left as it is";
  {
    TDWTable t;
    ASSERT_TRUE(t.Open(path));
    ASSERT_TRUE(AddRow(t, "another"));
    ASSERT_TRUE(t.Close());
  }
  const uint64_t given = identity(path);
  EXPECT_NE(given, 0u);
  {
    TDWTable t;
    ASSERT_TRUE(t.Open(path));
    // The table already has an identity here, so the test shows that Compact replaces it rather
    // than only filling in a missing one.
    ASSERT_TRUE(t.Compact());
    EXPECT_EQ(t.RecordCount(), 2);
    ASSERT_TRUE(t.Close());
  }
  EXPECT_NE(identity(path), given);
  EXPECT_NE(identity(path), 0u);
}

TEST(TableFormat, FreeingEveryChunkRestoresOneFreeChunk) {
  // The sizes add up to 4064, all the space behind the 32-byte block head, and are multiples of 4,
  // so no rounding hides a lost byte.
  const std::vector<int> sizes = {40, 12, 4064 - 40 - 12 - 100 - 8, 100, 8};
  // The orders make a freed chunk join the free space before it, behind it or on both sides. In
  // the third, chunk 2 comes last and closes the gap between 0-1 and 3-4.
  const std::vector<std::vector<int>> orders = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 3, 0, 4, 2}, {2, 0, 4, 1, 3}};
  for (const auto& order : orders) {
    uint8_t block[kBlockSize];
    FormatFreshBlock(block, 5);
    std::vector<int> at;
    for (int size : sizes) at.push_back(AllocInBlock(block, size, nullptr));
    EXPECT_EQ(Ld16(block + 14), 0);
    EXPECT_EQ(Ld16(block + 12), 0);
    for (int i : order) {
      // The caller has to pass the size it allocated.
      ASSERT_TRUE(FreeInBlock(block, at[i], sizes[i], nullptr));
      ASSERT_TRUE(CheckFreeList(block, nullptr));
    }
    EXPECT_EQ(Ld16(block + 12), 32);
    EXPECT_EQ(Ld16(block + 14), 4064);
    EXPECT_EQ(Ld16(block + 32), 0);
    EXPECT_EQ(Ld16(block + 34), 4064);
  }
}

TEST(TableFormat, AllocationTakesExactChunkElseLargest) {
  uint8_t block[kBlockSize];
  FormatFreshBlock(block, 1);
  int a = AllocInBlock(block, 100, nullptr), b = AllocInBlock(block, 20, nullptr);
  int c = AllocInBlock(block, 200, nullptr), d = AllocInBlock(block, 20, nullptr);
  // The four chunks take 340 bytes and this one the other 3724, so the only free space later is
  // what the test frees.
  AllocInBlock(block, 4064 - 340, nullptr);  // the rest
  ASSERT_TRUE(FreeInBlock(block, a, 100, nullptr));
  ASSERT_TRUE(FreeInBlock(block, c, 200, nullptr));
  // The 200-byte chunk is larger, yet the exact fit wins.
  EXPECT_EQ(AllocInBlock(block, 99, nullptr), a);   // exact after rounding (100)
  EXPECT_EQ(AllocInBlock(block, 40, nullptr), c);   // front of the largest
  // Taking 40 from the front of 200 left exactly 160 behind it.
  EXPECT_EQ(AllocInBlock(block, 160, nullptr), c + 40);
  // 0 can mean "no room" because offset 0 lies in the block head and is never a chunk.
  EXPECT_EQ(AllocInBlock(block, 4, nullptr), 0);    // full
  EXPECT_TRUE(FreeInBlock(block, b, 20, nullptr));
  EXPECT_FALSE(FreeInBlock(block, b, 20, nullptr)) << "freeing free space twice";
  // b covers 20 bytes, so a range from b + 16 to b + 24 shares its last 4.
  EXPECT_FALSE(FreeInBlock(block, b + 16, 8, nullptr)) << "overlapping a free chunk";
  EXPECT_FALSE(FreeInBlock(block, d, 4064, nullptr)) << "reaching past the block";
  // The refused calls must have left the free list as it was.
  EXPECT_TRUE(CheckFreeList(block, nullptr));
}

TEST(TableFormat, PieceSizes) {
  // The expected sizes are the bytes plus 6, rounded up to a multiple of 4 and at least 40: 34
  // gives 40, 35 gives 41 and so 44, 100 gives 108. 5000 does not fit and gets the whole 4064.
  struct Case {
    int bytes, taken;
  } cases[] = {{1, 40}, {10, 40}, {11, 40}, {32, 40}, {34, 40}, {35, 44}, {100, 108}, {5000, 4064}};
  for (const Case& c : cases) {
    uint8_t block[kBlockSize];
    FormatFreshBlock(block, 1);
    int taken = 0;
    EXPECT_EQ(AllocPieceInBlock(block, c.bytes, taken, nullptr), 32) << c.bytes;
    EXPECT_EQ(taken, c.taken) << c.bytes;
  }
  // Without a chunk as large as the request, the largest one above 38 bytes
  // is taken whole; 38 bytes or less is never a piece.
  uint8_t block[kBlockSize];
  FormatFreshBlock(block, 1);
  int x = AllocInBlock(block, 100, nullptr);
  // The 8 bytes stay allocated between x and y; without them the two would merge into one chunk
  // when freed.
  AllocInBlock(block, 8, nullptr);
  int y = AllocInBlock(block, 36, nullptr);
  AllocInBlock(block, 4064 - 144, nullptr);
  FreeInBlock(block, x, 100, nullptr);
  FreeInBlock(block, y, 36, nullptr);
  int taken = 0;
  EXPECT_EQ(AllocPieceInBlock(block, 500, taken, nullptr), x);
  EXPECT_EQ(taken, 100);
  EXPECT_EQ(AllocPieceInBlock(block, 500, taken, nullptr), 0);
}

TEST(TableFormat, DamagedFreeListStopsTheWalk) {
  uint8_t block[kBlockSize];
  FormatFreshBlock(block, 1);
  int a = AllocInBlock(block, 100, nullptr);
  AllocInBlock(block, 8, nullptr);
  int c = AllocInBlock(block, 100, nullptr);
  AllocInBlock(block, 4064 - 208, nullptr);
  FreeInBlock(block, a, 100, nullptr);
  FreeInBlock(block, c, 100, nullptr);
  St16(block + c, static_cast<uint16_t>(c));  // the second free chunk points back at itself
  TFreeListDamage damage;
  // Neither free chunk holds 200 bytes, so the search has to go on to the second one and meets its
  // bad link.
  EXPECT_EQ(AllocInBlock(block, 200, &damage), 0);
  EXPECT_EQ(damage.Kind, TFreeListDamage::kNextInvalid);
  EXPECT_EQ(damage.Pos, c);
  EXPECT_EQ(AllocInBlock(block, 100, nullptr), a) << "chunks before the damage still count";
  EXPECT_FALSE(FreeInBlock(block, a, 100, nullptr)) << "the walk to the place meets the damage";
  FormatFreshBlock(block, 1);
  // Offset 34 is the size field of the only free chunk, at 32: 32 + 4068 = 4100, past the 4096 of
  // the block.
  St16(block + 34, 4068);  // reaches past the block
  EXPECT_EQ(AllocInBlock(block, 8, &damage), 0);
  EXPECT_EQ(damage.Kind, TFreeListDamage::kSizeExceeds);
  EXPECT_FALSE(CheckFreeList(block, nullptr));
}

TEST(TableFormat, RecordSizeAndArrayCapacity) {
  std::string path = TablePath();
  TDWTable t;
  t.FieldDefs().Add("Name", ftString, 20);
  t.FieldDefs().Add("Value", ftFloat);
  t.IndexDefs().Add("ByName", "Name");
  ASSERT_TRUE(t.CreateTable(path, 1));
  // 22 bytes for the string of 20 and 8 for the float.
  EXPECT_EQ(t.RecSize(), 30);
  for (int i = 0; i < 13; ++i) {
    t.Append();
    t.SetFieldValue("Name", "n" + std::to_string(i));
    ASSERT_TRUE(t.Post());
  }
  ASSERT_TRUE(t.Flush());
  std::string file = ReadFileBytes(path);
  // 13 entries of 4 bytes need 52, and the array has room for 60.
  EXPECT_EQ(HeaderField(file, hdr::MasterSize), 60);
  EXPECT_EQ(HeaderField(file, hdr::I2M), 60);
  EXPECT_EQ(HeaderField(file, hdr::M2I), 60);
  EXPECT_EQ(HeaderField(file, hdr::I2M + 8), 0) << "slots of absent indexes stay zero";
  for (int i = 13; i < 15; ++i) {
    t.Append();
    t.SetFieldValue("Name", "n" + std::to_string(i));
    ASSERT_TRUE(t.Post());
  }
  ASSERT_TRUE(t.Close());
  file = ReadFileBytes(path);
  // 15 entries would fill the 60 bytes exactly; the arrays are expected at the next size, 124, by
  // then.
  EXPECT_EQ(HeaderField(file, hdr::MasterSize), 124);
  EXPECT_EQ(HeaderField(file, hdr::M2I), 124);
}

TEST(TableFormat, DefinitionBlobsRoundTrip) {
  TFieldDefs fields;
  fields.Add("A", ftString, 40, 1);
  fields.Add("B", ftGuid);
  // The layout must be worked out before saving, since the offsets are stored: A takes 42 bytes,
  // so B starts at 42.
  fields.CalcRecordLayout();
  fields.SchemaVersion = -3;
  TIndexDefs indexes;
  indexes.Add("IxA", "a;b", ixCaseInsensitive);
  // Turns the names "a;b" into field numbers, without regard to case; the saved index carries
  // those numbers.
  indexes.ResolveIndexFields(fields);
  std::string f, x;
  ASSERT_TRUE(SaveFieldDefs(fields, f));
  ASSERT_TRUE(SaveIndexDefs(indexes, x));
  TFieldDefs f2;
  TIndexDefs x2;
  ASSERT_TRUE(LoadFieldDefs(f, f2));
  // The field count is the limit for key field numbers, so the fields are loaded first.
  ASSERT_TRUE(LoadIndexDefs(x, f2.Count(), x2));
  EXPECT_EQ(f2.Count(), 2);
  EXPECT_EQ(f2.GetItem(1)->Offset, 42);
  EXPECT_EQ(f2.GetItem(0)->Flag, 1);
  EXPECT_EQ(f2.SchemaVersion, -3);
  EXPECT_EQ(x2.GetItem(0)->KeyCount, 2);
  EXPECT_EQ(x2.GetItem(0)->KeyFields[1], 1);
  // A key field beyond the field list is refused, not trusted.
  EXPECT_FALSE(LoadIndexDefs(x, 1, x2));
  // Spaces and case do not matter and the unknown x is dropped, which leaves B and A.
  EXPECT_EQ(ParseFieldList(fields, " b ;x;A").size(), 2u);
}

/*
 * Checks how a shared-folder listing orders its entries, how it travels through a stream together
 * with its folder path, and how one entry packs its find data. Entry() builds the entries,
 * AddSorted() places each one by the list's SortMode, and Names() reads the resulting order back.
 * SortMode is set before the first AddSorted, because the position is chosen at insertion.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "core/TimeUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/SharedEntries.h"
#include "core/records/SharedEntryNames.h"

namespace {

// Returns an owned entry ready for AddSorted. The written argument is a day number that is turned
// into a file time, so a larger value means a later change.
std::unique_ptr<TServerSharedEntry> Entry(const std::string& name, bool folder, uint64_t size,
                                          const std::string& type = "File", double written = 46000) {
  auto e = std::make_unique<TServerSharedEntry>();
  e->Name = name;
  e->TypeName = type;
  e->SetFindData(folder ? kFileAttributeFolder : 0x20, 0, 0, DateTimeToFileTime(written), size);
  return e;
}

TEST(SharedFiles, SortModes) {
  struct TCase {
    uint8_t Mode;
    std::vector<std::string> Order;
  };
  // Folders come before files and ".." comes last in each row. Names ignore case, so "a.txt"
  // precedes "B.pdf"; dates run from newest to oldest. By size the files rank 20, 30 and 64, since
  // 0x100000040 keeps only 0x40.
  const TCase cases[] = {
      {smName, {"docs", "Music", "a.txt", "B.pdf", "c.doc", ".."}},
      {smSize, {"Music", "docs", "B.pdf", "c.doc", "a.txt", ".."}},
      {smTypeName, {"Music", "docs", "c.doc", "B.pdf", "a.txt", ".."}},  // equal types: the later first
      {smDate, {"Music", "docs", "a.txt", "B.pdf", "c.doc", ".."}},
  };
  for (const auto& c : cases) {
    TServerSharedEntries list;
    list.SortMode = c.Mode;
    list.AddSorted(Entry("c.doc", false, 30, "Document", 46001));
    list.AddSorted(Entry("docs", true, 5, "Folder", 46002));
    list.AddSorted(Entry("a.txt", false, 0x100000040ull, "Text", 46005));  // only the low 32 bits count
    list.AddSorted(Entry("B.pdf", false, 20, "PDF", 46003));
    list.AddSorted(Entry("Music", true, 1, "Folder", 46009));
    list.AddSorted(Entry("..", true, 0, "Folder", 47000));  // would sort first by any mode
    EXPECT_EQ(Names(list), c.Order) << int(c.Mode);
  }
}

TEST(SharedFiles, SizeOrderPutsAFolderOfFiveBytesBeforeAFileOfOne) {
  TServerSharedEntries list;
  list.SortMode = smSize;
  list.AddSorted(Entry("file", false, 1));
  list.AddSorted(Entry("folder", true, 5));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"folder", "file"}));
}

TEST(SharedFiles, AnEqualEntryGoesBeforeTheFirstOfItsEquals) {
  TServerSharedEntries list;
  list.SortMode = smSize;
  list.AddSorted(Entry("one", false, 7));
  list.AddSorted(Entry("two", false, 7));
  list.AddSorted(Entry("three", false, 7));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"three", "two", "one"}));
}

TEST(SharedFiles, ListingStreamCarriesTheFolder) {
  TServerSharedEntries list;
  list.FolderPath = "Share/patents";
  list.AddSorted(Entry("b", false, 2));
  list.AddSorted(Entry("a", false, 1));
  TMemoryStream s;
  ASSERT_TRUE(list.SaveToStream(s));
  // The listing ends with the path behind a two-byte little-endian length: 13 characters give 0x0d
  // 0x00, and 2 + 13 makes the 15 bytes compared. The explicit length 2 keeps the zero byte in the
  // string.
  EXPECT_EQ(s.Data().substr(s.Data().size() - 15), std::string("\x0d\x00", 2) + "Share/patents");

  TServerSharedEntries back;
  // A value set beforehand shows that loading replaces the path.
  back.FolderPath = "old";
  s.SetPosition(0);
  ASSERT_TRUE(back.LoadFromStream(s));
  EXPECT_EQ(back.FolderPath, "Share/patents");
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(*back.GetItem(0), *list.GetItem(0));
  EXPECT_EQ(back.GetItem(1)->Size(), 2u);
  back.Clear();
  EXPECT_EQ(back.FolderPath, "");
  EXPECT_EQ(back.Count(), 0);
}

TEST(SharedFiles, FindDataLayoutAndFileTimes) {
  TServerSharedEntry e;
  // The size 0x0000000500000006 is split into a high part of 5 and a low part of 6, with the high
  // part stored first.
  e.SetFindData(0x10, 0x0102030405060708ull, 2, 3, 0x0000000500000006ull);
  EXPECT_EQ(e.FindData[0], 0x10);
  EXPECT_EQ(e.FindData[4], 0x08);  // creation time, little-endian
  EXPECT_EQ(e.FindData[32], 5);    // size high part
  EXPECT_EQ(e.FindData[36], 6);    // size low part
  EXPECT_TRUE(e.IsFolder());
  EXPECT_EQ(e.LastWriteTime(), 3u);

  const char* tz = std::getenv("TZ");
  std::optional<std::string> old = tz ? std::optional<std::string>(tz) : std::nullopt;
  setenv("TZ", "UTC", 1);
  tzset();
  // 1 January 2000 00:00 UTC is 125911584000000000 in 100 ns units since 1601.
  EXPECT_DOUBLE_EQ(FileTimeToLocalDateTime(125911584000000000ull), 36526.0);
  // The file time is 145731 days of 864000000000 units. Day number 36526 is the same date, so the
  // two scales start 109205 days apart.
  EXPECT_EQ(DateTimeToFileTime(36526.0), 125911584000000000ull);
  if (old) setenv("TZ", old->c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace

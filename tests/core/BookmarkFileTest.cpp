// The bookmark-file reader and the line scanner it shares with the shortcut
// readers, on real files in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/BookmarkFile.h"
#include "core/ErrorRec.h"
#include "core/LineScanner.h"
#include "core/Streams.h"
#include "core/TimeUtils.h"
#include "platform/Paths.h"
#include "tests/TempFolderTest.h"
#include "tests/TimeZoneScope.h"

namespace bookmark_file_test {

// This first line makes the reader take dates as Unix seconds; the tests without it expect other
// date forms.
constexpr const char* kClassicHead = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n";
constexpr const char* kEntry = "<DT><A HREF=\"x\" ADD_DATE=\"1000000000\" LAST_VISIT=\"0\">Example</A>\n";


// Goes through a real file on disk, so opening, line splitting and parsing are exercised together.
// A failed assertion in Read leaves only Read, which is why tests assert the entry count before
// they touch an item.
class BookmarkFileTest : public TTempFolderTest {
 protected:
  // The file's entries as read from disk.
  void Read(TBookmarks& list, const std::string& bytes) {
    list.FileName = Write("bookmarks.htm", bytes);
    ASSERT_TRUE(list.Load());
  }
};

double Encoded(int year, int month, int day, int hour, int minute, int second) {
  double value = 0;
  TDateFields fields;
  fields.Year = year, fields.Month = month, fields.Day = day;
  fields.Hour = hour, fields.Minute = minute, fields.Second = second;
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(TryEncodeDateTime(fields, value));
  return value;
}

TEST_F(BookmarkFileTest, ClassicSecondsAreUtcShownInLocalTime) {
  struct Case {
    const char* Zone;
    double AddDate;  // the local day number of 9 September 2001 01:46:40 UTC
  };
  for (const Case& c : {Case{"UTC", Encoded(2001, 9, 9, 1, 46, 40)}, Case{"Europe/Berlin", Encoded(2001, 9, 9, 3, 46, 40)}}) {
    SCOPED_TRACE(c.Zone);
    // The zone has to be in force before the file is loaded, and still be in force when UTCToLocal
    // computes the expected visit below. Berlin is two hours ahead of UTC in September, so
    // 01:46:40 becomes 03:46:40.
    TTimeZoneScope zone(c.Zone);
    TBookmarks list;
    Read(list, std::string(kClassicHead) + kEntry);
    ASSERT_EQ(list.Count(), 1);
    const TBookmark& item = *list.GetItems(0);
    EXPECT_EQ(item.Url, "x");
    EXPECT_EQ(item.Title, "Example");
    EXPECT_EQ(item.BookmarkId, -1);
    // The tolerance of 2e-8 days is just under two milliseconds.
    EXPECT_NEAR(item.AddDate, c.AddDate, 2e-8);
    // LAST_VISIT is "0", which is read as the Unix epoch itself and not as a missing date.
    EXPECT_NEAR(item.LastVisit, UTCToLocal(kUnixEpochDays), 2e-8);
  }
  TTimeZoneScope utc("UTC");
  // 1000000000 / 86400 is 11574.0741 days, and the Unix epoch is day 25569, which gives
  // 37143.0741.
  EXPECT_NEAR(BookmarkFileDate("1000000000", true), 37143.0741, 1e-4);
}

TEST_F(BookmarkFileTest, WithoutTheClassicDoctypeDatesAreDayNumbersOrFixedPlaces) {
  TTimeZoneScope zone("Europe/Berlin");  // such dates are taken as written
  struct Case {
    const char* Value;
    double Expected;
  };
  // A plain number is kept as the day number, even the ten digits that the classic form reads as
  // seconds. Text with the date parts in their fixed places is encoded from them, and whatever
  // fits neither form, "inf" included, gives 0.
  const Case cases[] = {
      {"1000000000", 1000000000.0},
      {"2001-06-15 10:20:30", Encoded(2001, 6, 15, 10, 20, 30)},
      {"2001/06/15T10.20.30", Encoded(2001, 6, 15, 10, 20, 30)},  // separators not checked
      {"2001-02-30 10:20:30", 0},                                 // no such day
      {"2001-06-15 1x:20:30", 0},
      {"37143.5", 37143.5},
      {"", 0},
      {"abc", 0},
      {"inf", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    TBookmarks list;
    Read(list, std::string("<!DOCTYPE HTML>\n<DT><A HREF=\"u\" ADD_DATE=\"") + c.Value + "\">t</A>\n");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_DOUBLE_EQ(list.GetItems(0)->AddDate, c.Expected);
  }
  EXPECT_EQ(BookmarkFileDate("12x", true), 0);  // classic seconds must be a whole number
}

TEST_F(BookmarkFileTest, LinesAreReadWithPlainSubstringTests) {
  struct Case {
    const char* Line;
    int Count;
    const char* Url;
    const char* Title;
    int Status, ContentLength, BookmarkId;
  };
  // A line yields at most one entry, so the second link on a line is dropped. Entities such as
  // &amp; stay as written in both address and title. A STATUS of 7 reads back as 0 while 3 is
  // kept, a CONTENT_LENGTH that is no number gives 0, and a missing BOOKMARK_ID gives -1. An
  // address without its closing quote runs to the end of the line.
  const Case cases[] = {
      {"<DT><H3 ADD_DATE=\"1\">News</H3>", 1, "", "", 0, 0, -1},  // a folder header is an empty entry
      {"<dt><a href=\"x\">Example</a>", 0, "", "", 0, 0, -1},       // lower-case tags are no entry
      {"<LI><A HREF=\"x\" STATUS=\"7\">t</A>", 1, "x", "t", 0, 0, -1},
      {"<DT><A HREF=\"x\" STATUS=\"3\" CONTENT_LENGTH=\"abc\" BOOKMARK_ID=\"12\">t</A>", 1, "x", "t", 3, 0, 12},
      {"<DT><A HREF=\"a?b=1&amp;c=2\">Tom &amp; Jerry</A>", 1, "a?b=1&amp;c=2", "Tom &amp; Jerry", 0, 0, -1},
      {"<DT><A HREF=\"one\">First</A><DT><A HREF=\"two\">Second</A>", 1, "one", "First", 0, 0, -1},
      {"<DT><A HREF='x'>t</a>", 1, "", "", 0, 0, -1},  // single quotes and a lower-case end tag are not recognised
      {"<DT><A HREF=\"unterminated", 1, "unterminated", "", 0, 0, -1},
      {"<DT>Title</A>", 1, "", "DT>Title", 0, 0, -1},  // no quote pair: the title starts at the second character
      {"<HR>", 0, "", "", 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    TBookmarks list;
    Read(list, std::string(c.Line) + "\n");
    ASSERT_EQ(list.Count(), c.Count);
    // With no entries GetItems(0) returns null, which must not be dereferenced below.
    if (c.Count == 0) continue;
    const TBookmark& item = *list.GetItems(0);
    EXPECT_EQ(item.Url, c.Url);
    EXPECT_EQ(item.Title, c.Title);
    EXPECT_EQ(item.Status, c.Status);
    EXPECT_EQ(item.ContentLength, c.ContentLength);
    EXPECT_EQ(item.BookmarkId, c.BookmarkId);
  }
}

TEST_F(BookmarkFileTest, MetaLinesSetTheLastCheck) {
  TBookmarks list;
  EXPECT_EQ(list.LastCheck, 0);
  EXPECT_EQ(list.LastCheckIndex, -1);
  // The second name contains the first, yet its line must not overwrite LastCheck. Its value is no
  // number, so the index goes from its initial -1 to 0. The names are matched in either case here,
  // unlike the entry tags.
  Read(list, "<META NAME=\"last check\" CONTENT=\"37000.25\">\n<META NAME=\"Last Check Index\" CONTENT=\"x\">\n");
  EXPECT_DOUBLE_EQ(list.LastCheck, 37000.25);
  EXPECT_EQ(list.LastCheckIndex, 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(BookmarkFileTest, EveryLineBreakGivesTheSameEntries) {
  // If a lone CR did not end a line, the whole text would be one line and give one entry instead
  // of three.
  for (const char* lineBreak : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(lineBreak)));
    std::string text;
    for (const char* url : {"a", "b", "c"}) text += std::string("<DT><A HREF=\"") + url + "\">T</A>" + lineBreak;
    TBookmarks list;
    Read(list, text);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItems(2)->Url, "c");
  }
}

TEST_F(BookmarkFileTest, MissingFilesCancelAndRangeErrors) {
  TBookmarks list;
  list.FileName = (fDir / "none.htm").string();
  EXPECT_FALSE(list.Load());  // quietly: nothing read, nothing raised
  EXPECT_EQ(list.Count(), 0);

  std::string text;
  for (int i = 0; i < 50; ++i) text += kEntry;
  // Load does not reset Cancel, so a flag set beforehand stops it at once. It still returns true,
  // as Read asserts: a cancelled load is not a failed one.
  list.Cancel = true;
  Read(list, text);
  EXPECT_EQ(list.Count(), 0);  // stopped before the first line
  list.Cancel = false;
  int seen = 0;
  // With a handler set, each entry goes to it instead of into the list. Cancel raised during the
  // tenth call takes effect before an eleventh.
  list.OnItem = [&](const TBookmark&) {
    if (++seen == 10) list.Cancel = true;  // a search that has found enough
  };
  Read(list, text);
  EXPECT_EQ(seen, 10);
  EXPECT_EQ(list.Count(), 0);  // handed over, not kept
  // Handler and flag both outlast a load; left as they are, the next Read would stop early and
  // keep nothing.
  list.OnItem = nullptr;
  list.Cancel = false;

  Read(list, text);
  ASSERT_EQ(list.Count(), 50);
  ClearLastErr();
  // The nearest indexes outside the valid range of 0 to 49.
  for (int index : {-1, 50}) {
    EXPECT_EQ(list.GetItems(index), nullptr);
    EXPECT_EQ(LastErr().Text, "TBookmarks.GetItems: index is out of range");
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(LineScannerTest, SplitsAtEveryLineBreakAndCutsLongLines) {
  struct Case {
    std::string Text;
    std::vector<std::string> Lines;
  };
  // A final line break adds no empty line after it. In "\r\r\n" the first CR ends one line and the
  // CR LF pair ends the next, which makes two empty lines and not three.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"\n\n", {"", ""}},
      {"\r\r\n", {"", ""}},
      {"abcdefgh\nxy", {"abcde", "xy"}},  // cut at five, the rest of the line skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Text));
    EXPECT_EQ(SplitTextLines(c.Text, 5), c.Lines);
  }
}

TEST(LineScannerTest, StreamsAcrossBlocksAsInMemory) {
  // A CR LF split by a block end, and a line longer than the limit that
  // spans several blocks.
  std::string text(TLineScanner::kBlockSize - 1, 'a');
  // The CR is the last byte of the first block and the LF the first byte of the second. Taken as
  // two breaks, they would add an empty line before "short".
  text += "\r\nshort\n";
  // Three blocks more than the limit, so skipping the excess has to carry on over block ends until
  // the line break is found.
  text += std::string(TLineScanner::kMaxLine + 3 * TLineScanner::kBlockSize, 'b');
  text += "\nlast";
  TMemoryStream stream(text);
  TLineScanner scanner(stream);
  std::vector<std::string> lines;
  std::string line;
  while (scanner.Next(line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].size(), TLineScanner::kBlockSize - 1);
  EXPECT_EQ(lines[1], "short");
  EXPECT_EQ(lines[2], std::string(TLineScanner::kMaxLine, 'b'));
  EXPECT_EQ(lines[3], "last");
  // Called without a limit, the in-memory splitter must cut at kMaxLine as the scanner does.
  EXPECT_EQ(SplitTextLines(text), lines);
}

}  // namespace bookmark_file_test

/*
 * Fixes the exact results of the text helpers: UTF-8 handling, character positions, size and time
 * formats, wildcards, integer division and hashing. Where a test has a table, one loop runs every
 * row and names the failing one, so a new case is a new row. The helpers need no common setup;
 * only the time separator test changes shared state, the default locale, and it puts that back.
 */
#include "core/TextUtils.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <climits>

// Control bytes such as 0x01 are trimmed like blanks, but a blank inside the text stays.
TEST(TextUtils, TrimAndUtf8Left) {
  EXPECT_EQ(Trim(" \t\r\n a b \x01"), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\xc3\xa9 "), "\xc3\xa9");
  // Counts characters, never cutting a sequence in two.
  EXPECT_EQ(Utf8Left("a\xc3\xa9\xe2\x82\xac" "b", 3), "a\xc3\xa9\xe2\x82\xac");
  EXPECT_EQ(Utf8Left("ab", 5), "ab");
  EXPECT_EQ(Utf8Left("ab", 0), "");
}

// Each sequence gives one 16-bit unit, never a surrogate pair. In the row cut short, 0xE2 leaves 2
// and 0x82 leaves 2, so the result is 2 * 64 + 2 = 0x82. A lead byte followed by a letter gives
// its own bits, here 3, and the letter is kept.
TEST(TextUtils, UTF8ToWide) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"abc", u"abc"},
      {"\xc3\xa9", u"\u00e9"},
      {"\xe2\x82\xac", u"\u20ac"},
      {"\xf0\x9f\x98\x80", std::u16string(1, char16_t(0xF600))},  // U+1F600 keeps its low 16 bits
      {"a\x80" "b", u"ab"},                                       // a stray continuation byte gives nothing
      {"a\xfe\xff" "b", u"ab"},
      {std::string("ab\0cd", 5), u"ab"},                          // stops at a zero byte
      {"\xe2\x82", std::u16string(1, char16_t(0x82))},            // a sequence cut short keeps its bits
      {"\xc3" "a", u"\u0003a"},
      {"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(UTF8ToWide(c.in), c.out) << c.in;
}

TEST(TextUtils, WideLength) {
  EXPECT_EQ(WideLength(u"abc"), 3u);
  // The string holds four units, but counting stops at the zero after "ab".
  EXPECT_EQ(WideLength(std::u16string(u"ab\0c", 4)), 2u);
  EXPECT_EQ(WideLength(u""), 0u);
}

// Positions count from 1 and 0 means not found. The semicolons stand at 2, 4, 5 and 7, so counting
// from 5 gives two and the third one is at 5. For LastCharPos the last argument is where the
// search ends, and 0 means the whole text.
TEST(TextUtils, CharacterPositions) {
  const std::string text = "a;b;;c;";
  struct Case {
    const char* routine;
    int got, expected;
  } cases[] = {
      {"CountChar from 1", CountChar(text, ';', 1), 4},
      {"CountChar from 5", CountChar(text, ';', 5), 2},
      {"CountChar from 0", CountChar(text, ';', 0), 4},
      {"CountChar past the end", CountChar(text, ';', 20), 0},
      {"ScanChar from 1", ScanChar(text, ';', 1), 2},
      {"ScanChar from 3", ScanChar(text, ';', 3), 4},
      {"ScanChar none", ScanChar(text, 'x', 1), 0},
      {"ScanChar past the end", ScanChar(text, ';', 8), 0},
      {"NthCharPos 3", NthCharPos(text, ';', 3), 5},
      {"NthCharPos 5", NthCharPos(text, ';', 5), 0},
      {"NthCharPos 0", NthCharPos(text, ';', 0), 0},
      {"LastCharPos whole", LastCharPos(text, ';', 0), 7},
      {"LastCharPos limit 6", LastCharPos(text, ';', 6), 5},
      {"LastCharPos limit 1", LastCharPos(text, ';', 1), 0},
      {"LastCharPos beyond", LastCharPos(text, ';', 99), 7},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.routine;
}

// An empty text does not pass, though a single blank does, and a tab is not a blank here.
TEST(TextUtils, IsDigitsAndBlanks) {
  EXPECT_TRUE(IsDigitsAndBlanks("12 34"));
  EXPECT_TRUE(IsDigitsAndBlanks(" "));
  EXPECT_FALSE(IsDigitsAndBlanks(""));
  EXPECT_FALSE(IsDigitsAndBlanks("12a"));
  EXPECT_FALSE(IsDigitsAndBlanks("1\t2"));
}

// Kb starts at 1024 but divides by 1000, hence 1.02Kb. The unit is chosen before rounding: 999999
// is still Kb, and its 999.999 is written as 1000.00.
TEST(TextUtils, FormatByteSize) {
  struct Case {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0bytes"},           {1023, "1023bytes"},      {1024, "1.02Kb"},         {999999, "1000.00Kb"},
      {1000000, "1.00Mb"},     {1500000, "1.50Mb"},      {999999999, "1000.00Mb"}, {1000000000, "1.00Gb"},
      {12345678901, "12.35Gb"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
}

// Durations are fractions of a day, and the sign is dropped. The last row is half a millisecond
// short of a day and rounds up to a full one.
TEST(TextUtils, FormatDuration) {
  constexpr double kSecond = 1.0 / 86400;
  struct Case {
    double days;
    const char* text;
  } cases[] = {
      {2.5, "2 days, 12:00:00"},
      {3 + 62 * kSecond, "3 days, 0:01:02"},
      {1.0, "1 day, 0:00:00"},
      {1 + 10 * kSecond, "1 day, 0:00:10"},
      {(3 * 3600 + 4 * 60 + 5) * kSecond, "3:04:05 hours"},
      {(4 * 60 + 5) * kSecond, "4:05 mins"},
      {-(4 * 60 + 5) * kSecond, "4:05 mins"},
      {5 * kSecond, "5 secs"},
      {0, "0 secs"},
      {1 - kSecond / 2000, "1 day, 0:00:00"},  // rounds to the millisecond first
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.days), c.text) << c.days;
}

TEST(TextUtils, FormatHMSUsesTheLocaleTimeSeparator) {
  // Holds the default locale as it was, for the last line of the test. The checks between are
  // EXPECT, which do not leave the test early, so that line is reached.
  const QLocale saved;
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(FormatHMS(3723), "1:02:03");
  EXPECT_EQ(FormatHMS(59), "0:00:59");
  // Hours run on past 24 instead of turning into days.
  EXPECT_EQ(FormatHMS(100 * 3600), "100:00:00");
  QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));  // writes "9.05"
  EXPECT_EQ(FormatHMS(3723), "1.02.03");
  QLocale::setDefault(saved);
}

// The pattern must cover the whole text. "*" may take nothing, and must take more when a first try
// fails: in "mississippi", "*sip*" meets "sis" before it finds "sip".
TEST(TextUtils, MatchWildcard) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"hello", "h*o", true},
      {"hello", "H?LLO", true},
      {"hello", "h**o", true},
      {"hello", "*", true},
      {"", "*", true},
      {"", "", true},
      {"", "?", false},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"mississippi", "*sip*", true},
      {"mississippi", "m*iss*ppi", true},
      {"mississippi", "m*iss*ppx", false},
      {"abc", "a*c*", true},
      {"aXbXc", "a*b*d", false},
      {"report.TXT", "*.txt", true},
      {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9", true},         // accented letters ignore case too
      {"caf\xc3\xa9", "caf?", true},                            // "?" takes a whole two-byte letter
      {"caf\xc3\xa9s", "caf?", false},
      {"\xe2\x82\xac" "5", "?5", true},
      {"\xd0\xb4\xd0\xbe\xd0\xbc", "\xd0\x94*", true},          // Cyrillic
  };
  for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

// The quotient is cut towards zero and the remainder has the sign of the dividend: -7 / 2 gives -3
// and -1. Division by zero is refused, and so is INT_MIN / -1, whose quotient does not fit an int.
TEST(TextUtils, DivModInt) {
  struct Case {
    int a, b;
    bool ok;
    int q, r;
  } cases[] = {
      {7, 2, true, 3, 1},   {-7, 2, true, -3, -1}, {7, -2, true, -3, 1}, {0, 5, true, 0, 0},
      {5, 0, false, 0, 0},  {INT_MIN, -1, false, 0, 0}, {INT_MIN, 1, true, INT_MIN, 0},
  };
  for (const Case& c : cases) {
    int q = 0, r = 0;
    EXPECT_EQ(DivModInt(c.a, c.b, q, r), c.ok) << c.a << "/" << c.b;
    // After a refusal q and r are not checked, so the zeros in those rows mean nothing.
    if (c.ok) {
      EXPECT_EQ(q, c.q);
      EXPECT_EQ(r, c.r);
    }
  }
}

// Each step multiplies by 16 and adds the next byte: "ab" is 97 * 16 + 98 = 1650. The result is
// signed, so a long text may give a negative number.
TEST(TextUtils, StrHash) {
  struct Case {
    const char* text;
    int32_t hash;
  } cases[] = {
      {"", 0},
      {"a", 97},
      {"ab", 1650},
      {"www.example.com", -2031917351},  // long enough for the high nibble to fold back
      {"\xff", 255},                     // bytes count unsigned
  };
  for (const Case& c : cases) EXPECT_EQ(StrHash(c.text), c.hash) << c.text;
  EXPECT_NE(StrHash("www.example.com"), StrHash("example.com"));
}

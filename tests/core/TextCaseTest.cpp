/*
 * Checks that upper-casing UTF-8 text leaves its length in bytes unchanged, and that text
 * comparison ignores case, for accented letters too.
 */
#include "core/TextCase.h"

#include <gtest/gtest.h>

TEST(TextCase, UpperCaseKeepsByteLength) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"abc xyz 09", "ABC XYZ 09"},
      {"stra\xc3\x9f" "e", "STRA\xc3\x9f" "E"},           // sharp s has no same-length upper form
      {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89"},         // e acute
      {"\xd0\xb4\xd0\xbe\xd0\xbc", "\xd0\x94\xd0\x9e\xd0\x9c"},  // Cyrillic
      {"\xce\xb1\xcf\x82", "\xce\x91\xce\xa3"},           // Greek alpha, final sigma
      {"\xff\x80" "a\xc3", "\xff\x80" "A\xc3"},           // malformed bytes pass through
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string up = UpperCase(c.in);
    EXPECT_EQ(up, c.out);
    EXPECT_EQ(up.size(), std::string(c.in).size());
  }
}

TEST(TextCase, Comparison) {
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_FALSE(SameText("Hello", "Hell"));
  // Only the sign counts. In the first pair c sorts before d; in the second the longer text sorts
  // after the one it begins with.
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
  EXPECT_EQ(CompareText("\xc3\xa9", "\xc3\x89"), 0);
}

/*
 * Checks a find cursor that walks a list of pointers in both directions and leaves every decision
 * to callbacks: OnMatch judges an item, OnFound receives the index to show, and OnWrap is asked
 * whether to start again when a search runs off the end. The fixture records the indexes and the
 * wrap questions, so a test reads as a sequence of searches followed by the indexes they showed.
 * The cursor keeps its position between calls, so the order of the searches matters. The last test
 * covers the splitting of the search text into words.
 */
#include "ui/adapters/OListFind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TraceCapture.h"
#include "core/debug.h"

namespace {

// Eight items; those whose value is listed in `matches` match.
class ListSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int& value : values_) {
      // Each value equals its own index, 0 to 7, so the numbers in matches are also the indexes
      // expected in Found.
      value = static_cast<int>(&value - values_);
      items_.push_back(&value);
    }
    find_.OnMatch = [this](TListFind&, void* item, bool& found) {
      const int value = *static_cast<int*>(item);
      found = std::find(matches.begin(), matches.end(), value) != matches.end();
    };
    find_.OnFound = [this](TListFind&, int index) { Found.push_back(index); };
  }
  void RestartOnWrap(bool restart) {
    // restart is captured by value because the callback runs long after this function has
    // returned. The owner it receives is the second constructor argument of find_.
    find_.OnWrap = [this, restart](void* owner, bool& answer) {
      EXPECT_EQ(owner, this);
      ++Wraps;
      answer = restart;
    };
  }

  int values_[8];
  std::vector<void*> items_;
  std::vector<int> matches{2, 5};
  // The cursor is given the address of items_, so a test that empties the vector changes what the
  // next search sees.
  TListFind find_{&items_, this};
  std::vector<int> Found;
  int Wraps = 0;
};

TEST_F(ListSearch, NextWalksTheMatchesAndRestartsOnWrap) {
  RestartOnWrap(true);
  EXPECT_TRUE(find_.FindNext());
  EXPECT_TRUE(find_.FindNext());
  EXPECT_EQ(Found, (std::vector<int>{2, 5}));
  EXPECT_FALSE(find_.AtStart());
  // After 5 the search passes 7 without a match, asks, and gets yes. It then shows item 0 through
  // OnFound but returns false, so the return value alone tells a match from a restart.
  EXPECT_FALSE(find_.FindNext()) << "a restart is not a match";
  EXPECT_EQ(Wraps, 1);
  EXPECT_EQ(Found, (std::vector<int>{2, 5, 0})) << "the restart shows the first item";
  EXPECT_TRUE(find_.AtStart());
  EXPECT_TRUE(find_.FindNext());
  EXPECT_EQ(Found.back(), 2);
}

TEST_F(ListSearch, TurningRoundFindsTheOtherMatchNotTheSameOne) {
  RestartOnWrap(false);
  find_.FindNext();
  find_.FindNext();
  // The cursor stands behind 5 after the second find; turning round must step over 5 itself, or
  // the user would be shown the same item again.
  EXPECT_TRUE(find_.FindPrevious());
  EXPECT_EQ(Found.back(), 2) << "previous right after 5";
  EXPECT_TRUE(find_.FindNext());
  EXPECT_EQ(Found.back(), 5) << "next right after a backward find of 2";
}

TEST_F(ListSearch, PreviousWrapsToTheLastItem) {
  RestartOnWrap(true);
  // Going back from 3 finds 2; the next search passes 1 and 0, wraps, and shows 7, from where 5 is
  // the next match.
  find_.SetPosition(3);
  EXPECT_TRUE(find_.FindPrevious());
  EXPECT_FALSE(find_.FindPrevious());
  EXPECT_EQ(Found, (std::vector<int>{2, 7}));
  EXPECT_EQ(find_.Position(), 7);
  EXPECT_TRUE(find_.FindPrevious());
  EXPECT_EQ(Found.back(), 5);
}

TEST_F(ListSearch, DeclinedWrapKeepsThePositionAndReportsNothing) {
  RestartOnWrap(false);
  find_.SetPosition(6);
  EXPECT_FALSE(find_.FindNext());
  EXPECT_EQ(Wraps, 1);
  EXPECT_TRUE(Found.empty());
  EXPECT_FALSE(find_.AtStart());
}

// Without a wrap question the cursor rewinds silently, and the caller is told
// nothing was found in both directions, so it can say so.
TEST_F(ListSearch, WithoutWrapQuestionNoMatchIsFalseAndRewinds) {
  // OnWrap is left unset in this test, so the cursor goes to 0 after a forward search and to 7
  // after a backward one without calling OnFound.
  matches.clear();
  EXPECT_FALSE(find_.FindNext());
  EXPECT_EQ(find_.Position(), 0);
  EXPECT_TRUE(find_.AtStart());
  EXPECT_FALSE(find_.FindPrevious());
  EXPECT_EQ(find_.Position(), 7);
  EXPECT_TRUE(Found.empty());
}

TEST_F(ListSearch, EmptyOrMissingListsFindNothingAndCallNoOne) {
  RestartOnWrap(true);
  items_.clear();
  EXPECT_FALSE(find_.FindNext());
  EXPECT_FALSE(find_.FindPrevious());
  EXPECT_FALSE(find_.FindNext());
  find_.SetList(nullptr);
  EXPECT_FALSE(find_.FindPrevious());
  EXPECT_TRUE(Found.empty());
  // Each of the four searches, three on the empty list and one on the null list, still asks the
  // wrap question once. The answer is yes, but with no item to show OnFound is not called.
  EXPECT_EQ(Wraps, 4);
}

TEST_F(ListSearch, TracesEachSearch) {
  TTraceCapture trace;
  TraceOn = true;
  // With item 1 as the sole match, the first search starts at 0 and leaves the cursor at 2, one
  // past the match; the second finds nothing and resets. Each text is looked for anywhere in the
  // trace, so their order is not checked.
  matches = {1};
  find_.FindNext();
  find_.FindNext();
  // TraceOn is not part of the fixture, so it must be switched off by hand or later tests would
  // trace too.
  TraceOn = false;
  const std::string text = trace.Text();
  for (const char* line : {"TListFind.FindNext", "fCurrentFindItem=0", "TListFind.FindNext=TRUE",
                           "fCurrentFindItem=2", "No match found, resetting", "TListFind.FindNext=FALSE"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Runs of spaces, and spaces at either end, give no empty words. With wholeWord set the text stays
// one entry, double space included.
TEST(SplitFindText, WordsOrWholeText) {
  struct {
    const char* text;
    bool wholeWord;
    std::vector<std::string> words;
  } cases[] = {
      {"a b  c", false, {"a", "b", "c"}},
      {"a b  c", true, {"a b  c"}},
      {"  lead trail  ", false, {"lead", "trail"}},
      {"", false, {}},
      {"   ", false, {}},
      {"one", false, {"one"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitFindText(c.text, c.wholeWord), c.words) << '"' << c.text << '"';
}

}  // namespace

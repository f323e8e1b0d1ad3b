/*
 * Tests the keyword search that counts, locates and highlights words in texts and HTML pages.
 * Keywords are added first; ScanText then makes one pass for each of them, adding to Found, Hits
 * and the counters, and GetStatistic derives its measures from these. Results pile up over several
 * scans until ClearResults, which keeps the keywords. The second argument of ScanText is the kind
 * of text: kind 1 gets coordinates and highlights, kind 2 is a title, and kind 3 is counted
 * without highlights.
 */
#include "core/OKeywordStat.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The opening element a highlight must have, byte for byte. The number in name is the index of the
// text in Found, so hits on the same text share it.
std::string Open(int entry) {
  return "<font id=\"highlight\" name=\"" + std::to_string(entry) +
         "\" color=\"#FFFFFF\" style=\"BACKGROUND-COLOR: #000080\">";
}

std::vector<std::string> FoundTexts(const TKeywordStats& s) {
  std::vector<std::string> out;
  for (const auto& f : s.Found) out.push_back(f->Text);
  return out;
}

// Indexes 0 to 4 are the valid ones; the expected lists below follow this order.
std::vector<int32_t> Statistics(const TKeywordStats& s) {
  std::vector<int32_t> out;
  for (int i = 0; i < 5; ++i) out.push_back(s.GetStatistic(i));
  return out;
}

}  // namespace

TEST(KeywordStatsKeywords, SplittingQuotesAndDuplicates) {
  struct Case {
    std::string text;
    std::vector<std::string> keywords;
    std::vector<int> quoted;
  } cases[] = {
      {"a, b\r\nc", {"a", "bc"}, {0, 0}},
      {"'O'Brien'", {"OBrien"}, {1}},
      {"\"exact phrase\", loose ,, x", {"exact phrase", "loose", "x"}, {1, 0, 0}},
      {"a\rb, a\nb", {"a\rb", "a\nb"}, {0, 0}},
      {"z", {"z"}, {0}},
      {"dup, dup, Dup", {"dup", "Dup"}, {0, 0}},
      {" , ", {}, {}},
      {"\xC3\xA9t\xC3\xA9, \xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5", {"\xC3\xA9t\xC3\xA9", "\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5"}, {0, 0}},
  };
  for (const auto& c : cases) {
    TKeywordStats s;
    s.AddKeywordsText(c.text);
    EXPECT_EQ(s.GetKeywordList(), c.keywords) << c.text;
    EXPECT_EQ(s.KeywordCount, static_cast<int32_t>(c.keywords.size())) << c.text;
    for (size_t i = 0; i < c.quoted.size(); ++i) EXPECT_EQ(s.Keywords[i]->Quoted, c.quoted[i]) << c.text;
  }
  TKeywordStats s;
  s.AddKeywordsText("a, b");
  // Adding continues the list: "c d" stays one keyword with its blank, the blank entry is skipped,
  // and "a" is already there.
  s.AddKeywordList({"c d", "  ", "a"});
  EXPECT_EQ(s.GetKeywordsText(), "a, b, c d");
  EXPECT_EQ(s.Keywords[2]->UpperText, "C D");
  s.ClearKeywords();
  EXPECT_EQ(s.KeywordCount, 0);
  EXPECT_TRUE(s.Keywords.empty());
}

TEST(KeywordStatsKeywords, PhraseMode) {
  TKeywordStats s;
  // In this mode the text is not split at commas. It becomes a single keyword with the blanks at
  // both ends trimmed.
  s.WholeWords = 1;
  s.AddKeywordsText("  big data, small  ");
  ASSERT_EQ(s.Keywords.size(), 1u);
  EXPECT_EQ(s.Keywords[0]->Text, "big data, small");
  EXPECT_EQ(s.KeywordCount, 1);
  s.ScanText("Big data, small world. big data, smaller", 1);
  EXPECT_EQ(s.HitCount, 0);  // MatchCase: "Big" differs
  s.MatchCase = 0;
  // Without this the second scan would add to the results of the first.
  s.ClearResults();
  s.ScanText("Big data, small world. big data, smaller", 1);
  EXPECT_EQ(s.HitCount, 1);  // the second is no whole word

  // A blank phrase adds nothing but still counts one keyword; nothing breaks.
  TKeywordStats blank;
  blank.WholeWords = 1;
  blank.AddKeywordsText("   ");
  EXPECT_EQ(blank.KeywordCount, 1);
  EXPECT_TRUE(blank.Keywords.empty());
  blank.ScanText("some text", 1);
  EXPECT_EQ(Statistics(blank), std::vector<int32_t>(5, 0));
  EXPECT_FALSE(blank.AllKeywordsFound());
}

TEST(KeywordStatsMatching, PartialWordsQuotesAndCase) {
  struct Case {
    // A keyword in quotes matches only as a whole word: 'patent' is not found in "patents", but
    // the hyphen in "patent-office" ends the word. Without quotes a part of a word is enough.
    const char* keywords;
    // With 0, case is also ignored outside ASCII, as the accented and Cyrillic rows show.
    int matchCase;
    std::string text;
    // The text found is the word around the match, not the keyword: "comput" yields "Computers",
    // and "email" the full address up to the next blank. Entities are decoded for matching but
    // kept as written here, without the semicolon. Tags, comments, scripts and styles give
    // nothing.
    std::vector<std::string> found;
    int32_t hits;
  } cases[] = {
      {"comput", 0, "Computers and computing", {"Computers", "computing"}, 2},
      {"comput", 1, "Computers and computing", {"computing"}, 1},
      {"'patent'", 1, "patent-office", {"patent-office"}, 1},
      {"'patent'", 1, "patents", {}, 0},
      {"'caf'", 1, "caf\xC3\xA9 caf", {"caf"}, 1},  // é is part of the word
      {"r\xC3\xA9sum\xC3\xA9", 0, "R\xC3\x89SUM\xC3\x89 des r\xC3\xA9sum\xC3\xA9s",
       {"R\xC3\x89SUM\xC3\x89", "r\xC3\xA9sum\xC3\xA9s"}, 2},
      {"\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5", 0, "\xD0\x94\xD0\x90\xD0\x9D\xD0\x9D\xD0\xAB\xD0\x95!",
       {"\xD0\x94\xD0\x90\xD0\x9D\xD0\x9D\xD0\xAB\xD0\x95"}, 1},
      {"email", 1, "mail: a@email.example.com/x?y", {"a@email.example.com/x?y"}, 1},
      {"word", 1, "<script>word</script><!-- word --><style>word</style><b title=word>x</b>", {}, 0},
      {"caf\xC3\xA9", 0, "<i>caf&eacute;!</i>", {"caf&eacute"}, 1},
  };
  for (const auto& c : cases) {
    TKeywordStats s;
    s.MatchCase = static_cast<uint8_t>(c.matchCase);
    s.AddKeywordsText(c.keywords);
    s.ScanText(c.text, 1);
    EXPECT_EQ(FoundTexts(s), c.found) << c.keywords << " in " << c.text;
    EXPECT_EQ(s.HitCount, c.hits) << c.keywords << " in " << c.text;
    EXPECT_EQ(s.Keywords[0]->Hits, c.hits) << c.keywords << " in " << c.text;
  }
}

TEST(KeywordStatsMatching, CoordinatesHighlightsAndMeasures) {
  TKeywordStats s;
  s.AddKeywordsText("alpha, gamma");
  const std::string page = "alpha beta gamma alpha";
  s.ScanText(page, 1);
  ASSERT_EQ(s.HitCount, 3);
  // Length of an opening element. Entries 0 and 1 have one digit each, so the same length serves
  // for both.
  const int32_t open = static_cast<int32_t>(Open(0).size());
  struct Expect {
    // Plain positions count in the tag-free text and include the last character, 0 to 4 for
    // "alpha". Source positions end one past it and refer to the text as it stood when the
    // keyword's pass began. The pass for "gamma" already finds the first "alpha" highlighted, so
    // its start is 11 plus the opening element plus the 7 of "</font>", which is open + 18. The
    // second "alpha" stays at 17, as its own pass began with the bare page.
    int32_t plainStart, plainEnd, sourceStart, sourceEnd, entry;
  } hits[] = {{0, 4, 0, 5, 0}, {11, 15, open + 18, open + 23, 1}, {17, 21, 17, 22, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.Hits[i]->PlainStart, hits[i].plainStart) << i;
    EXPECT_EQ(s.Hits[i]->PlainEnd, hits[i].plainEnd) << i;
    EXPECT_EQ(s.Hits[i]->SourceStart, hits[i].sourceStart) << i;
    EXPECT_EQ(s.Hits[i]->SourceEnd, hits[i].sourceEnd) << i;
    EXPECT_EQ(s.Hits[i]->FoundEntry, hits[i].entry) << i;
  }
  EXPECT_EQ(s.Hits[1]->HitIndex, 1);  // inserted between the two "alpha" hits
  EXPECT_EQ(s.HighlightedText,
            Open(0) + "alpha</font> beta " + Open(1) + "gamma</font> " + Open(0) + "alpha</font>");
  EXPECT_EQ(s.TextCopy, page);
  EXPECT_TRUE(s.HighlightInserted);
  EXPECT_EQ(s.InsertedLength, open + 7);  // the last pass: one element
  EXPECT_EQ(s.WordCount, 3);
  // Frequency 0.25 + 0.16, Proximity 1 - (7 - 2) / 21, Matches 1, Density 3 / 3.
  EXPECT_EQ(Statistics(s), (std::vector<int32_t>{41, 76, 100, 100, 53}));
  EXPECT_TRUE(s.AllKeywordsFound());
  EXPECT_EQ(s.GetFoundSummary(true), "alpha(2), gamma(1)");
  int index;
  ASSERT_TRUE(s.FindFoundKeyword("gamma", index));
  EXPECT_EQ(index, 1);
  // The look-up among the found texts is exact in case; indexes start at 0, and one past the end
  // gives a null pointer.
  EXPECT_FALSE(s.FindFoundKeyword("Gamma", index));
  EXPECT_EQ(s.GetFoundKeyword(1)->Coords.size(), 1u);
  EXPECT_EQ(s.GetFoundKeyword(2), nullptr);
  EXPECT_TRUE(s.CurrentText.empty());

  // Coordinates carry the base offset; the highlights stay in this text.
  TKeywordStats based;
  based.AddKeywordsText("alpha, gamma");
  based.ScanText(page, 1, 1000);
  EXPECT_EQ(based.Hits[0]->SourceStart, 1000);
  EXPECT_EQ(based.Hits[2]->SourceEnd, 1022);
  EXPECT_EQ(based.HighlightedText, s.HighlightedText);
}

TEST(KeywordStatsMatching, TagsEntitiesAndEarlierHighlights) {
  TKeywordStats s;
  s.AddKeywordsText("patent, tent, office");
  s.ScanText("<p>The <b>patent</b> &amp; office</p><script>office</script>", 1);
  // "tent" lies inside the highlight of "patent": no hit.
  EXPECT_EQ(FoundTexts(s), (std::vector<std::string>{"patent", "office"}));
  ASSERT_EQ(s.HitCount, 2);
  // Tag-free text: "The patent &    office" (the entity padded to its length).
  EXPECT_EQ(s.Hits[0]->PlainStart, 4);
  // From the start of "patent": its 6 letters, then a blank, the 5 places the entity keeps and
  // another blank, 7 together.
  EXPECT_EQ(s.Hits[1]->PlainStart, 4 + 6 + 7);
  // "office" has entry 1 although it is the third keyword, because "tent" was never found and so
  // takes no entry. The script is copied as it stands.
  EXPECT_EQ(s.HighlightedText, "<p>The <b>" + Open(0) + "patent</font></b> &amp; " + Open(1) +
                                   "office</font></p><script>office</script>");
}

TEST(KeywordStatsMatching, AKeywordRightBeforeATag) {
  // The scan steps one character past a quoted occurrence, but not into a tag.
  TKeywordStats s;
  s.AddKeywordsText("'x'");
  s.ScanText("x<a title=x>x</a>", 1);
  EXPECT_EQ(s.HitCount, 2);
  EXPECT_EQ(s.HighlightedText, Open(0) + "x</font><a title=x>" + Open(0) + "x</font></a>");
}

TEST(KeywordStatsMeasures, WorkedExamples) {
  {  // One keyword found once, in a title only.
    TKeywordStats s;
    s.AddKeywordsText("patent");
    s.ScanText("Patent law: the patent", 2);
    // After the clearing, the values below come from "A patent" alone. One hit gives a Frequency
    // of 16, and as a title leaves no entries in Hits, the Density is 0.
    s.ClearResults();
    s.ScanText("A patent", 2);
    EXPECT_EQ(Statistics(s), (std::vector<int32_t>{16, 100, 100, 0, 50}));
    EXPECT_EQ(s.Found[0]->PropertyHits, 1);
    EXPECT_TRUE(s.Hits.empty());
    EXPECT_EQ(s.TitleHit, 1);
    // A hit in a body text after it clears T.
    s.ScanText("the patent", 1);
    EXPECT_EQ(s.TitleHit, 0);
  }
  // A keyword adds 16 for one hit and 25 for two: "a b" makes 32 and "a b a b" 50. Four hits on
  // the same keyword reach only 38, so repeating one word counts for less than finding several.
  struct Case {
    const char* text;
    int32_t frequency;
  } cases[] = {{"a b a b", 50}, {"a b", 32}, {"a a a a", 38}, {"nothing", 0}};
  for (const auto& c : cases) {
    TKeywordStats s;
    s.AddKeywordsText("'a', 'b'");
    s.ScanText(c.text, 3);
    EXPECT_EQ(s.GetStatistic(TKeywordStats::kFrequency), c.frequency) << c.text;
  }
  TKeywordStats none;
  EXPECT_EQ(Statistics(none), std::vector<int32_t>(5, 0));
  // Any index outside 0 to 4 gives -1, which can't be taken for the 0 of an empty result.
  EXPECT_EQ(none.GetStatistic(5), -1);
  EXPECT_EQ(none.GetStatistic(-1), -1);
  none.ScanText("text", 1);
  EXPECT_EQ(Statistics(none), std::vector<int32_t>(5, 0));
}

TEST(KeywordStatsScan, ProgressAbortAndMaxHits) {
  TKeywordStats s;
  s.AddKeywordsText("a, b, c");
  std::vector<int32_t> percents;
  s.OnProgress = [&](int32_t p) {
    percents.push_back(p);
    // Set from inside the callback, halfway through three keywords: the hits for "a" and "b" stay,
    // and 100 is still reported at the end.
    if (p == 50) s.Abort = 1;
  };
  s.ScanText("a b c", 1);
  EXPECT_EQ(percents, (std::vector<int32_t>{0, 50, 100}));
  EXPECT_EQ(s.HitCount, 2);  // the pass for "c" was stopped

  TKeywordStats limited;
  limited.AddKeywordsText("x, y");
  // The limit is reached within the four hits on "x", so "y" gets no hit although it occurs in the
  // text.
  limited.MaxHits = 3;
  limited.ScanText("x x x x y y", 1);
  EXPECT_EQ(limited.HitCount, 3);
  EXPECT_EQ(limited.Keywords[1]->Hits, 0);
  limited.ScanText("x y", 2);  // the limit holds until the results are cleared
  EXPECT_EQ(limited.Keywords[1]->Hits, 0);
  limited.ClearResults();
  limited.ScanText("x y", 2);
  EXPECT_EQ(limited.Keywords[1]->Hits, 1);
}

TEST(KeywordStatsScan, AnOwnersStopFlagIsPolledAndNeverCleared) {
  // Abort is cleared by the next scan, so a stop set between two texts is
  // lost; the owner's flag stops every later scan until the owner clears it.
  std::atomic<bool> stop{false};
  TKeywordStats s;
  s.AddKeywordsText("a, b, c");
  // The object keeps a pointer to the owner's flag, so the flag must outlive the scans. It is
  // atomic, which lets another thread set it during a scan.
  s.StopFlag = &stop;
  s.OnProgress = [&](int32_t p) {
    if (p == 50) stop = true;
  };
  s.ScanText("a b c", 1);
  EXPECT_EQ(s.HitCount, 2);  // the pass for "c" was stopped
  // Set before the scan, Abort has no effect of its own; that nothing is added below is due to the
  // flag.
  s.Abort = 1;
  s.ScanText("a b c", 1);  // cleared Abort, kept the flag: nothing scanned
  EXPECT_EQ(s.Abort, 0);
  EXPECT_TRUE(stop);
  EXPECT_EQ(s.HitCount, 2);
  s.ScanText("c", 2);
  EXPECT_EQ(s.Keywords[2]->Hits, 0);
  stop = false;
  s.ScanText("c", 2);
  EXPECT_EQ(s.Keywords[2]->Hits, 1);
}

TEST(KeywordStatsScan, ResultsAccumulateUntilCleared) {
  TKeywordStats s;
  s.AddKeywordsText("one, two");
  s.ScanText("one", 2);
  // Hits from texts of different kinds add up in the same keyword counters, while HighlightedText
  // holds just the latest text.
  s.ScanText("two two", 3);
  EXPECT_EQ(s.Keywords[0]->Hits, 1);
  EXPECT_EQ(s.Keywords[1]->Hits, 2);
  EXPECT_EQ(s.HighlightedText, "two two");  // kind 3: copied, nothing inserted
  EXPECT_TRUE(s.AllKeywordsFound());
  s.ClearResults();
  EXPECT_EQ(s.Keywords[1]->Hits, 0);
  EXPECT_EQ(s.FoundCount, 0);
  EXPECT_FALSE(s.AllKeywordsFound());
  EXPECT_EQ(s.KeywordCount, 2);
}

TEST(KeywordStatsScan, SummaryStopsAfterAThousandBytes) {
  TKeywordStats s;
  s.AddKeywordsText("w");
  std::string text;
  // The number at the end makes the 200 words distinct, so each gets its own entry in Found. Their
  // summary would run to well over 2000 bytes without the limit.
  for (int i = 0; i < 200; ++i) text += "w" + std::string(9, char('a' + i % 26)) + std::to_string(i) + " ";
  s.ScanText(text, 1);
  const std::string summary = s.GetFoundSummary(false);
  EXPECT_GE(summary.size(), 1000u);
  // Entries are added until the size reaches 1000. At worst 999 bytes are followed by a separator
  // of 2 and a word of 13, which makes 1014.
  EXPECT_LT(summary.size(), 1016u);
  EXPECT_NE(summary.substr(summary.size() - 2), ", ");
}

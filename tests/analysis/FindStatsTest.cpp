// The word search's statistics: a phrase as a whole or each word also inside
// longer words, letter case, and the scan handed back on the GUI thread.
#include "analysis/FindStats.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <memory>

#include "testsupport/LiveClient.h"

TEST(FindStats, PhrasesWordsAndLetterCase) {
  const std::string body = "<p>A Laser diode, laserdiodes and a LASER DIODE.</p><script>laser diode</script>";
  struct TCase {
    const char* What;
    TFindTerms Terms;
    int Hits;
  };
  const TCase cases[] = {
      {"the whole phrase between non-alphanumerics", {{"laser diode"}, false, true}, 2},
      // "laserdiodes" is one hit: the word holding "laser" is marked whole,
      // and "diode" is not looked for inside a mark.
      {"each word, also inside longer words", {{"laser", "diode"}, false, false}, 5},
      {"each word, telling case", {{"laser", "diode"}, true, false}, 2},
      {"the phrase, telling case", {{"LASER DIODE"}, true, true}, 1},
      {"no words", {{}, false, false}, 0},
  };
  for (const TCase& c : cases) {
    const auto stats = BuildFindStats(body, c.Terms);
    ASSERT_TRUE(stats) << c.What;
    EXPECT_EQ(stats->HitCount, c.Hits) << c.What;
    if (c.Hits > 0) EXPECT_NE(stats->HighlightedText.find("id=\"highlight\""), std::string::npos) << c.What;
    EXPECT_EQ(stats->TextCopy.empty(), c.Terms.Terms.empty()) << c.What;
  }
}

TEST(FindStats, ScansOffTheGuiThreadAndAnswersOnIt) {
  QObject context;
  std::unique_ptr<TKeywordStats> answered;
  bool done = false;
  QThread* answerThread = nullptr;
  std::string large;
  for (int i = 0; i < 20000; ++i) large += "<p>filler text and a laser</p>";
  BuildFindStatsAsync(large, TFindTerms{{"laser"}, false, true}, &context, [&](std::unique_ptr<TKeywordStats> stats) {
    answered = std::move(stats);
    answerThread = QThread::currentThread();
    done = true;
  });
  ASSERT_TRUE(testsupport::Pump([&] { return done; }));
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->HitCount, 20000);
  EXPECT_EQ(answerThread, QThread::currentThread());

  // A context gone before the scan ends hears nothing.
  bool late = false;
  {
    QObject gone;
    BuildFindStatsAsync(large, TFindTerms{{"laser"}, false, true}, &gone,
                        [&](std::unique_ptr<TKeywordStats>) { late = true; });
  }
  QThreadPool::globalInstance()->waitForDone();
  testsupport::Pump([] { return false; }, 200);
  EXPECT_FALSE(late);
}

// The frame script's own search comes back in pieces: the found texts in the
// order told, each mark a hit of the text its name gives.
TEST(FindStats, PiecesOfTheFramesOwnSearchAddUp) {
  const TFindTerms terms{{"laser", "'diode'"}, true, false};
  EXPECT_EQ(FindWordsPayload(terms), R"({"c":1,"t":["laser","'diode'"],"w":0})");
  const auto stats = NewFindStats(terms);
  EXPECT_TRUE(AddFoundPiece(*stats, {"laser", "lasers"}, {"0", "1", "0"}));
  EXPECT_TRUE(AddFoundPiece(*stats, {"diode"}, {"2", "0"}));
  // A name that names no found text is no hit.
  EXPECT_FALSE(AddFoundPiece(*stats, {}, {"3", "x", "", "-1", "1"}));
  ASSERT_EQ(stats->Found.size(), 3u);
  const std::pair<std::string, int> expected[] = {{"laser", 3}, {"lasers", 2}, {"diode", 1}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(stats->Found[i]->Text, expected[i].first);
    EXPECT_EQ(stats->Found[i]->Hits, expected[i].second) << expected[i].first;
  }
  EXPECT_EQ(stats->HitCount, 6);
  int index = -1;
  EXPECT_TRUE(stats->FindFoundKeyword("lasers", index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(stats->MatchCase, 1);
}

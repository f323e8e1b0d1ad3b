// Rating a 100 KB HTML page against a 200-keyword list with highlighting:
// ClearResults, the title as a property text, the page as a body text, then
// the five measures. Prints pages/s; there is no library to compare with, so
// "peer" is the speed the program needs (50 pages/s: no page waits 20 ms).
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "core/OKeywordStat.h"

namespace {

constexpr double kNeededPagesPerSecond = 50;

std::vector<std::string> Vocabulary() {
  static const char* syllables[] = {"pa", "tent", "clai", "ma", "de", "vi", "ce", "me", "thod", "sys", "tem",
                                    "con", "trol", "da", "ta", "lo", "gic", "ar", "ray", "sig", "nal", "pro"};
  std::mt19937 rng(77);
  std::vector<std::string> words;
  for (int i = 0; i < 3000; ++i) {
    std::string w;
    for (int n = 2 + rng() % 3; n > 0; --n) w += syllables[rng() % 22];
    words.push_back(i % 17 == 0 ? w + "\xC3\xA9" : w);  // some accented words
  }
  return words;
}

std::string Page(const std::vector<std::string>& words) {
  std::mt19937 rng(78);
  std::string page =
      "<html><head><title>Patent search</title><style>p { margin: 0 }</style>"
      "<script>var words = ['patent', 'claim']; if (a < b) go();</script></head><body>\r\n";
  while (page.size() < 100 * 1024) {
    const unsigned r = rng() % 40;
    if (r == 0) page += "<p class=\"claim\">";
    else if (r == 1) page += "</p>\r\n";
    else if (r == 2) page += "<a href=\"https://example.com/" + words[rng() % words.size()] + "\">";
    else if (r == 3) page += "</a>";
    else if (r == 4) page += "&nbsp;";
    else if (r == 5) page += "<b>" + words[rng() % words.size()] + "</b>";
    else page += words[rng() % (words.size() / 4)];  // a skewed choice: frequent words recur
    page += ' ';
  }
  return page + "</body></html>";
}

}  // namespace

int main() {
  const std::vector<std::string> words = Vocabulary();
  const std::string page = Page(words);
  TKeywordStats stats;
  std::vector<std::string> keywords;
  for (int i = 0; i < 200; ++i) keywords.push_back(i % 10 == 0 ? "'" + words[i * 7] + "'" : words[i * 7]);
  stats.AddKeywordList(keywords);
  stats.MatchCase = 0;

  int pages = 0;
  int32_t checksum = 0;
  auto start = std::chrono::steady_clock::now();
  std::chrono::duration<double> took{};
  const double seconds = benchsmoke::Pick(3.0, 0.05);
  while (took.count() < seconds) {
    stats.ClearResults();
    stats.ScanText("Patent search results", 2);
    stats.ScanText(page, 1);
    for (int m = 0; m < 5; ++m) checksum += stats.GetStatistic(m);
    ++pages;
    took = std::chrono::steady_clock::now() - start;
  }
  const double rate = pages / took.count();
  std::printf("# page %zu bytes, %d hits, %d found texts, highlighted page %zu bytes, checksum %d\n", page.size(),
              stats.HitCount, stats.FoundCount, stats.HighlightedText.size(), checksum);
  std::printf("BENCH keyword_rating ours=%.1f peer=%.1f ratio=%.3f\n", rate, kNeededPagesPerSecond,
              rate / kNeededPagesPerSecond);
  return 0;
}

// The page indexer's throughput: a 5 MB page (its URL, title, META texts and
// body HTML) rated on the indexer thread against 30 project keywords, from
// queueing to the job's return on the GUI thread. The keywords are rare
// enough that the hit limit never ends a scan early, so the whole page is
// read. Prints MB/s; there is no program to compare with, so "peer" is the
// speed the browser needs: a 5 MB page rated within half a second (10 MB/s).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <random>
#include <string>

#include "BenchSmoke.h"
#include "platform/Messages.h"
#include "web/tab/PageIndexer.h"

namespace {

constexpr double kNeededMBPerSecond = 10;
const size_t kPageBytes = benchsmoke::Pick<size_t>(5u * 1024 * 1024, 256u * 1024);

std::string Page() {
  static const char* syllables[] = {"pa", "tent", "clai", "ma", "de", "vi", "ce", "me", "thod", "sys", "tem",
                                    "con", "trol", "da", "ta", "lo", "gic", "ar", "ray", "sig", "nal", "pro"};
  std::mt19937 rng(91);
  std::string page = "<div class=\"article\">\r\n";
  while (page.size() < kPageBytes) {
    const unsigned r = rng() % 30;
    if (r == 0) page += "<p>";
    else if (r == 1) page += "</p>\r\n";
    else if (r == 2) page += "<a href=\"https://example.com/item\">link</a>";
    else if (r == 3) page += "&amp;";
    for (int n = 2 + rng() % 3; n > 0; --n) page += syllables[rng() % 22];
    page += ' ';
  }
  return page + "</div>";
}

std::string Keywords() {
  // Words the page's syllables never make.
  std::string text = "laser, optics, spectrometer";
  for (int i = 0; i < 27; ++i) text += ", keyword" + std::to_string(i) + "x";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string body = Page();
  const std::string keywords = Keywords();
  int rounds = 0;
  TPageIndexJob* last = nullptr;
  TPageIndexer indexer([&](const TPageIndexJobPtr& job) { ++rounds, last = job.get(); });
  if (!indexer.Start()) return 1;

  QElapsedTimer clock;
  clock.start();
  int32_t hits = 0;
  const qint64 runMs = benchsmoke::Pick<qint64>(3000, 0);
  const int leastRounds = benchsmoke::Rounds(3);
  while (clock.elapsed() < runMs || rounds < leastRounds) {
    auto job = std::make_shared<TPageIndexJob>();
    job->URL = "http://bench.test/page";
    job->Texts = {{job->URL, kPageTextProperty},
                  {"Signal processing notes", kPageTextProperty},
                  {"laser optics, spectrometer", kPageTextProperty},
                  {body, kPageTextBody}};
    job->Stats.MaxHits = 50;
    job->Stats.MatchCase = 0;
    job->Stats.AddKeywordsText(keywords);
    const int before = rounds;
    indexer.Queue(job);
    if (!ProcessMessagesUntil([&] { return rounds > before; }, 60000)) return 2;
    hits = job->Stats.HitCount;
  }
  const double seconds = clock.nsecsElapsed() / 1e9;
  const double rate = rounds * (body.size() / 1048576.0) / seconds;
  indexer.Stop();
  std::printf("# page %zu bytes, 30 keywords, %d body hits, %d pages\n", body.size(), hits, rounds);
  std::printf("BENCH page_index ours=%.1f peer=%.1f ratio=%.3f\n", rate, kNeededMBPerSecond, rate / kNeededMBPerSecond);
  return last ? 0 : 3;
}

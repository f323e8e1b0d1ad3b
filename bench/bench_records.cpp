// Speed of the shared record collections.
//
// bookmarks_load: write a list of bookmarks with comments and keywords
// through the versioned-record stream and read it back; records per second
// of the whole round.
// collection_merge: merge n changed folder records (shuffled ids) into a
// collection that holds the same n ids; records per second.
// Both at 10,000 and 100,000 records, so that the growth of the cost shows
// (n log n or better keeps the two rates close). There is no peer:
// "BENCH <name> ours=<records/s> peer=n/a ratio=n/a n=<records>".
//
// Each figure is the best of several rounds after the first: the first round
// of a process pays for touching fresh memory (tens of megabytes of stream
// and records), which on some virtual machines costs more than the work
// itself; it is printed apart as bookmarks_load_cold.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "BenchSmoke.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"

namespace {

using Clock = std::chrono::steady_clock;
const int kRounds = benchsmoke::Rounds(5);

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void Report(const char* name, size_t n, double seconds) {
  std::printf("BENCH %s ours=%.0f peer=n/a ratio=n/a n=%zu\n", name, static_cast<double>(n) / seconds, n);
}

// Seconds of one write-and-read round.
double BookmarksRound(const TEnumBookmarks& list, size_t n) {
  auto start = Clock::now();
  TMemoryStream s;
  if (!list.SaveToStream(s)) std::abort();
  s.SetPosition(0);
  TEnumBookmarks back;
  if (!back.LoadFromStream(s) || back.Count() != static_cast<int>(n)) std::abort();
  return Seconds(start);
}

void BookmarksLoad(size_t n) {
  TEnumBookmarks list;
  for (size_t i = 0; i < n; ++i) {
    TEnumBookmark* b = list.AddNew();
    b->Id = static_cast<int32_t>(i + 1);
    b->Description = "A page about patent claims number " + std::to_string(i);
    b->Url = "https://example.invalid/patents/" + std::to_string(i) + "/claims.html";
    b->AutoKeywords = "patent,claim,prior art,invention";
    b->Keywords = "novelty,inventive step";
    b->Measures = {10, 20, 30, 40, 50};
    b->Comments = {{1, "Relevant to claim 1; compare with the earlier filing.", 0, 3, 45000.5},
                   {2, "Checked by the second reviewer.", 0, 4, 45001.5}};
  }
  Report("bookmarks_load_cold", n, BookmarksRound(list, n));
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) best = std::min(best, BookmarksRound(list, n));
  Report("bookmarks_load", n, best);
}

// Seconds of merging n changed records into n held ones.
double MergeRound(size_t n) {
  TEnumFolders folders;
  for (size_t i = 0; i < n; ++i) {
    TEnumFolder* f = folders.AddNew();
    f->Id = static_cast<int32_t>(i + 1);
    f->Name = "Folder " + std::to_string(i);
    f->ParentId = 1;
  }
  std::vector<std::unique_ptr<TEnumFolder>> changed(n);
  for (size_t i = 0; i < n; ++i) {
    changed[i] = std::make_unique<TEnumFolder>();
    changed[i]->Id = static_cast<int32_t>(i + 1);
    changed[i]->Name = "Renamed folder " + std::to_string(i);
    changed[i]->ParentId = 2;
  }
  std::shuffle(changed.begin(), changed.end(), std::mt19937(42));
  auto start = Clock::now();
  for (auto& f : changed) folders.Merge(std::move(f));
  double seconds = Seconds(start);
  if (folders.Count() != static_cast<int>(n) || folders.GetItem(0)->ParentId != 2) std::abort();
  return seconds;
}

void CollectionMerge(size_t n) {
  double best = 1e9;
  for (int round = 0; round <= kRounds; ++round) best = std::min(best, MergeRound(n));
  Report("collection_merge", n, best);
}

}  // namespace

int main() {
  const std::vector<size_t> sizes = benchsmoke::On() ? std::vector<size_t>{1000} : std::vector<size_t>{10000, 100000};
  for (size_t n : sizes) BookmarksLoad(n);
  for (size_t n : sizes) CollectionMerge(n);
  return 0;
}

// A find-next over 100,000 items none of which match, as a report view's
// find does on a text that is nowhere. Prints
// "BENCH list_find_100k ours=<ms> peer=n/a" (the best of several runs; the
// target is at most 20 ms).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "ui/adapters/OListFind.h"

int main() {
  std::vector<std::string> captions(100000);
  for (size_t i = 0; i < captions.size(); ++i) captions[i] = "Bookmark number " + std::to_string(i);
  std::vector<void*> items;
  for (auto& caption : captions) items.push_back(&caption);

  TListFind find(&items);
  find.OnMatch = [](TListFind&, void* item, bool& found) {
    found = static_cast<std::string*>(item)->find("nowhere") != std::string::npos;
  };
  double best = 1e9;
  for (int run = 0; run < benchsmoke::Rounds(7); ++run) {
    find.Reset();
    const auto start = std::chrono::steady_clock::now();
    if (find.FindNext()) return 1;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  std::printf("BENCH list_find_100k ours=%.2f peer=n/a\n", best);
  return 0;
}

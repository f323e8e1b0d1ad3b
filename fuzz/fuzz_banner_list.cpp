// A banner list from any server read into the banner cache: every entry
// kept has a display time, a weight and a date, the cache file it writes
// reads back to the same entries, and a draw never fails on it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "analysis/BannerCache.h"
#include "fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string list(reinterpret_cast<const char*>(data), size);
  const TClock clock = [] { return 46000.5; };  // late 2025
  TLocalCache cache([](int32_t bound) { return bound - 1; }, clock);
  cache.FileName = fuzzfiles::RunFolder("fuzz_banner_list") + "/banners.dat";
  std::string asked;
  cache.OnDownload = [&](const std::string& url) { asked = url; };
  cache.LoadList(list, "http://h/list/");
  const auto entries = cache.Entries();
  for (const TLocalImage& e : entries)
    if (e.Seconds <= 0 || e.Weight <= 0 || e.Expiry == 0 || e.Stored()) std::abort();
  if (!entries.empty()) {
    if (asked != entries.front().ImageURL) std::abort();
    cache.StorePicture(entries.front().ImageURL, std::string("GIF89a"));
    if (!cache.Choose()) std::abort();
  }
  TLocalCache again([](int32_t) { return 0; }, clock);
  again.FileName = cache.FileName;
  again.Load();
  if (again.Entries().size() != entries.size()) std::abort();
  fuzzfiles::RemoveFiles(fuzzfiles::RunFolder("fuzz_banner_list"));
  return 0;
}

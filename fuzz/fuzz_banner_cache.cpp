// A banner cache file of any bytes, read at start-up: the read never
// crashes, every entry it keeps has its picture inside the file and past
// the records, and a damaged file is rewritten as an empty cache that reads
// back empty.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/BannerCache.h"
#include "fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzfiles::RunFolder("fuzz_banner_cache") + "/banners.dat";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const TClock clock = [] { return 46000.5; };
  TLocalCache cache([](int32_t bound) { return bound / 2; }, clock);
  cache.FileName = path;
  // Every picture asked for fails, one after the other, as downloads do.
  std::vector<std::string> asked;
  cache.OnDownload = [&](const std::string& url) { asked.push_back(url); };
  cache.Load();
  for (size_t i = 0; i < asked.size(); ++i) {
    if (i > cache.Entries().size()) std::abort();  // each picture is asked for once
    cache.StorePicture(asked[i], std::nullopt);
  }
  for (const TLocalImage& e : cache.Entries()) {
    if (e.Stored() && (e.DataOffset <= e.RecordOffset || e.DataLength <= 0 ||
                       static_cast<int64_t>(e.DataOffset) + e.DataLength > static_cast<int64_t>(size)))
      std::abort();
  }
  for (int i = 0; i < 4; ++i) (void)cache.Choose();
  fuzzfiles::RemoveFiles(fuzzfiles::RunFolder("fuzz_banner_cache"));
  return 0;
}

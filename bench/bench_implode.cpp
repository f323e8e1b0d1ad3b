// Implode and explode speed against zlib's deflate (level 6) and inflate on
// the same 4 MiB mixed text corpus (words, numbers and markup, made
// deterministically). Rates are MB/s of uncompressed data; the size line
// gives the compressed sizes in bytes (lower is better there).
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "platform/Implode.h"

namespace {

// The corpus, the decode buffers and the round trip checks below all use this one size.
const size_t kCorpus = benchsmoke::Pick<size_t>(4 << 20, 256 << 10);

// Builds the shared input. The fixed seed and plain modulo draws, instead of a standard
// distribution whose results differ between libraries, give the same text everywhere.
std::string Corpus() {
  static const char* syllables[] = {"pa", "tent", "clai", "ma", "de", "vi", "ce", "me", "thod", "sys", "tem",
                                    "con", "trol", "da", "ta", "lo", "gic", "ar", "ray", "sig", "nal", "pro"};
  static const char* markup[] = {"<p>", "</p>", "<b>", "</b>", "<div class=\"claim\">", "</div>", "<br>",
                                 "<a href=\"https://example.com/doc?id=", "&amp;", "&nbsp;", "\r\n"};
  std::mt19937 rng(2024);
  std::vector<std::string> words;
  for (int i = 0; i < 600; ++i) {
    std::string w;
    for (int n = 1 + rng() % 4; n > 0; --n) w += syllables[rng() % 22];
    words.push_back(w);
  }
  std::string s;
  // The loop can overrun by one token and its separator, at most 38 bytes (the 36-byte link
  // opening plus ", "), so 64 spare bytes avoid a reallocation.
  s.reserve(kCorpus + 64);
  while (s.size() < kCorpus) {
    const unsigned r = rng() % 20;
    // Of 20 draws, 14 give a word (70%), 3 a number and 3 a piece of markup (15% each).
    if (r < 14) s += words[rng() % words.size()];
    else if (r < 17) s += std::to_string(rng() % 1000000);
    else s += markup[rng() % 11];
    s += rng() % 9 ? " " : ", ";
  }
  // Cuts the overrun, perhaps inside a token, because the decoders are checked against exactly
  // kCorpus bytes.
  s.resize(kCorpus);
  return s;
}

using Clock = std::chrono::steady_clock;

// Best MB/s (of `bytes` per run) over `runs` runs.
template <typename F>
double Rate(size_t bytes, int runs, F&& run) {
  double best = 0;
  for (int i = 0; i < benchsmoke::Rounds(runs); ++i) {
    auto start = Clock::now();
    run();
    std::chrono::duration<double> took = Clock::now() - start;
    // Keeps the fastest run, which other load on the machine disturbed least. For example,
    // 4,194,304 bytes in 0.1 s give 41.9 MB/s.
    best = std::max(best, bytes / 1e6 / took.count());
  }
  return best;
}

void Line(const char* name, double ours, double peer) {
  std::printf("BENCH %s ours=%.1f peer=%.1f ratio=%.3f\n", name, ours, peer, ours / peer);
}

}  // namespace

int main() {
  const std::string corpus = Corpus();

  std::string imploded;
  const double implodeRate = Rate(kCorpus, 3, [&] { pkware::ImplodeBytes(corpus, imploded); });

  std::vector<unsigned char> deflated(compressBound(kCorpus));
  uLongf deflatedSize = 0;
  const double deflateRate = Rate(kCorpus, 3, [&] {
    // compress2 reads this as the buffer's capacity and overwrites it with the compressed length,
    // so each run must set it again.
    deflatedSize = deflated.size();
    compress2(deflated.data(), &deflatedSize, reinterpret_cast<const Bytef*>(corpus.data()), kCorpus, 6);
  });

  std::vector<char> out(kCorpus);
  size_t produced = 0;
  const double explodeRate = Rate(kCorpus, 8, [&] {
    size_t pos = 0;
    produced = 0;
    pkware::Explode(
        [&](uint8_t* b, size_t n) {
          // Hands out at most what is left, and so returns 0 once the input is used up.
          n = std::min(n, imploded.size() - pos);
          std::memcpy(b, imploded.data() + pos, n);
          pos += n;
          return n;
        },
        [&](const uint8_t* d, size_t n) {
          // Refuses a chunk that would overrun the buffer. Since produced never exceeds
          // out.size(), the subtraction cannot wrap.
          if (n > out.size() - produced) return false;
          std::memcpy(out.data() + produced, d, n);
          produced += n;
          return true;
        });
  });
  // Must be compared here, because the inflate runs below write into the same buffer.
  const bool exploded = produced == kCorpus && std::memcmp(out.data(), corpus.data(), kCorpus) == 0;

  uLongf inflatedSize = 0;
  const double inflateRate = Rate(kCorpus, 8, [&] {
    inflatedSize = kCorpus;
    uncompress(reinterpret_cast<Bytef*>(out.data()), &inflatedSize, deflated.data(), deflatedSize);
  });

  // A failed round trip ends before any BENCH line, so its rates are not reported.
  if (!exploded || inflatedSize != kCorpus) {
    std::fprintf(stderr, "round trip failed\n");
    return 1;
  }
  Line("implode", implodeRate, deflateRate);
  Line("explode", explodeRate, inflateRate);
  std::printf("BENCH implode_size ours=%zu peer=%lu ratio=%.3f\n", imploded.size(),
              static_cast<unsigned long>(deflatedSize), double(imploded.size()) / deflatedSize);
  return 0;
}

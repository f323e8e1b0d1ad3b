// One animation step of a 30-frame 468 x 60 banner (dispose, compose, take
// the composed picture): microseconds per NextFrame, target 2000.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "BenchBanner.h"
#include "BenchSmoke.h"
#include "ui/pictures/CGIFImage.h"

int main() {
  auto picture = GifToBitmap(BannerGif(30));
  auto* ani = dynamic_cast<TAniBitmap*>(picture.get());
  if (!ani) return 1;
  double best = 1e9;
  for (int round = 0; round < benchsmoke::Rounds(5); ++round) {
    const int steps = benchsmoke::Pick(300, 30);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i)
      if (ani->NextFrame() < 0) return 1;
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / steps);
  }
  std::printf("BENCH ani_step ours=%.1f peer=n/a\n", best);
  return 0;
}

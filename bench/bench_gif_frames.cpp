// GIF banners: every composed frame of a 60-frame 468 x 60 banner, ours
// (GifToBitmap and NextFrame) against QMovie on the same bytes (decoding and
// composing each frame into an image). Prints "BENCH gif_frames" in frames
// per second, and the load time of a 30-frame banner ("BENCH gif_load",
// target 30 ms).
#include <QBuffer>
#include <QGuiApplication>
#include <QMovie>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "BenchBanner.h"
#include "BenchSmoke.h"
#include "ui/pictures/CGIFImage.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames per second of the best of five runs of `run`, which shows `frames` frames.
template <typename F>
double FramesPerSecond(int frames, F&& run) {
  double best = 0;
  for (int round = 0; round < benchsmoke::Rounds(5); ++round) {
    const auto start = std::chrono::steady_clock::now();
    if (run() != frames) {
      std::fprintf(stderr, "a run showed the wrong number of frames\n");
      std::exit(1);
    }
    best = std::max(best, frames / Seconds(start));
  }
  return best;
}

int OursShowEveryFrame(const std::string& bytes) {
  auto picture = GifToBitmap(bytes);
  auto* ani = dynamic_cast<TAniBitmap*>(picture.get());
  if (!ani) return 0;
  int shown = 1;
  for (int i = 1; i < ani->FrameCount(); ++i)
    if (ani->NextFrame() >= 0 && !ani->IsEmpty()) ++shown;
  return shown;
}

int PeerShowsEveryFrame(const QByteArray& bytes) {
  QByteArray copy(bytes);
  QBuffer buffer(&copy);
  QMovie movie(&buffer, "gif");
  int shown = 0;
  for (int i = 0; i < 60 && movie.jumpToNextFrame(); ++i)
    if (!movie.currentImage().isNull()) ++shown;
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::string banner = BannerGif(60);
  const QByteArray bytes(banner.data(), static_cast<qsizetype>(banner.size()));
  const double ours = FramesPerSecond(60, [&] { return OursShowEveryFrame(banner); });
  const double peer = FramesPerSecond(60, [&] { return PeerShowsEveryFrame(bytes); });
  std::printf("BENCH gif_frames ours=%.0f peer=%.0f ratio=%.3f\n", ours, peer, ours / peer);

  const std::string small = BannerGif(30);
  double best = 1e9;
  for (int round = 0; round < benchsmoke::Rounds(5); ++round) {
    const auto start = std::chrono::steady_clock::now();
    if (!GifToBitmap(small)) return 1;
    best = std::min(best, Seconds(start) * 1000);
  }
  std::printf("BENCH gif_load ours=%.2f peer=n/a\n", best);
  return 0;
}

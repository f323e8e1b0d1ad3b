// One repaint of a paint panel 1600 pixels wide from a 165 x 65 skin part
// with 8-pixel edges, stretched and tiled, on the offscreen platform. Prints
// "BENCH paint_panel_1600 ours=<ms> peer=n/a stall=<ms>" (the best of several
// repaints, the slower of the two modes, goal at most 2 ms; the longest stall
// of the GUI thread, goal 16 ms).
#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "BenchTiming.h"
#include "ui/controls/CPaintPanel.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QImage skin(200, 80, QImage::Format_RGB32);
  for (int y = 0; y < skin.height(); ++y)
    for (int x = 0; x < skin.width(); ++x) skin.setPixel(x, y, qRgb(x, y * 3, (x ^ y) & 0xFF));
  TPaintPanel panel;
  panel.resize(1600, 65);
  panel.SetBitmapRect(&skin, 10, 5, 165, 65);
  panel.SetFixedLeft(8);
  panel.SetFixedRight(8);
  QImage target(panel.size(), QImage::Format_ARGB32_Premultiplied);
  double worst = 0;
  benchtiming::TStallWatch watch;
  watch.Start();
  for (bool tile : {false, true}) {
    panel.SetAutoSizeHorizontal(!tile);
    panel.SetTile(tile);
    worst = std::max(worst, benchtiming::BestMs(20, [&](int) { panel.render(&target); }));
  }
  watch.Stop();
  std::printf("BENCH paint_panel_1600 ours=%.3f peer=n/a %s\n", worst, benchtiming::Stall(watch.Longest).c_str());
  return 0;
}

// One repaint of the documents view's panel bar (tabs "Explorer", "Project"
// and "My Scrapbook", 300 x 800) on the offscreen platform, the layout redone
// for each repaint. Prints "BENCH panel_bar ours=<ms> peer=n/a stall=<ms>"
// (the best of several repaints, goal at most 2 ms; the longest stall of the
// GUI thread, goal 16 ms).
#include <QApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "BenchTiming.h"
#include "ui/controls/CPanelBar.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  TPanelBar bar;
  bar.resize(300, 800);
  QImage target(bar.size(), QImage::Format_ARGB32_Premultiplied);
  // The bar's first paint in a process loads the font database and the
  // close button's icon (about 50 ms): the cost of the bar's first show,
  // which explorer_bar_show measures. This one measures the repaints after.
  bar.SetTabs({"Explorer", "Project", "My Scrapbook"});
  bar.render(&target);
  benchtiming::TStallWatch watch;
  watch.Start();
  const double best = benchtiming::BestMs(20, [&](int run) {
    bar.SetTabs({"Explorer", "Project", "My Scrapbook"});  // the layout is redone
    bar.SetActiveTabIndex(run % 3);
    bar.render(&target);
  });
  watch.Stop();
  std::printf("BENCH panel_bar ours=%.3f peer=n/a %s\n", best, benchtiming::Stall(watch.Longest).c_str());
  return 0;
}

// One repaint of a caption page control with 40 tabs (scrolled to the
// middle, arrows showing) on the offscreen platform, the layout redone for
// each repaint. Prints "BENCH caption_page_control_40 ours=<ms> peer=n/a
// stall=<ms>" (the best of several repaints, goal at most 2 ms; the longest
// stall of the GUI thread, goal 16 ms).
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <cstdio>
#include <cstdlib>

#include "BenchTiming.h"
#include "ui/controls/CCaptionPageControl.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  TCaptionPageControl pane;
  pane.resize(800, 300);
  pane.SetColor(QColor(128, 0, 0));
  QStringList tabs;
  for (int i = 0; i < 40; ++i) tabs << QString("Search engine %1").arg(i);
  pane.SetTabs(tabs);
  pane.SetActiveTabIndex(20);
  while (pane.FirstVisibleTab() < 18) {
    const QPoint arrow = pane.Layout().rightButton.center();
    QMouseEvent press(QEvent::MouseButtonPress, arrow, pane.mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&pane, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, arrow, pane.mapToGlobal(arrow), Qt::LeftButton, {}, {});
    QApplication::sendEvent(&pane, &release);
  }
  QImage target(pane.size(), QImage::Format_ARGB32_Premultiplied);
  benchtiming::TStallWatch watch;
  watch.Start();
  const double best = benchtiming::BestMs(20, [&](int run) {
    pane.SetCaption(run % 2 ? "Web search" : "Search the web");  // the layout is redone
    pane.render(&target);
  });
  watch.Stop();
  std::printf("BENCH caption_page_control_40 ours=%.3f peer=n/a %s\n", best, benchtiming::Stall(watch.Longest).c_str());
  return 0;
}

// Opening a folder menu on a folder of 10,000 files (20 items a column,
// captions cut at 35 letters, icons included) on the offscreen platform.
// Prints "BENCH folder_menu_open ours=<ms> peer=n/a stall=<ms>" (the best of
// several openings, each listing the folder again, goal at most 16 ms, one
// frame; the longest stall of the GUI thread, goal 16 ms).
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "BenchTiming.h"
#include "ui/controls/FolderMenu.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const char* extensions[] = {"txt", "url", "doc", "html", "pdf"};
  for (int i = 0; i < 10000; ++i) {
    QFile file(dir.filePath(QString("entry %1.%2").arg(i, 5, 10, QChar('0')).arg(extensions[i % 5])));
    if (!file.open(QIODevice::WriteOnly)) return 1;
  }
  QMenu root;
  TFolderMenu menu;
  menu.FolderPath = dir.path();
  menu.MaxCaptionLength = 35;
  menu.MaxColumnItems = 20;
  menu.SetRootItem(&root);
  benchtiming::TStallWatch watch;
  watch.Start();
  const double best = benchtiming::BestMs(10, [&](int) {
    menu.Attach();  // forgets the listing, so every opening lists again
    Q_EMIT root.aboutToShow();
  });
  // The icons a first opening could not have at once come in later turns:
  // they count too.
  const bool icons = benchtiming::PumpUntil([&] { return menu.WaitingIconCount() == 0; }, 10);
  watch.Stop();
  std::printf("BENCH folder_menu_open ours=%.3f peer=n/a %s\n", best, benchtiming::Stall(watch.Longest).c_str());
  return root.actions().size() == 41 && icons ? 0 : 1;
}

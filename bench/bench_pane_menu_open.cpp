// A pane menu opened over a project of 1,000 categories and 200 tours, on
// the offscreen platform: as the menu opens its "Transfer to Category" and
// "Add to Tour" submenus are rebuilt, then both are opened; the event loop
// is watched from the right click to the last submenu shown. Goal: the GUI
// thread never stands still longer than one frame, 16 ms; a measuring run
// above it exits 2.
//
// Prints "BENCH pane_menu_open ours=<longest stall ms> peer=n/a stall=<ms>".
#include <QApplication>
#include <QMenu>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchTiming.h"
#include "browser/chrome/CategoryMenu.h"
#include "browser/panes/PaneTours.h"
#include "core/records/EnumTours.h"
#include "core/records/ProjectCategories.h"
#include "ui/adapters/MenuModelFill.h"

namespace {

// The items of a menu and of its submenus (long menus are split into
// parts). A level deeper down is filled as it opens, so each is opened.
int CountItems(QMenu& menu) {
  int count = 0;
  for (QAction* item : menu.actions()) {
    QMenu* sub = item->menu();
    if (!sub) {
      ++count;
      continue;
    }
    sub->popup(QPoint(200, 10));
    benchtiming::PumpUntil([sub] { return sub->isVisible(); }, 10);
    sub->close();
    count += CountItems(*sub);
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);

  const int kCategories = benchsmoke::Pick(1000, 100), kTours = benchsmoke::Pick(200, 20),
            kOpenings = benchsmoke::Rounds(5);
  TProjectCategories categories;
  for (int c = 0; c < kCategories; ++c) categories.AddWithId("Category " + std::to_string(c), c + 2);
  TEnumTours tours;
  for (int t = 1; t <= kTours; ++t) {
    auto tour = std::make_unique<TEnumTour>();
    tour->Id = t;
    tour->Name = "Tour " + std::to_string(t);
    tours.Merge(std::move(tour));
  }

  QMenu menu;
  for (const char* item : {"Open", "Open in New Window", "&Copy", "&Delete..."}) menu.addAction(item);
  QMenu* transfer = menu.addMenu("Transfer to Category");
  QMenu* toTour = menu.addMenu("Add to Tour");
  QObject::connect(&menu, &QMenu::aboutToShow, [&] {
    ClearMenu(transfer);
    TMenuModelItem model;
    BuildCategoryMenu(model, categories, [](const TMenuModelItem&) {});
    FillMenuFromModel(transfer, model);
    TPaneTours context;
    context.Tours = &tours;
    FillPaneToursMenu(*toTour, context);
  });

  // The main window has menus of its own already: their style and fonts
  // are warm before a pane menu first opens.
  {
    QMenu warm;
    warm.addAction("Category Tour 0123456789");
    warm.addMenu("warm")->addAction("warm");
    warm.popup(QPoint(10, 10));
    benchtiming::PumpUntil([&] { return warm.isVisible(); }, 10);
    warm.close();
    QApplication::processEvents();
  }

  benchtiming::TStallWatch watch;
  watch.Start();
  bool shown = true;
  for (int round = 0; round < kOpenings && shown; ++round) {
    menu.popup(QPoint(10, 10));
    shown = benchtiming::PumpUntil([&] { return menu.isVisible(); }, 10);
    for (QMenu* sub : {transfer, toTour}) {
      sub->popup(QPoint(200, 10));
      shown = shown && benchtiming::PumpUntil([&] { return sub->isVisible(); }, 10);
      sub->close();
    }
    menu.close();
    QApplication::processEvents();
  }
  watch.Stop();
  if (!shown || CountItems(*transfer) < kCategories || CountItems(*toTour) < kTours) {
    std::fprintf(stderr, "the menu did not open filled\n");
    return 1;
  }
  std::printf("BENCH pane_menu_open ours=%.1f peer=n/a %s\n", watch.Longest, benchtiming::Stall(watch.Longest).c_str());
  return benchsmoke::Verdict(watch.Longest <= benchtiming::kFrameMs);
}

// Opening a category menu of a project with 1,000 categories: the menu is
// rebuilt from the categories (16 to a level, "&More..." leading on) and
// filled into its Qt menu, on the offscreen platform, as the menu does
// each time it opens. Prints "BENCH category_menu_1000 ours=<ms> peer=n/a
// stall=<ms>" (the best of several openings, goal at most 16 ms, one frame;
// the longest stall of the GUI thread, goal 16 ms).
#include <QApplication>
#include <QMenu>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "browser/chrome/CategoryMenu.h"
#include "ui/adapters/MenuModelFill.h"
#include "core/records/ProjectCategories.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  TProjectCategories categories;
  categories.AddWithId("Unbookmarked", 0);
  categories.AddWithId("Unknown", 1);
  // Names that do not arrive in order, some with "&".
  for (int i = 0; i < 1000; ++i)
    categories.AddWithId("Category " + std::to_string((i * 7919) % 1000) + (i % 50 ? "" : " & more"), i + 2);
  QMenu menu;
  QObject::connect(&menu, &QMenu::aboutToShow, [&] {
    ClearMenu(&menu);
    TMenuModelItem model;
    BuildCategoryMenu(model, categories, [](const TMenuModelItem&) {});
    FillMenuFromModel(&menu, model);
  });
  benchtiming::TStallWatch watch;
  watch.Start();
  const double best = benchtiming::BestMs(20, [&](int) { Q_EMIT menu.aboutToShow(); });
  watch.Stop();
  std::printf("BENCH category_menu_1000 ours=%.3f peer=n/a %s\n", best, benchtiming::Stall(watch.Longest).c_str());
  // 16 categories and "&More..." at the top, then "-" and "New category".
  return menu.actions().size() == 19 ? 0 : 1;
}

#include "ui/adapters/MenuModelFill.h"

#include <QMenu>
#include <memory>

#include "rpc/CollectionDisplay.h"
#include "ui/pictures/images.h"

namespace {

// Levels a fill makes at once: the menu's own and the one its "&More..."
// opens. A level further down is made when it opens: a thousand names,
// 16 to a level, would otherwise make a thousand actions and sixty menus on
// every opening, where a user looks at a few of them.
constexpr int kLevelsAtOnce = 2;

void FillLevels(QMenu* menu, const TMenuModelItem& model, int levels) {
  for (const TMenuModelItem& item : model.Items) {
    if (item.Caption == "-") {
      menu->addSeparator();
      continue;
    }
    const QString caption = QString::fromStdString(item.Caption);
    if (!item.Items.empty()) {
      QMenu* level = menu->addMenu(caption);
      if (levels > 1) {
        FillLevels(level, item, levels - 1);
      } else {
        auto held = std::make_shared<const TMenuModelItem>(item);
        QObject::connect(level, &QMenu::aboutToShow, level, [level, held] { FillMenuFromModel(level, *held); },
                         Qt::SingleShotConnection);
      }
      continue;
    }
    QAction* action = menu->addAction(caption);
    action->setData(QVariant::fromValue<qlonglong>(item.Tag));
    // A model's pictures are those of the menus' image list ("New category", "New Tour...").
    if (item.ImageIndex >= 0) action->setIcon(MenuImages().Icon(item.ImageIndex));
    if (item.OnClick) {
      // The handler sees the item as the model had it when the menu was built.
      auto copy = std::make_shared<TMenuModelItem>(TMenuModelItem{item.Caption, item.Tag, item.ImageIndex, item.OnClick, {}});
      QObject::connect(action, &QAction::triggered, action, [copy] { copy->OnClick(*copy); });
    }
  }
}

}  // namespace

void FillMenuFromModel(QMenu* menu, const TMenuModelItem& model) { FillLevels(menu, model, kLevelsAtOnce); }

void ClearMenu(QMenu* menu) {
  menu->clear();
  qDeleteAll(menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
}

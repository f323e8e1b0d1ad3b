#include "ui/adapters/MenuModelFill.h"

#include <QMenu>
#include <memory>

#include "rpc/CollectionDisplay.h"

void FillMenuFromModel(QMenu* menu, const TMenuModelItem& model) {
  for (const TMenuModelItem& item : model.Items) {
    if (item.Caption == "-") {
      menu->addSeparator();
      continue;
    }
    const QString caption = QString::fromStdString(item.Caption);
    if (!item.Items.empty()) {
      FillMenuFromModel(menu->addMenu(caption), item);
      continue;
    }
    QAction* action = menu->addAction(caption);
    action->setData(QVariant::fromValue<qlonglong>(item.Tag));
    if (item.OnClick) {
      // The handler sees the item as the model had it when the menu was built.
      auto copy = std::make_shared<TMenuModelItem>(TMenuModelItem{item.Caption, item.Tag, item.ImageIndex, item.OnClick, {}});
      QObject::connect(action, &QAction::triggered, action, [copy] { copy->OnClick(*copy); });
    }
  }
}

void ClearMenu(QMenu* menu) {
  menu->clear();
  qDeleteAll(menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
}

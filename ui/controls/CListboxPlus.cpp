/*
 * Gives a list fixed-height rows: its delegate keeps the usual width but takes the height from the
 * list at each measurement.
 */
#include "ui/controls/CListboxPlus.h"

#include <QStyledItemDelegate>

namespace {

class TFixedHeightDelegate : public QStyledItemDelegate {
 public:
  explicit TFixedHeightDelegate(TListboxPlus* list) : QStyledItemDelegate(list), fList(list) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(fList->ItemHeight());
    return size;
  }

 private:
  TListboxPlus* fList;
};

}  // namespace

TListboxPlus::TListboxPlus(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new TFixedHeightDelegate(this));
  // Lets Qt measure one row for all, which holds because ItemHeight is the same for each.
  setUniformItemSizes(true);
}

void TListboxPlus::SetItemHeight(int height) {
  fItemHeight = height;
  // Rows are measured again.
  doItemsLayout();
}

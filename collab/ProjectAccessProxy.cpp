/*
 * Turns one principal's rights into list rows and four tick boxes, and turns ticks back into
 * rights. Refresh binds the principal list and rebuilds the rows; a selected row then flows
 * through UpdateChecks into the boxes, and a click on a box goes through ApplyChecks to the
 * principal list's SetRights. No rights are stored here: the painter and UpdateChecks both ask
 * GetRights afresh, with the category number kept in each row. The order view, add, delete, modify
 * is shared by the boxes, the letters and the arrays of TCategoryRights, so it must change in all
 * of them together.
 */
#include "collab/ProjectAccessProxy.h"

#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>
#include <string>

#include "collab/PermissionUsersLBProxy.h"
#include "core/records/Permissions.h"

namespace {

constexpr int kCategoryRole = Qt::UserRole;
constexpr int kInfoRole = Qt::UserRole + 1;  // an information line, not a category
constexpr char kRightLetters[] = "vadm";

// Draws a category row: its name, then "[vadm]" at the right edge.
class TRightsDelegate : public QStyledItemDelegate {
 public:
  // Takes the address of the owner's pointer, not its value: the delegate is made before the first
  // Refresh, while that pointer is still null, and so sees the later binding by itself.
  TRightsDelegate(QListWidget* list, TPermissionUsersLBProxy** principals)
      : QStyledItemDelegate(list), fPrincipals(principals) {
    // All letters share the width of the widest, so the columns line up from row to row.
    const QFontMetrics metrics = list->fontMetrics();
    for (char letter : std::string(kRightLetters))
      fCell = std::max(fCell, metrics.horizontalAdvance(QChar(letter)));
    fBracket = std::max(metrics.horizontalAdvance('['), metrics.horizontalAdvance(']'));
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->fillRect(opt.rect, selected ? opt.palette.highlight() : opt.palette.base());
    const QColor text = selected ? opt.palette.highlightedText().color() : opt.palette.text().color();
    painter->setPen(text);
    if (index.data(kInfoRole).toBool() || !*fPrincipals) {
      painter->drawText(opt.rect, Qt::AlignLeft | Qt::AlignVCenter, opt.text);
      return;
    }
    const int category = index.data(kCategoryRole).toInt();
    const TCategoryRights rights = (*fPrincipals)->GetRights(category);
    // Room is kept for four cells and two brackets: with cells of 8 and brackets of 4 pixels that
    // is 40, so a row 200 wide leaves 160 for the caption, and a longer name is elided.
    QRect caption = opt.rect.adjusted(0, 0, -(4 * fCell + 2 * fBracket), 0);
    painter->drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
                      opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, caption.width()));
    const QColor grey = opt.palette.color(QPalette::Disabled, QPalette::Text);
    // Drawn from the right edge leftwards. QRect::right() is the last pixel inside, hence the + 1:
    // in a row 200 wide starting at 0, with the widths above, "]" is at 196, the letters m, d, a,
    // v at 188, 180, 172, 164 and "[" at 160, just where the caption ends.
    int x = opt.rect.right() + 1 - fBracket;
    auto draw = [&](int width, const QString& s, const QColor& colour) {
      painter->setPen(colour);
      painter->drawText(QRect(x, opt.rect.top(), width, opt.rect.height()), Qt::AlignCenter, s);
    };
    draw(fBracket, "]", text);
    for (int i = 3; i >= 0; --i) {
      x -= fCell;
      // Grey appears on unselected rows only; a selected one keeps the highlighted text colour
      // throughout.
      draw(fCell, rights.Held[i] ? QString(QChar(kRightLetters[i])) : QString("-"),
           selected || rights.Enabled[i] ? text : grey);
    }
    x -= fBracket;
    draw(fBracket, "[", text);
  }

 private:
  TPermissionUsersLBProxy** fPrincipals;
  int fCell = 0, fBracket = 0;
};

}  // namespace

TProjectAccessProxy::TProjectAccessProxy(QListWidget* rights, QCheckBox* view, QCheckBox* add, QCheckBox* del,
                                         QCheckBox* modify, QCheckBox* shareAccess)
    : fRights(rights), fBoxes{view, add, del, modify}, fShareAccess(shareAccess) {
  fRights->setUniformItemSizes(true);
  fRights->setItemDelegate(new TRightsDelegate(fRights, &fPrincipals));
  QObject::connect(fRights, &QListWidget::itemSelectionChanged, fRights, [this] { UpdateChecks(); });
  // clicked comes from the user's action, not from setChecked, so filling the boxes in
  // UpdateChecks sends nothing back.
  for (QCheckBox* box : fBoxes) QObject::connect(box, &QCheckBox::clicked, fRights, [this] { ApplyChecks(); });
  UpdateChecks();
}

// The widgets live on after this object. The connected lambdas hold `this` and the delegate holds
// the address of fPrincipals, so both are taken out of use here.
TProjectAccessProxy::~TProjectAccessProxy() {
  QObject::disconnect(fRights, nullptr, fRights, nullptr);
  for (QCheckBox* box : fBoxes) QObject::disconnect(box, nullptr, fRights, nullptr);
  fRights->setItemDelegate(new QStyledItemDelegate(fRights));
}

void TProjectAccessProxy::Refresh(TPermissionUsersLBProxy& principals) {
  const bool first = fPrincipals != &principals;
  fPrincipals = &principals;
  const QList<QListWidgetItem*> was = fRights->selectedItems();
  // The selection is carried over by row number, not by category; a newly bound principal list
  // starts with none and at the top.
  const int selected = first || was.isEmpty() ? -1 : fRights->row(was.first());
  const int top = first ? 0 : fRights->verticalScrollBar()->value();
  // Clearing and reselecting would otherwise run UpdateChecks on a half-built list; it is called
  // once at the end instead.
  const QSignalBlocker quiet(fRights);
  fRights->clear();
  fAdministrator = principals.IsAdministratorSelected();
  if (fAdministrator) {
    {
      // Blocked so that showing the box ticked is not taken for a change of the user's option.
      const QSignalBlocker quietShare(fShareAccess);
      fShareAccess->setChecked(true);
      fShareAccess->setEnabled(false);
    }
    for (const char* line : {"Currently belongs to the Administration", "workgroup [has full access rights]"}) {
      auto* item = new QListWidgetItem(line, fRights);
      item->setData(kInfoRole, true);
      // Without ItemIsSelectable the line can't become the selected row that the boxes act on.
      item->setFlags(Qt::ItemIsEnabled);
    }
    for (QCheckBox* box : fBoxes) {
      const QSignalBlocker quietBox(box);
      box->setChecked(false);
      box->setEnabled(false);
    }
    return;
  }
  int category = 0;
  std::string caption;
  for (int position = 0; principals.GetCategoryRow(position, category, caption); ++position) {
    // Skipped categories still use up a position, so row numbers and positions can differ; that is
    // why each row carries its category.
    if (category == pcProjectProperties || category == 255) continue;
    auto* item = new QListWidgetItem(QString::fromStdString(caption), fRights);
    item->setData(kCategoryRole, category);
  }
  fRights->setEnabled(fRights->count() > 0);
  fRights->verticalScrollBar()->setValue(top);
  if (selected >= 0 && selected < fRights->count()) fRights->setCurrentRow(selected);
  UpdateChecks();
}

void TProjectAccessProxy::UpdateChecks() {
  const QList<QListWidgetItem*> selected = fRights->selectedItems();
  const QListWidgetItem* item = selected.isEmpty() ? nullptr : selected.first();
  const bool usable = item && !item->data(kInfoRole).toBool() && fPrincipals;
  // A default TCategoryRights has every right enabled, so the tests of `usable` below are what
  // disable the boxes when no category row is selected.
  const TCategoryRights rights = usable ? fPrincipals->GetRights(item->data(kCategoryRole).toInt()) : TCategoryRights{};
  for (int i = 0; i < 4; ++i) {
    const QSignalBlocker quiet(fBoxes[i]);
    fBoxes[i]->setChecked(usable && rights.Held[i]);
    fBoxes[i]->setEnabled(usable && rights.Enabled[i]);
  }
}

void TProjectAccessProxy::ApplyChecks() {
  const QList<QListWidgetItem*> selected = fRights->selectedItems();
  const QListWidgetItem* item = selected.isEmpty() ? nullptr : selected.first();
  if (!item || !fPrincipals || item->data(kInfoRole).toBool()) return;
  // The entry is sent whole: the three boxes that were not clicked go along as they stand, which
  // relies on UpdateChecks having filled them from this same row.
  fPrincipals->SetRights(item->data(kCategoryRole).toInt(), fBoxes[0]->isChecked(), fBoxes[1]->isChecked(),
                         fBoxes[2]->isChecked(), fBoxes[3]->isChecked());
}

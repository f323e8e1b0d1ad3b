// The window helpers for paths, pictures, controls, menus and message
// dialogs (declared in ui/forms/WindowHelpers.h).
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <filesystem>
#include <system_error>

#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"

namespace {

// The path has to exist, as canonical resolves it on disk; the error_code overload reports a
// missing one through ec instead of throwing. The result is written to out even on failure, so
// callers go by the return value.
bool Canonical(const std::string& path, std::string& out) {
  if (path.empty()) return false;
  std::error_code ec;
  out = std::filesystem::canonical(path, ec).string();
  return !ec;
}

// QTextEdit and QPlainTextEdit need separate tests because neither derives from the other.
bool HasWindowBackground(const QWidget* control) {
  return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QComboBox*>(control) ||
         qobject_cast<const QAbstractSpinBox*>(control) || qobject_cast<const QAbstractItemView*>(control) ||
         qobject_cast<const QTextEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control);
}

// The buttons of a message dialog in the order its button box lays them out.
QList<QAbstractButton*> ButtonsLeftToRight(QMessageBox* dialog) {
  QList<QAbstractButton*> buttons;
  auto* box = dialog->findChild<QDialogButtonBox*>();
  // Without a laid-out button box the dialog's own list is used, whose order need not be the one
  // on screen.
  if (!box || !box->layout()) return dialog->buttons();
  // The layout also holds spacers, whose widget is null; the cast turns those into null and they
  // are skipped, so an index counts buttons alone.
  for (int i = 0; i < box->layout()->count(); ++i)
    if (auto* button = qobject_cast<QAbstractButton*>(box->layout()->itemAt(i)->widget())) buttons.append(button);
  return buttons;
}

}  // namespace

int CompareShellPaths(const std::string& a, const std::string& b) {
  std::string ca, cb;
  const bool okA = Canonical(a, ca), okB = Canonical(b, cb);
  if (!okA && !okB) return 0;
  if (okA != okB) return -1;
  const int order = ca.compare(cb);
  // string::compare may return a number of any size; its sign alone is kept. The comparison is
  // byte by byte, so case counts.
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool IconToBitmaps(const QIcon& icon, QImage& colour, QImage& mask) {
  // Both outputs are cleared before the first test, so each early return leaves them null,
  // whatever the caller passed in.
  colour = QImage();
  mask = QImage();
  if (icon.isNull()) return false;
  const QList<QSize> sizes = icon.availableSizes();
  // An icon may list no sizes (one drawn by an engine, for instance), and then 32 x 32 is asked
  // for. ARGB32 keeps the alpha that the mask is made from.
  const QImage image = icon.pixmap(sizes.isEmpty() ? QSize(32, 32) : sizes.first()).toImage().convertToFormat(
      QImage::Format_ARGB32);
  if (image.isNull()) return false;
  colour = image.convertToFormat(QImage::Format_RGB32);
  // Sized from the image obtained, not from the size asked for, since a pixmap can come back in
  // another size and the loop below covers the image's pixels.
  mask = QImage(image.size(), QImage::Format_Mono);
  mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  // Partial transparency is cut at half: alpha 127 gives mask bit 1 (transparent), alpha 128 gives
  // 0 (opaque).
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) mask.setPixel(x, y, qAlpha(image.pixel(x, y)) < 128 ? 1 : 0);
  return true;
}

const std::vector<unsigned int>& WebPalette() {
  // Static, so the reference handed out stays valid after the call.
  static const std::vector<unsigned int> none;
  return none;
}

void EnableControl(QWidget* control, bool enabled) {
  if (!control) return;
  control->setEnabled(enabled);
  if (!HasWindowBackground(control)) return;
  // Taken from the application, not from the control, whose own palette already carries the colour
  // set by an earlier call.
  const QPalette standard = QApplication::palette(control);
  const QColor background = standard.color(QPalette::Active, enabled ? QPalette::Base : QPalette::Button);
  QPalette palette = control->palette();
  // The Disabled group must be set too, or a disabled control would be drawn with its old Base
  // colour.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::Base, background);
  control->setPalette(palette);
}

QAction* CloneMenuItem(QObject* owner, const QAction* item, int flags) {
  auto* clone = new QAction(item->text(), owner);
  clone->setStatusTip(item->statusTip());
  clone->setToolTip(item->toolTip());
  clone->setShortcuts(item->shortcuts());
  // Has to come before setChecked further down, since only a checkable action can be checked.
  clone->setCheckable(item->isCheckable());
  clone->setProperty(kRadioItemProperty, item->property(kRadioItemProperty));
  clone->setVisible(item->isVisible());
  clone->setSeparator(item->isSeparator());
  // A missing property reads as 0 and leaves the clone without a group; group 2 becomes 3.
  if (const int group = item->property(kGroupIndexProperty).toInt()) clone->setProperty(kGroupIndexProperty, group + 1);
  if (flags & cmfTag) clone->setProperty(kMenuTagProperty, item->property(kMenuTagProperty));
  if (flags & cmfHandler) {
    // Re-emitting the item's own signal runs its handlers without toggling it.
    QObject::connect(clone, &QAction::triggered, item, &QAction::triggered);
  }
  if (flags & cmfEnabled) clone->setEnabled(item->isEnabled());
  if (flags & cmfChecked) clone->setChecked(item->isChecked());
  if (flags & cmfImage) clone->setIcon(item->icon());
  if (flags & cmfName) clone->setObjectName(item->objectName());
  return clone;
}

// Plain items become actions owned by `owner`, while each cloned submenu is a child of the menu it
// hangs in. Freeing the target therefore frees its submenus, but not the actions when the owner is
// another object.
void CloneMenuItems(const QMenu* source, QMenu* target, QObject* owner, int flags) {
  for (QAction* item : source->actions()) {
    if (QMenu* sub = item->menu()) {
      auto* subClone = new QMenu(sub->title(), target);
      if (flags & cmfImage) subClone->setIcon(sub->icon());
      CloneMenuItems(sub, subClone, owner, flags);
      // The submenu's item is the action addMenu returns, not a CloneMenuItem copy: it takes over
      // visibility and, by flag, name and enabled state, but no tag, handler or default mark.
      QAction* holder = target->addMenu(subClone);
      holder->setVisible(item->isVisible());
      if (flags & cmfName) {
        holder->setObjectName(item->objectName());
        subClone->setObjectName(sub->objectName());
      }
      if (flags & cmfEnabled) holder->setEnabled(item->isEnabled());
      continue;
    }
    QAction* clone = CloneMenuItem(owner, item, flags);
    target->addAction(clone);
    if ((flags & cmfDefault) && source->defaultAction() == item) target->setDefaultAction(clone);
  }
}

QMenu* ClonePopupMenu(QWidget* ownerForm, const QMenu* source, QMenu* target, int flags) {
  // A target passed without cmfFillTarget is ignored, and the flag with a null target still makes
  // a new menu, so the result is never null.
  if (!(flags & cmfFillTarget) || !target) target = new QMenu(ownerForm ? ownerForm : source->parentWidget());
  if (flags & cmfImage) target->setIcon(source->icon());
  // With a form the actions live as long as the form, even if the menu goes earlier; without one
  // they belong to the menu and go with it.
  CloneMenuItems(source, target, ownerForm ? static_cast<QObject*>(ownerForm) : target, flags);
  return target;
}

void SetDialogButtonCaption(QMessageBox* dialog, int n, const std::string& caption) {
  const QList<QAbstractButton*> buttons = ButtonsLeftToRight(dialog);
  // An index outside the row of buttons changes nothing.
  if (n >= 0 && n < buttons.size()) buttons[n]->setText(QString::fromStdString(caption));
}

int MessageDlgWithCheck(const std::string& message, const std::string& checkCaption, TMsgDlgType type,
                        bool& checked, THelpContext helpContext, QMessageBox::StandardButtons buttons) {
  TMessageForm box(message, type, buttons);
  box.SetHelpContext(helpContext);
  // The box is the parent and frees the check box when it leaves scope, so its state has to be
  // read before the return.
  auto* check = new QCheckBox(QString::fromStdString(checkCaption), &box);
  check->setChecked(checked);
  box.setCheckBox(check);
  const int result = RunModal(&box);
  // Copied back whichever button ended the dialog, a cancelling one included.
  checked = check->isChecked();
  return result;
}

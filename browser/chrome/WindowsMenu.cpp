/*
 * Keeps one menu item per tab and numbers them in menu order. An item is tied to its tab by its
 * data: adding stores the key there, removing searches for it, and choosing the item passes it to
 * the activate callback. Adding, removing and opening the menu all end in NumberWindowItems, which
 * asks the source for each tab's text, so the source must be callable whenever the menu holds a
 * tab.
 */
#include "browser/chrome/WindowsMenu.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr int kItemWidthLetters = 40;
constexpr int kShortcutItems = 10;

}  // namespace

TWindowItemText BrowserTabItemText(const QString& caption, const QString& url) {
  return {caption.isEmpty() ? url : caption, url};
}

QKeySequence WindowItemShortcut(int number) {
  if (number < 1 || number > kShortcutItems) return {};
  const int digit = number % 10;  // the tenth item takes Ctrl+0
  return QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + digit));
}

QString WindowItemCaption(int number, const QString& text, const QFontMetrics& metrics) {
  QString shown = text.trimmed().replace('&', "&&");
  if (shown.isEmpty()) shown = "(Empty)";
  const int width = metrics.horizontalAdvance(QString(kItemWidthLetters, 'X'));
  // Eliding counts letters, never halves of one, and a doubled "&" stays whole.
  QString elided = metrics.elidedText(shown, Qt::ElideRight, width, Qt::TextSingleLine);
  if (elided != shown) {
    const qsizetype cut = elided.size() - 1;  // before the ellipsis
    // Counts the run of "&" before the ellipsis. Doubled ones make it even, so an odd count means
    // the cut fell inside a pair: "A&&B" cut after "A&" loses that "&", which would otherwise act
    // as a mnemonic mark.
    qsizetype pairs = 0;
    for (qsizetype i = cut - 1; i >= 0 && elided.at(i) == '&'; --i) ++pairs;
    if (pairs % 2 == 1) elided.remove(cut - 1, 1);
  }
  return QString("&%1 %2").arg(number).arg(elided);
}

void NumberWindowItems(QMenu& menu, const TWindowItemSource& source) {
  const QFontMetrics metrics(menu.font());
  int number = 0;
  for (QAction* item : menu.actions()) {
    if (!item->data().isValid()) continue;
    ++number;
    const TWindowItemText text = source(item->data());
    item->setText(WindowItemCaption(number, text.Text, metrics));
    item->setStatusTip(text.Hint);
    item->setToolTip(text.Hint);
    item->setShortcut(WindowItemShortcut(number));
  }
}

TWindowsMenu::TWindowsMenu(QMenu& menu, TWindowItemSource source, std::function<void(const QVariant&)> activate)
    : fMenu(menu), fSource(std::move(source)), fActivate(std::move(activate)) {
  // The connection holds this object's address, so the object must live as long as the menu can
  // open.
  QObject::connect(&fMenu, &QMenu::aboutToShow, &fMenu, [this] { Renumber(); });
}

QAction* TWindowsMenu::AddTab(const QVariant& tab) {
  QAction* item = fMenu.addAction(QString());
  // The key must be set before Renumber, which passes over items without data.
  item->setData(tab);
  QObject::connect(item, &QAction::triggered, &fMenu, [this, item] { fActivate(item->data()); });
  Renumber();
  return item;
}

void TWindowsMenu::RemoveTab(const QVariant& tab) {
  for (QAction* item : fMenu.actions()) {
    if (item->data().isValid() && item->data() == tab) {
      fMenu.removeAction(item);
      delete item;
      break;
    }
  }
  Renumber();
}

void TWindowsMenu::Renumber() { NumberWindowItems(fMenu, fSource); }

void TWindowsMenu::SetSnapshotItems(QAction* snapshots, QAction* snapshotOptions) {
  fSnapshots = snapshots;
  fSnapshotOptions = snapshotOptions;
}

void TWindowsMenu::SetProjectOpen(bool open) {
  if (fSnapshots) fSnapshots->setEnabled(open);
  if (fSnapshotOptions) fSnapshotOptions->setEnabled(open);
}

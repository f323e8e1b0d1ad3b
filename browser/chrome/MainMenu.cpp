#include "browser/chrome/MainMenu.h"

#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <set>

#include "browser/chrome/MainMenuTable.h"
#include "browser/chrome/MenuBarPainting.h"

namespace {

bool Has(const TMainMenuItem& item, uint8_t flag) { return (item.Flags & flag) != 0; }

// Items that other items name as their parent open a menu of their own.
std::set<std::string> MenuNames() {
  std::set<std::string> names;
  for (const auto& item : MainMenuItems())
    if (item.Parent) names.insert(item.Parent);
  // Menus filled when they open (tours) or by the view frame (encodings).
  names.insert("miProjectAddToTour");
  names.insert("miViewEncoding");
  return names;
}

// A raised button whose menu took the mouse never hears the pointer leave:
// once the menu is gone it is told, unless the pointer is over it, so that
// it shows its idle face again.
void RestFaceAfterMenu(QToolButton* button, QMenu* menu) {
  QObject::connect(menu, &QMenu::aboutToHide, button, [button] {
    QTimer::singleShot(0, button, [button] {
      button->setDown(false);
      if (!button->rect().contains(button->mapFromGlobal(QCursor::pos()))) {
        button->setAttribute(Qt::WA_UnderMouse, false);  // what the style draws the raised face by
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
      }
      button->update();
    });
  });
}

}  // namespace

TMainMenu::TMainMenu(QMenuBar* bar) : fBar(bar) {
  const std::set<std::string> menuNames = MenuNames();
  std::map<std::string, QActionGroup*> radioGroups;
  for (const auto& entry : MainMenuItems()) {
    const QString caption = QString::fromUtf8(entry.Caption);
    QAction* action = nullptr;
    if (menuNames.count(entry.Name)) {
      QMenu* menu = new QMenu(caption, fBar);
      menu->setObjectName(entry.Name);
      fMenus[entry.Name] = menu;
      action = menu->menuAction();
      if (entry.Handler) {
        const std::string handler = entry.Handler;
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, handler] {
          if (fOpenHandler) fOpenHandler(handler);
        });
      }
    } else {
      // A separator carries no text: the style draws one with a text as a heading.
      const bool separator = caption == "-";
      action = new QAction(separator ? QString() : caption, fBar);
      action->setSeparator(separator);
      if (entry.Handler) {
        const std::string handler = entry.Handler;
        QObject::connect(action, &QAction::triggered, action, [this, handler, action] { Run(handler, action); });
      }
    }
    action->setObjectName(entry.Name);
    if (entry.Hint) action->setStatusTip(QString::fromUtf8(entry.Hint));
    if (entry.Shortcut) action->setShortcut(QKeySequence(QString::fromUtf8(entry.Shortcut)));
    action->setCheckable(Has(entry, menuitem::kCheckable));
    if (Has(entry, menuitem::kRadio)) {
      QActionGroup*& group = radioGroups[entry.Parent];
      if (!group) group = new QActionGroup(fBar);
      group->addAction(action);
    }
    action->setVisible(!Has(entry, menuitem::kHidden));
    action->setEnabled(!Has(entry, menuitem::kDisabled));
    fItems[entry.Name] = action;
    if (entry.Handler) fHandlers[entry.Name] = entry.Handler;
    if (entry.Parent) {
      fMenus.at(entry.Parent)->addAction(action);
    } else if (!Has(entry, menuitem::kCorner | menuitem::kPopup)) {
      fBar->addAction(action);
    }
  }
  BuildCorner();
}

void TMainMenu::BuildCorner() {
  fCorner = new QWidget(fBar);
  fCorner->setObjectName("menuCorner");
  auto* layout = new QHBoxLayout(fCorner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (const auto& entry : MainMenuItems()) {
    if (!Has(entry, menuitem::kCorner)) continue;
    QAction* action = fItems.at(entry.Name);
    QWidget* widget = nullptr;
    if (std::string(entry.Caption) == "I") {
      widget = new TMenuDivider(fCorner);
    } else if (std::string(entry.Name) == "miClose") {
      fClose = new TMenuCloseButton(fCorner);
      fClose->setToolTip(action->text());
      QObject::connect(fClose, &QAbstractButton::clicked, action, &QAction::trigger);
      QObject::connect(action, &QAction::changed, fClose, [this, action] { fClose->setEnabled(action->isEnabled()); });
      widget = fClose;
    } else {
      auto* button = new QToolButton(fCorner);
      button->setAutoRaise(true);
      if (auto found = fMenus.find(entry.Name); found != fMenus.end()) {
        // A folder menu: the button shows its caption and pops it up (which
        // runs its opening handler).
        button->setText(action->text());
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(found->second);
        RestFaceAfterMenu(button, found->second);
      } else {
        // The button shows the item's access key ("Web&Search": Alt+S)
        // only when its icon text carries it.
        if (action->text().contains('&')) action->setIconText(action->text());
        button->setDefaultAction(action);
      }
      widget = button;
    }
    widget->setObjectName(QString::fromUtf8(entry.Name) + "Button");
    layout->addWidget(widget);
  }
  fBar->setCornerWidget(fCorner, Qt::TopRightCorner);
}

void TMainMenu::AttachShortcutsTo(QWidget* window) {
  for (const auto& entry : MainMenuItems()) {
    if (!entry.Shortcut || !entry.Handler) continue;
    QAction* action = fItems.at(entry.Name);
    if (!Has(entry, menuitem::kHidden)) {
      window->addAction(action);
      continue;
    }
    // A hidden action's shortcut never fires; a shortcut of the window does.
    auto* shortcut = new QShortcut(action->shortcut(), window);
    shortcut->setObjectName(QString::fromUtf8(entry.Name) + "Shortcut");
    const std::string handler = entry.Handler;
    // (A hidden action always reads as disabled, so there is nothing to ask.)
    QObject::connect(shortcut, &QShortcut::activated, action, [this, handler, action] { Run(handler, action); });
  }
}

QAction* TMainMenu::Item(const std::string& name) const {
  const auto found = fItems.find(name);
  return found == fItems.end() ? nullptr : found->second;
}

QMenu* TMainMenu::Menu(const std::string& name) const {
  const auto found = fMenus.find(name);
  return found == fMenus.end() ? nullptr : found->second;
}

void TMainMenu::Run(const std::string& handler, QAction* item) {
  if (fHandler) fHandler(handler, item);
}

QPoint TMainMenu::UrlMenuPosition(const QWidget* button) { return button->mapToGlobal(QPoint(0, button->height())); }

void TMainMenu::PopupUrlMenu(const QWidget* button) { Menu("menuUrlGo")->popup(UrlMenuPosition(button)); }

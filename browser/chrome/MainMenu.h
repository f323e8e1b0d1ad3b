// The main window's menu bar, built from the menu table: the left-hand
// menus in the bar, the right-hand items (dividers, WebSearch, the folder
// menus, snapshot, hide and close) in a corner bar. Every item is found by
// its name; a click runs the handler named in the table.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <map>
#include <string>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TMenuCloseButton;

class TMainMenu {
 public:
  using THandler = std::function<void(const std::string& handler, QAction* item)>;
  using TOpenHandler = std::function<void(const std::string& handler)>;

  // Builds the items into `bar` (owned by its window).
  explicit TMainMenu(QMenuBar* bar);

  // Items with a handler run it when clicked; menus with one run it as they open.
  void SetHandler(THandler handler) { fHandler = std::move(handler); }
  void SetOpenHandler(TOpenHandler handler) { fOpenHandler = std::move(handler); }

  // Shortcuts of items hidden in the menu still reach the window.
  void AttachShortcutsTo(QWidget* window);

  QAction* Item(const std::string& name) const;
  QMenu* Menu(const std::string& name) const;  // a menu or submenu item's menu
  QMenuBar* Bar() const { return fBar; }
  QWidget* CornerBar() const { return fCorner; }
  // The "&URL" button's menu opens just below the button's left edge.
  static QPoint UrlMenuPosition(const QWidget* button);
  void PopupUrlMenu(const QWidget* button);
  TMenuCloseButton* CloseButton() const { return fClose; }

 private:
  void BuildCorner();
  void Run(const std::string& handler, QAction* item);

  QMenuBar* fBar;
  QWidget* fCorner = nullptr;
  TMenuCloseButton* fClose = nullptr;
  std::map<std::string, QAction*> fItems;
  std::map<std::string, QMenu*> fMenus;
  std::map<std::string, std::string> fHandlers;  // item name -> handler
  THandler fHandler;
  TOpenHandler fOpenHandler;
};

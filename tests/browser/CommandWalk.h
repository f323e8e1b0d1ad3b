// The walk of the assembled program's commands: every item of a menu and
// every button of a window, reached as a user reaches it (the way into the
// window, a right click on a view, the arrow keys and Return in a menu, a
// click on a button), must be enabled and do something one can see, or be
// greyed by the rule for the state at hand (the caller names the rule), or
// be in the program's one table of what stays greyed for good
// (ui/forms/GreyedForGood.h), its reason as its hint.
//
// What one can see: the state of every window shown (its tabs and pages,
// the rows, selection and text size of its views, its fields' texts, its
// check boxes, which widgets show), the windows shown, dialogs and message
// boxes opened (each answered with the answer that changes least: Cancel,
// No, else OK; other forms rejected), the clipboard, files in the data
// folder, addresses handed to the desktop, and what the caller adds (the
// page of a tab, for instance). State that changes by itself (a clock) is
// found before each surface and left out.
//
// Outcomes are kept and printed with a prefix; the items that are neither
// (silent, greyed without a rule or table entry, or out of reach) are the
// problems the caller expects to be none.
//
// The hostile pass walks the same surfaces with the world moving under the
// boxes (see THostile): only the items that open a box are pressed, and
// what must hold is what is left when nothing can be relied on: no crash,
// no sanitizer report, and after the move no box but the one that tells
// what went (or one the caller lets follow, saying why: THostile::Follows).
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/Paths.h"
#include "ui/forms/FBase.h"
#include "ui/forms/GreyedForGood.h"
#include "ui/forms/ModalAnswerHook.h"
#include "ui/forms/SeamRecorder.h"

// What the desktop was asked to open (files, folders, web and mail addresses).
class TWalkDesktop : public QObject {
  Q_OBJECT

 public:
  TWalkDesktop();
  ~TWalkDesktop() override;
  QStringList Urls;

 public Q_SLOTS:
  void Open(const QUrl& url);
};

namespace walk {

using TFacts = std::map<std::string, std::string>;
// The submenus from an opened menu to an item, by key.
using TMenuPath = std::vector<QString>;

// How long an item may take to show what it did.
constexpr int kEffectMs = 10000;
// What the clipboard holds as each item starts.
constexpr const char* kClipboardMark = "(the walk's clipboard)";

// The caption of an item, "&" left out.
inline QString Caption(const QAction* action) {
  QString text = action->text();
  if (text.isEmpty()) text = action->objectName();
  return text.remove('&');
}
// Menus filled as they open make their items anew: items are known by
// their object name, else by their caption.
inline QString KeyOf(const QAction* action) {
  return action->objectName().isEmpty() ? action->text() : action->objectName();
}
inline QMenu* ActiveMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
inline void CloseMenus() {
  for (int guard = 0; guard < 10 && QApplication::activePopupWidget(); ++guard) {
    QApplication::activePopupWidget()->close();
    ProcessMessages();
  }
}
// Arrow keys until the item is highlighted; false when it cannot be (greyed
// and hidden items are passed over: once round the menu and it is not there).
inline bool Highlight(QMenu* menu, QAction* item) {
  std::set<QAction*> passed;
  for (int presses = 0; menu->activeAction() != item; ++presses) {
    if (menu->activeAction() && !passed.insert(menu->activeAction()).second) return false;
    if (presses > 400) return false;
    QTest::keyClick(menu, Qt::Key_Down);
  }
  return true;
}
inline QAction* Find(QMenu* menu, const QString& key) {
  for (QAction* action : menu->actions())
    if (KeyOf(action) == key) return action;
  return nullptr;
}
// Opens the submenus along `path` from the open menu with the arrow keys;
// the last one opened (null when a step could not be taken).
inline QMenu* FollowPath(QMenu* menu, const TMenuPath& path) {
  for (const QString& key : path) {
    QAction* step = menu ? Find(menu, key) : nullptr;
    if (!step || !Highlight(menu, step)) return nullptr;
    QTest::keyClick(menu, Qt::Key_Right);
    // A submenu filled as it shows can take seconds on a busy machine.
    ProcessMessagesUntil([&] { return ActiveMenu() == step->menu(); }, kEffectMs);
    menu = ActiveMenu();
    if (menu != step->menu()) return nullptr;
  }
  return menu;
}

// Runs `inside` with the popup menu the user's `action` opens, whether the
// action returns with the menu shown or runs the menu's own loop (then
// `inside` runs from within it). False when no menu showed.
inline bool WithPopup(const std::function<void()>& action, const std::function<void(QMenu*)>& inside,
                      int waitMs = 5000) {
  bool ran = false;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QMenu* menu = ActiveMenu();
    if (ran || !menu || !menu->isVisible()) return;
    ran = true;
    watch.stop();
    inside(menu);
    CloseMenus();
  });
  watch.start();
  action();
  ProcessMessagesUntil([&] { return ran; }, waitMs);
  watch.stop();
  if (!ran && waitMs > 2000 && std::getenv("CV_WALK_TRACE")) {
    QWidget* modal = QApplication::activeModalWidget();
    std::fprintf(stderr, "  no menu popped up (modal %s, popup %s)\n",
                 modal ? modal->metaObject()->className() : "none",
                 QApplication::activePopupWidget() ? QApplication::activePopupWidget()->metaObject()->className() : "none");
  }
  CloseMenus();
  return ran;
}

// Pops a menu up by the user's `open`, goes to the item of the key with
// the arrow keys and presses Return; false when the item was not reached
// (not there, greyed, or the menu did not pop up).
inline bool ChooseFromPopup(const std::function<void()>& open, const QString& key) {
  bool chosen = false;
  WithPopup(open, [&](QMenu* menu) {
    QAction* item = Find(menu, key);
    if (!item || !item->isEnabled() || !Highlight(menu, item)) return;
    chosen = true;
    QTest::keyClick(menu, Qt::Key_Return);
  });
  return chosen;
}

// A right click on the view's current row (below the rows when it has
// none), as the platform delivers it.
inline void RightClickView(QAbstractItemView* view) {
  QPoint at(5, view->viewport()->height() - 5);
  if (view->currentIndex().isValid()) at = view->visualRect(view->currentIndex()).center();
  QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
  if (!ActiveMenu()) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
  }
}

// ---- what one can see --------------------------------------------------------------

inline std::string Shown(const QWidget* widget) {
  return std::string(widget->metaObject()->className()) + " '" + widget->windowTitle().toStdString() + "'";
}
inline bool IsWindowShown(const QWidget* widget) {
  return widget->isVisible() && widget->isWindow() && !qobject_cast<const QMenu*>(widget) &&
         widget->windowType() != Qt::ToolTip && widget->windowType() != Qt::Popup &&
         !widget->inherits("QTipLabel");
}
// The rows a view shows (a tree's unfolded ones too).
inline int ShownRows(const QAbstractItemView* view) {
  const QAbstractItemModel* model = view->model();
  if (!model) return 0;
  auto* tree = qobject_cast<const QTreeView*>(view);
  if (!tree) return model->rowCount(view->rootIndex());
  int rows = 0;
  for (QModelIndex at = model->index(0, 0, view->rootIndex()); at.isValid() && rows < 5000; at = tree->indexBelow(at))
    ++rows;
  return rows;
}
// The texts a view shows (its first 200 rows), as one number.
// The text of the rows one sees (a tree's unfolded branches too), the
// first 400 of them.
inline size_t ContentHash(const QAbstractItemView* view) {
  const QAbstractItemModel* model = view->model();
  if (!model) return 0;
  const auto* tree = qobject_cast<const QTreeView*>(view);
  size_t hash = 0;
  int left = 400;
  std::function<void(const QModelIndex&)> rows = [&](const QModelIndex& parent) {
    for (int row = 0; row < model->rowCount(parent) && left > 0; ++row, --left) {
      for (int column = 0; column < model->columnCount(parent); ++column)
        hash = hash * 31 + qHash(model->index(row, column, parent).data().toString());
      const QModelIndex line = model->index(row, 0, parent);
      if (tree && tree->isExpanded(line)) {
        hash = hash * 31 + 1;
        rows(line);
        hash = hash * 31 + 2;
      }
    }
  };
  rows(view->rootIndex());
  return hash;
}
// An editor an item left open in a view (a name being typed) is given up
// with Escape, as a user would before going on.
inline void CloseEditors(QWidget* within) {
  for (QAbstractItemView* view : within->findChildren<QAbstractItemView*>())
    for (QLineEdit* editor : view->viewport()->findChildren<QLineEdit*>())
      if (editor->isVisible()) QTest::keyClick(editor, Qt::Key_Escape);
  ProcessMessages();
}
// Every view of the widget without a current row gets its first row
// clicked: the selection at hand that its buttons work on.
inline void SelectFirstRows(QWidget* within) {
  for (QAbstractItemView* view : within->findChildren<QAbstractItemView*>()) {
    if (!view->isVisible() || view->inherits("QComboBoxListView") || view->currentIndex().isValid() || !view->model() ||
        view->model()->rowCount(view->rootIndex()) == 0)
      continue;
    const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
  }
  ProcessMessages();
}
inline std::string IndexPath(QModelIndex index) {
  std::string path;
  for (; index.isValid(); index = index.parent()) path = std::to_string(index.row()) + "/" + path;
  return path;
}
// The state of one window: its views, tabs, pages, fields and check boxes,
// and how many of its widgets show.
inline void WindowFacts(QWidget* window, TFacts& facts) {
  const std::string prefix = Shown(window) + " ";
  facts[prefix + "shown"] = "yes";
  int visible = 0, index = 0;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    ++index;
    if (!widget->isVisibleTo(window) || widget->window() != window) continue;
    ++visible;
    const std::string name =
        prefix + (widget->objectName().isEmpty() ? std::string(widget->metaObject()->className()) + "#" +
                                                        std::to_string(index)
                                                  : widget->objectName().toStdString());
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
      facts[name + " rows"] = std::to_string(ShownRows(view));
      facts[name + " current"] = IndexPath(view->currentIndex());
      facts[name + " selected"] =
          view->selectionModel() ? std::to_string(view->selectionModel()->selectedIndexes().size()) : "0";
      facts[name + " text size"] = std::to_string(view->font().pointSize());
      facts[name + " content"] = std::to_string(ContentHash(view));
    } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
      facts[name + " tab"] = std::to_string(tabs->currentIndex()) + " of " + std::to_string(tabs->count());
    } else if (auto* stack = qobject_cast<QStackedWidget*>(widget)) {
      facts[name + " page"] = std::to_string(stack->currentIndex());
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isCheckable()) {
      facts[name + " checked"] = button->isChecked() ? "yes" : "no";
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      facts[name + " text"] = edit->text().toStdString() + " [" + edit->selectedText().toStdString() + "]";
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      facts[name + " text"] = combo->currentText().toStdString() + " (" + std::to_string(combo->count()) + ")";
    } else if (auto* text = qobject_cast<QTextEdit*>(widget)) {
      facts[name + " text"] = std::to_string(qHash(text->toPlainText()));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
      facts[name + " text"] = std::to_string(qHash(plain->toPlainText()));
    }
  }
  facts[prefix + "widgets shown"] = std::to_string(visible);
}
// The program's files in the data folder (its own bookkeeping left out).
inline std::string DataFiles() {
  QStringList files;
  const QDir root(QString::fromStdString(DataDir()));
  QDirIterator data(root.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (data.hasNext()) {
    const QString path = root.relativeFilePath(data.next());
    if (!path.contains("debug") && !path.contains("Projects.QDL") && !path.contains("registry") &&
        !path.contains("Cache") && path != "tmp" && !path.startsWith("tmp/"))
      files << path;
  }
  files.sort();
  return files.join(", ").toStdString();
}

// ---- the walk ----------------------------------------------------------------------

enum class TKind { Works, GreyedByRule, GreyedForGood, Silent, GreyedWithoutReason, OutOfReach };

struct TOutcome {
  std::string Path;
  TKind Kind = TKind::Silent;
  std::string Reason;  // the rule, or the table's reason
  std::vector<std::string> Changes;
};

// One menu or set of buttons and the state its items start from.
struct TSurface {
  std::string Name;  // the path the walk prints before the items ("Roamrecorder > Contents (a bookmark)")
  // The user's action that pops the menu up (a menu surface).
  std::function<void()> Open;
  // Brings the state each item starts from (windows shown, rows selected);
  // runs before every item.
  std::function<void()> Restore;
  // Items greyed by the rule for this state: key -> the rule.
  std::map<std::string, std::string> Greyed;
  // The windows' names in the greyed-for-good table whose items show here.
  std::vector<std::string> ForGoodWindows;
  // Items left out here, with why (they end the window or the session and are walked elsewhere).
  std::map<std::string, std::string> Elsewhere;
};

// A window the user opens: the walk covers its menu bar, its buttons and
// the menus its views pop up on a right click, for each page of its page
// control and each selection the caller names.
struct TWindowSurface {
  std::string Name;
  // The user's way in; the window once shown (null: it did not show). It
  // is called again whenever the window is gone.
  std::function<QWidget*()> Open;
  // Named selections the views' menus are walked under (none: the first
  // row of each view); each selects by clicks in the shown window. A
  // selection that names a view (its object name) is walked for that view
  // only.
  struct TSelection {
    std::string Name;
    std::function<void(QWidget* window)> Select;
    std::string View;
  };
  std::vector<TSelection> Selections;
  // Undoes what an item may leave behind that changes the window's layout
  // (a panel folded away); runs whenever the state is brought back.
  std::function<void(QWidget* window)> Reset;
  // The selection the buttons of a page work on, made by clicks once the
  // page shows (unset: the first row of each view); gets the page's caption.
  std::function<void(QWidget* window, const std::string& page)> Prepare;
  // Rules, the table's windows and the items walked elsewhere, as for a surface.
  std::map<std::string, std::string> Greyed;
  std::vector<std::string> ForGoodWindows;
  std::map<std::string, std::string> Elsewhere;
  // Pages of the window's page control left out (by their caption).
  std::set<std::string> SkipPages;
};

// The buttons a window shows, in creation order: push and tool buttons,
// check boxes and radio buttons (those of the window itself, not of the
// windows it owns).
inline std::vector<QAbstractButton*> ButtonsOf(QWidget* window) {
  std::vector<QAbstractButton*> buttons;
  if (!window) return buttons;
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
    if (button->window() == window && button->isVisibleTo(window) && !button->inherits("QTabBarCloseButton") &&
        !button->inherits("QLineEditIconButton") && !button->parentWidget()->inherits("QScrollBar") &&
        !button->parentWidget()->inherits("QTabBar") && !button->parentWidget()->inherits("QMenuBar"))
      buttons.push_back(button);
  return buttons;
}

// The world moving under the walk's boxes: before the first box an item
// opens is answered, Move makes the world move (the connection drops,
// another session deletes) and waits until the window has heard of it;
// the box is then answered Yes, else OK (a form is accepted) as a user
// would, and once the item has ended, Mend brings the world back for the
// next item. Boxed holds the paths of the items that open a box (the plain
// walk checks that list), the only ones pressed.
struct THostile {
  std::string Mode;
  std::function<bool()> Move;
  std::function<void()> Mend;
  // Whether a form shown after the move only tells what went.
  std::function<bool(QDialog& form)> Tells;
  // The answer to a form the move itself brings (the logon a lost
  // connection asks for); none: answered as the others.
  std::function<std::optional<int>(QDialog& form)> Answer;
  // Why a box that does not tell what went may still follow the move in
  // this item (a question about something the move left standing); empty:
  // it may not.
  std::function<std::string(const std::string& item, QDialog& form)> Follows;
  std::set<std::string> Boxed;
  // Boxed items whose fault under the moving world another change mends
  // (the start of the path -> what mends it): passed over for now.
  std::map<std::string, std::string> Awaited;
};

class TCommandWalk {
 public:
  explicit TCommandWalk(TWalkDesktop& desktop) : fDesktop(desktop) {
    seam::SetSeamRecorder([this](const std::string& name) { fSeams.push_back(name); });
  }
  ~TCommandWalk() {
    seam::SetSeamRecorder({});
    if (fHostile) SetModalAnswerHook({});
  }

  // Makes this a hostile walk (see THostile).
  void MakeHostile(THostile hostile) {
    fHostile = std::make_unique<THostile>(std::move(hostile));
    SetModalAnswerHook([this](QDialog& form) { OnHostileBox(form); });
  }
  bool Hostile() const { return fHostile != nullptr; }
  std::string HostileModeName() const { return fHostile ? fHostile->Mode : std::string(); }
  // The boxes the world moved under, and the boxes shown after a move
  // that tell what went; what went wrong in the hostile pass; the other
  // boxes shown after a move that THostile::Follows lets follow (with its
  // reason), and those it does not: after a move a command tells what went
  // or shows nothing more.
  int MovedBoxes = 0, ToldBoxes = 0;
  std::vector<std::string> HostileFaults, Followed, AfterMove;

  // Facts the caller adds (the main window's page, its section ...).
  std::function<TFacts()> ExtraFacts;
  std::vector<TOutcome> Outcomes;

  TFacts Facts() const {
    TFacts facts;
    QStringList windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (IsWindowShown(widget)) {
        WindowFacts(widget, facts);
        windows << QString::fromStdString(Shown(widget));
      }
    windows.sort();
    facts["windows"] = windows.join(", ").toStdString();
    facts["clipboard"] = QApplication::clipboard()->text().toStdString();
    if (const QMimeData* data = QApplication::clipboard()->mimeData())
      facts["clipboard formats"] = data->formats().join(" ").toStdString();
    facts["data files"] = DataFiles();
    if (ExtraFacts)
      for (auto& [key, value] : ExtraFacts()) facts[key] = value;
    for (const std::string& noisy : fNoise) facts.erase(noisy);
    return facts;
  }
  // The facts once what the last step started has ended.
  TFacts SettledFacts() const {
    TFacts facts = Facts();
    for (int round = 0; round < 40; ++round) {
      QTest::qWait(40);
      TFacts again = Facts();
      if (again == facts) break;
      facts = std::move(again);
    }
    return facts;
  }
  // The facts that change by themselves are left out from here on. What the
  // surface's restore started ends first: on a busy machine its last
  // changes (a pane's groups unfolding, a tab the project reopens loading
  // its page) would otherwise be taken for noise, and every later change of
  // those facts go unseen. So a fact is noise only when it changes in two
  // windows in a row: what only settles late changes in the first alone.
  void LearnNoise() {
    TFacts before = SettledFacts();
    std::set<std::string> changing;
    for (int window = 0; window < 2; ++window) {
      QTest::qWait(250);
      const TFacts after = Facts();
      std::set<std::string> changed;
      for (const auto& [key, value] : after) {
        const auto was = before.find(key);
        if (was == before.end() || was->second != value) changed.insert(key);
      }
      if (window == 0) {
        changing = std::move(changed);
        if (changing.empty()) return;
        before = SettledFacts();
      } else {
        std::erase_if(changing, [&](const std::string& key) { return !changed.count(key); });
      }
    }
    fNoise.insert(changing.begin(), changing.end());
  }

  // A hostile walk passes over the items that open no box, and over the
  // surfaces that hold none.
  bool PassesOver(const std::string& path) const {
    if (!fHostile) return false;
    if (!fHostile->Boxed.count(path)) return true;
    for (const auto& [start, by] : fHostile->Awaited)
      if (path.rfind(start, 0) == 0) {
        std::printf("HOSTILE %s awaited: %s (%s)\n", fHostile->Mode.c_str(), path.c_str(), by.c_str());
        std::fflush(stdout);
        return true;
      }
    return false;
  }
  bool PassesOverAllOf(const std::string& prefix) const {
    if (!fHostile) return false;
    for (const std::string& path : fHostile->Boxed)
      if (path.rfind(prefix, 0) == 0) return false;
    return true;
  }

  // ---- menus

  // Walks the menu the surface's action pops up and its submenus.
  void WalkMenu(const TSurface& surface) {
    if (PassesOverAllOf(surface.Name + " > ")) return;
    Restore(surface);
    LearnNoise();
    WalkMenuAt(surface, {}, {});
  }

  // ---- buttons

  // Walks the buttons the function finds (after the surface's Restore) by clicks.
  void WalkButtons(const TSurface& surface, const std::function<std::vector<QAbstractButton*>()>& buttons) {
    if (PassesOverAllOf(surface.Name + " > ")) return;
    Restore(surface);
    LearnNoise();
    std::vector<std::pair<std::string, std::string>> keys;  // object name or caption, caption
    for (QAbstractButton* button : buttons()) {
      if (!button->isVisible()) continue;
      const std::string caption = ButtonCaption(button);
      keys.emplace_back(button->objectName().isEmpty() ? caption : button->objectName().toStdString(), caption);
    }
    for (const auto& [key, caption] : keys) {
      const std::string path = surface.Name + " > " + caption;
      if (surface.Elsewhere.count(key) || PassesOver(path)) continue;
      Restore(surface);
      QAbstractButton* button = FindButton(buttons(), key);
      if (!button) {
        Outcomes.push_back({path, TKind::OutOfReach, "(not shown after the state was brought back)", {}});
        continue;
      }
      if (!button->isEnabled()) {
        Outcomes.push_back(Greyed(surface, path, key, button->toolTip(), caption));
        continue;
      }
      ChooseAnotherFirst(button);
      // Try lets the window settle first, and a window may build its
      // buttons again meanwhile (a note refreshed by the server): the click
      // goes to the button of that key then.
      QPointer<QAbstractButton> found(button);
      Outcomes.push_back(Try(path, [&buttons, found, key = key] {
        QAbstractButton* now = found ? found.data() : FindButton(buttons(), key);
        if (!now) return;
        if (!now->window()->isActiveWindow()) {
          now->window()->activateWindow();
          QApplication::setActiveWindow(now->window());
        }
        ClickButton(now);
      }));
    }
  }

  // ---- windows

  // Walks a window the user opens and keeps open while he works in it.
  void WalkWindow(const TWindowSurface& window) {
    if (PassesOverAllOf(window.Name)) return;
    QPointer<QWidget> shown;
    Guarded([&] { shown = window.Open ? window.Open() : nullptr; });
    if (!shown) {
      Outcomes.push_back({window.Name, TKind::OutOfReach, "(the window did not show)", {}});
      return;
    }
    // The page control's pages: the walk goes through each (by a click on its tab).
    QTabBar* pages = PageTabs(shown);
    const int count = pages ? pages->count() : 1;
    for (int page = 0; page < count; ++page) {
      std::string name = window.Name;
      if (pages) {
        const std::string caption = QString(pages->tabText(page)).remove('&').toStdString();
        if (window.SkipPages.count(caption) || !pages->isTabVisible(page) || !pages->isTabEnabled(page)) continue;
        name += " > " + caption + " page";
      }
      auto restore = [this, &window, &shown, page, hasPages = pages != nullptr]() -> QWidget* {
        if (!shown || !shown->isVisible()) shown = window.Open ? window.Open() : nullptr;
        if (!shown) return nullptr;
        CloseEditors(shown);
        if (window.Reset) window.Reset(shown);
        shown->raise();
        shown->activateWindow();
        QApplication::setActiveWindow(shown);
        if (hasPages)
          if (QTabBar* tabs = PageTabs(shown); tabs && tabs->currentIndex() != page) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
            ProcessMessages();
          }
        if (window.Prepare && hasPages)
          window.Prepare(shown, QString(PageTabs(shown)->tabText(page)).remove('&').toStdString());
        else if (window.Prepare)
          window.Prepare(shown, {});
        SelectFirstRows(shown);
        return shown;
      };
      TSurface buttons = SurfaceOf(window, name, [restore] { restore(); });
      WalkButtons(buttons, [&] {
        std::vector<QAbstractButton*> found;
        for (QAbstractButton* button : ButtonsOf(shown)) {
          // A button off the pages is walked with the first page.
          const int on = pages ? PageOf(button, pages) : -1;
          if (!pages || on == page || (on < 0 && page == 0)) found.push_back(button);
        }
        return found;
      });
      WalkViewMenus(window, name, restore);
      if (page == 0)
        if (auto* main = qobject_cast<QMainWindow*>(shown.data()); main && main->menuWidget())
          if (auto* bar = qobject_cast<QMenuBar*>(main->menuWidget()))
            for (QAction* title : bar->actions()) {
              if (!title->isVisible() || !title->menu()) continue;
              TSurface menu = SurfaceOf(window, window.Name + " > " + Caption(title).toStdString(), [restore] { restore(); });
              QPointer<QMenuBar> held(bar);
              menu.Open = [held, title] {
                if (held) QTest::mouseClick(held, Qt::LeftButton, {}, held->actionGeometry(title).center());
              };
              WalkMenu(menu);
            }
      QWidget* again = nullptr;
      Guarded([&] { again = restore(); });
      if (!again) break;
    }
  }

  // Walks a modal dialog the user's action opens: its buttons page by page
  // (the dialog opened again for each, every item answered inside its
  // loop), then the menus its views pop up.
  void WalkDialog(const TWindowSurface& dialog, const std::function<void()>& trigger) {
    if (PassesOverAllOf(dialog.Name)) return;
    struct TButton {
      int Page;
      std::string PageName, Key, Caption;
      bool Enabled;
      QString Hint;
    };
    std::vector<TButton> buttons;
    bool opened = false;
    AnswerNextModal([&](QDialog& form) {
      opened = true;
      QTabBar* pages = PageTabs(&form);
      const int count = pages ? pages->count() : 1;
      for (int page = 0; page < count; ++page) {
        std::string pageName;
        if (pages) {
          pageName = QString(pages->tabText(page)).remove('&').toStdString();
          if (dialog.SkipPages.count(pageName) || !pages->isTabVisible(page) || !pages->isTabEnabled(page)) continue;
          QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(page).center());
          ProcessMessages();
        }
        if (dialog.Prepare) dialog.Prepare(&form, pageName);
        SelectFirstRows(&form);
        for (QAbstractButton* button : ButtonsOf(&form)) {
          if (pages && PageOf(button, pages) >= 0 && PageOf(button, pages) != page) continue;
          if (pages && PageOf(button, pages) < 0 && page > 0) continue;  // the buttons below the pages once
          const std::string caption = ButtonCaption(button);
          buttons.push_back({page, pageName, button->objectName().isEmpty() ? caption : button->objectName().toStdString(),
                             caption, button->isEnabled(), button->toolTip()});
        }
      }
      return int(QDialog::Rejected);
    });
    trigger();
    ProcessMessagesUntil([&] { return opened; }, 5000);
    ClearModalAnswers();
    if (!opened) {
      Outcomes.push_back({dialog.Name, TKind::OutOfReach, "(the dialog did not open)", {}});
      return;
    }
    const TSurface rules = SurfaceOf(dialog, dialog.Name, {});
    for (const TButton& button : buttons) {
      const std::string path = dialog.Name + (button.PageName.empty() ? "" : " > " + button.PageName + " page") +
                               " > " + button.Caption;
      if (dialog.Elsewhere.count(button.Key) || PassesOver(path)) continue;
      if (!button.Enabled) {
        Outcomes.push_back(Greyed(rules, path, button.Key, button.Hint, button.Caption));
        continue;
      }
      bool inside = false;
      AnswerNextModal([&](QDialog& form) {
        inside = true;
        if (QTabBar* pages = PageTabs(&form); pages && pages->currentIndex() != button.Page) {
          QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(button.Page).center());
          ProcessMessages();
        }
        if (dialog.Prepare) dialog.Prepare(&form, button.PageName);
        SelectFirstRows(&form);
        QAbstractButton* found = FindButton(ButtonsOf(&form), button.Key);
        if (!found) {
          Outcomes.push_back({path, TKind::OutOfReach, "(not shown when the dialog opened again)", {}});
          return int(QDialog::Rejected);
        }
        ChooseAnotherFirst(found);
        Outcomes.push_back(Try(path, [found] { ClickButton(found); }));
        // A window the button leaves to open once its dialog is gone.
        AnswerNextModal([this, index = Outcomes.size() - 1](QDialog& next) {
          TOutcome& outcome = Outcomes[index];
          outcome.Changes.push_back("dialog " + Shown(&next) + " (once the dialog closed)");
          if (outcome.Kind == TKind::Silent) outcome.Kind = TKind::Works;
          return int(QDialog::Rejected);
        });
        return int(QDialog::Rejected);
      });
      trigger();
      ProcessMessagesUntil([&] { return inside; }, 5000);
      ClearModalAnswers();
      CloseMenus();
    }
    // The views' menus, in one opening of the dialog.
    AnswerNextModal([&](QDialog& form) {
      QPointer<QWidget> held(&form);
      TWindowSurface inner = dialog;
      WalkViewMenus(inner, dialog.Name, [held]() -> QWidget* { return held.data(); });
      return int(QDialog::Rejected);
    });
    trigger();
    ClearModalAnswers();
    CloseMenus();
  }

  // An item walked by the caller's own action (a status-bar panel, a page
  // link): what it did once done.
  void WalkAction(const std::string& path, const std::function<void()>& restore, const std::function<void()>& act) {
    if (PassesOver(path)) return;
    Guarded(restore);
    Outcomes.push_back(Try(path, act));
  }

  // ---- the report

  static bool Problem(const TOutcome& outcome) {
    return outcome.Kind == TKind::Silent || outcome.Kind == TKind::GreyedWithoutReason ||
           outcome.Kind == TKind::OutOfReach;
  }
  // Prints every outcome; the problems' paths.
  std::vector<std::string> Report(const char* prefix) const {
    std::vector<std::string> problems;
    for (const TOutcome& outcome : Outcomes) {
      const char* word = "";
      switch (outcome.Kind) {
        case TKind::Works: word = "works    "; break;
        case TKind::GreyedByRule: word = "greyed   "; break;
        case TKind::GreyedForGood: word = "for good "; break;
        case TKind::Silent: word = "SILENT   "; break;
        case TKind::GreyedWithoutReason: word = "GREYED   "; break;
        case TKind::OutOfReach: word = "UNREACHED"; break;
      }
      std::string line = std::string(word) + " " + outcome.Path;
      if (!outcome.Reason.empty()) line += "  (" + outcome.Reason + ")";
      for (const std::string& change : outcome.Changes) line += "\n           " + change.substr(0, 300);
      std::printf("%s %s\n", prefix, line.c_str());
      if (Problem(outcome)) problems.push_back(outcome.Path + (outcome.Reason.empty() ? "" : "  " + outcome.Reason));
    }
    std::fflush(stdout);
    return problems;
  }

  // ---- steps the callers share

  // Every form that opens is recorded and closed: message boxes with the
  // answer that changes least (Cancel, No, else OK), other forms rejected.
  void QueueDialogAnswers() {
    fDialogs.clear();
    if (fHostile) {
      QueueHostileAnswers();
      return;
    }
    for (int i = 0; i < 6; ++i)
      AnswerNextModal([this](QDialog& form) {
        std::string text = Shown(&form);
        if (auto* box = qobject_cast<QMessageBox*>(&form)) {
          fDialogs.push_back(text + " \"" + box->text().left(70).toStdString() + "\"");
          for (QMessageBox::StandardButton button : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
            if (box->standardButtons() & button) return int(button);
          return int(QDialog::Rejected);
        }
        fDialogs.push_back(text);
        return int(QDialog::Rejected);
      });
  }
  // Runs a step of the walk's own (bringing the state back, listing a
  // menu): a dialog that an item's late work opens meanwhile is answered
  // as the items' dialogs are, not waited on.
  void Guarded(const std::function<void()>& step) {
    for (int i = 0; i < 3; ++i)
      AnswerNextModal([](QDialog& form) {
        if (auto* box = qobject_cast<QMessageBox*>(&form)) {
          for (QMessageBox::StandardButton button : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
            if (box->standardButtons() & button) return int(button);
        }
        return int(QDialog::Rejected);
      });
    if (step) step();
    ClearModalAnswers();
  }
  void Restore(const TSurface& surface) { Guarded(surface.Restore); }

  // Hides the windows that showed since `before` (the next item starts
  // without them).
  static void HideNewWindows(const std::set<QWidget*>& before) {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (IsWindowShown(widget) && !before.count(widget)) widget->hide();
    ProcessMessages();
  }
  static std::set<QWidget*> ShownWindows() {
    std::set<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (IsWindowShown(widget)) shown.insert(widget);
    return shown;
  }

  // What `act` did: the facts that changed, the dialogs, the desktop, the
  // placeholders it reached.
  TOutcome Try(const std::string& path, const std::function<void()>& act) {
    if (std::getenv("CV_WALK_TRACE")) std::fprintf(stderr, "walking %s\n", path.c_str());
    if (fHostile) return TryHostile(path, act);
    // Whatever is copied shows, also what the clipboard held already.
    QApplication::clipboard()->setText(kClipboardMark);
    const TFacts before = SettledFacts();
    const std::set<QWidget*> windows = ShownWindows();
    const qsizetype desktop = fDesktop.Urls.size();
    fSeams.clear();
    QueueDialogAnswers();
    act();
    ProcessMessagesUntil([&] { return !Changes(before, desktop).empty(); }, kEffectMs);
    // What it started ends before it is judged.
    SettledFacts();
    TOutcome outcome{path, TKind::Silent, {}, Changes(before, desktop)};
    CloseMenus();
    for (const std::string& name : fSeams) outcome.Changes.push_back("(reached the placeholder " + name + ")");
    for (const std::string& change : outcome.Changes)
      if (change.front() != '(') outcome.Kind = TKind::Works;
    HideNewWindows(windows);
    ClearModalAnswers();
    return outcome;
  }

  std::vector<std::string> Changes(const TFacts& before, qsizetype desktopBefore) const {
    std::vector<std::string> changes;
    const TFacts after = Facts();
    for (const auto& [name, value] : after) {
      const auto was = before.find(name);
      if (was == before.end() || was->second != value) changes.push_back(name + ": " + value);
    }
    for (const auto& [name, value] : before)
      if (!after.count(name) && name.find(" shown") != std::string::npos) changes.push_back(name + ": gone");
    if (fDesktop.Urls.size() > desktopBefore) changes.push_back("the desktop opened " + fDesktop.Urls.back().toStdString());
    for (const std::string& dialog : fDialogs) changes.push_back("dialog " + dialog);
    return changes;
  }

  // A greyed item: by the surface's rule, by the table, else a problem.
  // (The rule is found by the item's key, else by its caption.)
  static TOutcome Greyed(const TSurface& surface, const std::string& path, const std::string& key,
                         const QString& hint, const std::string& caption = {}) {
    for (const std::string& name : {key, caption}) {
      const auto rule = surface.Greyed.find(name);
      if (!name.empty() && rule != surface.Greyed.end()) return {path, TKind::GreyedByRule, rule->second, {}};
    }
    for (const std::string& window : surface.ForGoodWindows)
      if (const TGreyedForGood* entry = FindGreyedForGood(window.c_str(), key.c_str())) {
        if (hint.toStdString() != entry->Reason)
          return {path, TKind::GreyedWithoutReason, "its hint is not the table's reason: " + hint.toStdString(), {}};
        return {path, TKind::GreyedForGood, entry->Reason, {}};
      }
    return {path, TKind::GreyedWithoutReason, {}, {}};
  }

 private:
  struct TShownItem {
    QString Key, Caption, Hint;
    bool Enabled = false, Submenu = false, Checked = false;
  };
  std::vector<TShownItem> ShownItems(const TSurface& surface, const TMenuPath& path) {
    std::vector<TShownItem> items;
    Restore(surface);
    Guarded([&] { WithPopup(surface.Open, [&](QMenu* root) {
      QMenu* menu = FollowPath(root, path);
      if (!menu) return;
      for (QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
          items.push_back({KeyOf(action), Caption(action), action->statusTip(), action->isEnabled(),
                           action->menu() != nullptr, action->isChecked()});
    }); });
    return items;
  }
  void WalkMenuAt(const TSurface& surface, const TMenuPath& path, const std::vector<QString>& captions) {
    const std::vector<TShownItem> items = ShownItems(surface, path);
    std::string where = surface.Name;
    for (const QString& caption : captions) where += " > " + caption.toStdString();
    if (items.empty()) {
      Outcomes.push_back({where, TKind::OutOfReach, path.empty() ? "(the menu did not pop up)" : "(an empty submenu)", {}});
      return;
    }
    for (const TShownItem& shown : items) {
      const std::string key = shown.Key.toStdString();
      const std::string itemPath = where + " > " + shown.Caption.toStdString();
      if (surface.Elsewhere.count(key)) continue;
      if (!shown.Enabled) {
        Outcomes.push_back(Greyed(surface, itemPath, key, shown.Hint, shown.Caption.toStdString()));
        continue;
      }
      if (shown.Submenu ? PassesOverAllOf(itemPath + " > ") : PassesOver(itemPath)) continue;
      if (shown.Submenu) {
        TMenuPath deeper = path;
        deeper.push_back(shown.Key);
        std::vector<QString> deeperCaptions = captions;
        deeperCaptions.push_back(shown.Caption);
        WalkMenuAt(surface, deeper, deeperCaptions);
        continue;
      }
      Restore(surface);
      // Choosing the option already chosen changes nothing by design:
      // another one of its group is chosen first.
      if (shown.Checked)
        Guarded([&] { WithPopup(surface.Open, [&](QMenu* root) {
          QMenu* menu = FollowPath(root, path);
          QAction* item = menu ? Find(menu, shown.Key) : nullptr;
          if (!item) return;
          const QList<QAction*> others = item->actionGroup() ? item->actionGroup()->actions() : menu->actions();
          for (QAction* other : others)
            if (other != item && other->isCheckable() && !other->isChecked() && other->isEnabled()) {
              other->trigger();
              break;
            }
        }); });
      bool reached = false;
      TOutcome outcome;
      // On a busy machine the restored selection may not have reached the
      // menu yet when it pops up again (the item greyed or not there): the
      // walk restores once more before it calls the item out of reach.
      for (int attempt = 0; attempt < 3 && !reached; ++attempt) {
        if (attempt > 0) Restore(surface);
        outcome = Try(itemPath, [&] {
          WithPopup(surface.Open, [&](QMenu* root) {
            QMenu* menu = FollowPath(root, path);
            QAction* item = menu ? Find(menu, shown.Key) : nullptr;
            if (!item || !item->isEnabled()) {
              if (std::getenv("CV_WALK_TRACE")) {
                std::fprintf(stderr, "  not reached (%s): menu %p", item ? "greyed" : "not there", (void*)menu);
                if (menu)
                  for (QAction* a : menu->actions())
                    std::fprintf(stderr, " [%s%s]", KeyOf(a).toUtf8().constData(), a->isEnabled() ? "" : " greyed");
                std::fprintf(stderr, "\n");
              }
              return;
            }
            reached = true;
            // The keyboard, else the mouse (a menu the keys do not travel through).
            if (Highlight(menu, item))
              QTest::keyClick(menu, Qt::Key_Return);
            else
              QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
          });
        });
      }
      if (!reached) {
        outcome.Kind = TKind::OutOfReach;
        outcome.Reason = "(could not be reached by the keyboard)";
      }
      Outcomes.push_back(outcome);
    }
  }
  static TSurface SurfaceOf(const TWindowSurface& window, const std::string& name, std::function<void()> restore) {
    TSurface surface;
    surface.Name = name;
    surface.Restore = std::move(restore);
    surface.Greyed = window.Greyed;
    surface.ForGoodWindows = window.ForGoodWindows;
    surface.Elsewhere = window.Elsewhere;
    return surface;
  }
  // The page control of a window: the tab bar of its first tab widget.
  static QTabBar* PageTabs(QWidget* window) {
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
      if (tabs->window() == window && tabs->isVisibleTo(window)) return tabs->tabBar();
    return nullptr;
  }
  // The page of the page control a widget sits on (-1: none of them).
  static int PageOf(QWidget* widget, QTabBar* tabs) {
    auto* control = qobject_cast<QTabWidget*>(tabs->parentWidget());
    if (!control) return -1;
    for (int page = 0; page < control->count(); ++page)
      if (control->widget(page)->isAncestorOf(widget)) return page;
    return -1;
  }
  // The menus the window's views pop up on a right click, under each of
  // the window's selections (else the first row of each view).
  void WalkViewMenus(const TWindowSurface& window, const std::string& name, const std::function<QWidget*()>& restore) {
    std::vector<TWindowSurface::TSelection> selections = window.Selections;
    if (selections.empty()) selections.push_back({"", {}, {}});
    for (const TWindowSurface::TSelection& entry : selections) {
      const std::string& selection = entry.Name;
      const std::function<void(QWidget*)>& select = entry.Select;
      const std::string& only = entry.View;
      QWidget* shown = nullptr;
      Guarded([&] {
        shown = restore();
        if (shown && select) select(shown);
      });
      if (!shown) return;
      std::vector<QPointer<QAbstractItemView>> views;
      for (QAbstractItemView* view : shown->findChildren<QAbstractItemView*>())
        if (view->window() == shown && view->isVisible() && !view->inherits("QComboBoxListView") &&
            view->contextMenuPolicy() != Qt::NoContextMenu &&
            (only.empty() || view->objectName().toStdString() == only))
          views.push_back(view);
      std::vector<QString> names;
      for (const QPointer<QAbstractItemView>& view : views) names.push_back(view->objectName());
      for (size_t at = 0; at < views.size(); ++at) {
        auto prepare = [restore, select = select, &views, at,
                        viewName = names[at]]() -> QAbstractItemView* {
          QWidget* window = restore();
          if (!window) return nullptr;
          // A window that went with the world's move comes back new: its
          // view is found again by name.
          if (!views[at] && !viewName.isEmpty())
            for (QAbstractItemView* again : window->findChildren<QAbstractItemView*>(viewName))
              if (again->window() == window) {
                views[at] = again;
                break;
              }
          if (!views[at]) return nullptr;
          if (select) {
            select(window);
          } else if (views[at]->model() && views[at]->model()->rowCount(views[at]->rootIndex()) > 0) {
            const QModelIndex first = views[at]->model()->index(0, 0, views[at]->rootIndex());
            QTest::mouseClick(views[at]->viewport(), Qt::LeftButton, {}, views[at]->visualRect(first).center());
          }
          ProcessMessages();
          return views[at].data();
        };
        QAbstractItemView* view = nullptr;
        bool pops = false;
        Guarded([&] {
          view = prepare();
          // Only a view that pops a menu up has one to walk.
          if (view && view->isVisible()) pops = WithPopup([view] { RightClickView(view); }, [](QMenu*) {}, 1500);
        });
        if (!pops) continue;
        const std::string viewName = view->objectName().isEmpty() ? view->metaObject()->className()
                                                                  : view->objectName().toStdString();
        TSurface menu = SurfaceOf(window, name + " > " + viewName + " menu" + (selection.empty() ? "" : " (" + selection + ")"),
                                  [prepare] { prepare(); });
        // The view prepare found last: the window may have come back new.
        menu.Open = [&views, at] {
          if (views[at]) RightClickView(views[at]);
        };
        WalkMenu(menu);
      }
    }
  }
  // A click where a user clicks: a check box or radio button on its box.
  static void ClickButton(QAbstractButton* button) {
    const bool box = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, box ? QPoint(6, button->height() / 2) : button->rect().center());
  }
  // The option already chosen changes nothing by design: another of its
  // group is chosen first.
  static void ChooseAnotherFirst(QAbstractButton* button) {
    if (!button->isCheckable() || !button->isChecked() || !button->autoExclusive()) return;
    for (QAbstractButton* other : button->parentWidget()->findChildren<QAbstractButton*>())
      if (other != button && other->autoExclusive() && other->isCheckable() && other->isEnabled() &&
          other->isVisible() && other->parentWidget() == button->parentWidget()) {
        ClickButton(other);
        ProcessMessages();
        return;
      }
  }
  static std::string ButtonCaption(const QAbstractButton* button) {
    QString text = button->text();
    if (text.isEmpty() && !button->toolTip().isEmpty()) text = button->toolTip();
    if (text.isEmpty()) text = button->objectName();
    return text.remove('&').toStdString();
  }
  static QAbstractButton* FindButton(const std::vector<QAbstractButton*>& buttons, const std::string& key) {
    for (QAbstractButton* button : buttons)
      if (button->isVisible() &&
          (button->objectName().toStdString() == key ||
           (button->objectName().isEmpty() && ButtonCaption(button) == key)))
        return button;
    return nullptr;
  }

  // ---- the hostile pass

  // Every form is answered as a user who goes on would: Yes, else OK, a
  // form accepted (what the move brings as THostile::Answer says). A form
  // that refuses its OK as it stands (a name to fill in) is cancelled; the
  // boxes it shows to say why are its own, not the command's.
  void QueueHostileAnswers() {
    for (int i = 0; i < 6; ++i)
      AnswerNextModal([this](QDialog& form) {
        fDialogs.push_back(Shown(&form));
        if (fHostile->Answer)
          if (const std::optional<int> answer = fHostile->Answer(form)) return *answer;
        if (auto* box = qobject_cast<QMessageBox*>(&form)) {
          for (QMessageBox::StandardButton button : {QMessageBox::Yes, QMessageBox::Ok})
            if (box->standardButtons() & button) return int(button);
          return int(QDialog::Rejected);
        }
        QPointer<QDialog> held(&form);
        fInFormAnswer = true;
        form.done(QDialog::Accepted);
        fInFormAnswer = false;
        return int(held && held->isVisible() ? QDialog::Rejected : QDialog::Accepted);
      });
  }
  // The hook before each scripted answer: the first box of an item has the
  // world moved under it; each box after the move must tell what went.
  void OnHostileBox(QDialog& form) {
    if (!fArmed || fMoving || fInFormAnswer) return;
    if (!fMoved) {
      fMoving = true;
      const bool arrived = fHostile->Move();
      fMoving = false;
      fMoved = true;
      ++MovedBoxes;
      std::printf("HOSTILE %s: %s\n", fHostile->Mode.c_str(), fItem.c_str());
      std::fflush(stdout);
      if (!arrived)
        HostileFaults.push_back(fItem + ": the change did not reach the window while " + Shown(&form) + " was open");
      return;
    }
    if (fHostile->Tells(form)) {
      ++ToldBoxes;
      return;
    }
    auto* box = qobject_cast<QMessageBox*>(&form);
    const std::string shown =
        fItem + ": " + Shown(&form) + (box ? " \"" + box->text().left(120).toStdString() + "\"" : std::string());
    if (const std::string why = fHostile->Follows ? fHostile->Follows(fItem, form) : std::string(); !why.empty())
      Followed.push_back(shown + " (" + why + ")");
    else
      AfterMove.push_back(shown);
  }
  // The item with the world moving under its first box; once it has ended
  // (what it started as well), the world is brought back.
  TOutcome TryHostile(const std::string& path, const std::function<void()>& act) {
    const std::set<QWidget*> windows = ShownWindows();
    fItem = path;
    fMoved = false;
    fArmed = true;
    QueueHostileAnswers();
    act();
    SettledFacts();
    fArmed = false;
    CloseMenus();
    HideNewWindows(windows);
    ClearModalAnswers();
    TOutcome outcome{path, fMoved ? TKind::Works : TKind::Silent, fMoved ? "(the world moved)" : "", {}};
    // (A box the item's late work shows meanwhile, an export's end, is
    // answered as in the walk's own steps.)
    if (fMoved) Guarded(fHostile->Mend);
    return outcome;
  }

  TWalkDesktop& fDesktop;
  std::vector<std::string> fSeams, fDialogs;
  std::set<std::string> fNoise;
  std::unique_ptr<THostile> fHostile;
  std::string fItem;
  bool fArmed = false, fMoving = false, fMoved = false, fInFormAnswer = false;
};

// The walk's problems are none but those another change mends (the
// path's start -> what mends it); each of those must still be a problem,
// so that the list shrinks as they are mended.
inline void ExpectOnlyAwaitedProblems(const std::vector<std::string>& problems,
                                      const std::map<std::string, std::string>& awaited) {
  std::vector<std::string> unexpected;
  std::set<std::string> seen;
  for (const std::string& problem : problems) {
    bool known = false;
    for (const auto& [path, by] : awaited)
      if (problem.rfind(path, 0) == 0) {
        known = true;
        seen.insert(path);
      }
    if (!known) unexpected.push_back(problem);
  }
  std::string text;
  for (const std::string& problem : unexpected) text += "\n  " + problem;
  EXPECT_TRUE(unexpected.empty()) << "items that are neither enabled with an effect, nor greyed by a rule, nor in "
                                     "the table of what stays greyed:"
                                  << text;
  for (const auto& [path, by] : awaited)
    EXPECT_TRUE(seen.count(path)) << path << " is mended (" << by << "): take it off the awaited list";
}

// The same for the walk's report: only the awaited items of the surfaces
// it walked count.
inline void ExpectOnlyAwaitedProblems(const TCommandWalk& walk, const char* prefix,
                                      const std::map<std::string, std::string>& awaited) {
  std::map<std::string, std::string> walked;
  for (const auto& [path, by] : awaited)
    for (const TOutcome& outcome : walk.Outcomes)
      if (outcome.Path.rfind(path, 0) == 0) walked.insert({path, by});
  ExpectOnlyAwaitedProblems(walk.Report(prefix), walked);
}

// The plain walk keeps the hostile pass's list of the items that open a
// box (THostile::Boxed) whole: each item of this walk that opened a box is
// on it. (An item on it that opens no box this time, as a late answer of
// the server can make it, costs the hostile pass nothing.)
inline void ExpectBoxedItemsListed(const TCommandWalk& walk, const std::set<std::string>& boxed) {
  std::string missing;
  for (const TOutcome& outcome : walk.Outcomes) {
    bool opened = false;
    for (const std::string& change : outcome.Changes) opened = opened || change.rfind("dialog ", 0) == 0;
    if (opened && !boxed.count(outcome.Path)) missing += "\n    \"" + outcome.Path + "\",";
  }
  EXPECT_TRUE(missing.empty()) << "items that open a box, not on the hostile pass's list:" << missing;
}

}  // namespace walk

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
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/Paths.h"
#include "ui/forms/FBase.h"
#include "ui/forms/GreyedForGood.h"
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
constexpr int kEffectMs = 3000;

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
    ProcessMessagesUntil([&] { return ActiveMenu() == step->menu(); }, 2000);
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
  CloseMenus();
  return ran;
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
  QDirIterator data(QString::fromStdString(DataDir()), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
  while (data.hasNext()) {
    const QString path = data.next();
    if (!path.contains("debug") && !path.contains("Projects.QDL") && !path.contains("registry") &&
        !path.contains("Cache") && !path.contains("/tmp"))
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

class TCommandWalk {
 public:
  explicit TCommandWalk(TWalkDesktop& desktop) : fDesktop(desktop) {
    seam::SetSeamRecorder([this](const std::string& name) { fSeams.push_back(name); });
  }
  ~TCommandWalk() { seam::SetSeamRecorder({}); }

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
  // The facts that change by themselves are left out from here on.
  void LearnNoise() {
    const TFacts first = Facts();
    QTest::qWait(250);
    const TFacts second = Facts();
    for (const auto& [key, value] : second) {
      const auto was = first.find(key);
      if (was == first.end() || was->second != value) fNoise.insert(key);
    }
  }

  // ---- menus

  // Walks the menu the surface's action pops up and its submenus.
  void WalkMenu(const TSurface& surface) {
    if (surface.Restore) surface.Restore();
    LearnNoise();
    WalkMenuAt(surface, {}, {});
  }

  // ---- buttons

  // Walks the buttons the function finds (after the surface's Restore) by clicks.
  void WalkButtons(const TSurface& surface, const std::function<std::vector<QAbstractButton*>()>& buttons) {
    if (surface.Restore) surface.Restore();
    LearnNoise();
    std::vector<std::pair<std::string, std::string>> keys;  // object name or caption, caption
    for (QAbstractButton* button : buttons()) {
      if (!button->isVisible()) continue;
      const std::string caption = ButtonCaption(button);
      keys.emplace_back(button->objectName().isEmpty() ? caption : button->objectName().toStdString(), caption);
    }
    for (const auto& [key, caption] : keys) {
      const std::string path = surface.Name + " > " + caption;
      if (surface.Elsewhere.count(key)) continue;
      if (surface.Restore) surface.Restore();
      QAbstractButton* button = FindButton(buttons(), key);
      if (!button) {
        Outcomes.push_back({path, TKind::OutOfReach, "(not shown after the state was brought back)", {}});
        continue;
      }
      if (!button->isEnabled()) {
        Outcomes.push_back(Greyed(surface, path, key, button->toolTip(), caption));
        continue;
      }
      Outcomes.push_back(Try(path, [button] {
        if (!button->window()->isActiveWindow()) {
          button->window()->activateWindow();
          QApplication::setActiveWindow(button->window());
        }
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
      }));
    }
  }

  // An item walked by the caller's own action (a status-bar panel, a page
  // link): what it did once done.
  void WalkAction(const std::string& path, const std::function<void()>& restore, const std::function<void()>& act) {
    if (restore) restore();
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
    ClearModalAnswers();
    CloseMenus();
    for (const std::string& name : fSeams) outcome.Changes.push_back("(reached the placeholder " + name + ")");
    for (const std::string& change : outcome.Changes)
      if (change.front() != '(') outcome.Kind = TKind::Works;
    HideNewWindows(windows);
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
    if (surface.Restore) surface.Restore();
    WithPopup(surface.Open, [&](QMenu* root) {
      QMenu* menu = FollowPath(root, path);
      if (!menu) return;
      for (QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
          items.push_back({KeyOf(action), Caption(action), action->statusTip(), action->isEnabled(),
                           action->menu() != nullptr, action->isChecked()});
    });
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
      if (shown.Submenu) {
        TMenuPath deeper = path;
        deeper.push_back(shown.Key);
        std::vector<QString> deeperCaptions = captions;
        deeperCaptions.push_back(shown.Caption);
        WalkMenuAt(surface, deeper, deeperCaptions);
        continue;
      }
      if (surface.Restore) surface.Restore();
      // Choosing the option already chosen changes nothing by design:
      // another one of its group is chosen first.
      if (shown.Checked)
        WithPopup(surface.Open, [&](QMenu* root) {
          QMenu* menu = FollowPath(root, path);
          QAction* item = menu ? Find(menu, shown.Key) : nullptr;
          if (!item) return;
          const QList<QAction*> others = item->actionGroup() ? item->actionGroup()->actions() : menu->actions();
          for (QAction* other : others)
            if (other != item && other->isCheckable() && !other->isChecked() && other->isEnabled()) {
              other->trigger();
              break;
            }
        });
      bool reached = false;
      TOutcome outcome = Try(itemPath, [&] {
        WithPopup(surface.Open, [&](QMenu* root) {
          QMenu* menu = FollowPath(root, path);
          QAction* item = menu ? Find(menu, shown.Key) : nullptr;
          if (item && item->isEnabled() && Highlight(menu, item)) {
            reached = true;
            QTest::keyClick(menu, Qt::Key_Return);
          }
        });
      });
      if (!reached) {
        outcome.Kind = TKind::OutOfReach;
        outcome.Reason = "(could not be reached by the keyboard)";
      }
      Outcomes.push_back(outcome);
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

  TWalkDesktop& fDesktop;
  std::vector<std::string> fSeams, fDialogs;
  std::set<std::string> fNoise;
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

}  // namespace walk

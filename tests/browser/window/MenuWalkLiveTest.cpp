// Every item of the assembled main window's menu bar and corner bar, chosen
// as a user would (a click on the bar or the corner button, the arrow keys
// and Return in the menus) while logged on to the window's own server with
// a project open and a page showing. Each item is greyed, or choosing it
// does something one can see: a window or dialog (answered by the scripted
// answerer), a tab, a page or a load, a file, the clipboard, a setting, a
// request to the desktop. The items that do neither are printed; there must
// be none.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "MailComposers.h"
#include "analysis/FEncryptFiles.h"
#include "browser/chrome/FStatusWindow.h"
#include "browser/chrome/MainMenu.h"
#include "browser/services/WindowSeams.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/EncryptFilesCommand.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowSession.h"
#include "browser/window/WindowViewer.h"
#include "collab/StickyManager.h"
#include "core/ohooks.h"
#include "core/onist.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "testsupport/LiveClient.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/controls/CCaptionPageControl.h"
#include "ui/forms/FileDialogs.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

// What the desktop was asked to open (files, folders, web and mail addresses).
class TMenuWalkDesktop : public QObject {
  Q_OBJECT

 public:
  TMenuWalkDesktop() {
    for (const char* scheme : {"file", "http", "https", "mailto"}) QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  ~TMenuWalkDesktop() override {
    for (const char* scheme : {"file", "http", "https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  QStringList Urls;

 public Q_SLOTS:
  void Open(const QUrl& url) { Urls << url.toString(); }
};

namespace {

// The submenus from a menu of the bar or the corner to an item.
using TMenuPath = std::vector<QString>;

constexpr const char* kWalkPageA = "http://fake.test/walk-a";
constexpr const char* kWalkPageB = "http://fake.test/walk-b";
// How long an item may take to show what it did.
constexpr int kWalkEffectMs = 4000;

std::string WalkPointer(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// The caption path of an item, "&" left out.
QString WalkCaption(const QAction* action) {
  QString text = action->text();
  if (text.isEmpty()) text = action->objectName();
  return text.remove('&');
}

// The logged-on window with its menus driven by real input.
class TMenuInputLiveTest : public TLoggedOnWindowTest {
 protected:
  explicit TMenuInputLiveTest(const char* folder) : TLoggedOnWindowTest(folder) { Engine = &FakeEngine; }

  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    TFakeFrame a, b;
    a.Title = "Walk page A";
    a.Text = "The first page of the walk.";
    b.Title = "Walk page B";
    b.Text = "The second page of the walk.";
    b.Selected = "second page";
    FakeEngine.AddPage(kWalkPageA, a);
    FakeEngine.AddPage(kWalkPageB, b);
    seam::SetSeamRecorder([this](const std::string& name) { Seams.push_back(name); });
    SetClockSetter([](double) { return false; });  // the time check never sets the clock
  }
  void TearDown() override {
    seam::SetSeamRecorder({});
    SetClockSetter({});
    // A window that is freed while shown would be asked to close first.
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }

  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  TMainMenu& Menu() { return Window->MainMenu(); }

  void OpenProjectAndPages() {
    testsupport::TLiveClient other;
    ASSERT_TRUE(other.ConnectAndLogon(Address(), "admin", "secret"));
    Project = other.NewProject("Walked");
    ASSERT_GT(Project, 0);
    ASSERT_TRUE(OpenProject(Project));
    ASSERT_EQ(Window->CurrentProjectId(), Project);
    // Every page load (and reload) ends with the frame's "loaded" notification.
    auto notify = Frame().OnNotify;
    Frame().OnNotify = [this, notify](int code, QWidget* tab, const std::string& text) {
      if (code == kNotifyLoaded) ++Loads;
      if (notify) notify(code, tab, text);
    };
    ShowWindow();
    Baseline();
  }

  void ShowWindow() {
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }

  // ---- the state an item starts from ---------------------------------------------

  bool PageSettled() {
    TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
    return tab && tab->Browser() && !tab->Browser()->Host().Busy();
  }
  // The page in the current tab; asked again when another page (a project's
  // start page opening late) took the tab meanwhile.
  void ShowPage(const char* url) {
    Frame().GoUrl(url, kGoCurrent);
    ProcessMessagesUntil(
        [&] {
          if (!PageSettled()) return false;
          if (Frame().CurrentBrowserTab()->URL() == url) return true;
          Frame().GoUrl(url, kGoCurrent);
          return false;
        },
        kLoggedOnWaitMs);
  }
  // Two browser tabs, the first one current showing page B after page A (so
  // "Back" has somewhere to go), its address in the focused address box.
  void Baseline() {
    CloseMenus();
    if (Window->HideMode()) Window->SetHideMode(false);
    if (Window->isFullScreen()) Window->showNormal();
    if (Frame().IsOffline()) Frame().SetOffline(false);
    Menu().Item("miProjectWorkOffline")->setChecked(false);
    while (Frame().BrowserTabCount() < 2 && Frame().GoUrl(kWalkPageA, kGoNewTab)) {
    }
    for (int i = 0; i < Frame().TabCount(); ++i)
      if (Frame().TabAtIndex(i) != Frame().FirstPageTab() && dynamic_cast<TBrowserTabSheet*>(Frame().TabAtIndex(i))) {
        Frame().ActivateTab(Frame().TabAtIndex(i));
        break;
      }
    TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
    if (tab && tab->URL() != kWalkPageB) {
      ShowPage(kWalkPageA);
      ShowPage(kWalkPageB);
    }
    ProcessMessagesUntil([&] { return PageSettled(); }, kLoggedOnWaitMs);
    QLineEdit* edit = Frame().UrlBox().lineEdit();
    if (edit) {
      edit->setText(kWalkPageB);
      edit->deselect();
      Window->activateWindow();
      QApplication::setActiveWindow(Window.get());
      QTest::qWaitForWindowActive(Window.get(), 2000);
      edit->setFocus();
    }
    ProcessMessages();
  }

  // ---- real input on the menus --------------------------------------------------------

  static QMenu* ActiveMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
  static void CloseMenus() {
    for (int guard = 0; guard < 10 && QApplication::activePopupWidget(); ++guard) {
      QApplication::activePopupWidget()->close();
      ProcessMessages();
    }
  }
  // Arrow keys until the item is highlighted; false when it cannot be (greyed
  // or hidden items are passed over).
  static bool Highlight(QMenu* menu, QAction* item) {
    std::set<QAction*> passed;
    for (int presses = 0; menu->activeAction() != item; ++presses) {
      // Round the menu once: the keys wrap at its end.
      if (menu->activeAction() && !passed.insert(menu->activeAction()).second) return false;
      if (presses > 400) return false;
      QTest::keyClick(menu, Qt::Key_Down);
    }
    return true;
  }
  // Menus filled as they open make their items anew: items are known by
  // their name in the menu table, else by their caption.
  static QString KeyOf(const QAction* action) {
    return action->objectName().isEmpty() ? action->text() : action->objectName();
  }
  static QAction* Find(QMenu* menu, const QString& key) {
    for (QAction* action : menu->actions())
      if (KeyOf(action) == key) return action;
    return nullptr;
  }
  // Opens the submenus along `path` from the open menu; the last one opened.
  static QMenu* FollowPath(QMenu* menu, const TMenuPath& path) {
    for (const QString& key : path) {
      QAction* step = menu ? Find(menu, key) : nullptr;
      if (!step || !Highlight(menu, step)) return nullptr;
      QTest::keyClick(menu, Qt::Key_Right);
      ProcessMessages();
      menu = ActiveMenu();
      if (menu != step->menu()) return nullptr;
    }
    return menu;
  }

  // Opens the root the way a user does: the bar's title by a click (the menu
  // pops up), a corner button by a click (its menu runs its own loop, so
  // `inside` runs within it).
  void OpenRoot(QAction* root, const std::function<void()>& inside) {
    QMenuBar* bar = Window->menuBar();
    if (bar->actions().contains(root)) {
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(root).center());
      ProcessMessagesUntil([&] { return ActiveMenu() == root->menu(); }, 5000);
      inside();
      return;
    }
    auto* button = Menu().CornerBar()->findChild<QToolButton*>(root->objectName() + "Button");
    if (!button) button = CornerButtonOf(root);
    ASSERT_NE(button, nullptr) << root->objectName().toStdString();
    bool ran = false;
    QTimer::singleShot(0, Window.get(), [&] {
      ran = true;
      inside();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ProcessMessagesUntil([&] { return ran; }, 5000);
  }
  QToolButton* CornerButtonOf(QAction* root) {
    for (QToolButton* button : Menu().CornerBar()->findChildren<QToolButton*>())
      if ((root->menu() && button->menu() == root->menu()) || button->defaultAction() == root) return button;
    return nullptr;
  }

  // The items of the menu at `path`, as it shows them once open.
  struct TShownItem {
    QString Key, Caption;
    bool Enabled = false, Submenu = false, Checked = false, Grouped = false;
  };
  std::vector<TShownItem> ShownItems(QAction* root, const TMenuPath& path) {
    std::vector<TShownItem> items;
    OpenRoot(root, [&] {
      if (QMenu* menu = FollowPath(ActiveMenu(), path))
        for (QAction* action : menu->actions())
          if (action->isVisible() && !action->isSeparator())
            items.push_back({KeyOf(action), WalkCaption(action), action->isEnabled(), action->menu() != nullptr,
                             action->isChecked(), action->actionGroup() != nullptr});
      CloseMenus();
    });
    CloseMenus();
    return items;
  }
  // Runs `inside` with the item while the menu at `path` is open.
  void WithItem(QAction* root, const TMenuPath& path, const QString& key,
                const std::function<void(QMenu*, QAction*)>& inside) {
    OpenRoot(root, [&] {
      QMenu* menu = FollowPath(ActiveMenu(), path);
      QAction* item = menu ? Find(menu, key) : nullptr;
      if (item) inside(menu, item);
      CloseMenus();
    });
    CloseMenus();
  }

  // Chooses the item as a user does (arrow keys, Return); false when it could not be reached.
  bool Choose(QAction* root, const TMenuPath& path, const QString& key) {
    bool chosen = false;
    WithItem(root, path, key, [&](QMenu* menu, QAction* item) {
      if (item->isEnabled() && Highlight(menu, item)) {
        chosen = true;
        QTest::keyClick(menu, Qt::Key_Return);
      }
    });
    return chosen;
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
  TMenuWalkDesktop Desktop;
  int32_t Project = 0;
  int Loads = 0;
  std::vector<std::string> Seams, Dialogs;
};

class MenuWalkLive : public TMenuInputLiveTest {
 protected:
  MenuWalkLive() : TMenuInputLiveTest("menu-walk") {}

  struct TOutcome {
    QString Path;
    bool Greyed = false;
    std::vector<std::string> Changes;
  };

  // ---- what one can see --------------------------------------------------------------

  std::map<std::string, std::string> Facts() {
    std::map<std::string, std::string> facts;
    THtmlViewerFrame& frame = Frame();
    facts["tabs"] = std::to_string(frame.TabCount());
    facts["current tab"] = WalkPointer(frame.CurrentTab());
    if (TBrowserTabSheet* tab = frame.CurrentBrowserTab()) {
      facts["page"] = tab->URL() + " | " + tab->Title();
      if (auto* host = dynamic_cast<TFakeHost*>(&tab->Browser()->Host())) {
        facts["page selection"] = host->SelectedText();
        facts["encoding"] = host->Encoding();
        facts["zoom"] = std::to_string(host->ZoomLevel());
      }
    }
    facts["section"] = std::to_string(frame.FirstPage().Section());
    facts["text size"] = std::to_string(frame.TextSize());
    facts["offline"] = frame.IsOffline() ? "on" : "off";
    facts["explorer bar"] = frame.ExplorerBarVisible() ? "shown" : "hidden";
    facts["hide"] = Window->HideMode() ? "on" : "off";
    const QWidget* searchBar = Window->Chrome()->SearchPages();
    facts["web-search bar"] = searchBar && searchBar->isVisible() ? "shown" : "hidden";
    // The user has no task to show as a note: the switch itself is the fact.
    if (const TStickyManager* notes = Window->Chrome()->StickyNotes())
      facts["sticky notes"] = notes->Enabled() ? "on" : "off";
    facts["full screen"] = Window->isFullScreen() ? "on" : "off";
    facts["caption"] = Window->windowTitle().toStdString();
    facts["state"] = std::to_string(State());
    facts["project"] = std::to_string(Window->CurrentProjectId());
    QStringList windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && widget != Window.get() && !qobject_cast<QMenu*>(widget))
        windows << QString("%1 '%2'").arg(widget->metaObject()->className(), widget->windowTitle());
    windows.sort();
    facts["windows"] = windows.join(", ").toStdString();
    facts["clipboard"] = QApplication::clipboard()->text().toStdString();
    if (QWidget* focus = QApplication::focusWidget()) facts["focus"] = focus->metaObject()->className();
    if (QLineEdit* edit = frame.UrlBox().lineEdit())
      facts["address box"] = edit->text().toStdString() + " [" + edit->selectedText().toStdString() + "]";
    std::set<QAction*> checkable;
    for (QAction* action : Window->findChildren<QAction*>())
      if (action->isCheckable()) checkable.insert(action);
    // (The encodings' menu is made anew as View opens; the page's encoding is a fact of its own.)
    for (QWidget* widget : QApplication::allWidgets())
      if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu != Menu().Menu("miViewEncoding"))
        for (QAction* action : menu->actions())
          if (action->isCheckable()) checkable.insert(action);
    std::string checks;
    for (QAction* action : checkable)
      if (action->isChecked()) checks += (KeyOf(action) + "; ").toStdString();
    facts["checked items"] = checks;
    QStringList files;
    QDirIterator data(QString::fromStdString(DataDir()), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (data.hasNext()) {
      const QString path = data.next();
      // The program's own bookkeeping changes by itself.
      if (!path.contains("debug") && !path.contains("Projects.QDL") && !path.contains("registry") &&
          !path.contains("Cache") && !path.contains("/tmp"))
        files << path;
    }
    files.sort();
    facts["data files"] = files.join(", ").toStdString();
    return facts;
  }

  // The facts once what the last step started has ended.
  std::map<std::string, std::string> SettledFacts() {
    auto facts = Facts();
    for (int round = 0; round < 50; ++round) {
      QTest::qWait(50);
      auto again = Facts();
      if (again == facts) break;
      facts = std::move(again);
    }
    return facts;
  }

  // The facts that differ, and what else happened since the counters were read.
  std::vector<std::string> Changes(const std::map<std::string, std::string>& before, int loadsBefore,
                                   size_t desktopBefore) {
    std::vector<std::string> changes;
    const auto after = Facts();
    for (const auto& [name, value] : after) {
      const auto was = before.find(name);
      if (was == before.end() || was->second != value) changes.push_back(name + ": " + value);
    }
    if (Loads != loadsBefore) changes.push_back("a page loaded");
    if (Desktop.Urls.size() > static_cast<qsizetype>(desktopBefore))
      changes.push_back("the desktop opened " + Desktop.Urls.back().toStdString());
    for (const std::string& dialog : Dialogs) changes.push_back("dialog " + dialog);
    return changes;
  }

  // Every form that opens is recorded and closed: message boxes with their
  // last button (No, Cancel), other forms rejected.
  void QueueDialogAnswers() {
    Dialogs.clear();
    for (int i = 0; i < 6; ++i)
      AnswerNextModal([this](QDialog& form) {
        std::string text = form.metaObject()->className() + std::string(" '") + form.windowTitle().toStdString() + "'";
        if (auto* box = qobject_cast<QMessageBox*>(&form)) {
          text += " \"" + box->text().left(60).toStdString() + "\"";
          Dialogs.push_back(text);
          // The answer that changes least: Cancel, No, else OK.
          for (QMessageBox::StandardButton button : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
            if (box->standardButtons() & button) return int(button);
          return int(QDialog::Rejected);
        }
        Dialogs.push_back(text);
        return int(QDialog::Rejected);
      });
  }

  // A corner button of its own (no menu): a click on it is the item.
  void WalkCornerButton(QAbstractButton* button, const QString& caption) {
    Baseline();
    const auto before = SettledFacts();
    const int loads = Loads;
    const size_t desktop = static_cast<size_t>(Desktop.Urls.size());
    Seams.clear();
    QueueDialogAnswers();
    TOutcome outcome{caption + " (corner button)", !button->isEnabled(), {}};
    if (!outcome.Greyed) {
      QTest::mouseClick(button, Qt::LeftButton);
      ProcessMessagesUntil([&] { return !Changes(before, loads, desktop).empty(); }, kWalkEffectMs);
      outcome.Changes = Changes(before, loads, desktop);
    }
    ClearModalAnswers();
    for (const std::string& seamName : Seams) outcome.Changes.push_back("(reached the placeholder " + seamName + ")");
    Outcomes.push_back(outcome);
  }

  // The captions from the root to the item.
  QString PathText(QAction* root, const std::vector<QString>& captions) {
    QString text = WalkCaption(root);
    if (text.isEmpty()) text = "(snapshot icon)";
    for (const QString& caption : captions) text += " > " + caption;
    return text;
  }

  // Walks the menu at `path` (captioned `captions`) and its submenus.
  void WalkMenu(QAction* root, const TMenuPath& path, const std::vector<QString>& captions) {
    Baseline();
    const std::vector<TShownItem> items = ShownItems(root, path);
    if (items.empty() && !path.empty()) {
      Outcomes.push_back({PathText(root, captions) + " (an empty submenu)", false, {}});
      return;
    }
    for (const TShownItem& shown : items) {
      if (Last.count(shown.Key.toStdString()))
        LastItems.push_back({root, path, captions, shown});
      else
        WalkItem(root, path, captions, shown);
    }
  }

  void WalkItem(QAction* root, const TMenuPath& path, std::vector<QString> captions, const TShownItem& shown) {
    captions.push_back(shown.Caption);
    if (!shown.Enabled) {
      Outcomes.push_back({PathText(root, captions), true, {}});
      return;
    }
    if (shown.Submenu) {
      TMenuPath deeper = path;
      deeper.push_back(shown.Key);
      WalkMenu(root, deeper, captions);
      return;
    }
    Baseline();
    // Choosing the option already chosen changes nothing by design: another
    // one of its group is chosen first.
    if (shown.Checked)
      WithItem(root, path, shown.Key, [](QMenu* menu, QAction* item) {
        const QList<QAction*> others = item->actionGroup() ? item->actionGroup()->actions() : menu->actions();
        for (QAction* other : others)
          if (other != item && other->isCheckable() && !other->isChecked() && other->isEnabled()) {
            other->trigger();
            break;
          }
      });
    ProcessMessages();
    const auto before = SettledFacts();
    const int loads = Loads;
    const size_t desktop = static_cast<size_t>(Desktop.Urls.size());
    Seams.clear();
    QueueDialogAnswers();
    TOutcome outcome{PathText(root, captions), false, {}};
    if (!Choose(root, path, shown.Key)) {
      outcome.Changes.push_back("(could not be reached by the keyboard)");
    } else {
      ProcessMessagesUntil([&] { return !Changes(before, loads, desktop).empty(); }, kWalkEffectMs);
      outcome.Changes = Changes(before, loads, desktop);
    }
    ClearModalAnswers();
    for (const std::string& seamName : Seams) outcome.Changes.push_back("(reached the placeholder " + seamName + ")");
    Outcomes.push_back(outcome);
  }

  static bool Observable(const TOutcome& outcome) {
    if (outcome.Greyed) return true;
    for (const std::string& change : outcome.Changes)
      if (change.front() != '(') return true;
    return false;
  }

  std::vector<TOutcome> Outcomes;
  // Items that end the session or the window: chosen after all others.
  std::set<std::string> Last{"miProjectLogon", "miProjectExit"};
  struct TDeferred {
    QAction* Root;
    TMenuPath Path;
    std::vector<QString> Captions;
    TShownItem Item;
  };
  std::vector<TDeferred> LastItems;
};

}  // namespace

TEST_F(MenuWalkLive, EveryItemIsGreyedOrDoesSomethingOneCanSee) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenProjectAndPages());
  // Mail opens the program's own composer (the user's mail program would
  // show nothing here).
  MailThroughOwnComposer(*Window);
  {
    // The time check asks a port of this computer that nobody serves.
    TRegistry machine(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKey(kTimeServersKey, true));
    ASSERT_TRUE(machine.WriteString("ts0", "127.0.0.1:" + std::to_string(testsupport::ListenOnFreeLoopbackPort())));
  }
  // A shortcut in each folder menu and a document in the office folder.
  const QString data = QString::fromStdString(DataDir());
  for (const char* folder : {"Favorites", "Favorites/links", "Office"}) ASSERT_TRUE(QDir().mkpath(data + "/" + folder));
  auto write = [](const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  };
  ASSERT_TRUE(write(data + "/Favorites/Walk A.url", QByteArray("[InternetShortcut]\r\nURL=") + kWalkPageA + "\r\n"));
  ASSERT_TRUE(write(data + "/Favorites/links/Walk A.url", QByteArray("[InternetShortcut]\r\nURL=") + kWalkPageA + "\r\n"));
  ASSERT_TRUE(write(data + "/Office/Notes.txt", "Notes of the walk\n"));

  for (QAction* root : Window->menuBar()->actions())
    if (root->isVisible() && root->menu()) WalkMenu(root, {}, {});
  // The corner bar: folder and snapshot menus, and buttons of their own.
  std::vector<QAbstractButton*> lastButtons;
  for (QAbstractButton* button : Menu().CornerBar()->findChildren<QAbstractButton*>()) {
    if (!button->isVisible()) continue;
    auto* tool = qobject_cast<QToolButton*>(button);
    if (tool && tool->menu()) {
      WalkMenu(tool->menu()->menuAction(), {}, {});
      continue;
    }
    QAction* action = tool ? tool->defaultAction() : nullptr;
    const QString caption = action ? WalkCaption(action) : button->objectName();
    if (button->objectName() == "miCloseButton")
      lastButtons.push_back(button);
    else if (action && action->menu())
      WalkMenu(action, {}, {});
    else
      WalkCornerButton(button, caption);
  }
  EXPECT_GE(Outcomes.size(), 80u) << "the walk reached the whole menu bar";
  // Last the items that end the session or close things for good.
  for (QAbstractButton* button : lastButtons) WalkCornerButton(button, button->objectName());
  for (const TDeferred& last : LastItems) {
    if (!Window || !Window->isVisible()) break;
    WalkItem(last.Root, last.Path, last.Captions, last.Item);
  }

  QStringList silent;
  for (const TOutcome& outcome : Outcomes) {
    std::string line = (outcome.Greyed ? "greyed   " : Observable(outcome) ? "works    " : "SILENT   ") +
                       outcome.Path.toStdString();
    for (const std::string& change : outcome.Changes) line += "\n           " + change;
    std::printf("MENU WALK %s\n", line.c_str());
    if (!Observable(outcome)) silent << outcome.Path;
  }
  std::fflush(stdout);
  EXPECT_TRUE(silent.isEmpty()) << "items that are neither greyed nor do anything:\n  "
                                << silent.join("\n  ").toStdString();
  if (Window) FreeComposers(*Window);
}

// ---- the folder menus, the favourites and the security settings by real input ----------------

namespace {

class MenuInputLive : public TMenuInputLiveTest {
 protected:
  MenuInputLive() : TMenuInputLiveTest("menu-input") {}

  QString Folder(const char* name) { return QString::fromStdString(DataDir()) + "/" + name; }
  void WriteFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
  }
  void WriteShortcut(const QString& path, const char* url) {
    WriteFile(path, QByteArray("[InternetShortcut]\r\nURL=") + url + "\r\n");
  }
  QAction* Root(const char* name) { return Menu().Menu(name)->menuAction(); }
  // The item of the menu (after `path`) captioned `caption`, as the open menu shows it.
  // The item as the open menu shows it (null Key: not shown).
  TShownItem Shown(QAction* root, const TMenuPath& path, const QString& key) {
    for (const TShownItem& shown : ShownItems(root, path))
      if (shown.Key == key) return shown;
    return {};
  }
  std::string CurrentUrl() {
    TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
    return tab ? tab->URL() : std::string();
  }
  // Boxes shown while `run` runs, answered with OK.
  std::vector<std::string> BoxesWhile(const std::function<void()>& run) {
    std::vector<std::string> boxes;
    for (int i = 0; i < 3; ++i)
      AnswerNextModal([&boxes](QDialog& form) {
        auto* box = qobject_cast<QMessageBox*>(&form);
        boxes.push_back(box ? box->text().toStdString() : form.windowTitle().toStdString());
        return int(QMessageBox::Ok);
      });
    run();
    ProcessMessages();
    ClearModalAnswers();
    return boxes;
  }
};

}  // namespace

TEST_F(MenuInputLive, AFavoriteOpensByReturnOrAClickAndALinkInItsSubFolder) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenProjectAndPages());
  WriteShortcut(Folder("Favorites/Walk page A.url"), kWalkPageA);
  WriteShortcut(Folder("Favorites/links/Linked page A.url"), kWalkPageA);
  ShowPage(kWalkPageB);

  // Favorites: the arrow keys highlight the shortcut, Return opens it in the current tab.
  ASSERT_TRUE(Shown(Root("miFavorites"), {}, "Walk page A").Enabled);
  ASSERT_TRUE(Choose(Root("miFavorites"), {}, "Walk page A"));
  EXPECT_TRUE(ProcessMessagesUntil([&] { return CurrentUrl() == kWalkPageA; }, kLoggedOnWaitMs)) << CurrentUrl();

  // Its sub-folder "links" is a submenu (the right arrow opens it); a mouse
  // click on the item opens the page.
  ShowPage(kWalkPageB);
  ASSERT_TRUE(Shown(Root("miFavorites"), {}, "links").Submenu);
  bool clicked = false;
  OpenRoot(Root("miFavorites"), [&] {
    QMenu* sub = FollowPath(ActiveMenu(), {"links"});
    ASSERT_NE(sub, nullptr);
    QAction* linked = nullptr;
    for (QAction* action : sub->actions())
      if (action->text() == "Linked page A") linked = action;
    ASSERT_NE(linked, nullptr);
    QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(linked).center());
    clicked = true;
    CloseMenus();
  });
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(ProcessMessagesUntil([&] { return CurrentUrl() == kWalkPageA; }, kLoggedOnWaitMs)) << CurrentUrl();

  // The Links menu lists the same folder at its top.
  ShowPage(kWalkPageB);
  ASSERT_TRUE(Choose(Root("miLinks"), {}, "Linked page A"));
  EXPECT_TRUE(ProcessMessagesUntil([&] { return CurrentUrl() == kWalkPageA; }, kLoggedOnWaitMs)) << CurrentUrl();
}

TEST_F(MenuInputLive, ShortcutsThatAreNotWebAddressesOpenNothingAndSayWhy) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenProjectAndPages());
  struct TCase {
    const char* file;
    QByteArray bytes;
    const char* says;
  };
  const TCase cases[] = {
      {"Empty.url", "", "holds no address"},
      {"Damaged.url", QByteArray("\x00\xff[Intern\x01etShortcut\nURL", 22), "holds no address"},
      {"No section.url", "URL=http://fake.test/walk-a\r\n", "holds no address"},
      {"Blank address.url", "[InternetShortcut]\r\nURL=  \r\n", "holds no address"},
      {"Local file.url", "[InternetShortcut]\r\nURL=file:///etc/passwd\r\n", "not a web address"},
      {"A program.url", "[InternetShortcut]\r\nURL=/usr/bin/xterm\r\n", "not a web address"},
      {"Bare program.url", "[InternetShortcut]\r\nURL=xterm -e sh\r\n", "not a web address"},
      {"Script.url", "[InternetShortcut]\r\nURL=javascript:alert(1)\r\n", "not a web address"},
      {"Not a shortcut.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n", "not an Internet shortcut"},
  };
  for (const TCase& c : cases) WriteFile(Folder("Favorites/") + c.file, c.bytes);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    ShowPage(kWalkPageB);
    const int tabs = Frame().TabCount();
    const qsizetype opened = Desktop.Urls.size();
    const QString item = QFileInfo(c.file).completeBaseName();
    const auto boxes = BoxesWhile([&] { ASSERT_TRUE(Choose(Root("miFavorites"), {}, item)); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(c.says), std::string::npos) << boxes[0];
    EXPECT_EQ(CurrentUrl(), kWalkPageB);
    EXPECT_EQ(Frame().TabCount(), tabs);
    EXPECT_EQ(Desktop.Urls.size(), opened) << "nothing handed to the desktop";
  }
}

TEST_F(MenuInputLive, OfficeOpensDocumentsAndShortcutsButNoProgram) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenProjectAndPages());
  WriteFile(Folder("Office/Minutes.txt"), "Minutes of the meeting\n");
  WriteShortcut(Folder("Office/Team page.url"), kWalkPageA);
  WriteFile(Folder("Office/Run me.sh"), "#!/bin/sh\ntouch /tmp/should-not-run\n");
  QFile::setPermissions(Folder("Office/Run me.sh"), QFile::permissions(Folder("Office/Run me.sh")) | QFile::ExeOwner);
  WriteFile(Folder("Office/Launcher.desktop"), "[Desktop Entry]\nType=Application\nExec=xterm\n");
  WriteFile(Folder("Office/Unmarked.sh"), "#!/bin/sh\necho unmarked\n");
  ASSERT_TRUE(QFile::link("/bin/sh", Folder("Office/Shell link")));
  ShowPage(kWalkPageB);

  // The document goes to the desktop's application for it.
  EXPECT_TRUE(BoxesWhile([&] { ASSERT_TRUE(Choose(Root("miOffice"), {}, "Minutes")); }).empty());
  ASSERT_FALSE(Desktop.Urls.isEmpty());
  EXPECT_EQ(Desktop.Urls.back(), QUrl::fromLocalFile(Folder("Office/Minutes.txt")).toString());

  // A shortcut opens its page.
  ASSERT_TRUE(Choose(Root("miOffice"), {}, "Team page"));
  EXPECT_TRUE(ProcessMessagesUntil([&] { return CurrentUrl() == kWalkPageA; }, kLoggedOnWaitMs)) << CurrentUrl();

  // Programs, launchers and scripts are refused.
  const qsizetype opened = Desktop.Urls.size();
  for (const char* program : {"Run me", "Launcher", "Unmarked", "Shell link"}) {
    SCOPED_TRACE(program);
    const auto boxes = BoxesWhile([&] { ASSERT_TRUE(Choose(Root("miOffice"), {}, program)); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Programs are not started"), std::string::npos) << boxes[0];
  }
  EXPECT_EQ(Desktop.Urls.size(), opened);
  EXPECT_FALSE(QFile::exists("/tmp/should-not-run"));
}

TEST_F(MenuInputLive, MoreOpensTheFolderAndAnEmptySubFolderShowsAGreyedEmpty) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenProjectAndPages());
  for (int i = 0; i < 45; ++i) WriteShortcut(Folder("Favorites/") + QString("Page %1.url").arg(i, 2, 10, QChar('0')), kWalkPageA);
  ASSERT_TRUE(QDir().mkpath(Folder("Favorites/Nothing yet")));
  ASSERT_TRUE(Shown(Root("miFavorites"), {}, "More...").Enabled) << "two columns of twenty end with More...";
  ASSERT_TRUE(Choose(Root("miFavorites"), {}, "More..."));
  ASSERT_FALSE(Desktop.Urls.isEmpty());
  EXPECT_EQ(Desktop.Urls.back(), QUrl::fromLocalFile(Folder("Favorites")).toString());

  bool seen = false;
  OpenRoot(Root("miFavorites"), [&] {
    QMenu* sub = FollowPath(ActiveMenu(), {"Nothing yet"});
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->actions().size(), 2);  // the hidden placeholder and "(Empty)"
    EXPECT_EQ(sub->actions().back()->text(), "(Empty)");
    EXPECT_FALSE(sub->actions().back()->isEnabled());
    seen = true;
    CloseMenus();
  });
  EXPECT_TRUE(seen);
}

TEST_F(MenuInputLive, AddToFavoritesAsksForTheNameOfferingThePageTitle) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenProjectAndPages());
  ShowPage(kWalkPageB);
  const QString add = "miFavoritesAdd";
  std::string offered;
  // The user types another name over the offered title and presses OK.
  AnswerNextModal([&offered](QDialog& form) {
    auto* edit = form.findChild<QLineEdit*>("edtName");
    if (!edit) return int(QDialog::Rejected);
    offered = edit->text().toStdString();
    edit->selectAll();
    QTest::keyClicks(edit, "Walk: B / second");
    auto* ok = form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    return int(QDialog::Accepted);
  });
  ASSERT_TRUE(Choose(Root("miFavorites"), {}, add));
  ProcessMessages();
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_EQ(offered, "Walk page B");
  EXPECT_EQ(QDir(Folder("Favorites")).entryList(QDir::Files), QStringList{"Walk  B   second.url"});
  // Cancel writes nothing.
  AnswerNextModal(QDialog::Rejected);
  ASSERT_TRUE(Choose(Root("miFavorites"), {}, add));
  ProcessMessages();
  EXPECT_EQ(QDir(Folder("Favorites")).entryList(QDir::Files).size(), 1);

  // The new favourite is in the menu at its next opening and opens the page.
  ShowPage(kWalkPageA);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Shown(Root("miFavorites"), {}, "Walk  B   second").Enabled; },
                                   kLoggedOnWaitMs));
  ASSERT_TRUE(Choose(Root("miFavorites"), {}, "Walk  B   second"));
  EXPECT_TRUE(ProcessMessagesUntil([&] { return CurrentUrl() == kWalkPageB; }, kLoggedOnWaitMs)) << CurrentUrl();
}

TEST_F(MenuInputLive, ProjectItemsWaitForAProjectAndItemsOfLaterWindowsStayGreyedWithAHint) {
  OpenLoggedOnWindow();
  ASSERT_TRUE(CloseProject());
  ASSERT_NO_FATAL_FAILURE(ShowWindow());
  auto enabledItems = [&](const char* menu, const TMenuPath& path) {
    std::map<std::string, bool> enabled;
    for (const TShownItem& shown : ShownItems(Menu().Menu(menu)->menuAction(), path))
      enabled[shown.Key.toStdString()] = shown.Enabled;
    return enabled;
  };
  auto cornerEnabled = [&](const char* name) {
    auto* button = Menu().CornerBar()->findChild<QAbstractButton*>(QString(name) + "Button");
    return button && button->isEnabled();
  };
  // No project: what needs one is greyed; the security settings are always there.
  auto view = enabledItems("miView", {});
  auto tools = enabledItems("miTools", {});
  EXPECT_FALSE(view["miViewStatus"]) << "Project Organizer";
  EXPECT_FALSE(view["miViewHistory"]) << "the Roamrecorder";
  for (const char* name : {"miViewToDoList", "miViewAlarmSettings", "miViewAdministration", "miViewCorehallOptions"})
    EXPECT_FALSE(tools[name]) << name;
  EXPECT_TRUE(tools["miViewSecuritySettings"]);
  for (const char* name : {"miWebSearch", "miFavorites", "miLinks", "miOffice"}) EXPECT_FALSE(cornerEnabled(name)) << name;

  ASSERT_NO_FATAL_FAILURE(OpenProjectAndPages());
  view = enabledItems("miView", {});
  tools = enabledItems("miTools", {});
  EXPECT_TRUE(view["miViewStatus"]);
  for (const char* name : {"miWebSearch", "miFavorites", "miLinks", "miOffice"}) EXPECT_TRUE(cornerEnabled(name)) << name;
  EXPECT_TRUE(tools["miViewToDoList"]) << "the to-do list comes with the project";
  EXPECT_TRUE(tools["miViewCorehallOptions"]) << "the options dialog comes with the project";
  EXPECT_TRUE(tools["miViewAdministration"]) << "the administrator's window comes with the project";
  EXPECT_TRUE(view["miViewHistory"]) << "the Roamrecorder comes with the project";
  // "Internet Options" has nothing to stand for: greyed, pointing at the security settings.
  EXPECT_FALSE(tools["miViewOptions"]);
  EXPECT_NE(Menu().Item("miViewOptions")->statusTip().indexOf("Security Settings"), -1);
}

TEST_F(MenuInputLive, SecuritySettingsOpensItsDialog) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenProjectAndPages());
  std::string caption;
  const bool before = Window->ViewerSide()->SecurityManager().UseIESettings;
  bool ticked = before;
  AnswerNextModal([&](QDialog& form) {
    caption = form.windowTitle().toStdString();
    // The user clicks "Use my current Internet Explorer security settings" and presses OK.
    if (auto* check = form.findChild<QCheckBox*>("chkUseDefault")) {
      QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
      ticked = check->isChecked();
    }
    return int(QDialog::Accepted);
  });
  ASSERT_TRUE(Choose(Menu().Menu("miTools")->menuAction(), {}, "miViewSecuritySettings"));
  ProcessMessages();
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_EQ(caption, "My Security Settings for this project");
  EXPECT_NE(ticked, before);
  EXPECT_EQ(Window->ViewerSide()->SecurityManager().UseIESettings, ticked) << "OK stored the dialog's choice";
}

TEST_F(MenuInputLive, EncryptFilesWritesAPageForTheOpenProjectsUsers) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenProjectAndPages());
  const std::string source = DataDir() + "/walk-secret.htm";
  const std::string folder = DataDir() + "/encrypted";
  WriteFile(QString::fromStdString(source), "<p>for the project</p>");
  std::string caption, status;
  bool projectCircle = false, serverCircle = false;
  int statusLeft = 0;
  AnswerNextModal([&](QDialog& dialog) {
    caption = dialog.windowTitle().toStdString();
    auto* form = qobject_cast<TEncryptFilesForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    projectCircle = form->rdoProjectUsers->isEnabled();
    serverCircle = form->rdoServerUsers->isEnabled();
    AnswerNextFileDialog(source);
    QTest::mouseClick(form->lbSourceAdd, Qt::LeftButton);
    QTest::keyClicks(form->editDest, QString::fromStdString(folder));
    QTest::mouseClick(form->rdoProjectUsers, Qt::LeftButton, {}, QPoint(6, form->rdoProjectUsers->height() / 2));
    AnswerNextModal([&status](QDialog& box) {
      status = static_cast<QMessageBox&>(box).text().toStdString();
      return int(QMessageBox::Ok);
    });
    QTest::mouseClick(form->btnEcrypt, Qt::LeftButton);
    QTest::qWaitFor([form] { return !form->Running(); }, kLoggedOnWaitMs);
    for (const TStatusWindow* window : form->findChildren<TStatusWindow*>()) statusLeft += window->isVisible();
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(Choose(Menu().Menu("miTools")->menuAction(), {}, "miProjectEncryptFiles"));
  ProcessMessages();
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_EQ(caption, "Select Files to Encrypt");
  EXPECT_TRUE(projectCircle) << "a project is open";
  EXPECT_TRUE(serverCircle) << "logged on";
  EXPECT_EQ(status.rfind("File encryption completed...", 0), 0u) << status;
  EXPECT_EQ(statusLeft, 0) << "the run's status window is gone once the run has ended";
  // The page opens with this project's key and with no other.
  const TPageKeys keys = WindowPageKeys(*Window);
  ASSERT_TRUE(keys.Project.has_value());
  QFile written(QString::fromStdString(folder + "/walk-secret.htm"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const std::string bytes = written.readAll().toStdString();
  for (const bool sameProject : {true, false}) {
    TPageKeys readerKeys = keys;
    if (!sameProject) readerKeys.Project = keys.Server;
    TEncryptedPageReader reader(readerKeys);
    std::string out;
    reader.Feed(bytes, out);
    reader.Finish(out);
    EXPECT_EQ(out, sameProject ? "<p>for the project</p>" : kEncryptedPageRefused);
  }
}

// The menu holds the focus while its item runs: the edit commands act on the
// control that had it before.
TEST_F(MenuInputLive, SelectAllSelectsTheAddressBoxText) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenProjectAndPages());
  QLineEdit* edit = Frame().UrlBox().lineEdit();
  ASSERT_NE(edit, nullptr);
  ASSERT_FALSE(edit->hasSelectedText());
  ASSERT_TRUE(Choose(Menu().Menu("miEdit")->menuAction(), {}, "miEditSelectAll"));
  ProcessMessages();
  EXPECT_EQ(edit->selectedText(), edit->text());
}

#include "MenuWalkLiveTest.moc"

// Every item of the assembled main window's menu bar and corner bar, chosen
// as a user would (a click on the bar or the corner button, the arrow keys
// and Return in the menus) while logged on to the window's own server with
// a project open and a page showing (tests/browser/CommandWalk.h): each item
// is enabled and does something one can see, or is greyed by the rule for
// that state, or stays greyed for good by the program's table. The items
// that are neither are printed; there must be none. The tests after it
// drive the folder menus, the favourites and the security settings by real
// input.
#include "MainWindowWalk.h"
#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/chrome/CWebStatusBar.h"

using namespace mainwalk;

namespace {

// Items another change mends, by the start of their walk path.
const std::map<std::string, std::string> kAwaitedMenuItems = {
};

// The items that open a box (the plain walk checks the list; the hostile
// pass presses them).
const std::set<std::string> kMenuBoxes = {
    "(snapshot icon) > Restore  Spotkeeper Snapshot > Project AutoResume",
    "(snapshot icon) > Save Spotkeeper Snapshot > 1 - <Unused>",
    "(snapshot icon) > Save Spotkeeper Snapshot > 2 - <Unused>",
    "(snapshot icon) > Save Spotkeeper Snapshot > 3 - <Unused>",
    "(snapshot icon) > Save Spotkeeper Snapshot > 4 - <Unused>",
    "(snapshot icon) > Save Spotkeeper Snapshot > 5 - <Unused>",
    "Edit > Document Editor",
    "Edit > Find...",
    "Favorites > Add to Favorites...",
    "Go > Mail",
    "Go > News",
    "Help > Latest Updates and FAQ",
    "Help > Tip of the day...",
    "Office > Mail",
    "Office > News",
    "Project > Add To-Do Task > Any User/Workgroup...",
    "Project > Add To-Do Task > Current Project...",
    "Project > Add bookmark to Project...",
    "Project > Add bookmark to Scrapbook / Other Project...",
    "Project > Add to Tour > New Tour...",
    "Project > Block this URL...",
    "Project > Exit",
    "Project > Export Project...",
    "Project > Import Project...",
    "Project > Login...",
    "Project > New...",
    "Project > Page Setup...",
    "Project > Print Preview...",
    "Project > Print...",
    "Project > Project Properties...",
    "Project > Project Wizard...",
    "Project > Save As...",
    "Project > Save Page as Project Resource...",
    "Tools > Administration...",
    "Tools > Alarm Settings...",
    "Tools > Configuration...",
    "Tools > Encrypt Files...",
    "Tools > Internet Time Sync...",
    "Tools > Security Settings...",
    "Tools > Snippets Options...",
    "Tools > To-Do Tasks...",
    "View > Properties...",
    "View > Select Skin...",
    "View > Show Project Document",
    "Windows > Spotkeeper Snapshots > Restore  Spotkeeper Snapshot > Project AutoResume",
    "Windows > Spotkeeper Snapshots > Save Spotkeeper Snapshot > 1 - <Unused>",
    "Windows > Spotkeeper Snapshots > Save Spotkeeper Snapshot > 2 - <Unused>",
    "Windows > Spotkeeper Snapshots > Save Spotkeeper Snapshot > 3 - <Unused>",
    "Windows > Spotkeeper Snapshots > Save Spotkeeper Snapshot > 4 - <Unused>",
    "Windows > Spotkeeper Snapshots > Save Spotkeeper Snapshot > 5 - <Unused>",
};

class MenuWalkLive : public TMenuInputLiveTest {
 protected:
  MenuWalkLive() : TMenuInputLiveTest("menu-walk") {}

  // The walk, plain or (a mode set) the hostile pass.
  void WalkTheMenus();
  std::optional<THostileMode> HostileMode;

  // The user's click on the bar's title or on the corner button.
  std::function<void()> OpenerOf(QAction* root) {
    return [this, root] {
      QMenuBar* bar = Window->menuBar();
      if (bar->actions().contains(root)) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(root).center());
        return;
      }
      QToolButton* button = Menu().CornerBar()->findChild<QToolButton*>(root->objectName() + "Button");
      if (!button) button = CornerButtonOf(root);
      if (button) QTest::mouseClick(button, Qt::LeftButton);
    };
  }
  // The menus' rules for the walked state: a project open, a browser tab
  // current showing page B after page A, nothing selected in the focused
  // address box, an address on the clipboard, no snapshot saved.
  walk::TSurface MenuSurface(QAction* root) {
    walk::TSurface surface;
    surface.Name = WalkCaption(root).isEmpty() ? "(snapshot icon)" : WalkCaption(root).toStdString();
    surface.Open = OpenerOf(root);
    surface.Restore = [this] {
      Baseline();
      QApplication::clipboard()->setText("http://fake.test/walk-clipboard");
    };
    surface.ForGoodWindows = {"main menu", "encoding menu"};
    const std::string unused = "no snapshot is saved in this slot";
    surface.Greyed = {{"miEditCut", "nothing is selected in the focused address box"},
                      {"miEditCopy", "nothing is selected in the focused address box"},
                      {"miEditFindNext", "nothing was searched for yet"},
                      {"miViewStop", "no page is loading"},
                      {"miGoForward", "the tab has no page to go forward to"}};
    for (int slot = 1; slot <= 5; ++slot)
      surface.Greyed[QString("%1 - <Unused>").arg(slot).toStdString()] = unused;
    for (const char* last : {"miProjectLogon", "miProjectExit"}) surface.Elsewhere[last] = "walked last";
    return surface;
  }
  QToolButton* CornerButtonOf(QAction* root) {
    for (QToolButton* button : Menu().CornerBar()->findChildren<QToolButton*>())
      if ((root->menu() && button->menu() == root->menu()) || button->defaultAction() == root) return button;
    return nullptr;
  }
};

void MenuWalkLive::WalkTheMenus() {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenProjectAndPages());
  // Items for the hostile pass to delete.
  if (HostileMode) ASSERT_NO_FATAL_FAILURE(MakeItems());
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

  walk::TCommandWalk walk(Desktop);
  walk.ExtraFacts = [this] { return MainWindowFacts(); };
  if (HostileMode) walk.MakeHostile(HostileWorld(*HostileMode, HostileItems(kMenuBoxes)));
  for (QAction* root : Window->menuBar()->actions())
    if (root->isVisible() && root->menu()) walk.WalkMenu(MenuSurface(root));
  // The corner bar: folder and snapshot menus, and buttons of their own.
  std::vector<QAbstractButton*> own;
  for (QAbstractButton* button : Menu().CornerBar()->findChildren<QAbstractButton*>()) {
    if (!button->isVisible()) continue;
    auto* tool = qobject_cast<QToolButton*>(button);
    QAction* action = tool ? tool->defaultAction() : nullptr;
    if (tool && tool->menu())
      walk.WalkMenu(MenuSurface(tool->menu()->menuAction()));
    else if (action && action->menu())
      walk.WalkMenu(MenuSurface(action));
    else
      own.push_back(button);
  }
  walk::TSurface corner;
  corner.Name = "(corner bar)";
  corner.Restore = [this] { Baseline(); };
  corner.Elsewhere["miCloseButton"] = "walked last";
  walk.WalkButtons(corner, [&] { return own; });
  if (!HostileMode) EXPECT_GE(walk.Outcomes.size(), 80u) << "the walk reached the whole menu bar";

  // Last the items that end the session or close things for good.
  walk.WalkAction("(corner bar) > Close", [this] { Baseline(); }, [this] {
    if (QAbstractButton* close = Menu().CornerBar()->findChild<QAbstractButton*>("miCloseButton"))
      QTest::mouseClick(close, Qt::LeftButton);
  });
  for (const char* last : {"miProjectLogon", "miProjectExit"}) {
    if (!Window || !Window->isVisible()) break;
    walk::TSurface project = MenuSurface(Menu().Menu("miProject")->menuAction());
    project.Elsewhere.clear();
    QAction* item = Menu().Item(last);
    walk.WalkAction("Project > " + WalkCaption(item).toStdString(), [this] { Baseline(); }, [&] {
      walk::WithPopup(project.Open, [&](QMenu* menu) {
        if (walk::Highlight(menu, item)) QTest::keyClick(menu, Qt::Key_Return);
      });
    });
  }
  if (HostileMode) {
    ExpectHostileWalk(walk, "MENU WALK");
  } else {
    walk::ExpectOnlyAwaitedProblems(walk, "MENU WALK", kAwaitedMenuItems);
    walk::ExpectBoxedItemsListed(walk, kMenuBoxes);
  }
  if (Window) FreeComposers(*Window);
}

using MenuWalkHostileLive = THostileWalkTest<MenuWalkLive>;

}  // namespace

TEST_F(MenuWalkLive, EveryItemIsGreyedByARuleOrForGoodOrDoesSomethingOneCanSee) { WalkTheMenus(); }

TEST_P(MenuWalkHostileLive, EveryItemThatOpensABox) { WalkTheMenus(); }

INSTANTIATE_TEST_SUITE_P(Hostile, MenuWalkHostileLive, testing::ValuesIn(kHostileModes), HostileTestName);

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
  EXPECT_EQ(Menu().Item("miProjectLogon")->statusTip(), "Login to Project Corehall");
}

// Resting on an item tells in the status bar what it does: the arrow keys
// in the open menu, the pointer on the corner's "Hide".
TEST_F(MenuInputLive, ItemsTellWhatTheyDoInTheStatusBarWhileHighlighted) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenProjectAndPages());
  auto statusText = [&] {
    return Window->Chrome()->StatusBar().Panels().Items(TBrowserStatusPanels::kStatusText).Text().toStdString();
  };
  struct THintCase {
    const char* Menu;
    const char* Item;
    const char* Hint;
  };
  const THintCase cases[] = {
      {"miProject", "miProjectNew", "Create a new project"},
      {"miEdit", "miEditDocumentEditor", "Edit a selected project document, or create one if none selected"},
      {"miView", "miViewProjectPage",
       "Show or hide the project page document for current project (create a project page if one does not exist)"},
      {"miView", "miViewStickyNotes", "Show or hide to-do task sticky notes"},
      {"miView", "miHelpSkin", "Select from the available skins"},
      {"miTools", "miProjectEncryptFiles", "Create and share encrypted HTML files"},
      {"miTools", "miViewTimeCheck", "Synchronize your PC clock with an internet Time Server"},
      {"miTools", "miToolsPathferret", "Start a new Pathferret search or review existing search results"},
  };
  for (const THintCase& c : cases) {
    std::string shown = "(not highlighted)";
    WithItem(Root(c.Menu), {}, c.Item, [&](QMenu* menu, QAction* item) {
      if (!Highlight(menu, item)) return;
      ProcessMessagesUntil([&] { return statusText() == c.Hint; }, kLoggedOnWaitMs);
      shown = statusText();
    });
    EXPECT_EQ(shown, c.Hint) << c.Item;
  }
  auto* hide = Menu().CornerBar()->findChild<QToolButton*>("miHideButton");
  ASSERT_NE(hide, nullptr);
  QTest::mouseMove(hide, hide->rect().center());
  EXPECT_TRUE(ProcessMessagesUntil(
      [&] { return statusText() == "Toggle to show or hide the Project Status Block"; }, kLoggedOnWaitMs))
      << statusText();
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


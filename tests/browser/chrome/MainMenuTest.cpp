// The menu bar built from its table: order, captions, shortcuts and form
// flags; the corner bar; the etched divider and the close button drawn
// pixel by pixel; shortcuts of hidden items.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include "MenuTestFakes.h"
#include "browser/chrome/MenuBarPainting.h"

namespace {

// Comparing the object names as one list checks the order and the completeness of a menu in a
// single step.
QStringList ActionNames(const QList<QAction*>& actions) {
  QStringList names;
  for (QAction* action : actions) names << action->objectName();
  return names;
}

}  // namespace

TEST(MainMenu, BarAndProjectMenuInTheFormsOrder) {
  TMenuBench bench;
  // Items such as miFavorites and miClose are missing here because they live in the corner bar at
  // the right, checked further down.
  EXPECT_EQ(ActionNames(bench.Bar->actions()),
            QStringList({"miProject", "miEdit", "miView", "miGo", "miTools", "miWindows", "miHelp"}));
  EXPECT_EQ(ActionNames(bench.Menu.Menu("miProject")->actions()),
            QStringList({"miProjectLogon", "miProjectSep4", "miProjectNew", "miProjectNewProject",
                         "miProjectSelectProject", "miProjectProperties", "miProjectSep8",
                         "miProjectAddToProjectBookmarks", "miProjectAddToTemporaryOtherBookmarks",
                         "miProjectAddToDoItem", "miProjectAddToTour", "miProjectBlockthisURL",
                         "miProjectSaveAsResource", "miProjectSaveAs", "miProjectImport", "miProjectExport",
                         "miProjectViewBriefcase", "miProjectNewWindow", "miProjectCloseWindow", "miProjectPageSetup",
                         "miProjectPrint", "miProjectPrintPreview", "miProjectSend", "miProjectWorkOffline",
                         "miProjectExit"}));
  EXPECT_EQ(ActionNames(bench.Menu.Menu("miGo")->actions()),
            QStringList({"miGoForward", "miGoBack", "miGoHome", "miGoStartPage", "miGoSearch", "miGoProductWebsite",
                         "miGoMail", "miGoNews", "miGoNextTab", "miGoPrevTab"}));
  // A separator is an action with a name like the others, which is why it appears in the lists
  // above.
  EXPECT_TRUE(bench.Item("miProjectSep4")->isSeparator());
  // The three browser-command items follow the text size, the favourite leads its menu.
  const QList<QAction*> view = bench.Menu.Menu("miView")->actions();
  EXPECT_EQ(ActionNames(view.mid(0, 4)),
            QStringList({"miViewFont", "miViewEncoding", "miViewSource", "miViewPageProperties"}));
  EXPECT_EQ(bench.Menu.Menu("miFavorites")->actions().value(0)->objectName(), "miFavoritesAdd");
  EXPECT_EQ(ActionNames(bench.Menu.Menu("miProjectSend")->actions()),
            QStringList({"miProjectEmailPage", "miProjectEmailLink", "miSendEmail"}));
}

TEST(MainMenu, GoAndUrlButtonMenus) {
  TMenuBench bench;
  // This menu is built and its items work, but it is not part of the bar.
  EXPECT_FALSE(bench.Bar->actions().contains(bench.Menu.Menu("menuGo2")->menuAction()));
  EXPECT_EQ(ActionNames(bench.Menu.Menu("menuUrlGo")->actions()),
            QStringList({"miUrlGoHomePage", "miUrlGoStartPage", "miUrlGoBlankPage", "miUrlGoURL", "miUrlGoClipboardURL",
                         "miUrlGoProductWebsite"}));
  // The three ways to the product's site are named after it.
  for (const char* name : {"miGoProductWebsite", "miGo2ProductWebsite", "miUrlGoProductWebsite"})
    EXPECT_EQ(bench.Item(name)->text(), "Corvallumen Browser Website") << name;
  bench.Item("miGo2EmptyPage")->trigger();
  bench.Item("miUrlGoURL")->trigger();
  bench.Item("miGo2ProductWebsite")->trigger();
  // The frame records its calls as text, so this checks the addresses, the two flags and the order
  // of the three triggers together.
  EXPECT_EQ(bench.Frame.Calls, (std::vector<std::string>{"GoUrl about:blank 0 0", "GoUrl http://127.0.0.1/typed 1 0",
                                                         "GoUrl http://127.0.0.1/product/ 0 0"}));
  QWidget button(&bench.Window);
  button.setGeometry(30, 40, 60, 22);
  // The menu opens at the lower left corner of the button: x stays 30 and y is 40 + 22 = 62,
  // turned into screen coordinates.
  EXPECT_EQ(TMainMenu::UrlMenuPosition(&button), bench.Window.mapToGlobal(QPoint(30, 62)));
}

TEST(MainMenu, CaptionsShortcutsAndFormFlags) {
  struct TCase {
    const char* name;
    const char* caption;
    QKeySequence shortcut;
    bool visible, enabled;
  };
  // The last column is the item's own enabled flag, not what Qt reports. "Next Tab", for instance,
  // is enabled but hidden, so the loop expects isEnabled to be false for it.
  const TCase cases[] = {
      {"miProjectSelectProject", "Project &Manager...", QKeySequence("Ctrl+O"), true, true},
      {"miProjectCloseWindow", "&Close Window", QKeySequence("Ctrl+F4"), true, false},
      {"miProjectNewWindow", "&New Window", QKeySequence("Ctrl+N"), true, true},
      {"miProjectEmailPage", "&Page By Email...", QKeySequence(), false, true},
      {"miEditCut", "Cut", QKeySequence("Ctrl+X"), true, false},
      {"miEditSelectAll", "Select All", QKeySequence("Ctrl+A"), true, false},
      {"miEditFindNext", "Find Next", QKeySequence(Qt::Key_F3), true, true},
      {"miViewFullscreen", "&Full Screen", QKeySequence(Qt::Key_F11), true, true},
      {"miViewStop", "&Stop", QKeySequence(Qt::Key_Escape), true, true},
      {"miViewRefresh", "&Refresh", QKeySequence(Qt::Key_F5), true, true},
      {"miViewNormalRefresh", "Normal Refresh", QKeySequence("Ctrl+R"), false, true},
      {"miViewFullRefresh", "Full Refresh", QKeySequence("Ctrl+F5"), false, true},
      {"miViewHistory", "&Roamrecorder...", QKeySequence("Ctrl+T"), true, true},
      {"miGoForward", "&Forward", QKeySequence(Qt::ALT | Qt::Key_Right), true, true},
      {"miGoBack", "&Back", QKeySequence(Qt::ALT | Qt::Key_Left), true, true},
      {"miGoSearch", "S&earch the Web", QKeySequence("Ctrl+E"), false, true},
      {"miGoNextTab", "Next Tab", QKeySequence(Qt::CTRL | Qt::Key_Tab), false, true},
      {"miGoPrevTab", "Prev Tab", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), false, true},
      {"miHelpContext", "Help &Context", QKeySequence(Qt::Key_F1), false, true},
      {"miViewAdministration", "A&dministration...", QKeySequence(), true, true},
      {"miFavoritesAdd", "&Add to Favorites...", QKeySequence(), true, true},
      {"miClose", "Close", QKeySequence(), true, true},
  };
  TMenuBench bench;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    QAction* item = bench.Item(c.name);
    // Stops at a wrong name, since the checks that follow go through the pointer; the trace above
    // says which row it was.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), c.caption);
    EXPECT_EQ(item->shortcut(), c.shortcut);
    EXPECT_EQ(item->isVisible(), c.visible);
    // A hidden action always reads as disabled.
    EXPECT_EQ(item->isEnabled(), c.visible && c.enabled);
  }
  EXPECT_TRUE(bench.Item("miProjectWorkOffline")->isCheckable());
}

TEST(MainMenu, RightHandItemsSitInTheCornerBarInOrder) {
  TMenuBench bench;
  QWidget* corner = bench.Bar->cornerWidget(Qt::TopRightCorner);
  ASSERT_EQ(corner, bench.Menu.CornerBar());
  QStringList names;
  // Direct children are enough, as a deeper search would also bring in widgets inside the buttons.
  // Qt lists children in the order they were added, so the names also show the order of creation.
  for (QWidget* child : corner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) names << child->objectName();
  EXPECT_EQ(names, QStringList({"miDiv1Button", "miWebSearchButton", "miFavoritesButton", "miLinksButton",
                                "miOfficeButton", "miSnapshotButton", "miDiv2Button", "miHideButton",
                                "miCloseButton"}));
  for (const char* name : {"miDiv1", "miFavorites", "miClose"})
    EXPECT_FALSE(bench.Bar->actions().contains(bench.Item(name))) << name;
  // The folder menus open from their buttons.
  auto* office = corner->findChild<QToolButton*>("miOfficeButton");
  ASSERT_NE(office, nullptr);
  // The button shares the very menu object that the main menu holds, so an item changed there
  // changes here as well.
  EXPECT_EQ(office->menu(), bench.Menu.Menu("miOffice"));
  EXPECT_EQ(ActionNames(office->menu()->actions()), QStringList({"miOfficeOrganize", "miOfficeMail", "miOfficeNews"}));
}

TEST(MainMenu, DividerIsAnEtchedGroove) {
  // A 9 x 12 item: x = 4, top 0, bottom 12 (exclusive).
  QImage image(9, 12, QImage::Format_RGB32);
  // A white ground in neither of the two line colours, so that a pixel the drawing leaves alone
  // can be told apart.
  image.fill(Qt::white);
  {
    // The painter lives in a block of its own, so it has finished with the image before the pixels
    // are read.
    QPainter painter(&image);
    DrawMenuDivider(painter, QRect(0, 0, 9, 12), Qt::red, Qt::blue);
  }
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 9; ++x) {
      // The rules below do not overlap, so their order does not matter. Together they frame x 3 to
      // 5 and y 1 to 11, and the middle column stays white from y 2 to 10.
      QRgb expected = white;
      if (x == 3 && y >= 1 && y <= 10) expected = red;   // up the left
      if (y == 1 && x == 4) expected = red;              // over the top
      if (x == 5 && y >= 1 && y <= 10) expected = blue;  // down the right
      if (y == 11 && x >= 3 && x <= 5) expected = blue;  // back along the bottom
      EXPECT_EQ(image.pixel(x, y), expected) << "at " << x << "," << y;
    }
  }
}

TEST(MainMenu, CloseButtonRectangleAndLooks) {
  // Item (100, 0) 30 x 20, button size 18: left = 130 - 18, right 2 in, top/bottom 1 in.
  EXPECT_EQ(MenuCloseButtonRect(QRect(100, 0, 30, 20), 18, 18), QRect(QPoint(112, 1), QPoint(127, 16)));
  struct TLookCase {
    bool enabled, selected, hot;
    TMenuCloseLook look;
  };
  // The rows fix the precedence: disabled wins over selected and hot, and selected wins over hot.
  const TLookCase looks[] = {{false, true, true, TMenuCloseLook::Disabled},
                             {true, true, true, TMenuCloseLook::Pressed},
                             {true, false, true, TMenuCloseLook::Hot},
                             {true, false, false, TMenuCloseLook::Normal}};
  for (const TLookCase& c : looks) EXPECT_EQ(MenuCloseLookOf(c.enabled, c.selected, c.hot), c.look);

  // Each look draws differently: the disabled cross is greyed, the pressed
  // one sits a pixel lower and to the right, the hot one on the highlight.
  QPalette palette;
  // Each colour that is checked is set here, so the desktop's theme cannot change the result.
  palette.setColor(QPalette::Button, Qt::lightGray);
  palette.setColor(QPalette::ButtonText, Qt::black);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::gray);
  palette.setColor(QPalette::Highlight, Qt::darkBlue);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  // Gives each look a fresh white image of the same size, so that equal coordinates can be
  // compared between looks.
  auto draw = [&](TMenuCloseLook look) {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawMenuCloseButton(painter, QRect(0, 0, 20, 20), look, palette);
    return image;
  };
  const QImage normal = draw(TMenuCloseLook::Normal), pressed = draw(TMenuCloseLook::Pressed),
               hot = draw(TMenuCloseLook::Hot), disabled = draw(TMenuCloseLook::Disabled);
  // Near the middle of the square the strokes of the cross meet, so this pixel has the colour of
  // the cross in each look.
  EXPECT_EQ(normal.pixel(10, 10), qRgb(0, 0, 0));
  EXPECT_EQ(disabled.pixel(10, 10), QColor(Qt::gray).rgb());
  EXPECT_EQ(hot.pixel(10, 10), qRgb(255, 255, 255));
  // Far to the left and outside the cross, this pixel shows the ground behind it.
  EXPECT_EQ(hot.pixel(2, 10), QColor(Qt::darkBlue).rgb());
  EXPECT_EQ(normal.pixel(5, 5), qRgb(0, 0, 0));
  // The shift by one pixel uncovers (5, 5), which the normal cross paints black, and the same
  // stroke is found at (6, 6).
  EXPECT_NE(pressed.pixel(5, 5), qRgb(0, 0, 0));
  EXPECT_EQ(pressed.pixel(6, 6), qRgb(0, 0, 0));
}

TEST(MainMenu, CloseButtonFollowsItsItemAndClosesTheTab) {
  TMenuBench bench;
  TMenuCloseButton* button = bench.Menu.CloseButton();
  ASSERT_NE(button, nullptr);
  // The test changes the action and not the button, so the look has to come from the item each
  // time.
  bench.Item("miClose")->setEnabled(false);
  EXPECT_EQ(button->Look(), TMenuCloseLook::Disabled);
  bench.Item("miClose")->setEnabled(true);
  EXPECT_EQ(button->Look(), TMenuCloseLook::Normal);
  button->click();
  // The click goes through the item to the frame, and one entry shows that it closes once.
  EXPECT_EQ(bench.Frame.Calls, std::vector<std::string>{"CloseWindow"});
}

TEST(MainMenu, ShortcutsOfHiddenItemsReachTheWindow) {
  TMenuBench bench;
  // Qt does not fire the shortcut of a hidden action, so the keys of hidden items need this link
  // to the window.
  bench.Menu.AttachShortcutsTo(&bench.Window);
  bench.Window.show();
  bench.Window.activateWindow();
  // Qt matches shortcuts against the active window, so keys sent before it is active could be
  // lost.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&bench.Window));
  QTest::keyClick(&bench.Window, Qt::Key_R, Qt::ControlModifier);      // hidden "Normal Refresh"
  QTest::keyClick(&bench.Window, Qt::Key_F5);                          // "&Refresh"
  QTest::keyClick(&bench.Window, Qt::Key_Left, Qt::AltModifier);       // "&Back"
  // Turns off the plain F5 item alone; Ctrl+F5 belongs to another action and must go on working.
  bench.Item("miViewRefresh")->setEnabled(false);
  QTest::keyClick(&bench.Window, Qt::Key_F5);                          // disabled: nothing
  QTest::keyClick(&bench.Window, Qt::Key_F5, Qt::ControlModifier);     // hidden "Full Refresh"
  // Five keys give four calls: the second F5 met a disabled item and left no entry, not even one
  // from a different refresh command.
  EXPECT_EQ(bench.Frame.Calls, (std::vector<std::string>{"NormalRefresh", "Refresh", "GoBack", "CompleteRefresh"}));
}

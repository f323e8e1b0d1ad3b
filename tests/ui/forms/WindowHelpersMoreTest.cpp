// The window helpers for paths, pictures, controls, menus and message dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"

namespace fs = std::filesystem;

// Paths that lead to the same file are equal, whether through a symlink or a "." step. Two paths
// that cannot be resolved are equal too, whatever their text. If just one cannot be resolved the
// result is -1 in either order, so only two existing paths give a real ordering, as a and b do
// with -1 and 1.
TEST(WindowHelpersMore, CompareShellPathsOnCanonicalPaths) {
  char buf[] = "/tmp/cvshell-XXXXXX";
  // mkdtemp writes the final name over the X characters, so buf has to be a writable array.
  ASSERT_NE(mkdtemp(buf), nullptr);
  const fs::path dir(buf);
  std::ofstream(dir / "a.txt") << "a";
  std::ofstream(dir / "b.txt") << "b";
  fs::create_symlink(dir / "a.txt", dir / "link.txt");
  const std::string a = (dir / "a.txt").string(), b = (dir / "b.txt").string();
  const std::string link = (dir / "link.txt").string(), dotted = (dir / "." / "a.txt").string();
  const std::string missing = (dir / "gone.txt").string();
  struct Case {
    std::string X, Y;
    int Expected;
  } cases[] = {
      {a, link, 0},  {a, dotted, 0}, {"", "", 0},       {missing, missing + "2", 0},
      {a, "", -1},   {"", a, -1},    {missing, a, -1},  {a, missing, -1},
      {a, b, -1},    {b, a, 1},      {a, a, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareShellPaths(c.X, c.Y), c.Expected) << c.X << " | " << c.Y;
  fs::remove_all(dir);
}

TEST(WindowHelpersMore, IconToBitmapsGivesColourAndMask) {
  QImage picture(8, 8, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  // Columns 0 to 3 become opaque and 4 to 7 stay transparent, so the probes at x = 1 and x = 6 see
  // one of each.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) picture.setPixel(x, y, qRgba(200, 10, 20, 255));
  QImage colour, mask;
  ASSERT_TRUE(IconToBitmaps(QIcon(QPixmap::fromImage(picture)), colour, mask));
  ASSERT_EQ(colour.size(), QSize(8, 8));
  ASSERT_EQ(mask.size(), QSize(8, 8));
  EXPECT_FALSE(colour.hasAlphaChannel());
  EXPECT_EQ(mask.depth(), 1);
  EXPECT_EQ(colour.pixel(1, 1), qRgb(200, 10, 20));
  EXPECT_EQ(mask.pixelIndex(1, 1), 0);  // opaque
  EXPECT_EQ(mask.pixelIndex(6, 1), 1);  // transparent

  // Both images still hold the first result here, so the null checks below show that a failed
  // conversion clears them.
  EXPECT_FALSE(IconToBitmaps(QIcon(), colour, mask));
  EXPECT_TRUE(colour.isNull());
  EXPECT_TRUE(mask.isNull());
}

TEST(WindowHelpersMore, WebPaletteIsEmpty) { EXPECT_TRUE(WebPalette().empty()); }

TEST(WindowHelpersMore, EnableControlColoursEditsCombosAndLists) {
  QWidget form;
  auto* edit = new QLineEdit(&form);
  auto* combo = new QComboBox(&form);
  auto* list = new QListWidget(&form);
  auto* button = new QPushButton("Go", &form);
  const QColor window = QApplication::palette().color(QPalette::Base);
  const QColor face = QApplication::palette().color(QPalette::Button);
  // If the theme gave both roles the same colour, the checks below could not tell an enabled
  // background from a disabled one.
  ASSERT_NE(window, face);
  // The casts give the list a single element type, which three different pointer types would not.
  for (QWidget* control : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo), static_cast<QWidget*>(list)}) {
    EnableControl(control, false);
    EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(control->palette().color(QPalette::Disabled, QPalette::Base), face) << control->metaObject()->className();
    EnableControl(control, true);
    EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(control->palette().color(QPalette::Active, QPalette::Base), window);
  }
  // A button is none of the three coloured kinds: its enabled state changes, but its palette must
  // stay the application's.
  EnableControl(button, false);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->palette(), QApplication::palette(button));  // no colours of its own
  EnableControl(nullptr, true);                                 // nothing happens
}

namespace {

// A menu with every property the cloning copies: "Open" (tag 5, hint,
// shortcut, group 2, disabled, checked, icon, the default), a hidden radio
// item, a separator, and a submenu holding one item.
struct TSourceMenu {
  // Owner has to come before Menu. Members are destroyed in reverse order, so the menu leaves its
  // parent first; the other way round Owner would delete a member as its child.
  QWidget Owner;
  QMenu Menu{&Owner};
  QAction* Open;
  QAction* Radio;
  QAction* Deep;
  int Triggered = 0;
  TSourceMenu() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    Open = Menu.addAction(QIcon(pixmap), "&Open");
    Open->setStatusTip("Opens a file");
    Open->setShortcut(QKeySequence("Ctrl+O"));
    Open->setCheckable(true);
    Open->setChecked(true);
    Open->setEnabled(false);
    Open->setProperty(kMenuTagProperty, 5);
    Open->setProperty(kGroupIndexProperty, 2);
    // The count sits on the source item, so it rises for a clone only if the clone carries the
    // source's handler.
    QObject::connect(Open, &QAction::triggered, [this] { ++Triggered; });
    Menu.setDefaultAction(Open);
    Radio = Menu.addAction("Radio");
    Radio->setProperty(kRadioItemProperty, true);
    Radio->setVisible(false);
    Menu.addSeparator();
    QMenu* sub = Menu.addMenu("More");
    Deep = sub->addAction("Deep");
    Deep->setProperty(kMenuTagProperty, 9);
  }
};

}  // namespace

TEST(WindowHelpersMore, CloneMenuItemCopiesWhatTheFlagsSay) {
  TSourceMenu source;
  QObject owner;
  // With no flags the clone takes text, hint, shortcut and group index. Tag, handler, enabled
  // state, check and icon each need their flag, and without it the clone keeps the defaults of a
  // new action.
  QAction* plain = CloneMenuItem(&owner, source.Open, 0);
  EXPECT_EQ(plain->parent(), &owner);
  EXPECT_EQ(plain->text(), "&Open");
  EXPECT_EQ(plain->statusTip(), "Opens a file");
  EXPECT_EQ(plain->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(plain->property(kGroupIndexProperty).toInt(), 3);  // group index + 1
  EXPECT_FALSE(plain->property(kMenuTagProperty).isValid());
  EXPECT_TRUE(plain->isEnabled());
  EXPECT_FALSE(plain->isChecked());
  EXPECT_TRUE(plain->icon().isNull());
  plain->trigger();
  EXPECT_EQ(source.Triggered, 0);

  QAction* full = CloneMenuItem(&owner, source.Open, cmfTag | cmfHandler | cmfEnabled | cmfChecked | cmfImage);
  EXPECT_EQ(full->property(kMenuTagProperty).toInt(), 5);
  EXPECT_FALSE(full->isEnabled());
  EXPECT_TRUE(full->isChecked());
  EXPECT_FALSE(full->icon().isNull());
  // A disabled action does not trigger, and cmfEnabled copied the disabled state, so the clone
  // must be enabled before the handler can be tried.
  full->setEnabled(true);
  full->trigger();
  EXPECT_EQ(source.Triggered, 1);
  // Triggering toggles a checkable action, so the clone lost its check above while the source must
  // keep its own.
  EXPECT_TRUE(source.Open->isChecked());  // the item's own state is untouched

  // The radio mark and the hidden state are copied even with no flags.
  QAction* radio = CloneMenuItem(&owner, source.Radio, 0);
  EXPECT_TRUE(radio->property(kRadioItemProperty).toBool());
  EXPECT_FALSE(radio->isVisible());
  EXPECT_FALSE(radio->property(kGroupIndexProperty).isValid());  // group 0 stays 0
}

TEST(WindowHelpersMore, ClonePopupMenuCopiesTheTreeIntoANewOrGivenMenu) {
  TSourceMenu source;
  QWidget form;
  QMenu* copy = ClonePopupMenu(&form, &source.Menu, nullptr, cmfTag | cmfDefault | cmfImage);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent(), &form);
  const QList<QAction*> items = copy->actions();
  // Open, Radio, the separator and More: the hidden item is copied and counted as well.
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0]->text(), "&Open");
  EXPECT_EQ(copy->defaultAction(), items[0]);
  EXPECT_FALSE(items[0]->icon().isNull());
  EXPECT_TRUE(items[2]->isSeparator());
  ASSERT_NE(items[3]->menu(), nullptr);
  ASSERT_EQ(items[3]->menu()->actions().size(), 1);
  EXPECT_EQ(items[3]->menu()->actions()[0]->text(), "Deep");
  // The flags reach into submenus: Deep keeps its tag 9 because cmfTag was given for the whole
  // tree.
  EXPECT_EQ(items[3]->menu()->actions()[0]->property(kMenuTagProperty).toInt(), 9);

  QMenu given;
  given.addAction("Already there");
  EXPECT_EQ(ClonePopupMenu(nullptr, &source.Menu, &given, cmfFillTarget), &given);
  // One item was there before and the four clones are added to it, so 1 + 4 = 5. The given menu is
  // filled, not emptied first.
  EXPECT_EQ(given.actions().size(), 5);
  EXPECT_EQ(given.defaultAction(), nullptr);  // without cmfDefault

  // Without a form the new menu belongs to the source menu's owner.
  std::unique_ptr<QMenu> orphan(ClonePopupMenu(nullptr, &source.Menu, nullptr, 0));
  EXPECT_EQ(orphan->parent(), &source.Owner);
  orphan.release();  // the owner frees it
}

TEST(WindowHelpersMore, DialogButtonCaptionAndControlOfAMessageForm) {
  QMainWindow main;
  SetMainForm(&main);
  TMessageForm box("Keep the changes?", TMsgDlgType::Confirmation,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  SetDialogButtonCaption(&box, 0, "First");
  SetDialogButtonCaption(&box, 2, "Last");
  SetDialogButtonCaption(&box, 3, "Nothing");  // beyond the buttons: nothing happens
  // The box is shown before the positions are read, because the layout places the buttons only
  // then.
  box.show();
  QList<QAbstractButton*> buttons = box.buttons();
  ASSERT_EQ(buttons.size(), 3);
  // The order of buttons() need not be the order on screen, so they are sorted by their x position
  // within the box. Caption index 0 must then be the leftmost button and index 2 the rightmost.
  std::sort(buttons.begin(), buttons.end(), [&](QAbstractButton* l, QAbstractButton* r) {
    return l->mapTo(&box, QPoint()).x() < r->mapTo(&box, QPoint()).x();
  });
  EXPECT_EQ(buttons.front()->text(), "First");
  EXPECT_EQ(buttons.back()->text(), "Last");
  box.hide();

  // The search goes by type: a message form without a check box yields null, and so does a null
  // form.
  EXPECT_EQ(FindDialogControl<QCheckBox>(&box), nullptr);
  EXPECT_NE(FindDialogControl<QDialogButtonBox>(&box), nullptr);
  EXPECT_NE(FindDialogControl<QPushButton>(&box), nullptr);
  EXPECT_EQ(FindDialogControl<QLabel>(nullptr), nullptr);
  // The main form is a local here, so it must be unregistered before it is destroyed.
  SetMainForm(nullptr);
}

TEST(WindowHelpersMore, MessageDlgWithCheckReturnsTheCheckBoxState) {
  QMainWindow main;
  SetMainForm(&main);
  // Both starting states are tried, since a single one could not tell a returned state from a
  // fixed value.
  for (bool start : {true, false}) {
    bool checked = start;
    // The script has to be in place before the call below, which blocks until the dialog closes.
    // It runs during that call, so its references to the loop's locals are still valid. Both
    // returns are cast to int because a lambda needs one return type.
    AnswerNextModal([&](QDialog& form) {
      QCheckBox* check = FindDialogControl<QCheckBox>(&form);
      EXPECT_NE(check, nullptr);
      if (!check) return int(QMessageBox::Cancel);
      EXPECT_EQ(check->text(), "Do not ask again");
      EXPECT_EQ(check->isChecked(), start);
      EXPECT_EQ(form.windowTitle(), "Corvallumen Browser");
      check->setChecked(!start);
      return int(QMessageBox::Yes);
    });
    EXPECT_EQ(MessageDlgWithCheck("Close the tab?", "Do not ask again", TMsgDlgType::Confirmation, checked, kNoHelpContext,
                                  QMessageBox::Yes | QMessageBox::No),
              QMessageBox::Yes);
    // The parameter works both ways: it sets the box at the start and receives the user's choice,
    // here the opposite.
    EXPECT_EQ(checked, !start);
  }
  SetMainForm(nullptr);
}

TEST(WindowHelpersMore, AddIfAssignedSkipsNull) {
  int a = 1, b = 2;
  std::vector<int*> list;
  AddIfAssigned(&a, list);
  // The cast gives the null pointer the element type of the list.
  AddIfAssigned(static_cast<int*>(nullptr), list);
  AddIfAssigned(&b, list);
  EXPECT_EQ(list, (std::vector<int*>{&a, &b}));
}

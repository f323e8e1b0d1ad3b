/*
 * Checks the tab strip at two levels: the plain functions that work out a tab's colours, icon,
 * button rectangles and menu captions, and a shown strip that is clicked and grabbed. StripFixture
 * joins the strip to StripTabs, which answers its questions about tabs and records the calls it
 * makes back, so most click tests compare that list of calls. The strip's own tabs and the list in
 * StripTabs are matched by index and must change together. History menus are answered by a
 * callback and not by hand. The last test covers the address box's list of earlier URLs, which
 * needs no strip.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "browser/viewer/HtmlTabStrip.h"
#include "browser/viewer/UrlBoxHistory.h"
#include "ui/forms/FBase.h"

namespace {

// The frame as the strip sees it: tabs kept in a list, calls recorded.
struct StripTabs : ITabStripTabs {
  // Entry i describes the strip's tab i, so a test that adds or removes a tab has to do it on both
  // sides.
  std::vector<TStripTab> tabs;
  int lastBrowser = -1;
  std::vector<std::string> calls;
  std::vector<std::string> urls{"http://127.0.0.1/a", "http://127.0.0.1/b"};
  std::vector<std::string> titles{"A & B", std::string(50, 'x')};
  // Set by StripFixture before the first tab is added; ActivateTab and CloseTab use it without a
  // null check.
  THtmlTabStrip* strip = nullptr;

  // at() throws on an index beyond the list, so a strip and list out of step fail at once.
  TStripTab TabAt(int index) const override { return tabs.at(index); }
  int LastBrowserTab() const override { return lastBrowser; }
  // Switches the strip as well as recording the call, so that a test can read currentIndex() after
  // a click.
  void ActivateTab(int index) override {
    calls.push_back("activate " + std::to_string(index));
    strip->setCurrentIndex(index);
  }
  // The entry goes before the strip's tab: removeTab can change the current tab and the layout,
  // and whatever is asked through TabAt then must already meet the new indices.
  void CloseTab(int index) override {
    calls.push_back("close " + std::to_string(index));
    tabs.erase(tabs.begin() + index);
    strip->removeTab(index);
  }
  // Gives the same two entries for any index. The second is current, so the first lies one step
  // back, which is offset -1.
  bool TabHistory(int, std::vector<std::string>& u, std::vector<std::string>& t, int& current) const override {
    u = urls;
    t = titles;
    current = 1;
    return true;
  }
  void TravelTo(int index, int offset) override {
    calls.push_back("travel " + std::to_string(index) + " " + std::to_string(offset));
  }
};

struct StripFixture {
  // Declared before the strip, which is built on a reference to it, and so also destroyed after
  // it.
  StripTabs tabs;
  THtmlTabStrip strip{tabs};
  std::vector<QString> menuCaptions;

  explicit StripFixture(std::vector<TStripTab> items) {
    tabs.strip = &strip;
    tabs.tabs = std::move(items);
    for (const TStripTab& tab : tabs.tabs) strip.addTab(QString::fromStdString(tab.Caption));
    strip.resize(600, 30);
    strip.show();
    QApplication::processEvents();
    // Drops whatever setting up recorded, so that a test sees just the calls its own clicks cause.
    tabs.calls.clear();
    // The menu answers by choosing its first item.
    strip.SetPopupMenu([this](QMenu& menu, const QPoint&) {
      for (QAction* action : menu.actions()) menuCaptions.push_back(action->text());
      // value(0) gives a null action for an empty menu, where indexing would run past the end.
      return menu.actions().value(0);
    });
  }
  QColor PixelAt(QPoint point) { return strip.grab().toImage().pixelColor(point); }
};

TStripTab Tab(TStripTabKind kind, std::string caption, bool history = false) {
  TStripTab tab;
  tab.Kind = kind;
  tab.Caption = std::move(caption);
  tab.HasHistory = history;
  return tab;
}

// A browser tab's caption is cyan when it is current, or when it is the last one and no browser
// tab is current. Not yet viewed turns it yellow, and busy as well turns it red. An icon of -1
// means none.
TEST(TabStripLook, ColoursAndIconsPerTabKind) {
  TStripTab browser = Tab(TStripTabKind::Browser, "b");
  TStripTab unviewed = browser;
  unviewed.Viewed = false;
  TStripTab busyUnviewed = unviewed;
  busyUnviewed.Busy = true;
  TStripTab flagged = browser;
  // Both bits are set, 0x20 and 0x10, so the row shows which one decides: icon 1 and not the 0
  // that 0x10 alone gives.
  flagged.IconFlags = 0x30;
  TStripTab flagged10 = browser;
  flagged10.IconFlags = 0x10;
  TStripTab edited = Tab(TStripTabKind::Document, "d");
  edited.EditorFlag = true;
  struct Case {
    const char* name;
    TStripTab tab;
    bool current, last, browserCurrent;
    QColor background, text;
    int icon;
  } cases[] = {
      {"first page", Tab(TStripTabKind::FirstPage, "f"), true, false, false, Qt::darkGreen, Qt::white, -1},
      {"current", browser, true, false, true, Qt::black, Qt::cyan, 2},
      {"last, browser current", browser, false, true, true, Qt::black, Qt::white, 3},
      {"last, none current", browser, false, true, false, Qt::black, Qt::cyan, 3},
      {"other", browser, false, false, true, Qt::black, Qt::white, -1},
      {"not viewed", unviewed, true, false, true, Qt::black, Qt::yellow, 2},
      {"not viewed, busy", busyUnviewed, false, false, true, Qt::black, Qt::red, -1},
      {"flag 0x20 wins", flagged, true, false, true, Qt::black, Qt::cyan, 1},
      {"flag 0x10", flagged10, false, true, true, Qt::black, Qt::white, 0},
      {"document", Tab(TStripTabKind::Document, "d"), true, false, false, QColor(128, 0, 0), Qt::white, -1},
      {"document, editor flag", edited, false, false, false, QColor(128, 0, 0), Qt::white, 4},
  };
  for (const Case& c : cases) {
    const TStripTabLook look = TabLook(c.tab, c.current, c.last, c.browserCurrent);
    EXPECT_EQ(look.Background, c.background) << c.name;
    EXPECT_EQ(look.Text, c.text) << c.name;
    EXPECT_EQ(look.Icon, c.icon) << c.name;
  }
}

TEST(TabStripLook, ButtonRectanglesAndMenuCaptions) {
  const QRect tab(100, 0, 120, 24);  // right edge 219
  // With true the box starts 8 pixels left of the right edge (219 - 8 = 211) and 2 down; with
  // false 10 left (209) and 3 down.
  EXPECT_EQ(TabCloseRect(tab, true), QRect(211, 2, 8, 7));
  EXPECT_EQ(TabCloseRect(tab, false), QRect(209, 3, 8, 7));
  // The font size moves the history button down only by its top: 8 for Small, 10 for Medium, 12
  // for Large and 7 for Other.
  EXPECT_EQ(TabHistoryRect(tab, true, TTabFontSize::Small).top(), 8);
  EXPECT_EQ(TabHistoryRect(tab, false, TTabFontSize::None), QRect(209, 8, 8, 7));
  EXPECT_EQ(TabHistoryRect(tab, true, TTabFontSize::Medium).top(), 10);
  EXPECT_EQ(TabHistoryRect(tab, true, TTabFontSize::Large).top(), 12);
  EXPECT_EQ(TabHistoryRect(tab, true, TTabFontSize::Other).top(), 7);

  // A menu takes a single & as the mark of a shortcut letter, so it is doubled to be shown. The
  // limit is 38 characters: 38 stay whole, while 39 are cut to the first 38 and three dots.
  EXPECT_EQ(HistoryMenuCaption("Tom & Jerry"), "Tom && Jerry");
  EXPECT_EQ(HistoryMenuCaption(std::string(38, 'a')), QString(38, 'a'));
  EXPECT_EQ(HistoryMenuCaption(std::string(39, 'a')), QString(38, 'a') + "...");
}

TEST(HtmlTabStrip, GrabShowsEachTabsColours) {
  TStripTab unviewed = Tab(TStripTabKind::Browser, "new");
  unviewed.Viewed = false;
  StripFixture f({Tab(TStripTabKind::FirstPage, "Home"), Tab(TStripTabKind::Browser, "one"), unviewed,
                  Tab(TStripTabKind::Document, "doc")});
  f.strip.setCurrentIndex(1);
  QApplication::processEvents();
  const QImage image = f.strip.grab().toImage();
  // Sample inside each tab, away from caption and buttons.
  auto sample = [&](int index) { return image.pixelColor(f.strip.DrawRect(index).bottomLeft() + QPoint(2, -2)); };
  EXPECT_EQ(sample(0), QColor(Qt::darkGreen));
  EXPECT_EQ(sample(1), QColor(Qt::black));
  EXPECT_EQ(sample(2), QColor(Qt::black));
  EXPECT_EQ(sample(3), QColor(128, 0, 0));
  // The unviewed tab's caption is yellow somewhere, the other tab's never.
  auto hasColour = [&](int index, QColor colour) {
    const QRect r = f.strip.DrawRect(index);
    // The match is exact: blended pixels at the edges of letters don't count, so one fully
    // coloured pixel of the caption is needed.
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (image.pixelColor(x, y) == colour) return true;
    return false;
  };
  EXPECT_TRUE(hasColour(2, Qt::yellow));
  EXPECT_FALSE(hasColour(3, Qt::yellow));
  EXPECT_TRUE(hasColour(1, Qt::cyan));
  // The current tab's icon stands 4 pixels from its left edge; a plain
  // other tab has none there.
  auto iconShown = [&](int index) {
    const QRect r = f.strip.DrawRect(index);
    // A 12 by 12 square centred in height; in a tab 24 high it starts 6 pixels down.
    const QRect icon(r.left() + 4, r.top() + (r.height() - 12) / 2, 12, 12);
    // Any pixel that isn't black counts as icon, which holds just for browser tabs, as their
    // background is black.
    for (int y = icon.top(); y <= icon.bottom(); ++y)
      for (int x = icon.left(); x <= icon.right(); ++x)
        if (image.pixelColor(x, y) != QColor(Qt::black)) return true;
    return false;
  };
  EXPECT_TRUE(iconShown(1));
  EXPECT_FALSE(iconShown(2));
  EXPECT_EQ(f.strip.toolTip(), kTabStripHint);
}

// Refresh draws the strip again when, and only when, some tab would look
// other than it was drawn: every drawing of the strip composes the window.
TEST(HtmlTabStrip, RefreshDrawsAgainOnlyWhatLooksOtherwise) {
  struct TCase {
    const char* what;
    std::function<void(StripTabs&)> change;
    bool drawn;
  };
  // Busy alone changes nothing on a viewed tab, since it shows in the caption colour just while
  // the tab is not viewed. The other rows each change a colour, an icon, a button or the caption.
  const TCase cases[] = {
      {"nothing changed", [](StripTabs&) {}, false},
      {"a viewed tab gets busy", [](StripTabs& t) { t.tabs[2].Busy = true; }, false},
      {"a tab is not viewed yet", [](StripTabs& t) { t.tabs[2].Viewed = false; }, true},
      {"a tab's history begins", [](StripTabs& t) { t.tabs[2].HasHistory = true; }, true},
      {"a tab's caption", [](StripTabs& t) { t.tabs[2].Caption = "two again"; }, true},
      {"another last browser tab", [](StripTabs& t) { t.lastBrowser = 2; }, true},
      {"an icon flag", [](StripTabs& t) { t.tabs[2].IconFlags = 0x10; }, true},
  };
  for (const TCase& c : cases) {
    // A new strip for each case, so that one change doesn't carry over into the next.
    StripFixture f({Tab(TStripTabKind::FirstPage, "Home"), Tab(TStripTabKind::Browser, "one"),
                    Tab(TStripTabKind::Browser, "two")});
    f.strip.setCurrentIndex(1);
    // Draws the starting state at once and lets waiting paints run out before the filter is
    // installed; otherwise they would be counted as Refresh's.
    f.strip.repaint();
    QApplication::processEvents();
    struct TPaints : QObject {
      int Count = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        Count += event->type() == QEvent::Paint;
        // False lets the event go on to the strip, which still has to paint.
        return false;
      }
    } paints;
    f.strip.installEventFilter(&paints);
    c.change(f.tabs);
    f.strip.Refresh();
    // A repaint may come later through the event loop, so an expected one is waited for. For the
    // other cases one round of events has to pass without a paint.
    if (c.drawn) EXPECT_TRUE(QTest::qWaitFor([&] { return paints.Count > 0; })) << c.what;
    QApplication::processEvents();
    if (!c.drawn) EXPECT_EQ(paints.Count, 0) << c.what;
    f.strip.removeEventFilter(&paints);
  }
}

TEST(HtmlTabStrip, TwoItemsShowNoCloseButtonAndAClickThereSwitches) {
  StripFixture f({Tab(TStripTabKind::FirstPage, "Home"), Tab(TStripTabKind::Browser, "one")});
  EXPECT_TRUE(f.strip.CloseRect(1).isNull());
  // CloseRect is null with two tabs, so the place where the box would be is worked out directly;
  // false because tab 1 is not current.
  const QPoint where = TabCloseRect(f.strip.DrawRect(1), false).center();
  QTest::mouseClick(&f.strip, Qt::LeftButton, {}, where);
  EXPECT_EQ(f.strip.currentIndex(), 1);
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

// The close box hands the close to the frame, which asks the question the
// keys that close a tab ask too (one rule, in the frame): the strip asks
// nothing itself, and its first page never closes.
TEST(HtmlTabStrip, CloseButtonHandsTheCloseToTheFrame) {
  StripFixture f({Tab(TStripTabKind::FirstPage, "Home"), Tab(TStripTabKind::Browser, "one"),
                  Tab(TStripTabKind::Browser, "two")});
  EXPECT_TRUE(f.strip.CloseRect(0).isNull()) << "the first page never closes";
  // Taken before the click, as the tab is gone afterwards.
  const QPoint close = f.strip.CloseRect(2).center();
  AnswerNextModal(QMessageBox::No);  // would keep the tab, were a question asked here
  QTest::mouseClick(&f.strip, Qt::LeftButton, {}, close);
  // The queued answer is still there, so no question took it; clearing it also keeps it from a
  // later test.
  EXPECT_EQ(ClearModalAnswers(), 1u);
  // No "activate 2" comes first: a click on the close box doesn't switch to the tab.
  EXPECT_EQ(f.tabs.calls, std::vector<std::string>{"close 2"});
  EXPECT_EQ(f.strip.count(), 2);
}

TEST(HtmlTabStrip, HistoryButtonAndRightClickShowTheHistoryMenu) {
  StripFixture f({Tab(TStripTabKind::FirstPage, "Home"), Tab(TStripTabKind::Browser, "one", true),
                  Tab(TStripTabKind::Document, "doc")});
  EXPECT_TRUE(f.strip.HistoryRect(2).isNull());
  QTest::mouseClick(&f.strip, Qt::LeftButton, {}, f.strip.HistoryRect(1).center());
  // The tab is activated before its menu opens. The callback then picks the first entry, 0 against
  // the current 1, so the travel is -1.
  EXPECT_EQ(f.tabs.calls, (std::vector<std::string>{"activate 1", "travel 1 -1"}));
  EXPECT_EQ(f.menuCaptions, (std::vector<QString>{"A && B", QString(38, 'x') + "..."}));

  f.tabs.calls.clear();
  f.menuCaptions.clear();
  QTest::mouseClick(&f.strip, Qt::RightButton, {}, f.strip.DrawRect(2).center());
  // StripTabs would return a history for this tab too, so it is the strip that holds the menu
  // back.
  EXPECT_EQ(f.tabs.calls, std::vector<std::string>{"activate 2"}) << "a document tab has no history menu";
  EXPECT_TRUE(f.menuCaptions.empty());
}

TEST(HtmlTabStrip, HistoryMenuMarksTheCurrentEntry) {
  QMenu menu;
  // Each action's data is its distance from the current entry: 0 - 1 = -1 for the first, 2 - 1 = 1
  // for the last.
  THtmlTabStrip::FillHistoryMenu(menu, {"u0", "u1", "u2"}, {"t0", "t1", "t2"}, 1);
  ASSERT_EQ(menu.actions().size(), 3);
  EXPECT_EQ(menu.defaultAction(), menu.actions()[1]);
  EXPECT_EQ(menu.actions()[0]->data().toInt(), -1);
  EXPECT_EQ(menu.actions()[2]->data().toInt(), 1);
  EXPECT_EQ(menu.actions()[2]->toolTip(), "u2");
}

TEST(UrlBoxHistory, KeepsSixteenNewestWithoutDuplicates) {
  QComboBox box;
  box.setEditable(true);
  for (int i = 1; i <= 16; ++i) AddUrlToHistory(box, "http://127.0.0.1/" + std::to_string(i));
  EXPECT_EQ(box.count(), 16);
  // Already in the list, so it moves to the front and the count stays 16. The address ending in /1
  // remains last and is the one that /17 pushes out.
  AddUrlToHistory(box, "http://127.0.0.1/5");
  EXPECT_EQ(box.count(), 16);
  EXPECT_EQ(box.itemText(0), "http://127.0.0.1/5");
  AddUrlToHistory(box, "  ");
  AddUrlToHistory(box, "http://127.0.0.1/17");
  EXPECT_EQ(box.count(), 16);
  EXPECT_EQ(box.itemText(0), "http://127.0.0.1/17");
  EXPECT_EQ(box.findText("http://127.0.0.1/1"), -1) << "the oldest goes";
  // Exact comparison: another case is another URL.
  AddUrlToHistory(box, "HTTP://127.0.0.1/17");
  // The upper-case address went in above it as a new entry instead of replacing it.
  EXPECT_EQ(box.itemText(1), "http://127.0.0.1/17");

  std::vector<std::string> entered;
  // The spaces around the typed text are gone both in what the callback receives and in the list.
  box.setEditText("  http://127.0.0.1/typed ");
  UrlBoxSelectChange(box, [&](const std::string& url) { entered.push_back(url); });
  EXPECT_EQ(entered, std::vector<std::string>{"http://127.0.0.1/typed"});
  EXPECT_EQ(box.itemText(0), "http://127.0.0.1/typed");
}

}  // namespace

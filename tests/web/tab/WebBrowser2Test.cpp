/*
 * Runs the display browser over the fake engine: HTML handed to it is shown later, from a posted
 * message, under a URL that belongs to the control. Navigations the control did not start itself
 * are cancelled and reported to the owner's callback, and new windows need a host from the owner.
 * DisplayWindow sets the control between two line edits, so the tests can also see where the Tab
 * key takes the focus. Tests call Settle after LoadHTML, because nothing shows before events are
 * processed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "FakeBrowserEngine.h"
#include "web/tab/CWebBrowser2.h"

namespace {

// A window with a line edit on each side of the display browser.
struct DisplayWindow {
  // Declared before the window, so it is still there when the window deletes its child browser.
  TFakeEngine engine;
  QWidget window;
  QLineEdit* before;
  TWebBrowser2* browser;
  QLineEdit* after;
  std::vector<std::string> refused;

  DisplayWindow() {
    auto* layout = new QVBoxLayout(&window);
    before = new QLineEdit(&window);
    // Created between the two line edits because Qt's focus chain follows the order of creation,
    // and the Tab key test depends on it.
    browser = new TWebBrowser2(engine, &window);
    after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(browser);
    layout->addWidget(after);
    browser->SetOnBeforeNavigate2([this](TWebBrowser2&, const std::string& url) { refused.push_back(url); });
    window.show();
    QApplication::processEvents();
  }
  // The cast holds because the browser was built on TFakeEngine.
  TFakeHost& Host() { return static_cast<TFakeHost&>(browser->Host()); }
  std::vector<std::string> Shown() {
    std::vector<std::string> urls, titles;
    int current = -1;
    Host().GetEntries(urls, titles, current);
    return titles;
  }
  void Settle() {
    // Several rounds, since handling one posted message can post the next.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
};

TEST(WebBrowser2, QuickLoadsShowOnlyTheLastAndEmptyShowsNothing) {
  DisplayWindow w;
  w.browser->LoadHTML("<title>first</title>");
  w.browser->LoadHTML("<title>second</title>");
  EXPECT_TRUE(w.Shown().empty()) << "nothing shows before the posted message arrives";
  w.Settle();
  EXPECT_EQ(w.Shown(), std::vector<std::string>{"second"});
  EXPECT_EQ(w.Host().URL(), w.browser->DisplayUrl());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(w.browser->DisplayUrl().rfind("corvallumen://display/", 0), 0u);

  w.browser->LoadHTML("");
  w.Settle();
  EXPECT_EQ(w.Shown(), std::vector<std::string>{"second"});
  // An empty load between two texts does not swallow the next one.
  w.browser->LoadHTML("<title>third</title>");
  w.Settle();
  EXPECT_EQ(w.Shown().back(), "third");
}

TEST(WebBrowser2, EachControlServesItsOwnUrl) {
  TFakeEngine engine;
  TWebBrowser2 one(engine), two(engine);
  EXPECT_NE(one.DisplayUrl(), two.DisplayUrl());
}

TEST(WebBrowser2, ClickedLinkReachesTheOwnerAndIsCancelled) {
  DisplayWindow w;
  w.browser->LoadHTML("<title>note</title><a href=\"http://127.0.0.1:9/elsewhere\">link</a>");
  w.Settle();
  w.Host().SimulateLinkClick(w.Host().Frames().at(0).Id);
  w.Settle();
  EXPECT_EQ(w.refused, std::vector<std::string>{"http://127.0.0.1:9/elsewhere"});
  EXPECT_EQ(w.Host().URL(), w.browser->DisplayUrl());
  // The cancelled click has added no entry to the history.
  EXPECT_EQ(w.Shown().size(), 1u);
  // The page's own URL, asked for by anyone but the control, is refused too.
  w.Host().Navigate({w.browser->DisplayUrl(), {}, {}});
  // The count goes from 1 to 2: the URL alone does not let a navigation through.
  EXPECT_EQ(w.refused.size(), 2u);
}

TEST(WebBrowser2, NewWindowsAreRefusedUnlessTheOwnerGivesAHost) {
  DisplayWindow w;
  IBrowserHostListener& listener = *w.browser;
  EXPECT_EQ(listener.NewWindow(w.Host(), {"http://127.0.0.1:9/", true, true}), nullptr);
  w.browser->SetOnNewWindow2([&](TWebBrowser2&, const TNewWindowRequest&) { return &w.Host(); });
  EXPECT_EQ(listener.NewWindow(w.Host(), {"http://127.0.0.1:9/", true, true}), &w.Host());
}

TEST(WebBrowser2, TabAndShiftTabLeaveCtrlTabStays) {
  DisplayWindow w;
  QWidget* page = w.Host().Widget();
  page->setFocusPolicy(Qt::StrongFocus);
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QWidget* focus;  // nullptr: the page keeps it
  } cases[] = {
      {Qt::Key_Tab, Qt::NoModifier, w.after},
      {Qt::Key_Backtab, Qt::ShiftModifier, w.before},
      {Qt::Key_Tab, Qt::ControlModifier, nullptr},
      {Qt::Key_A, Qt::NoModifier, nullptr},
  };
  for (const Case& c : cases) {
    // The case before may have moved the focus to a line edit, so each one starts from the page
    // again.
    page->setFocus();
    QApplication::processEvents();
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
    QApplication::sendEvent(page, &press);
    QApplication::processEvents();
    // Asks the window for its focus widget, not the application, so the window need not be the
    // active one on the desktop.
    EXPECT_EQ(w.window.focusWidget(), c.focus ? c.focus : page) << "key " << c.key;
  }
}

TEST(WebBrowser2, NoBorderDropsTheFrame) {
  TFakeEngine engine;
  TWebBrowser2 browser(engine);
  EXPECT_NE(browser.frameShape(), QFrame::NoFrame);
  browser.SetNoBorder(true);
  EXPECT_EQ(browser.frameShape(), QFrame::NoFrame);
}

}  // namespace

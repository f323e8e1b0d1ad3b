// The address box of the assembled main window, typed into as a user does:
// key events go to the window and reach whatever has the focus, which a
// click into the box gave it. Over the scripted fake engine (no network), a
// window without a server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "ViewerFrameSupport.h"
#include "WindowTestSupport.h"
#include "browser/viewer/FHtmlViewer.h"
#include "ui/controls/CBrowserComboBox.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

constexpr const char* kStartPage = "http://127.0.0.1:9/start.html";

class AddressBoxInput : public testing::Test {
 protected:
  void SetUp() override {
    TBrowserForm::TOptions options;
    options.Engine = &Engine;
    Window = std::make_unique<TTestBrowserWindow>(false, std::move(options));
    ASSERT_TRUE(Window->Start());
    Frame().CloseBrowsers();
    // A browser tab shows the toolbar with the box, as after any page.
    Engine.AddPage(kStartPage, TFakeFrame{});
    Tab = Frame().GoUrl(kStartPage, kGoNewTab);
    ASSERT_NE(Tab, nullptr);
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Tab->URL() == kStartPage; }, 5000));
    Form().show();
    Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    ASSERT_TRUE(Box().isVisible());
  }
  void TearDown() override {
    Window.reset();
    ClearModalAnswers();
    ProcessMessages();
  }
  TBrowserForm& Form() { return *Window->Form; }
  THtmlViewerFrame& Frame() { return *Form().Viewer(); }
  TBrowserComboBox& Box() { return Frame().UrlBox(); }

  // A click into the box's edit, everything in it selected, the text typed
  // and the key pressed: all through the window, as the display sends them.
  void TypeIntoBox(const std::string& text, Qt::Key enter = Qt::Key_Return) {
    QTest::mouseClick(Box().lineEdit(), Qt::LeftButton, Qt::NoModifier, Box().lineEdit()->rect().center());
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Box().hasFocus() || Box().lineEdit()->hasFocus(); }, 3000));
    QWindow* window = Form().windowHandle();
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Delete);
    for (const QChar c : QString::fromStdString(text)) QTest::keyClick(window, c.toLatin1());
    QTest::keyClick(window, enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
  }
  // The addresses the current tab's page went to, oldest first.
  std::vector<std::string> Visited() {
    std::vector<std::string> urls, titles;
    int current = 0;
    Tab->Browser()->Host().GetEntries(urls, titles, current);
    return urls;
  }
  std::string HistoryTop() { return Box().count() ? Box().itemText(0).toStdString() : std::string(); }

  TFakeEngine Engine;  // outlives the window
  std::unique_ptr<TTestBrowserWindow> Window;
  TBrowserTabSheet* Tab = nullptr;
};

TEST_F(AddressBoxInput, ReturnOrKeypadEnterOpensTheAddressInTheCurrentTabAndKeepsItInTheHistory) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    const std::string url = "http://127.0.0.1:9/typed-" + std::to_string(int(key)) + ".html";
    Engine.AddPage(url, TFakeFrame{});
    TypeIntoBox(url, key);
    EXPECT_TRUE(ProcessMessagesUntil([&] { return Tab->URL() == url; }, 5000)) << key;
    EXPECT_EQ(Frame().CurrentBrowserTab(), Tab) << "the current tab, no new one";
    EXPECT_EQ(HistoryTop(), url);
  }
  EXPECT_EQ(Visited().size(), 3u);
}

// After Return the user moves on: to the menu bar, to the next control, to
// a dialog. The box losing the focus opens nothing again (it reloaded the
// page once per focus change before, and a dialog opened meanwhile worked
// on a page being replaced).
TEST_F(AddressBoxInput, LeavingTheBoxAfterReturnOpensNothingAgain) {
  // Two addresses typed: the second goes above the first in the history.
  std::string url;
  for (const char* name : {"first", "second"}) {
    url = std::string("http://127.0.0.1:9/typed-then-left-") + name + ".html";
    Engine.AddPage(url, TFakeFrame{});
    TypeIntoBox(url);
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Tab->URL() == url && !Tab->Browser()->Host().Busy(); }, 5000));
  }
  const size_t visited = Visited().size();
  QWindow* window = Form().windowHandle();
  const struct {
    const char* Name;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> Keys;
  } moves[] = {
      {"the menu bar opened and closed", {{Qt::Key_P, Qt::AltModifier}, {Qt::Key_Escape, {}}, {Qt::Key_Escape, {}}}},
      {"the next control", {{Qt::Key_Tab, {}}}},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(move.Name);
    QTest::mouseClick(Box().lineEdit(), Qt::LeftButton, Qt::NoModifier, Box().lineEdit()->rect().center());
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Box().lineEdit()->hasFocus(); }, 3000));
    for (const auto& [key, modifiers] : move.Keys) {
      QWidget* target = QApplication::activePopupWidget();
      if (target)
        QTest::keyClick(target, key, modifiers);
      else
        QTest::keyClick(window, key, modifiers);
      ProcessMessages();
    }
    ProcessMessages();
    EXPECT_EQ(Visited().size(), visited);
    EXPECT_EQ(Tab->URL(), url);
  }
}

// What a user may type, and what follows: the address the page goes to, or
// none, and the message shown (empty: none).
TEST_F(AddressBoxInput, TypedTextsOfEveryKindGiveAClearResult) {
  const std::string longAddress = "http://127.0.0.1:9/" + std::string(10000 - 19, 'a');
  const struct {
    const char* Name;
    std::string Typed;
    std::string Opened;   // "" when nothing opens
    std::string History;  // the history's top afterwards ("" when unchanged)
    const char* Message;
  } cases[] = {
      {"empty", "", "", "", ""},
      {"blanks only", "     ", "", "", ""},
      // The box takes at most 2048 characters of the 10,000 typed.
      {"10,000 characters", longAddress, longAddress.substr(0, 2048), longAddress.substr(0, 2048), ""},
      {"a bare word is taken as a host name", "patents", "http://patents/", "patents", ""},
      {"an absolute file path", "/tmp/walk page.html", "file:///tmp/walk%20page.html", "/tmp/walk page.html", ""},
      // The engine is asked; it runs the script in the page or refuses it.
      {"a script address", "javascript:", "javascript:", "javascript:", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string before = HistoryTop();
    const size_t visitedBefore = Visited().size();
    std::vector<std::string> asked;
    AnswerWindowBox(asked, QMessageBox::Ok);
    TypeIntoBox(c.Typed);
    if (!c.Opened.empty()) {
      EXPECT_TRUE(ProcessMessagesUntil([&] { return Tab->URL() == c.Opened; }, 5000)) << Tab->URL();
      EXPECT_EQ(HistoryTop(), c.History);
    } else {
      ProcessMessages();
      EXPECT_EQ(Visited().size(), visitedBefore);
      EXPECT_EQ(HistoryTop(), before);
    }
    const bool boxShown = ClearModalAnswers() == 0;
    EXPECT_EQ(boxShown ? asked.front() : std::string(), c.Message);
    EXPECT_TRUE(Form().isVisible());
  }
}

}  // namespace

// The application's events as the main window answers them: activation
// (hub 204), minimise and restore (0x80A1, 0x81A1 only after a minimise),
// the status tip and tooltips asked of hint providers first, and an
// exception that escaped a handler reported as 5020.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QWidget>

#include "browser/window/ApplicationEvents.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Messages.h"

namespace {

// Stands in for what the window would supply: a hub of its own, plus counters and lists that the
// callbacks write to. Those callbacks hold `this`, so a log has to be declared before the
// TApplicationEvents built from it and must outlive it.
struct TAppEventLog {
  THooks Hub{MainHubFirst, MainHubLast};
  std::vector<std::string> Events;
  std::vector<std::string> Hints;
  int Activity = 0, Restarts = 0;
  // Only the address is used here, passed with `this` to MakeHookFn.
  static inline const char kTag = 0;

  TAppEventLog() {
    // Two numbers are hooked, yet the tests also expect 0x81a1 in the log. The callback therefore
    // writes down the code it is handed, not the number it was registered under.
    for (int32_t number : {hkAppActivate, hkAppMinimize})
      Hub.AddHook(number, MakeHookFn(this, &kTag, [this](int32_t code, intptr_t data, const std::string&) {
                    Events.push_back(fmt::format("{:#x}:{}", code, data));
                  }));
  }
  // The fields are filled by position and the two counter callbacks look alike, so swapping them
  // would still compile. The activation test tells them apart by expecting 2 and 1.
  TApplicationEvents::TDeps Deps() {
    return {Hub, [this] { ++Activity; }, [this] { ++Restarts; },
            [this](const std::string& hint) { Hints.push_back(hint); }};
  }
};

class THintingPanel : public QWidget, public IHintProvider {
 public:
  using QWidget::QWidget;
  bool Answer = true;
  std::string Text = "Trail: page two";
  // The return value says whether the provider answered, and the text is separate from it: true
  // with an empty text is still an answer. The position is left as it came in.
  bool ProvideHint(const QPoint&, std::string& hint, QPoint&) override {
    if (Answer) hint = Text;
    return Answer;
  }
};

}  // namespace

TEST(ApplicationEvents, ActivationFiresTheHubAndRestartsTheResourceCheck) {
  TAppEventLog log;
  QWidget window;
  TApplicationEvents events(log.Deps(), window);
  events.Activated(true);
  events.Activated(false);
  // 0xcc is 204 in hexadecimal; the data is 1 for activated and 0 for deactivated.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"0xcc:1", "0xcc:0"}));
  EXPECT_EQ(log.Activity, 2);
  EXPECT_EQ(log.Restarts, 1);
}

TEST(ApplicationEvents, RestoreFiresOnlyAfterAMinimise) {
  const struct {
    const char* Name;
    // Applied in order to a new window, which starts in Qt::WindowNoState. Setting the state it
    // already has changes nothing in Qt, so "restore alone" goes through maximised first to get a
    // real change.
    std::vector<Qt::WindowStates> States;
    std::vector<std::string> Fired;
  } cases[] = {
      {"restore alone", {Qt::WindowMaximized, Qt::WindowNoState}, {}},
      {"minimise, restore", {Qt::WindowMinimized, Qt::WindowNoState}, {"0x80a1:0", "0x81a1:0"}},
      {"minimise, restore twice",
       {Qt::WindowMinimized, Qt::WindowNoState, Qt::WindowMaximized, Qt::WindowNoState},
       {"0x80a1:0", "0x81a1:0"}},
      {"minimised from maximised", {Qt::WindowMaximized, Qt::WindowMinimized, Qt::WindowMaximized},
       {"0x80a1:0", "0x81a1:0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppEventLog log;
    QWidget window;
    TApplicationEvents events(log.Deps(), window);
    for (Qt::WindowStates state : c.States) window.setWindowState(state);
    EXPECT_EQ(log.Events, c.Fired);
    EXPECT_FALSE(events.Minimized());
  }
  // Another window's state is not the application's.
  TAppEventLog log;
  QWidget window, other;
  TApplicationEvents events(log.Deps(), window);
  other.setWindowState(Qt::WindowMinimized);
  EXPECT_TRUE(log.Events.empty());
}

TEST(ApplicationEvents, HintsComeFromStatusTipsAndProvidersFirst) {
  TAppEventLog log;
  QWidget window;
  window.resize(200, 100);
  auto* panel = new THintingPanel(&window);
  // The button is no hint provider itself; the hint expected for it comes from its parent panel.
  auto* button = new QWidget(panel);
  button->setToolTip("Own tooltip");
  panel->setGeometry(0, 0, 200, 100);
  button->setGeometry(10, 10, 50, 20);
  window.show();
  TApplicationEvents events(log.Deps(), window);

  QStatusTipEvent tip("Opens the page");
  QCoreApplication::sendEvent(button, &tip);
  EXPECT_EQ(log.Hints, std::vector<std::string>{"Opens the page"});

  const QPoint at = button->mapToGlobal(QPoint(5, 5));
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), at);
  QCoreApplication::sendEvent(button, &help);
  EXPECT_EQ(QToolTip::text().toStdString(), "Trail: page two");
  QToolTip::hideText();
  panel->Answer = false;
  QHelpEvent again(QEvent::ToolTip, QPoint(5, 5), at);
  QCoreApplication::sendEvent(button, &again);
  EXPECT_EQ(QToolTip::text().toStdString(), "Own tooltip");
  // Qt hides a tooltip after a short delay, so the old one must be waited out or the last check
  // would still see it.
  QToolTip::hideText();
  // An answer without text shows no tooltip at all.
  ProcessMessagesUntil([] { return !QToolTip::isVisible(); }, 5000);
  panel->Answer = true;
  // Unlike the refusal above, this must not fall back to the button's own tooltip.
  panel->Text.clear();
  QHelpEvent empty(QEvent::ToolTip, QPoint(5, 5), at);
  EXPECT_TRUE(QCoreApplication::sendEvent(button, &empty)) << "answered";
  EXPECT_FALSE(QToolTip::isVisible());
}

TEST(ApplicationEvents, AnEscapedExceptionIsReportedAs5020) {
  std::vector<TDoErrorRec> reported;
  SetThreadErrorHandler([&reported](const TDoErrorRec& rec) { reported.push_back(rec); });
  ReportUnhandledException("list index out of bounds (3)");
  // The handler refers to the local vector, so it is removed before an assertion can leave the
  // test.
  SetThreadErrorHandler(nullptr);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].Code, kUnhandledExceptionError);
  EXPECT_EQ(reported[0].Text, "Unhandled Exception (list index out of bounds (3))");
}

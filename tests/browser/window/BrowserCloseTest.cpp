// Closing the main window: the close request's questions, the second pass
// and the order in which the window frees what it made.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <chrono>
#include <thread>

#include "TraceCapture.h"
#include "WindowTestSupport.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/Threads.h"
#include "core/debug.h"
#include "platform/Messages.h"
#include "server/OBrowserServer.h"
#include "server/ServerErrors.h"
#include "server/ServerSession.h"
#include "testsupport/InProcessServer.h"

namespace {

// A logged-on session from another computer, as the server lists it.
class TFarAwaySession : public IServerSession {
 public:
  // Identifies this session on the server. The value differs from zero and plays no part in what
  // the tests compare.
  uint32_t Handle() const override { return 0x7001; }
  void NotifyAsync(int32_t, int32_t, const std::string&, int32_t) override {}
  void SendMessage(int32_t, int32_t, const std::string&) override {}
  bool IsLoggedOn() const override { return true; }
  std::string UserFullName() const override { return "Alice Remote"; }
  std::string ClientComputerName() const override { return "far-pc"; }
  std::string RemoteAddress() const override { return "192.0.2.7"; }
  bool TrafficCounters(uint64_t&, uint64_t&) const override { return false; }
};

// An e-mail composer that refuses to close while its mail is unsent.
class TRefusableComposer : public QWidget {
 public:
  explicit TRefusableComposer(bool refuse) : fRefuse(refuse) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // An ignored close event makes QWidget::close() return false and leaves the widget shown,
    // which is how the composer reports its refusal to the main window.
    if (fRefuse)
      event->ignore();
    else
      event->accept();
  }

 private:
  bool fRefuse;
};

const std::string kCloseQuestion = "Close Corvallumen Browser ?";
const std::string kSmtpQuestion = "Outgoing (SMTP) Mail Server not configured - edit settings?";

}  // namespace

// Runs FormCloseQuery once per case on a fresh window. The close is allowed at once in the final
// state; otherwise the query returns false and feeds step 0x80a3 to the logic, unless the user
// answers No to the close question.
TEST(BrowserClose, QuestionsOfTheCloseRequest) {
  const struct Case {
    const char* Name;
    int State;
    bool Administrator;
    const char* Smtp;
    bool Closing;
    // Answers are queued in the order the boxes appear, and Asked holds the texts expected in that
    // same order. No to the SMTP question goes on to the close question, so that case needs two
    // answers.
    std::vector<int> Answers;
    std::vector<std::string> Asked;
    bool Closes;
    bool StepFed;
  } cases[] = {
      {"logged off closes at once", kStateFinal, true, "", false, {}, {}, true, false},
      {"administrator without SMTP", kStateLoggedOn, true, "", false, {QMessageBox::No, QMessageBox::Yes},
       {kSmtpQuestion, kCloseQuestion}, false, true},
      {"administrator with SMTP", kStateLoggedOn, true, "smtp.example", false, {QMessageBox::Yes}, {kCloseQuestion},
       false, true},
      {"not an administrator", kStateLoggedOn, false, "", false, {QMessageBox::Yes}, {kCloseQuestion}, false, true},
      {"close refused", kStateLoggedOn, false, "", false, {QMessageBox::No}, {kCloseQuestion}, false, false},
      {"second request during the log-off", 9, true, "", false, {}, {}, false, true},
      {"session manager", kStateLoggedOn, true, "", true, {}, {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestBrowserWindow window;
    ASSERT_TRUE(window.Start());
    window.Logic->RecordActivity = false;  // boxes closing move the focus
    window.Logic->State = c.State;
    window.Logic->Administrator = c.Administrator;
    window.Form->Settings().SMTPServer = c.Smtp;
    // Stands for the session manager ending the session. The request made afterwards asks nothing,
    // even of an administrator without an SMTP server.
    if (c.Closing) window.Form->TerminateRequested();
    // Drops what the start recorded, so that the comparison below sees the calls of this one
    // request.
    window.Calls.clear();
    std::vector<std::string> asked;
    for (int answer : c.Answers) AnswerWindowBox(asked, answer);
    EXPECT_EQ(window.Form->FormCloseQuery(), c.Closes);
    EXPECT_EQ(asked, c.Asked);
    // A recorded step reads "Step", event, data, text. The text is empty here, which leaves the
    // trailing blank in the expected string.
    EXPECT_EQ(window.Calls, c.StepFed ? std::vector<std::string>{"Step 0x80a3 0 "} : std::vector<std::string>{});
    // An answer left over would mean that an expected box did not open, and it would be taken by
    // the next case's first box.
    EXPECT_EQ(ClearModalAnswers(), 0u);
  }
}

TEST(BrowserClose, ARefusingComposerStopsTheClose) {
  TTestBrowserWindow window;
  // The final state asks no question of its own, so a false result below can come from the
  // composers alone.
  window.Logic->State = kStateFinal;
  auto* agrees = new TRefusableComposer(false);
  auto* refuses = new TRefusableComposer(true);
  // QPointer turns null when its widget is destroyed, so the test can see the freeing without
  // touching a dangling pointer.
  QPointer<QWidget> agreed(agrees);
  for (QWidget* w : {static_cast<QWidget*>(agrees), static_cast<QWidget*>(refuses)}) {
    w->show();
    // A first parameter of 1 puts the window on the list of extra windows; the widget itself
    // travels as an integer in the second.
    window.Form->HandleMessage(TBrowserForm::WM_EXTRA_WINDOW, 1, reinterpret_cast<intptr_t>(w));
  }
  EXPECT_FALSE(window.Form->FormCloseQuery());
  EXPECT_TRUE(agreed.isNull());  // closed and freed; it stays closed
  ASSERT_EQ(window.Form->ExtraWindows().size(), 1u);
  EXPECT_EQ(window.Form->ExtraWindows()[0], refuses);
  // The session manager's end asks no composer: its mail is discarded.
  QPointer<QWidget> refused(refuses);
  window.Form->TerminateRequested();
  // The composer still has its refusal set, yet the query now returns true and the composer is
  // freed.
  EXPECT_TRUE(window.Form->FormCloseQuery());
  EXPECT_TRUE(refused.isNull());
  EXPECT_TRUE(window.Form->ExtraWindows().empty());
}

// Goes through both passes of a close. One answer is queued for two passes, so the second has to
// get by without a question, and the single recorded step shows that it does not start another
// log-off.
TEST(BrowserClose, TheFinalStateClosesTheWindowAgain) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  window.Logic->RecordActivity = false;  // boxes closing move the focus
  window.Logic->State = kStateLoggedOn;
  window.Logic->FinishOnLogoff = true;
  window.Form->show();
  std::vector<std::string> asked;
  AnswerWindowBox(asked, QMessageBox::Yes);
  window.Form->close();  // the first pass starts the log-off
  EXPECT_EQ(asked, (std::vector<std::string>{kCloseQuestion}));
  EXPECT_TRUE(ProcessMessagesUntil([&] { return !window.Form->isVisible(); }, 5000));
  EXPECT_EQ(window.Calls, (std::vector<std::string>{"Step 0x80a3 0 "}));
}

TEST(BrowserClose, RemoteUsersAreAskedAboutEvenWithoutAProject) {
  testsupport::ListenOnFreeLoopbackPort();
  TBrowserForm::TOptions options;
  // Limits how long the close request waits for the server's list of users. The blocked call
  // further down has to outlast these 300 ms.
  options.RemoteUsersWaitMs = 300;
  TTestBrowserWindow window(true, std::move(options));
  TBrowserForm& form = *window.Form;
  ASSERT_TRUE(ProcessMessagesUntil([&] { return form.StartupContinued(); }, 20000));
  CmdLine().UseProcessArguments();
  TBrowserServer* server = form.Server();
  ASSERT_NE(server, nullptr);
  window.Logic->State = 3;  // connected, no project
  window.Logic->RecordActivity = false;  // boxes closing move the focus
  std::vector<std::string> asked;
  EXPECT_FALSE(form.FormCloseQuery());  // nobody else there: no question
  EXPECT_TRUE(asked.empty());
  // The session list belongs to the server thread, so the session is added there. The server takes
  // ownership of it.
  server->RunInThread([&] {
    server->AddSession(std::make_unique<TFarAwaySession>());
    return 1;
  });
  // The unasked request above may have left a step; clearing it lets the empty list after the next
  // request prove that No feeds none.
  window.Calls.clear();
  AnswerWindowBox(asked, QMessageBox::No);
  EXPECT_FALSE(form.FormCloseQuery());
  EXPECT_EQ(asked, (std::vector<std::string>{"Exit while remote clients are connected:\rAlice Remote at far-pc (192.0.2.7)\r"}));
  EXPECT_TRUE(window.Calls.empty());  // No keeps the program running

  // A server that does not answer in time may have users too: its reason is shown.
  std::atomic<bool> release{false};
  // This call does not wait for its result, so the test goes on while the lambda keeps the server
  // thread busy and the user list cannot be fetched.
  server->CallInThread(0, false, [&](void*, int32_t) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
  }, nullptr);
  asked.clear();
  AnswerWindowBox(asked, QMessageBox::Yes);
  EXPECT_FALSE(form.FormCloseQuery());
  release = true;
  // The blocked call has returned (the server thread runs one at a time)
  // before `release` leaves scope.
  server->RunInThread([] { return 1; });
  ASSERT_EQ(asked.size(), 1u);
  // The reason stands where the user lines would be, between the same heading and closing \r.
  EXPECT_EQ(asked[0], std::string("Exit while remote clients are connected:\r") + srverr::kRemoteUsersUnknownText + "\r");
  // Calls was empty after the No above, so this one step comes from the Yes.
  EXPECT_EQ(window.Calls, (std::vector<std::string>{"Step 0x80a3 0 "}));
}

// Checks the order of the destruction by its numbered trace lines. Anyone who moves a step in
// FormDestroy has to keep marks 1 to 23 rising in the log.
TEST(BrowserClose, DestroyFreesInTheMarkedOrder) {
  TTraceCapture trace;
  {
    TTestBrowserWindow window;
    ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Form->StartupContinued(); }, 10000));
    TraceOn = true;
    // Frees the form alone. The surrounding test window lives on, so its Calls can still be read
    // afterwards.
    window.Form.reset();
    TraceOn = false;
    EXPECT_EQ(window.Calls, (std::vector<std::string>{"Step 0x0 0 ", "LogoffCleanup"}));
  }
  const std::string log = trace.Text();
  size_t at = log.find("TBrowserForm.FormDestroy()\r\n");
  ASSERT_NE(at, std::string::npos) << log;
  // Each search starts at the mark found before, so a mark written too early is not found. The
  // line end in the pattern keeps mark 1 from matching marks 10 to 19.
  for (int n = 1; n <= 23; ++n) {
    const std::string mark = "TBrowserForm.FormDestroy " + std::to_string(n) + "\r\n";
    size_t next = log.find(mark, at);
    ASSERT_NE(next, std::string::npos) << mark << log;
    at = next;
  }
  // The closing line has neither number nor parentheses, which tells it from the opening
  // "FormDestroy()" line.
  EXPECT_NE(log.find("TBrowserForm.FormDestroy\r\n", at), std::string::npos);
}

TEST(BrowserClose, AThreadThatWillNotEndIsAskedAbout) {
  for (auto [button, retry] : {std::pair{int(QMessageBox::Retry), true}, std::pair{int(QMessageBox::Cancel), false}}) {
    std::string title, text;
    QMessageBox::StandardButtons buttons;
    // The answer is set up before the call because AskRetryThreadWait blocks in its box. The
    // button is copied by name, since C++17 does not let a lambda capture a structured binding
    // itself.
    AnswerNextModal([&, button = button](QDialog& form) {
      auto& box = static_cast<QMessageBox&>(form);
      title = box.windowTitle().toStdString();
      text = box.text().toStdString();
      buttons = box.standardButtons();
      return button;
    });
    // Retry must come back as true and Cancel as false; the 300 reappears as the seconds in the
    // text.
    EXPECT_EQ(AskRetryThreadWait("Server", 300), retry);
    EXPECT_EQ(title, "Thread shutdown");
    EXPECT_EQ(text, "Thread Server did not end within 300 secs.  Retry the wait ?");
    EXPECT_EQ(buttons, QMessageBox::Retry | QMessageBox::Cancel);
  }
}

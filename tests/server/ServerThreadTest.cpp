// The server thread: thread calls and their error records, the thread's
// error handler, the hub codes of event 3, and the status log.
#include <atomic>
#include <memory>
#include <stdexcept>

#include "ServerTestUtil.h"
#include "core/ThreadCall.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

class ServerThread : public ServerTest {};

std::vector<TStatusItemRec> StatusLines(TBrowserServer& server) {
  std::vector<TStatusItemRec> lines;
  TStatusItemRec line;
  for (int i = 0; server.StatusLines.GetItem(i, line); ++i) lines.push_back(line);
  return lines;
}

bool HasLine(TBrowserServer& server, uint32_t kind, const std::string& text) {
  for (const TStatusItemRec& line : StatusLines(server))
    if (line.Kind == kind && line.Text == text) return true;
  return false;
}

TEST_F(ServerThread, ACallReturnsTheResultAndErrorRecordOfTheServerThread) {
  StartServer();
  bool onServer = false;
  int32_t result = Server->CallInThread(20, true, [&](void* object, int32_t arg) {
    onServer = static_cast<TBrowserServer*>(object)->IsServerThread();
    SetLastErr(7777, 3, "set on the server thread");
    return arg + 1;
  }, Server.get());
  EXPECT_EQ(result, 21);
  EXPECT_TRUE(onServer);
  EXPECT_EQ(LastErr().Code, 7777);
  EXPECT_EQ(LastErr().Flags, 3);
  EXPECT_EQ(LastErr().Text, "set on the server thread");
}

TEST_F(ServerThread, CallFailures) {
  TBrowserServer idle;  // never started
  SetLastErr(0, 0, "");
  EXPECT_EQ(idle.CallInThread(1, true, [](void*, int32_t) { return 5; }, nullptr), 0);
  EXPECT_EQ(LastErr().Code, srverr::kThreadCallNotProcessed);
  EXPECT_EQ(LastErr().Text, "Thread call not processed");

  StartServer();
  EXPECT_EQ(Server->CallInThread(1, true, [](void*, int32_t) -> int32_t { throw std::runtime_error("boom"); }, nullptr), 0);
  EXPECT_EQ(LastErr().Code, srverr::kThreadCallException);
  EXPECT_EQ(LastErr().Text, "Thread call exception (boom)");

  // A wait asked for on the server thread itself is refused, not a deadlock.
  int32_t inner = -1;
  uint16_t innerCode = 0;
  Server->RunInThread([&] {
    inner = Server->CallInThread(1, true, [](void*, int32_t) { return 9; }, nullptr);
    innerCode = LastErr().Code;
    return 1;
  });
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(innerCode, srverr::kWaitOnOwnThread);
}

TEST_F(ServerThread, AnAsynchronousCallRunsLaterAndItsRecordIsFreed) {
  StartServer();
  // The routine holds a token: once the call record (and with it the
  // routine) is freed, nothing holds it any more. Counting all live records
  // would also see the server's own start-up calls come and go.
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  std::atomic<int> ran{0};
  EXPECT_EQ(Server->CallInThread(3, false, [&ran, token](void*, int32_t arg) {
    ran = arg;
    return arg;
  }, nullptr), 0);
  token.reset();
  ASSERT_TRUE(WaitFor([&] { return ran.load() == 3; }));
  EXPECT_TRUE(WaitFor([&] { return watch.expired(); }));
}

TEST_F(ServerThread, ErrorsReportedOnTheServerThreadBecomeStatusLines) {
  StartServer();
  Server->RunInThread([] {
    DoError(2345, 0, "the disk is on fire");
    return 0;
  });
  EXPECT_TRUE(HasLine(*Server, skError, "Error 2345: the disk is on fire"));

  // The same through the hub: a serialised error record, and a plain line.
  TDoErrorRec rec{1041, 0, "Cannot listen"};
  ASSERT_TRUE(Server->PostHub(shcErrorRecord, 0, ErrorRecToStr(rec)));
  ASSERT_TRUE(Server->PostHub(shcStatusLine, 4, "Listening on 127.0.0.1"));
  ASSERT_TRUE(Server->PostHub(0x8603, 4, "ignored"));
  Server->RunInThread([] { return 0; });  // after the posts
  EXPECT_TRUE(HasLine(*Server, skError, "Error 1041: Cannot listen"));
  EXPECT_TRUE(HasLine(*Server, 4, "Listening on 127.0.0.1"));
  EXPECT_FALSE(HasLine(*Server, 4, "ignored"));
}

TEST_F(ServerThread, StatusTextIsSplitIntoLinesAndSentToTheSessionsThatAskedForTheLog) {
  StartServer();
  // The recorder has the log open; another session has not.
  auto otherLog = std::make_shared<TRecordingSession::TLog>();
  OnServer([&] {
    Server->ListenToStatus(AddRecorder(), true);
    Server->AddSession(std::make_unique<TRecordingSession>(otherLog, 2));
  });
  struct Case {
    std::string Text;
    std::vector<std::string> Lines;
  };
  const Case cases[] = {
      {"one\r\ntwo", {"one", "two"}},
      {"a\n\nb", {"a", "", "b"}},
      {"single\r", {"single"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // Counted, logged and read in one turn of the server thread: a line the
    // start-up still tells meanwhile lands before or after, not between.
    int before = 0;
    size_t noticesBefore = 0;
    std::vector<TStatusItemRec> lines;
    std::vector<TNotice> notices;
    OnServer([&] {
      before = Server->StatusLines.Count();
      noticesBefore = NoticesOf(*Log, bkStatus).size();
      Server->StatusLog(6, c.Text);
      lines = StatusLines(*Server);
      notices = NoticesOf(*Log, bkStatus);
    });
    ASSERT_EQ(lines.size(), before + c.Lines.size()) << c.Text;
    for (size_t i = 0; i < c.Lines.size(); ++i) {
      EXPECT_EQ(lines[before + i].Text, c.Lines[i]);
      EXPECT_EQ(lines[before + i].Kind, i == 0 ? 6u : 6u | 0x10u);
    }
    ASSERT_EQ(notices.size(), noticesBefore + c.Lines.size());
    if (!c.Lines.empty()) {
      TStatusItemRec sent;
      ASSERT_TRUE(LoadRecordText(notices[noticesBefore].Data, sent));
      EXPECT_EQ(sent.Text, c.Lines[0]);
    }
  }
  EXPECT_TRUE(NoticesOf(*otherLog, bkStatus).empty()) << "a session without the log hears of no line";
}

}  // namespace

namespace {

TEST_F(ServerThread, RemoteUsersAreCountedOnTheServerThreadWithABoundedWait) {
  StartServer();
  struct Peer {
    const char* Address;
    bool LoggedOn;
  };
  uint32_t handle = 10;
  for (Peer p : {Peer{"127.0.0.1", true}, Peer{"10.9.8.7", true}, Peer{"10.9.8.8", false}, Peer{"", true}}) {
    TRecordingSession* s = AddRecorder(++handle);
    s->Address = p.Address;
    s->LoggedOn = p.LoggedOn;
    s->FullName = "Ina";
    s->Machine = "desk7";
  }
  std::vector<std::string> lines;
  EXPECT_EQ(Server->GetRemoteUsers(&lines), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"Ina at desk7 (10.9.8.7)"}));

  // A server thread busy with something long answers "unknown" in time.
  std::atomic<bool> release{false};
  Server->CallInThread(0, false, [&](void*, int32_t) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  }, nullptr);
  EXPECT_EQ(Server->GetRemoteUsers(&lines, 100), -1);
  EXPECT_EQ(LastErr().Code, srverr::kRemoteUsersUnknown);
  EXPECT_TRUE(lines.empty());
  release = true;
  EXPECT_EQ(Server->GetRemoteUsers(nullptr), 1);
}

}  // namespace

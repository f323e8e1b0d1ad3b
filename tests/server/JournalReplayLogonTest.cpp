// A journal replay that logs the request's user on: the password is
// compared by a password worker while the server thread serves everybody
// else, the replay stops before that without changing anything and goes on
// with the worker's answer; the answer meets the same growing delay and busy
// refusal as a live logon.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

#include "JournalTestUtil.h"
#include "server/CanonicalDump.h"
#include "server/ProjectExport.h"
#include "server/ProjectImport.h"

using namespace servertest;
using namespace std::chrono;

namespace {


class JournalReplayLogon : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    auto live = Open(Owner, Copy);
    live->Send([&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("brought home"), ""); });
    Journal = JournalBytes(Copy);
    ASSERT_FALSE(Journal.empty());
  }
  void TearDown() override {
    for (const std::string& path : fFiles) ::unlink(path.c_str());
    JournalTest::TearDown();
  }

  std::string Dump() {
    std::string text;
    OnServer([&] { text = CanonicalDumpText(*Server); });
    return text;
  }
  int SourceSnippets(const std::string& content) {
    int found = 0;
    OnServer([&] {
      for (int32_t id = 1; id < 10; ++id) {
        TEnumSnippet snippet;
        if (Server->FindSnippet(Source, id, snippet) && snippet.Content == content) ++found;
      }
    });
    return found;
  }
  // The copy's journal export file, as a client uploads it.
  std::string ExportFileBytes() {
    std::string path;
    OnServer([&] {
      TExportRequest request;
      request.ProjectId = Copy;
      request.Flags = efJournal;
      request.UserId = Owner;
      ASSERT_TRUE(Server->ExportProject(request, path)) << LastErr().Text;
    });
    fFiles.push_back(path);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Uploads the file on the session as the request's user `name`, on a
  // stream of its own, without waiting for the answer.
  void StartImport(TRecordedSession* session, const std::string& file, const std::string& name,
                   const std::string& password) {
    const uint32_t handle = ++fHandle;
    Server->RunInThread([&] {
      session->ImportProject(handle, 0, "", "", "", "", ifJournal | ifLoginFromRequest, name, password);
      session->AsyncData(handle, file);
      session->AsyncData(handle, "");
      return 1;
    });
  }
  // The last import's answer: the failure's error code (0 when none) and the id.
  struct TImportAnswer {
    bool Answered = false;
    uint16_t FailureCode = 0;
    int32_t ProjectId = 0;
  };
  TImportAnswer AnswerIn(const TMessageLog& log) const {
    TImportAnswer answer;
    for (const TMessage& m : log.All()) {
      if (m.Value != static_cast<int32_t>(fHandle)) continue;
      if (m.Code == (0x8100 | chImportJob)) {
        TDoErrorRec error;
        EXPECT_TRUE(StrToErrorRec(m.Text, error));
        answer.FailureCode = error.Code;
      } else if (m.Code == (0x0F00 | chImportJob) && m.Text.size() == 4) {
        answer.Answered = true;
        std::memcpy(&answer.ProjectId, m.Text.data(), 4);
      }
    }
    return answer;
  }
  TRecordedSession* Importer(std::shared_ptr<TMessageLog>& log) {
    TRecordedSession* session = NewSession(&log);
    SetSessionUser(session, Other);
    return session;
  }

  std::string Journal;
  std::vector<std::string> fFiles;
  uint32_t fHandle = 30;
};

TEST_F(JournalReplayLogon, AReplayStopsForThePasswordWithoutChangingAnythingAndItsAnswerReplaysTheFile) {
  const std::string before = Dump();
  TReplayPassword step;
  const TReplayResult stopped = ReplayRun(Journal, Other, jfLoginFromRequest, "owner", "secret", step);
  EXPECT_FALSE(stopped.Ok);
  ASSERT_TRUE(step.Stopped());
  EXPECT_EQ(step.Wanted, TReplayPassword::TStep::Logon);
  EXPECT_EQ(step.LogonName, "owner");
  EXPECT_TRUE(step.Check.Compare);
  EXPECT_EQ(Dump(), before) << "the stop left a trace";
  EXPECT_TRUE(StoredIdMap(Journal).empty());
  OnServer([&] { EXPECT_TRUE(Server->Journal->ReplayPositions().empty()); });

  // Another import of the same file may run in between: the answer's run
  // checks everything again and finds it imported.
  EXPECT_TRUE(Replay(Journal, Owner).Ok);
  AnswerPasswordStep(step);
  const TReplayResult late = ReplayRun(Journal, Other, jfLoginFromRequest, "owner", "secret", step);
  EXPECT_FALSE(late.Ok);
  EXPECT_EQ(late.Error.Code, srverr::kJournalAlreadyImported);
  EXPECT_EQ(SourceSnippets("brought home"), 1);
}

// An external account's password is hashed by a worker as well: the first
// run stops before the account is made, and leaves no trace.
TEST_F(JournalReplayLogon, AnExternalAccountWaitsForTheWorkersHash) {
  const std::string before = Dump();
  TReplayPassword step;
  EXPECT_FALSE(ReplayRun(Journal, Admin, jfExternalUser | jfLoginFromRequest, "visitor", "", step).Ok);
  ASSERT_TRUE(step.Stopped());
  EXPECT_EQ(step.Wanted, TReplayPassword::TStep::NewAccount);
  EXPECT_TRUE(step.Check.HashOnly);
  EXPECT_FALSE(step.Check.NewPassword.empty());
  EXPECT_EQ(Dump(), before);
}

TEST_F(JournalReplayLogon, AnotherSessionIsServedWhileTheLogonWaitsAndTheReplayRunsOnceItIsAnswered) {
  const std::string file = ExportFileBytes();
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* importer = Importer(log);

  // A wrong password is refused as before, and makes the next attempt of
  // that name from that caller wait, as a live logon's would.
  StartImport(importer, file, "owner", "guess");
  ASSERT_TRUE(WaitFor([&] { return AnswerIn(*log).Answered; }, 30000));
  const auto failedAt = steady_clock::now();
  EXPECT_EQ(AnswerIn(*log).FailureCode, srverr::kJournalWrongPassword);
  EXPECT_EQ(AnswerIn(*log).ProjectId, 0);
  EXPECT_EQ(SourceSnippets("brought home"), 0);

  std::shared_ptr<TMessageLog> otherLog;
  TRecordedSession* other = NewSession(&otherLog);
  log->Clear();
  StartImport(importer, file, "owner", "secret");
  EXPECT_FALSE(AnswerIn(*log).Answered) << "answered before the worker";
  // While the logon waits and is hashed, another session is served at once.
  const auto served = steady_clock::now();
  Server->RunInThread([&] {
    other->Echo(7, 7, "still here");
    return 1;
  });
  EXPECT_LT(steady_clock::now() - served, milliseconds(200));
  EXPECT_FALSE(otherLog->All().empty());
  EXPECT_FALSE(AnswerIn(*log).Answered);

  ASSERT_TRUE(WaitFor([&] { return AnswerIn(*log).Answered; }, 30000));
  // The failure was noted a moment before its answer arrived here.
  EXPECT_GE(steady_clock::now() - failedAt + milliseconds(40), TLogonDelays::DelayAfter(1));
  const TImportAnswer answer = AnswerIn(*log);
  EXPECT_EQ(answer.FailureCode, 0);
  EXPECT_EQ(answer.ProjectId, Source);
  EXPECT_EQ(SourceSnippets("brought home"), 1);
  EXPECT_FALSE(StoredIdMap(Journal).empty());
}

TEST_F(JournalReplayLogon, AFullCheckQueueRefusesTheReplayBusyAndChangesNothing) {
  const std::string file = ExportFileBytes();
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* importer = Importer(log);
  const std::string before = Dump();
  FillPasswordChecks();
  StartImport(importer, file, "owner", "secret");
  const TImportAnswer busy = AnswerIn(*log);
  ASSERT_TRUE(busy.Answered) << "a busy refusal is answered at once";
  EXPECT_EQ(busy.FailureCode, srverr::kLogonBusy);
  ReleasePasswordChecks();
  ASSERT_TRUE(WaitFor([&] { return Server->LogonsInFlight.load() == 0; }, 30000));
  EXPECT_EQ(Dump(), before);

  // Once there is room, the same file goes through, without a wait.
  log->Clear();
  const auto start = steady_clock::now();
  StartImport(importer, file, "owner", "secret");
  ASSERT_TRUE(WaitFor([&] { return AnswerIn(*log).Answered; }, 30000));
  EXPECT_LT(steady_clock::now() - start, milliseconds(5000));
  EXPECT_EQ(AnswerIn(*log).FailureCode, 0);
  EXPECT_EQ(SourceSnippets("brought home"), 1);
}

}  // namespace

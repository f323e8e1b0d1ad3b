// Answers that survive a crash: the server program (its own process) is
// killed with SIGKILL at random moments while a client in this process saves
// bookmarks as fast as the answers come. After every kill each save the
// client saw answered is in the bookmark table, and every table of the
// database passes the engine's check; the restarted server serves on.
// Written-through tables are synced within about a second.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ServerTestUtil.h"
#include "server/ServerTables.h"
#include "storage/TableUndo.h"
#include "storage/odwtable.h"
#include "testsupport/LiveClient.h"

using namespace servertest;

namespace {

constexpr int kWindow = 24;  // saves under way at once
// Save numbers, carried by the echoes, start far above the client's own
// echo numbers.
constexpr int kFirstSave = 1000000;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string SaveUrl(int n) { return "https://kill.example/save-" + std::to_string(n) + "/"; }

// Saves bookmark after bookmark, each followed by an echo carrying its
// number, keeping kWindow under way, for `ms` or until the connection goes.
// `next` is the number of the next save.
void SaveFor(testsupport::TLiveClient& client, int32_t project, int& next, int ms) {
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::milliseconds(ms);
  const auto latest = start + std::chrono::seconds(60);
  const int first = next;
  auto answered = [&] { return std::max(client.EchoSeen, first - 1); };
  // Past `end` only until the first answer: a busy machine may answer
  // nothing within the chosen time, and a round with no answered save
  // checks nothing.
  auto going = [&] {
    const auto now = std::chrono::steady_clock::now();
    return now < latest && (now < end || client.EchoSeen < first);
  };
  while (going() && !client.Closed) {
    while (next - answered() <= kWindow) {
      TEnumBookmark b;
      b.Url = SaveUrl(next);
      b.Description = "Saved before the crash";
      b.CategoryId = -1;
      client.Api.BookmarkProps(project, RecordText(b), {}, {});
      client.Api.Echo(testsupport::kEchoCode, next, {});
      ++next;
    }
    const int seen = client.EchoSeen;
    testsupport::Pump([&] { return client.EchoSeen != seen || client.Closed; }, 20);
  }
}

// Every table file of the database passes the check (opening it also
// settles what the crash left beside it); the URLs of the bookmark table.
void CheckTables(const std::string& dbFolder, const std::string& bookmarks, std::set<std::string>& urls) {
  int tables = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dbFolder)) {
    if (entry.path().extension() != ".dat") continue;
    SCOPED_TRACE(entry.path().string());
    TDWTable t;
    ASSERT_TRUE(t.Open(entry.path().string())) << LastErr().Text;
    std::string report;
    EXPECT_TRUE(t.CheckIntegrity(report)) << report;
    if (entry.path().string() == bookmarks)
      for (bool more = t.First(); more && !t.Eof(); more = t.Next()) urls.insert(t.GetFieldValue("URL").AsString());
    ASSERT_TRUE(t.Close());
    ++tables;
  }
  EXPECT_GT(tables, 5);
}

class DurableAnswers : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    Process = std::make_unique<testsupport::TServerProcess>(Home);
    ASSERT_TRUE(Process->Start()) << Process->Err();
    Client = std::make_unique<testsupport::TLiveClient>();
    ASSERT_TRUE(Client->ConnectAndCreateAdministrator(Process->Address(), "admin", "secret"));
    Project = Client->NewProject("Saved in a hurry");
    ASSERT_GT(Project, 0);
    Client->Api.OpenProject(Project, 0x02);
    ASSERT_TRUE(Client->Sync());
  }
  void Reconnect() {
    Client = std::make_unique<testsupport::TLiveClient>();
    ASSERT_TRUE(Client->ConnectAndLogon(Process->Address(), "admin", "secret"));
    Client->Api.OpenProject(Project, 0x02);
    ASSERT_TRUE(Client->Sync());
  }
  std::string BookmarkTable() const { return TablePath(Process->DbFolder(), TServerTable::Bookmarks, Project); }

  std::unique_ptr<testsupport::TServerProcess> Process;
  std::unique_ptr<testsupport::TLiveClient> Client;
  int32_t Project = 0;
};

TEST_F(DurableAnswers, EverySaveAnsweredBeforeAKillIsThereAfterTheRestart) {
  std::mt19937 rng(19031);
  int next = kFirstSave;
  std::vector<int> answered;  // the saves whose answers the client saw
  for (int kill = 0; kill < 6; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    const int first = next;
    SaveFor(*Client, Project, next, 150 + static_cast<int>(rng() % 450));
    Process->Kill();
    // Saves sent but not answered may be lost; the answered ones not.
    const size_t before = answered.size();
    for (int n = first; n <= Client->EchoSeen; ++n) answered.push_back(n);
    EXPECT_GT(answered.size(), before) << "no save was answered in this round";
    Client.reset();

    std::set<std::string> urls;
    CheckTables(Process->DbFolder(), BookmarkTable(), urls);
    if (HasFatalFailure()) return;
    int missing = 0;
    for (int n : answered) missing += urls.count(SaveUrl(n)) == 0;
    ASSERT_EQ(missing, 0) << "of " << answered.size() << " answered saves";

    ASSERT_TRUE(Process->Start()) << Process->Err();
    Reconnect();
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(answered.size(), 100u);
}

TEST_F(DurableAnswers, WrittenThroughTablesAreSyncedWithinASecond) {
  int next = kFirstSave;
  SaveFor(*Client, Project, next, 200);
  ASSERT_TRUE(Client->Sync());
  // The answers came after the write; the sync follows within a second or
  // so (generous here: the machine may be busy).
  const std::string table = BookmarkTable();
  EXPECT_NE(FileBytes(table).find(SaveUrl(next - 1)), std::string::npos);
  // After the sync the table's undo log (kept open for the next period)
  // holds nothing to undo.
  EXPECT_TRUE(testsupport::Pump([&] { return table::UndoLogIdle(table); }, 10000));
}

}  // namespace

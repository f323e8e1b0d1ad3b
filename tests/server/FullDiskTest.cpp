// The server on a disk that fills or fails, under a client that saves
// bookmarks as fast as the answers come (each save followed by an echo that
// carries its number).
//
// FullDiskProcess: the server program runs with the table layer's write
// faults under the test's control (testsupport/cvserver_faults.cc): after
// some bytes every write fails with ENOSPC, or EIO. The saves whose changes
// could not be written are answered with an error before their echo
// (7021, then 7020 for the changes refused meanwhile), the session goes on,
// and once the fault is lifted saves are answered OK again without a
// restart. Then the server is killed: every save answered without an error
// is in the bookmark table, and every table passes the engine's check.
//
// FullDiskMargin: the server in this process with its disk below the free
// space it keeps (the margin pretended larger than the free space): it
// warns the administrators, refuses saves with 7020 ("the server's disk is
// full") while users still log on and read, and takes saves again once the
// disk has room.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ServerTestUtil.h"
#include "server/ServerErrors.h"
#include "server/ServerTables.h"
#include "server/TableCache.h"
#include "storage/odwtable.h"
#include "testsupport/LiveClient.h"
#include "testsupport/SavingClient.h"

using namespace servertest;

namespace {

// Every table of the database passes the engine's check (opening one also
// settles what the kill left beside it).
void ExpectFullDiskTablesWhole(const std::string& dbFolder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dbFolder)) {
    if (entry.path().extension() != ".dat") continue;
    SCOPED_TRACE(entry.path().string());
    TDWTable t;
    EXPECT_TRUE(t.Open(entry.path().string())) << LastErr().Text;
    std::string report;
    EXPECT_TRUE(t.CheckIntegrity(report)) << report;
    EXPECT_TRUE(t.Close());
  }
}

class FullDiskProcess : public ServerTest {
 protected:
  // The whole run with writes failing with `error`.
  void SaveThroughAFault(const std::string& error, const std::string& why) {
    SetMachineInt("ServerWriteMargin", 0);  // only the fault stops writes here
    testsupport::TServerProcess process(Home);
    process.UseFaults(true);
    ASSERT_TRUE(process.Start()) << process.Err();
    testsupport::TLiveClient client;
    ASSERT_TRUE(client.ConnectAndCreateAdministrator(process.Address(), "admin", "secret"));
    const int32_t project = client.NewProject("Saved on a full disk");
    ASSERT_GT(project, 0);
    client.Api.OpenProject(project, 0x02);
    ASSERT_TRUE(client.Sync());

    testsupport::TSavingClient saver(client, project, 1000000);
    saver.SaveUntil([&] { return saver.Next >= 1000040; }, 60000);
    ASSERT_TRUE(saver.Errors.empty()) << saver.Errors[0].Text;

    // A few more saves fit, then the disk is "full".
    ASSERT_TRUE(process.Tell("fail " + error + " 60000", "FAULT ARMED"));
    saver.SaveUntil([&] { return saver.Refused.size() >= 50; }, 60000);
    ASSERT_GE(saver.Refused.size(), 50u);
    ASSERT_FALSE(client.Closed) << "the session goes on";
    EXPECT_EQ(saver.Errors.front().Code, srverr::kChangesNotSaved);
    EXPECT_NE(saver.Errors.front().Text.find(why), std::string::npos) << saver.Errors.front().Text;
    EXPECT_EQ(saver.Errors.back().Code, srverr::kChangeRefused) << saver.Errors.back().Text;

    // Room again: saves are taken again, without a restart.
    ASSERT_TRUE(process.Tell("lift", "FAULT LIFTED"));
    const int lifted = saver.Next;
    saver.SaveUntil([&] { return saver.AnsweredOk(lifted).size() >= 40; }, 60000);
    EXPECT_GE(saver.AnsweredOk(lifted).size(), 40u);

    process.Kill();
    process.WaitStopped(10000);  // only to read what it said on standard error
    EXPECT_NE(process.Err().find("WARNING 7023: "), std::string::npos) << process.Err();
    ExpectFullDiskTablesWhole(process.DbFolder());
    const std::set<std::string> urls =
        testsupport::SavedUrls(TablePath(process.DbFolder(), TServerTable::Bookmarks, project));
    int lost = 0;
    for (int n : saver.AnsweredOk()) lost += urls.count(testsupport::SavedUrl(n)) == 0;
    EXPECT_EQ(lost, 0) << "of " << saver.AnsweredOk().size() << " saves answered without an error";
    EXPECT_GE(urls.size(), 80u);
  }
};

TEST_F(FullDiskProcess, SavesOnAFullDiskAreAnsweredWithAnErrorAndNoneAnsweredIsLost) {
  SaveThroughAFault("ENOSPC", "the server's disk is full (No space left on device)");
}

TEST_F(FullDiskProcess, SavesOnAFailingDiskAreAnsweredWithAnErrorAndNoneAnsweredIsLost) {
  SaveThroughAFault("EIO", "the server cannot write its database (Input/output error)");
}

class FullDiskMargin : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    Address = "127.0.0.1:" + std::to_string(testsupport::ListenOnFreeLoopbackPort());
    StartServer([this](TBrowserServer& server) {
      server.OnWarning = [this](const TDoErrorRec& warning) {
        std::lock_guard<std::mutex> guard(fWarningsLock);
        fWarnings.push_back(warning);
      };
    });
    Client = std::make_unique<testsupport::TLiveClient>();
    ASSERT_TRUE(Client->ConnectAndCreateAdministrator(Address, "admin", "secret"));
    Project = Client->NewProject("Saved near a full disk");
    ASSERT_GT(Project, 0);
    Client->Api.OpenProject(Project, 0x02);
    ASSERT_TRUE(Client->Sync());
  }
  void TearDown() override {
    Client.reset();
    ServerTest::TearDown();
  }
  // Saves one bookmark; the errors it was answered with.
  std::vector<int32_t> Save(const std::string& url) {
    const size_t before = Client->Errors().size();
    TEnumBookmark b;
    b.Url = url;
    b.CategoryId = -1;
    Client->Api.BookmarkProps(Project, RecordText(b), {}, {});
    EXPECT_TRUE(Client->Sync());
    const std::vector<int32_t> all = Client->Errors();
    return std::vector<int32_t>(all.begin() + static_cast<long>(before), all.end());
  }
  bool Stored(const std::string& url) {
    bool found = false;
    OnServer([&] {
      TTableHold t = Server->Table(TServerTable::Bookmarks, Project);
      ASSERT_TRUE(t);
      for (bool more = t->First(); more && !t->Eof(); more = t->Next())
        found = found || t->GetFieldValue("URL").AsString() == url;
    });
    return found;
  }
  std::vector<TDoErrorRec> Warnings() {
    std::lock_guard<std::mutex> guard(fWarningsLock);
    return fWarnings;
  }
  std::string LastErrorText() const {
    for (auto it = Client->Api.Messages.rbegin(); it != Client->Api.Messages.rend(); ++it)
      if ((it->Code & 0xFF) == chError) return it->Text;
    return {};
  }
  // Has the server keep `margin` bytes free on its disk, and look at once.
  void SetMargin(int64_t margin) {
    OnServer([&] {
      Server->Disk.Setup(DbFolder(), margin);
      Server->CheckDisk();
    });
  }
  int64_t FreeBytes() {
    struct statvfs info {};
    EXPECT_EQ(::statvfs(DbFolder().c_str(), &info), 0);
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
  }

  std::string Address;
  std::unique_ptr<testsupport::TLiveClient> Client;
  int32_t Project = 0;

 private:
  std::mutex fWarningsLock;
  std::vector<TDoErrorRec> fWarnings;
};

TEST_F(FullDiskMargin, BelowTheMarginSavesAreRefusedAndTakenAgainOnceThereIsRoom) {
  EXPECT_TRUE(Save("https://margin.example/before/").empty());
  EXPECT_TRUE(Warnings().empty());

  SetMargin(FreeBytes() + (int64_t{1} << 30));  // a gigabyte short of it
  const std::vector<TDoErrorRec> warnings = Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].Code, srverr::kDiskBelowMargin);
  const std::vector<std::string> status = StatusTexts();
  EXPECT_NE(std::find_if(status.begin(), status.end(),
                         [](const std::string& t) { return t.rfind("Error 7022: The disk of the project database", 0) == 0; }),
            status.end());

  EXPECT_EQ(Save("https://margin.example/refused/"), std::vector<int32_t>{srverr::kChangeRefused});
  EXPECT_NE(LastErrorText().find("the server's disk is full ("), std::string::npos) << LastErrorText();
  EXPECT_FALSE(Stored("https://margin.example/refused/"));
  // Logons and reads are served all the same.
  EXPECT_TRUE(Stored("https://margin.example/before/"));
  testsupport::TLiveClient second;
  EXPECT_TRUE(second.ConnectAndLogon(Address, "admin", "secret"));
  second.Api.OpenProject(Project, 0x02);
  EXPECT_TRUE(second.Sync());

  SetMargin(int64_t{1} << 20);  // room again
  EXPECT_TRUE(Save("https://margin.example/after/").empty());
  EXPECT_TRUE(Stored("https://margin.example/after/"));
  const std::vector<std::string> after = StatusTexts();
  EXPECT_NE(std::find_if(after.begin(), after.end(),
                         [](const std::string& t) { return t.find("can be written again") != std::string::npos; }),
            after.end());
}

}  // namespace

// The once-a-second sync a table a step on the running server: a table
// written through again after its turn in a round still gets its sync
// within a second, with no further request to arm it.
#include <sys/stat.h>

#include "ServerTestUtil.h"
#include "server/TableCache.h"
#include "storage/TableUndo.h"

using namespace servertest;

namespace {

class SyncRound : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    StartServer();
  }
  // One row into the project's bookmark table, written through as an
  // answer would have it (server thread).
  void WriteRow(int32_t project) {
    {
      TTableHold t = Server->Table(TServerTable::Bookmarks, project);
      ASSERT_TRUE(t);
      t->Append();
      t->SetFieldValue("URL", "https://example.org/" + std::to_string(t->RecordCount()));
      ASSERT_TRUE(Server->Tables->PostRecord(t.Get()));
    }
    Server->WriteChanges();
  }
  std::string TableOf(int32_t project) { return TablePath(DbFolder(), TServerTable::Bookmarks, project); }
  static bool Synced(const std::string& path) { return table::UndoLogIdle(path); }
};

TEST_F(SyncRound, ATableWrittenAgainAfterItsTurnIsStillSyncedWithinASecond) {
  std::string first;
  OnServer([&] {
    WriteRow(901);
    WriteRow(902);
    first = Server->Tables->Paths().front();  // the round's first
    Server->SyncTables();                     // its step
    ASSERT_TRUE(Synced(first));
    WriteRow(first == TableOf(901) ? 901 : 902);  // after its turn
    // The rest of the round (the server's own tables may wait as well).
    for (int step = 0; step < 100 && Server->TimerInterval(3) != 1000; ++step) Server->SyncTables();
    EXPECT_FALSE(Synced(first));
    EXPECT_EQ(Server->TimerInterval(3), 1000) << "the next sync is armed";
  });
  EXPECT_TRUE(WaitFor([&] { return Synced(first); }, 5000));
}

}  // namespace

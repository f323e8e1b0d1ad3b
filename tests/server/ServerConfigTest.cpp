// The configuration rows of Config.dat: a new database's defaults, the port
// switches, the first start date, and what is written when.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "ServerTestUtil.h"
#include "core/ohooks.h"
#include "server/ConfigRows.h"
#include "core/records/RecordCollection.h"
#include "platform/Messages.h"

using namespace servertest;

namespace {

class ServerConfig : public ServerTest {};

// Reads the table file directly, not through a server, and keys the rows by BlobID. If an id
// occurred twice, the later row would replace the earlier one.
std::map<int64_t, TRow> ConfigRows(const std::string& folder) {
  std::map<int64_t, TRow> rows;
  for (TRow& row : ReadRows(folder + "Config.dat")) rows[row.at("BlobID").AsInteger()] = row;
  return rows;
}

TEST_F(ServerConfig, ANewDatabaseGetsTheDefaultsAndTheGivenPorts) {
  testsupport::TServerProcess server(JoinPath(Home, "proc"));
  std::string ports = loopback::FreeAddress();
  ASSERT_TRUE(server.Start({"-ports=" + ports})) << server.Err();
  // The process is ended before its file is read, so the rows are those it left behind at a
  // regular stop.
  ASSERT_TRUE(server.Stop());
  std::map<int64_t, TRow> rows = ConfigRows(server.DbFolder());
  // These must stop the test: rows[...] on a missing id would insert an empty row, and at("Blob")
  // would then throw.
  ASSERT_TRUE(rows.count(1));
  ASSERT_TRUE(rows.count(6));
  ASSERT_TRUE(rows.count(7));
  TServerConfig config;
  ASSERT_TRUE(LoadRecordText(rows[1].at("Blob").AsString(), config));
  EXPECT_EQ(config.ServerPorts, ports);
  EXPECT_EQ(config.Port, 5423);
  EXPECT_EQ(config.Flags, scfLocalOnly);
  EXPECT_EQ(config.EncodeType, 2);
  EXPECT_EQ(config.CharSet, 1);
  EXPECT_NE(config.ServerId, TGuid{});
  EXPECT_EQ(config.ServerName.rfind("Corvallumen Browser Corehall @ ", 0), 0u) << config.ServerName;
  // The four bytes are the default port as a little-endian integer: 0x2F + 0x15 * 256 = 47 + 5376
  // = 5423. The explicit length is needed because a plain literal would end at the first zero
  // byte.
  EXPECT_EQ(config.PortList, std::string("\x2F\x15\x00\x00", 4));
  TServerBackupConfig schedule;
  ASSERT_TRUE(LoadRecordText(rows[7].at("Blob").AsString(), schedule));
  EXPECT_EQ(schedule.BackupDays, 0);
  EXPECT_DOUBLE_EQ(schedule.BackupTime, 1.0 / 24);
  EXPECT_EQ(schedule.KeepDays, 30u);
  // Only the length is checked here: eight bytes, the size of a double.
  EXPECT_EQ(rows[6].at("Blob").AsString().size(), 8u);
}

TEST_F(ServerConfig, SwitchesOverrideTheStoredPortsAndTheFirstStartStays) {
  struct Case {
    std::vector<std::string> Args;
    std::string Extranet;
    int Https;
    std::string Key;
  };
  // The https port counts only together with a key. In the first case there is none, so 8080 is
  // used and https stays 0; in the second the key is given, so 8443 is used with https on.
  const Case cases[] = {
      {{"-httpports=8080", "-httpsports=8443"}, "8080", 0, ""},
      {{"-httpsports=8443", "-httpskey=/keys/k.pem"}, "8443", 1, "/keys/k.pem"},
  };
  double firstStart = 0;
  for (const Case& c : cases) {
    std::vector<std::string> args = c.Args;
    // Gives every start a listener port of its own choosing, apart from the extranet ports being
    // tested.
    args.push_back(testsupport::FreePortsSwitch());
    CmdLine().SetArguments(args);
    StartServer();
    TServerConfig config;
    double started = 0;
    OnServer([&] {
      config.Assign(*Server->Config);
      // Copied by itself so that the check does not depend on whether Assign carries the key; it
      // is not part of the stored row, as the damaged-row test shows.
      config.HttpsKey = Server->Config->HttpsKey;
      started = Server->FirstStartDate;
    });
    EXPECT_EQ(config.ExtranetPorts, c.Extranet);
    EXPECT_EQ(config.ExtranetHttps, c.Https);
    EXPECT_EQ(config.HttpsKey, c.Key);
    // In the first pass this makes the comparison below trivially true. The second pass, on the
    // same database folder, is the real check.
    if (firstStart == 0) firstStart = started;
    EXPECT_EQ(started, firstStart);  // the second start keeps the first date
    StopServer();
  }
}

TEST_F(ServerConfig, OnlyChangedPermissionDataIsWritten) {
  StartServer();
  // Gives the time of the last write of one configuration row, or -1 if there is no such row.
  // Comparing two of these times shows whether a save touched the row.
  auto rowTime = [&](int64_t id) {
    double t = -1;
    OnServer([&] {
      TTableHold config = Server->Table(TServerTable::Config);
      config->SetIndexFieldNames("BlobId");
      if (config->FindKey({static_cast<int>(id)})) t = config->GetFieldValue("LastModified").AsFloat();
    });
    return t;
  };
  // Writes out whatever the start-up left pending, so that the next save has nothing to do and the
  // times read here are a firm baseline.
  OnServer([&] { Server->SavePermissions(); });
  double permissions = rowTime(2), groups = rowTime(3);
  ASSERT_GT(permissions, 0);  // the start-up's entries were written
  // Lets the clock move on. Without the pause an unwanted second write could carry the same time
  // as the first and go unnoticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  OnServer([&] { Server->SavePermissions(); });
  EXPECT_EQ(rowTime(2), permissions);  // nothing changed: nothing written
  OnServer([&] {
    Server->StorePermissions({{42, 43, pcBookmarks, prView}});
    Server->SavePermissions();
  });
  EXPECT_GT(rowTime(2), permissions);
  // The same SavePermissions call leaves the groups row alone, so each row is judged by its own
  // changes.
  EXPECT_EQ(rowTime(3), groups);
}

TEST_F(ServerConfig, LoadAnnouncementsReachAMainHubWhenThereIsOne) {
  THooks hub(MainHubFirst, MainHubLast);
  std::vector<int32_t> codes;
  hub.AddHook2(hkServerConfigChanged, MakeHookFn2(this, &codes, [&](void*, int32_t code, intptr_t, const std::string&) {
                 codes.push_back(code);
               }));
  hub.AddHook2(hkBackupConfigChanged, MakeHookFn2(this, &codes, [&](void*, int32_t code, intptr_t, const std::string&) {
                 codes.push_back(code);
               }));
  // Set before the start, because the announcements are made while the configuration loads. The
  // hub is a local object, so it must be taken away again before the test returns, and only after
  // the server has stopped.
  SetMainHub(&hub);
  StartServer();
  ProcessMessagesUntil([&] { return codes.size() >= 2; }, 5000);
  StopServer();  // nothing posts to the hub any more
  SetMainHub(nullptr);
  // Compares order and number as well: a missing, swapped or third code fails the test.
  EXPECT_EQ(codes, (std::vector<int32_t>{0x6AB, 0x6D3}));
}

}  // namespace

namespace {

TEST(ServerConfigRows, ADamagedRowLeavesItsObjectAsItWas) {
  TServerConfig stored;
  stored.ServerName = "stored";
  stored.ServerPorts = "6000";
  std::string good = RecordText(stored);

  TServerConfig config;
  config.ServerName = "defaults";
  config.HttpsKey = "kept";
  // Cuts the good row to nothing, to 7 bytes, to half and to all but its last byte. Each must be
  // refused without a partly read record reaching config.
  for (size_t cut : {size_t{0}, size_t{7}, good.size() / 2, good.size() - 1}) {
    EXPECT_FALSE(DecodeServerConfig(good.substr(0, cut), config)) << cut;
    EXPECT_EQ(config.ServerName, "defaults");
  }
  ASSERT_TRUE(DecodeServerConfig(good, config));
  EXPECT_EQ(config.ServerName, "stored");
  // The decode replaces the stored fields but leaves the key, which is not in the row.
  EXPECT_EQ(config.HttpsKey, "kept");

  double date = 7;
  const double nan = std::nan("");
  // Two blobs have a wrong length, one shorter and one longer than a double's 8 bytes. The third
  // comes from the proper encoder and is refused for its value, since NaN is no date.
  for (const std::string& blob : {std::string(5, 'x'), std::string(9, 'x'), EncodeFirstStart(nan)}) {
    EXPECT_FALSE(DecodeFirstStart(blob, date));
    EXPECT_EQ(date, 7);
  }
  EXPECT_TRUE(DecodeFirstStart(EncodeFirstStart(45000.5), date));
  EXPECT_EQ(date, 45000.5);

  TPermissions permissions;
  permissions.Merge({1, 2, 3, 4});
  std::string list = EncodeList(permissions);
  TPermissions loaded;
  // An entry that is not in the encoded list. It shows below whether a decode left the old
  // content, replaced it or merely added to it.
  loaded.Merge({9, 9, 1, 1});
  loaded.Modified = true;
  EXPECT_FALSE(DecodeList(list.substr(0, list.size() - 3), loaded));
  EXPECT_NE(loaded.Find(9, 9, 1), nullptr);
  // A successful decode replaces the whole list, so 9, 9, 1 disappears, and it clears the Modified
  // mark set above.
  EXPECT_TRUE(DecodeList(list, loaded));
  EXPECT_EQ(loaded.Find(9, 9, 1), nullptr);
  EXPECT_NE(loaded.Find(1, 2, 3), nullptr);
  EXPECT_FALSE(loaded.Modified);
}

}  // namespace

namespace {

// Counts the status lines that announce a listener. GetItem answers false past the last line,
// which ends the loop, and rfind with position 0 matches only at the start of a text.
int ListenLines(TBrowserServer& server) {
  int n = 0;
  TStatusItemRec line;
  for (int i = 0; server.StatusLines.GetItem(i, line); ++i)
    if (line.Text.rfind("Connect to the local server using", 0) == 0) ++n;
  return n;
}

// Tries a real TCP connection to the loopback address, so true means that something is listening
// there. If no socket can be made, connect fails on the bad descriptor and the answer is false.
bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

TEST_F(ServerConfig, AnUpdatedConfigurationMovesTheListenerOnlyWhenItsPortsChange) {
  StartServer();
  AddRecorder();
  int before = ListenLines(*Server);
  ASSERT_GE(before, 1);
  TServerConfig changed;
  // UpdateServerConfig takes a whole configuration, so the test starts from a copy of the current
  // one and changes single fields; everything else stays equal.
  OnServer([&] { changed.Assign(*Server->Config); });
  changed.Flags |= scfAllowGuests;  // flags only
  OnServer([&] { Server->UpdateServerConfig(changed); });
  // The ports are the same, so the listener was not opened anew and no further line was written.
  EXPECT_EQ(ListenLines(*Server), before);
  int32_t guests = 0;
  OnServer([&] { guests = Server->GuestGroupId; });
  EXPECT_NE(guests, 0);  // switching guest logins on makes their group at once

  int port = loopback::FreePort();
  changed.ServerPorts = "127.0.0.1:" + std::to_string(port);
  OnServer([&] { Server->UpdateServerConfig(changed); });
  // The listening line is written when the socket thread reports the new
  // listener back to the server thread, so it arrives a little later.
  EXPECT_TRUE(WaitFor([&] { return ListenLines(*Server) == before + 1; }));
  EXPECT_EQ(ListenLines(*Server), before + 1);
  EXPECT_TRUE(Accepts(port));
  // The log is also filled from the server's side, so its lock is held while the messages are
  // counted.
  std::lock_guard<std::mutex> guard(Log->Lock);
  int configs = 0;
  for (const TMessage& m : Log->Messages) configs += m.Code == chServerConfig;
  // One recorder heard two updates, the flags and then the ports: 1 * 2 = 2. The update that left
  // the listener alone was announced too.
  EXPECT_EQ(configs, 2);
}

}  // namespace

namespace {

TEST_F(ServerConfig, TheNoticeBoardIsStoredAndSentToEverySession) {
  StartServer();
  AddRecorder(1);
  AddRecorder(2);
  TServerNoticeBoard board, loaded;
  board.NoticeText = "Server maintenance at 18:00";
  board.AuthorId = 3;
  bool before = true, saved = false, after = false;
  OnServer([&] {
    // On a new database there is no board yet, so this load must answer false; that makes the
    // later true the work of the save.
    before = Server->LoadNoticeBoard(loaded);
    saved = Server->SaveNoticeBoard(board);
    after = Server->LoadNoticeBoard(loaded);
  });
  EXPECT_FALSE(before);
  EXPECT_TRUE(saved);
  ASSERT_TRUE(after);
  EXPECT_EQ(loaded, board);
  std::lock_guard<std::mutex> guard(Log->Lock);
  ASSERT_EQ(Log->Messages.size(), 2u);  // one for each session
  EXPECT_EQ(Log->Messages[0].Code, chNoticeboard);
  EXPECT_EQ(Log->Messages[0].Text, RecordText(board));
}

}  // namespace

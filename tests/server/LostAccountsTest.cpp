// A database that lost its user table (or its administrators) while the
// server was stopped: it stays available on an empty table, says so loudly,
// never offers the first-administrator set-up to whoever connects, and new
// accounts never take the ids the other tables still refer to.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "SessionTestUtil.h"
#include "core/OCmdLine.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/Permissions.h"
#include "server/CanonicalDump.h"
#include "server/OAutoSetup.h"
#include "server/ProjectTree.h"
#include "server/ServerErrors.h"
#include "storage/TableFormat.h"

using namespace servertest;

namespace {

// The first four losses change Users.dat on disk while the server is down. EmptiedAdministration
// leaves that file whole and takes away only the group's members.
enum class TLoss { EmptiedTable, ZeroBytes, Truncated, FlippedChainByte, EmptiedAdministration };

struct TLossCase {
  TLoss Loss;
  const char* Name;
  bool Replaced;  // the file is damaged: an empty table takes its place
};

// An emptied table is still a well-formed file, so it is expected to stay in use without a backup
// copy. The three damaged files are expected to be set aside as Users.dat.bak.
const TLossCase kLosses[] = {
    {TLoss::EmptiedTable, "emptied table", false},
    {TLoss::ZeroBytes, "0 bytes", true},
    {TLoss::Truncated, "cut after its first block", true},
    {TLoss::FlippedChainByte, "a byte flipped in a chain", true},
    {TLoss::EmptiedAdministration, "Administration without members", false},
};

class LostAccounts : public SessionTest {
 protected:
  std::string UsersFile() { return JoinPath(DbFolder(), "Users.dat"); }

  // A database in use: an administrator, a user with a home folder and
  // access-time rows; the highest user id it gave.
  int32_t UsedDatabase() {
    const int32_t boss = NewUser("boss", "boss-pw", true);
    const int32_t ann = NewUser("ann", "ann-pw");
    OnServer([&] {
      // The folder is stored outside Users.dat, so it goes on naming ann's id after the user table
      // is lost.
      ASSERT_GT(Server->ProjectTree().CreateFolder(0, ann, 0, "ann's home", fkUserHome), 0);
      Server->EnsureDefaultAccessTimes();
    });
    return std::max(boss, ann);
  }

  // Brings about one loss and leaves the server stopped, so the caller has to call StartServer
  // afterwards. The group change needs the running server and comes before StopServer; the file
  // changes need the file released and come after it.
  void Lose(TLoss loss) {
    if (loss == TLoss::EmptiedAdministration) {
      OnServer([&] {
        Server->Memberships->RemoveGroup(kAdministrationGroup);
        ASSERT_TRUE(Server->SavePermissions());
      });
    }
    StopServer();
    switch (loss) {
      case TLoss::EmptiedTable: {
        TDWTable users;
        ASSERT_TRUE(users.Open(UsersFile())) << LastErr().Text;
        // Deletes record 1 until none is left. A failing Delete leaves the helper through
        // ASSERT_TRUE, so the loop cannot spin on a record that stays.
        while (users.RecordCount() > 0) {
          users.SetRecNo(1);
          ASSERT_TRUE(users.Delete());
        }
        ASSERT_TRUE(users.Close());
        break;
      }
      // The temporary stream truncates the file when it opens and closes it again at the end of
      // the statement.
      case TLoss::ZeroBytes: std::ofstream(UsersFile(), std::ios::trunc); break;
      // Keeps the first block and 100 bytes of what follows, so the cut falls inside the file's
      // later content and not on a block boundary.
      case TLoss::Truncated: std::filesystem::resize_file(UsersFile(), table::kBlockSize + 100); break;
      case TLoss::FlippedChainByte: {
        // Opening for both reading and writing, without trunc, keeps the other bytes; only the one
        // at the computed header offset is overwritten.
        std::fstream file(UsersFile(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(table::kHeaderOffset + table::hdr::Data + table::hdr::ChainNum + 3);
        file.put(static_cast<char>(0x40));
        break;
      }
      case TLoss::EmptiedAdministration: break;
    }
  }

  // Reads line after line until GetItem reports that the index is past the end.
  std::vector<std::string> StatusTexts() {
    std::vector<std::string> lines;
    TStatusItemRec line;
    for (int i = 0; Server->StatusLines.GetItem(i, line); ++i) lines.push_back(line.Text);
    return lines;
  }
  // True when a single status line holds all the parts, in whatever order. Parts spread over two
  // lines do not count.
  bool HasStatusWith(const std::vector<std::string>& parts) {
    for (const std::string& text : StatusTexts()) {
      bool all = true;
      for (const std::string& part : parts) all = all && text.find(part) != std::string::npos;
      if (all) return true;
    }
    return false;
  }
  // What a client is told after connecting (0x8308 or 0x8108).
  int32_t LogonQuestion() {
    std::shared_ptr<TMessageLog> log;
    TRecordedSession* session = NewSession(&log);
    OnServer([&] { session->SendServerInfo(); });
    // The question is the last message SendServerInfo sends, so earlier ones are passed over. The
    // log must not be empty here.
    return log->All().back().Code;
  }
  // Mode-0 account creation from a client: its first answer.
  TMessage AskForFirstAdministrator(const std::string& name) {
    std::shared_ptr<TMessageLog> log;
    TRecordedSession* session = NewSession(&log);
    TEnumUser wish;
    wish.UserName = name;
    wish.FullName = name;
    OnServer([&] { session->LogonNewUser(RecordText(wish), "taken-over", 0); });
    return log->All().front();
  }
};

// Keys that must be unique per table, read from the canonical dump.
std::map<std::string, int> DuplicateKeys(const std::string& dump) {
  // A table missing from this map is not checked. For the two-field tables only the pair has to be
  // unique, so one user may appear under several projects.
  const std::map<std::string, std::vector<std::string>> keys = {{"Users.dat", {"UserID"}},
                                                                {"AccessTimes.dat", {"ProjectID", "UserID"}},
                                                                {"ProjectUsers.dat", {"ProjectID", "UserID"}}};
  std::map<std::string, int> seen, duplicates;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    const std::string table = line.substr(0, line.find('|'));
    auto wanted = keys.find(table);
    if (wanted == keys.end()) continue;
    std::string key = table;
    for (const std::string& field : wanted->second) {
      // Cuts out "field=value". A line "AccessTimes.dat|ProjectID=0|UserID=5|..." gives the key
      // "AccessTimes.dat|ProjectID=0|UserID=5". The leading bar keeps a longer field name that
      // ends the same way from matching. For the last field of a line find returns npos, and
      // substr then stops at the line's end.
      const size_t at = line.find("|" + field + "=");
      key += "|" + line.substr(at + 1, line.find('|', at + 1) - at - 1);
    }
    // The second row with a key enters it in duplicates with 2, a third raises that to 3. Keys
    // seen once stay out, so an empty result means that the keys are unique.
    if (++seen[key] > 1) duplicates[key] = seen[key];
  }
  return duplicates;
}

}  // namespace

TEST_F(LostAccounts, ALostUserTableNeverOffersTheFirstAdministratorSetUp) {
  for (const TLossCase& c : kLosses) {
    SCOPED_TRACE(c.Name);
    // Each loss needs a fresh database, but the test framework runs SetUp only once per test. The
    // loop therefore renews the fixture itself, on the first pass too.
    TearDown();
    SetUp();
    UsedDatabase();
    Lose(c.Loss);
    StartServer();

    // Starts as true, the wrong answer, so the check below also fails if the call does not run.
    bool needs = true;
    OnServer([&] { needs = Server->NeedsAdministrator(); });
    EXPECT_FALSE(needs);
    EXPECT_EQ(LogonQuestion(), kLogonMayStart);
    // Not being offered the set-up is not enough: a client can still send the request unasked. It
    // must be refused with a value that names the lost accounts as the reason.
    const TMessage refused = AskForFirstAdministrator("intruder");
    EXPECT_EQ(refused.Code, kNeedsFirstAdmin);
    EXPECT_EQ(refused.Value, srverr::kAccountsLost);
    EXPECT_TRUE(HasStatusWith({"New administrator intruder login attempt failed", "Restore the latest backup", "-u=FILE"}));
    // Stays 0 unless the refused request stored an account after all.
    int32_t intruder = 0;
    OnServer([&] {
      TEnumUser* found = nullptr;
      if (Server->FindUser("intruder", Server->Config->ServerId, found)) intruder = found->Id;
      Server->ReleaseUser(found);
    });
    EXPECT_EQ(intruder, 0);

    const std::string copy = UsersFile() + ".bak";
    // The copy must exist for the damaged files and must be absent for the other losses, and the
    // same holds for the status line checked next.
    EXPECT_EQ(FileExists(copy), c.Replaced);
    EXPECT_EQ(HasStatusWith({"Error 7105", "The table ", "Users.dat was damaged", "Users.dat.bak", "Restore the latest backup"}),
              c.Replaced);
  }
}

// The counterpart of the test above: with no loss, the same question and the same request get the
// set-up offer and a logon.
TEST_F(LostAccounts, ANewDatabaseStillOffersTheSetUp) {
  bool needs = false;
  OnServer([&] { needs = Server->NeedsAdministrator(); });
  EXPECT_TRUE(needs);
  EXPECT_EQ(LogonQuestion(), kNeedsFirstAdmin);
  EXPECT_EQ(AskForFirstAdministrator("first").Code, kLogonUser);
}

TEST_F(LostAccounts, NewAccountsTakeIdsAboveEveryIdTheTablesStillNameAndTheAdministratorIsTold) {
  const int32_t highest = UsedDatabase();
  Lose(TLoss::ZeroBytes);
  StartServer();
  const int32_t admin = NewUser("rescuer", "rescue-pw", true);
  // An id at or below the old highest could give the new account the folder and rights rows of a
  // lost one.
  EXPECT_GT(admin, highest);
  EXPECT_GT(NewUser("carl"), admin);

  // The administrator's first logon hears of the replaced table, once.
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);
  OnServer([&] { session->Logon("rescuer", "rescue-pw", ""); });
  int told = 0;
  // The low byte of Code tells the kind of message, so the mask finds errors whatever the higher
  // bytes hold.
  for (const TMessage& m : log->All())
    if ((m.Code & 0xFF) == chError && m.Value == srverr::kTableReplaced) {
      ++told;
      EXPECT_NE(m.Text.find("Users.dat"), std::string::npos);
    }
  EXPECT_EQ(told, 1);
  // Clearing the log lets the second logon on the same session be judged alone.
  log->Clear();
  OnServer([&] { session->Logon("rescuer", "rescue-pw", ""); });
  for (const TMessage& m : log->All()) EXPECT_NE(m.Value, srverr::kTableReplaced);
}

TEST_F(LostAccounts, TheAutomaticSetUpOnALostUserTableGivesIdsAboveTheOldOnesWithoutDuplicateKeys) {
  const int32_t highest = UsedDatabase();
  Lose(TLoss::ZeroBytes);
  const std::string ini = JoinPath(Home, "rescue.ini");
  std::ofstream(ini) << ("[admin]\nusername=boss\nfullname=Head of Research\nemail=boss@example.org\npassword=Adm1n-Secret\n"
                 "[user dave]\nusername=dave\nfullname=Dave Bowman\nemail=dave@example.org\n");
  // The set-up runs while the server is still stopped. The arguments are replaced again
  // afterwards, so that StartServer does not see the -u switch.
  CmdLine().SetArguments({"-u=" + ini, testsupport::FreePortsSwitch()});
  RunAutoSetup();
  CmdLine().SetArguments({testsupport::FreePortsSwitch()});
  StartServer();
  std::map<std::string, int32_t> ids;
  std::vector<std::string> admins;
  std::string dump;
  OnServer([&] {
    for (const char* name : {"boss", "dave"}) {
      TEnumUser* found = nullptr;
      // Only names that were found enter the map, so the size check below proves that both
      // accounts exist before ids[...] could insert a 0 for a missing one.
      if (Server->FindUser(name, Server->Config->ServerId, found)) ids[name] = found->Id;
      Server->ReleaseUser(found);
    }
    admins = Server->GetAdministrators();
    dump = CanonicalDumpText(*Server);
  });
  ASSERT_EQ(ids.size(), 2u) << "see the set-up's report " << ChangeFileExt(ini, ".txt");
  EXPECT_GT(ids["boss"], highest);
  EXPECT_GT(ids["dave"], highest);
  // GetAdministrators returns ids as decimal text, hence the conversion.
  EXPECT_NE(std::find(admins.begin(), admins.end(), std::to_string(ids["boss"])), admins.end());
  EXPECT_TRUE(DuplicateKeys(dump).empty()) << dump;
}

TEST_F(LostAccounts, OnlyAccountsThatExistAreAdministrators) {
  UsedDatabase();  // "boss" is in Administration
  Lose(TLoss::ZeroBytes);
  StartServer();
  // The rescuer's id differs from the lost one, so the list shows which of the two memberships was
  // counted.
  const int32_t rescuer = NewUser("rescuer", "rescue-pw", true);
  NewUser("carl");
  std::vector<std::string> admins;
  OnServer([&] { admins = Server->GetAdministrators(); });
  // The lost boss's membership is still stored; his account is not.
  EXPECT_EQ(admins, std::vector<std::string>{std::to_string(rescuer)});
}

TEST_F(LostAccounts, NewAccountsTakeIdsAboveTheIdsOfEveryProjectsOwnRows) {
  const int32_t highest = UsedDatabase();
  constexpr int32_t kRowAuthor = 900;  // named by a bookmark row only
  // If the accounts had already reached 900, the last check could pass without the bookmark row
  // being considered.
  ASSERT_LT(highest, kRowAuthor);
  OnServer([&] {
    const int32_t project = Server->CreateFolder(1, highest, 0, "Lost authors", fkProject);
    ASSERT_GT(project, 0);
    TEnumProject record;
    record.Id = project;
    record.Kind = fkProject;
    record.Name = "Lost authors";
    record.OwnerId = highest;
    ASSERT_TRUE(Server->SaveProject(record, false)) << LastErr().Text;
    TEnumBookmark bookmark;
    bookmark.Url = "https://example.org/kept";
    bookmark.CreatorId = kRowAuthor;
    // One below the creator, so 900 is the greatest id in the row and the one new accounts have to
    // pass.
    bookmark.ModifierId = kRowAuthor - 1;
    ASSERT_TRUE(Server->SaveBookmark(project, bookmark, false)) << LastErr().Text;
  });
  Lose(TLoss::ZeroBytes);
  StartServer();
  EXPECT_GT(NewUser("rescuer", "rescue-pw", true), kRowAuthor);
}

// Automatic set-up from an INI file: the program run with the switch "u",
// reports against golden files, what the real pass builds in the database,
// the check pass's refusals (after which nothing is written), the [admin]
// check on a database that has administrators, DeleteINI, and the report's
// place and name.
#include "server/OAutoSetup.h"

#include <unistd.h>

#include <QProcess>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "ServerTestUtil.h"
#include "ToolRun.h"
#include "core/PortList.h"
#include "core/debug.h"
#include "server/ConfigRows.h"
#include "server/IniFile.h"
#include "TestFiles.h"

using namespace servertest;

namespace {

// Ends in a slash, so a fixture's name is simply appended.
const std::string kAutoSetupFixtures = std::string(CV_TESTS_SOURCE_DIR) + "/server/fixtures/autosetup/";
constexpr int kProcessWaitMs = 60000;  // generous: only a hung program reaches it

// Passwords of the fixtures; none may reach a report or the trace log.
const char* const kPasswords[] = {"Adm1n-Secret", "Wonder-1865", "Ten-Chars-10", "Marvel-1968"};

// Binary mode keeps the line ends exactly as given, and truncation lets a table of cases reuse one
// file name. A failed write ends only this function: the test is marked as failed, but its caller
// goes on.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// The report with its date replaced by "<date>" and its CR LF line ends by
// LF, after checking the date's form and that every line ends in CR LF.
std::string Normalised(const std::string& report) {
  // The pattern checks the shape of the date and not its value, and the blank line after it is
  // part of the required header.
  static const std::regex header(
      "^AutoSetup Report - (\\d\\d(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\d{4} \\d\\d:\\d\\d)\r\n\r\n");
  std::smatch match;
  // The match holds iterators into the report, so the replacement is made in a copy. Offsets found
  // in one are valid in the other, as both are equal until then.
  std::string text = report;
  // Only group 1, the date itself, is replaced. A missing header is a non-fatal failure, so the
  // caller still compares the rest and shows how it differs.
  if (std::regex_search(report, match, header)) text.replace(match.position(1), match.length(1), "<date>");
  else ADD_FAILURE() << "no dated header: " << report;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The look back at the previous character works because text is never changed in this loop; at
    // index 0 there is nothing to look back at, so an LF there counts as bare.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ADD_FAILURE() << "bare LF at " << i << " in " << report;
    // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb". A lone CR is kept and
    // so shows up in the comparison with the expected text.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// The frame of a report whose check failed. Several errors are passed as one string with "\n"
// between them and none at the end, since the last line end is added here.
std::string Refused(const std::string& lines) {
  return "AutoSetup Report - <date>\n\nUnable to process file due to the following errors:\n\n" + lines + "\n";
}

// The message names the text through what, so a failure says which output held a password without
// printing that output.
void ExpectNoPasswords(const std::string& text, const std::string& what) {
  for (const char* password : kPasswords) EXPECT_EQ(text.find(password), std::string::npos) << what;
}

// The [admin] section is left open at the end: text appended without a section header, such as
// "colour=blue" or "DeleteINI=TRUE", becomes another key of it, while text that starts with a
// header begins a new entry.
const std::string kAdmin =
    "[admin]\nusername=boss\nfullname=Head of Research\nemail=boss@example.org\npassword=Adm1n-Secret\n";

// Tests first run the set-up and then call StartServer to look at the result, because a running
// server holds the database's lock and the set-up would be refused. The lookups below go through
// OnServer and hand out ids or copies, so no test keeps a pointer to a record that was released.
class AutoSetupTest : public ServerTest {
 protected:
  // Folder lies under Home, so the base class goes first.
  void SetUp() override {
    ServerTest::SetUp();
    Folder = JoinPath(Home, "setup");
    ASSERT_TRUE(ForceDirectories(Folder));
  }

  // The set-up runs on a copy, since it writes its report beside the INI file and may delete that
  // file; the fixtures in the source tree stay as they are.
  std::string Place(const std::string& fixture) {
    std::string path = JoinPath(Folder, fixture);
    WriteFile(path, ReadFile(kAutoSetupFixtures + fixture));
    return path;
  }
  // Writing the same name again replaces the file, which the tables of cases rely on when they run
  // one after another.
  std::string WriteIni(const std::string& name, const std::string& text) {
    std::string path = JoinPath(Folder, name);
    WriteFile(path, text);
    return path;
  }
  // Runs the set-up in this process the way the program's main block does
  // and returns its report, normalised.
  std::string RunSetup(const std::string& switchValue, const std::string& report) {
    // The command line is shared by the whole process, so the switch is set just for this run.
    CmdLine().SetArguments({"-u=" + switchValue, testsupport::FreePortsSwitch()});
    RunAutoSetup();
    // The switch "u" is taken away again and the free ports kept, so a server started later in the
    // test does not see a set-up request.
    CmdLine().SetArguments({testsupport::FreePortsSwitch()});
    std::string text = ReadFile(report);
    // Searched before normalising, so the raw report is checked after each run made through this
    // helper.
    ExpectNoPasswords(text, report);
    return Normalised(text);
  }
  // For "setup/full.ini" the report is expected at "setup/full.txt". Runs whose name is relative
  // or empty have to pass the report's path themselves.
  std::string RunSetup(const std::string& ini) { return RunSetup(ini, ChangeFileExt(ini, ".txt")); }

  // ---- what the database holds (after StartServer) ----
  int32_t UserId(const std::string& name) {
    // Stays -1 when the name is not found, so tests can ask for an id above 0 or for exactly -1.
    int32_t id = -1;
    OnServer([&] {
      TEnumUser* user = nullptr;
      // Leaves only the lambda; with no user found there is nothing to release.
      if (!Server->FindUser(name, Server->Config->ServerId, user)) return;
      // The id is taken while the record is still held; after the release the pointer is no longer
      // used.
      id = user->Id;
      Server->ReleaseUser(user);
    });
    return id;
  }
  TEnumUser User(int32_t id) {
    TEnumUser copy;
    OnServer([&] {
      TEnumUser* user = nullptr;
      // A fatal assertion returns from the lambda only. For an unknown id the caller gets a
      // default record and the test is marked as failed.
      ASSERT_TRUE(Server->GetUser(id, user)) << id;
      copy.Assign(*user);
      Server->ReleaseUser(user);
    });
    return copy;
  }
  // Returns 0 when there is no such workgroup, unlike UserId with its -1.
  int32_t GroupId(const std::string& name) {
    int32_t id = 0;
    OnServer([&] {
      int index = Server->Workgroups->IndexOfName(name);
      if (index >= 0) id = Server->Workgroups->GetItem(index)->Id;
    });
    return id;
  }
  bool IsMember(int32_t user, int32_t group) {
    bool member = false;
    OnServer([&] { member = Server->Memberships->IsMember(user, group); });
    return member;
  }
  // The rights of the entry, or nothing when there is none.
  std::optional<int> Rights(int32_t principal, int32_t object, uint8_t category) {
    // Keeps "no entry" apart from an entry whose rights are 0, which a plain int could not do.
    std::optional<int> rights;
    OnServer([&] {
      if (const TPermissionRec* e = Server->Permissions->Find(principal, object, category)) rights = e->Rights;
    });
    return rights;
  }
  // Asks without a category, so a false result rules out an entry of this principal on the object
  // in whichever category.
  bool HasAnyEntry(int32_t principal, int32_t object) {
    bool has = false;
    OnServer([&] { has = Server->Permissions->HasEntry(principal, object); });
    return has;
  }
  // An unknown id gives a default folder and a failed test, as with User.
  TEnumFolder Node(int32_t id) {
    TEnumFolder copy;
    OnServer([&] {
      TEnumFolder* folder = nullptr;
      ASSERT_TRUE(Server->GetFolder(id, folder)) << id;
      copy = *folder;
      Server->ReleaseFolder(folder);
    });
    return copy;
  }
  // Child names of a node, in child-list order.
  std::vector<std::string> ChildNames(int32_t id) {
    std::vector<std::string> names;
    // The parent is copied once and then each child is fetched by its own id, so the names come
    // out in the order of the parent's list. Tests compare that order too.
    TEnumFolder parent = Node(id);
    for (size_t i = 0; i < parent.Children.Count(); ++i) names.push_back(Node(parent.Children[i]).Name);
    return names;
  }
  // Returns 0 when no child has exactly this name. Callers assert an id above 0 before they go on
  // to use it.
  int32_t Child(int32_t parentId, const std::string& name) {
    TEnumFolder parent = Node(parentId);
    for (size_t i = 0; i < parent.Children.Count(); ++i)
      if (Node(parent.Children[i]).Name == name) return parent.Children[i];
    return 0;
  }
  // Counts the rows of the users table itself, so it shows whether accounts were written without
  // having to know their names.
  size_t UserRows() {
    size_t n = 0;
    OnServer([&] { n = static_cast<size_t>(Server->Table(TServerTable::Users)->RecordCount()); });
    return n;
  }

  std::string Folder;
};

// Ids of folders that a new database already has; the second is a child of the first. The tests
// start from them and find other folders by name with Child.
constexpr int32_t kWork = 1, kSampleProjects = 3;

}  // namespace

TEST(StartupAutoSetup, RecordsTheFileItRanWith) {
  // Runs the set-up with the given arguments while a trace log is open and returns what was
  // logged. The real arguments are put back afterwards, as the tests share one process.
  auto runWith = [](std::vector<std::string> arguments) {
    const std::string log = JoinPath(DataDir(), "autosetup-trace.txt");
    OpenTraceLogAt(log);
    CmdLine().SetArguments(std::move(arguments));
    RunAutoSetup();
    CmdLine().UseProcessArguments();
    // Closed before reading, so the file holds everything the run logged.
    CloseTraceLog();
    return ReadFile(log);
  };
  const std::string ini = JoinPath(DataDir(), "some setup.ini");
  // The name contains a blank and must be logged whole; the line end in the expected text shows
  // that nothing follows it.
  EXPECT_NE(runWith({"-u=" + ini}).find("RunAutoSetup file=" + ini + "\r\n"), std::string::npos);
  // Both runs use the same log file, so this check also needs the log to start empty: a line left
  // from the first run would make it fail. Without the switch "u" the call must leave no trace.
  EXPECT_EQ(runWith({"-l", "project.kwx"}).find("RunAutoSetup"), std::string::npos);
}

TEST_F(AutoSetupTest, ProgramWithSwitchURunsBothPassesWithoutAnyWindow) {
  const std::string ini = Place("full.ini");
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The program works in this test's data folder, which is why StartServer can open the result
  // below.
  env.insert("CORVALLUMEN_HOME", QString::fromStdString(Home));
  // With no display named and no Qt platform chosen, the program cannot rely on a desktop being
  // there. It has to get through the set-up without one.
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
  program.setProcessEnvironment(env);
  program.setStandardOutputFile(QProcess::nullDevice());
  program.setStandardErrorFile(QProcess::nullDevice());
  program.start(CV_PROGRAM_PATH,
                {QString::fromStdString("-u=" + ini), "-l", QString::fromStdString(testsupport::FreePortsSwitch())});
  // Fatal, since waiting for a program that never started would tell nothing more.
  ASSERT_TRUE(program.waitForStarted(kProcessWaitMs)) << "cannot start " << CV_PROGRAM_PATH;
  ASSERT_TRUE(program.waitForFinished(kProcessWaitMs));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  // The set-up still ran to its end: the report below matches the golden one, and the status only
  // says that not every entry could be done.
  EXPECT_EQ(program.exitCode(), 1);  // the file repeats a workgroup: one entry failed

  const std::string report = ReadFile(JoinPath(Folder, "full.txt"));
  EXPECT_EQ(Normalised(report), ReadFile(kAutoSetupFixtures + "full-report.txt"));
  ExpectNoPasswords(report, "report");

  const std::string log = ReadFile(JoinPath(Home, "corvallumendebug.txt"));
  size_t check = log.find("TAutoSetup.Pass(checkonly=TRUE)"), real = log.find("TAutoSetup.Pass(checkonly=FALSE)");
  // Both positions must be real before they are compared. npos is the largest size_t, so without
  // these checks a log that lacks the real pass would still satisfy the order test.
  ASSERT_NE(check, std::string::npos) << log;
  ASSERT_NE(real, std::string::npos) << log;
  EXPECT_LT(check, real);
  // Neither the splash form nor the browser form may turn up in the log of this run.
  EXPECT_EQ(log.find("TSplashForm"), std::string::npos);
  EXPECT_EQ(log.find("TBrowserForm"), std::string::npos);
  ExpectNoPasswords(log, "trace log");

  // The real pass worked on the data folder's database.
  StartServer();
  // The program has ended by now, so its lock on the database is gone and the server can open it.
  EXPECT_GT(UserId("alice"), 0);
  EXPECT_GT(UserId("boss"), 0);
  EXPECT_NE(GroupId("Research"), 0);
}

// What a script sees: the exit status, the report's path and its summary
// line on standard output, and nothing written for a refused command line.
TEST_F(AutoSetupTest, ExitStatusAndOutputTellAScriptHowTheSetUpWent) {
  // Runs the program with Folder as its current folder. The data folder is a parameter, so that
  // the refused command lines below can be given one that does not exist yet.
  auto run = [&](const QStringList& arguments, const std::string& home) {
    return RunTool(CV_PROGRAM_PATH, arguments + QStringList{QString::fromStdString(testsupport::FreePortsSwitch())}, home, Folder,
                   kProcessWaitMs);
  };
  auto switchFor = [](const std::string& ini) { return QStringList{QString::fromStdString("-u=" + ini)}; };

  // Only a path; the file is never written.
  const std::string absent = JoinPath(Folder, "absent.ini");
  const std::string noAdmin = WriteIni("no-admin.ini", "[workgroup1]\nname=Research\ndescription=Staff\n");
  const std::string repeated = Place("full.ini");
  const std::string good = WriteIni("good.ini", kAdmin + "[workgroup1]\nname=Lab\ndescription=Lab staff\n");
  struct Case {
    std::string Ini;
    int ExitCode;
    std::string Summary;
  };
  // The cases share one data folder, so their order counts. The first two create nothing, the
  // third creates the administrator with the rest of its file, and the last logs on as that
  // administrator and adds only its workgroup. That is why it reports 0 users although it has an
  // [admin] section.
  const Case cases[] = {
      {absent, 1, "AutoSetup not run: File \"" + absent + "\" not found"},
      {noAdmin, 1,
       "AutoSetup not run, unable to process file: Error 160: Required [admin] section is missing - add section "
       "to file and retry"},
      // Runs before the good file, so its administrator is there to check against.
      {repeated, 1,
       "AutoSetup Completed: 2 workgroup(s) created, 3 user(s) created, 3 folder(s) created; with errors: "
       "Error 51: Unable to add workgroup \"[workgroup copy]\" - workgroup name \"editors\" already exists"},
      {good, 0, "AutoSetup Completed: 1 workgroup(s) created, 0 user(s) created, 0 folder(s) created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ini);
    const TToolRun result = run(switchFor(c.Ini), Home);
    EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
    const std::string report = ChangeFileExt(c.Ini, ".txt");
    // The whole output is compared, so nothing else may be printed. The summary is the report's
    // text drawn together on one line, with the counts separated by commas and errors added after
    // a semicolon.
    EXPECT_EQ(result.Out, "AutoSetup report: " + report + "\n" + c.Summary + "\n");
    // Holds for the missing INI file too: its report is written beside the place where the file
    // should have been.
    EXPECT_TRUE(FileExists(report));
  }

  // "-u FILE" with a blank names no file: refused with the usage text,
  // without a report in the current folder and without touching the data
  // folder.
  const std::string untouched = JoinPath(Home, "untouched");
  // The file does exist in the current folder, so the refusal below comes from the form of the
  // command line and not from a missing file.
  const std::string relative = WriteIni("relative.ini", ReadFile(kAutoSetupFixtures + "only-admin.ini"));
  // The second form has no name at all. RunAutoSetup called directly answers an empty name with a
  // report, as a later test shows; the program stops before that with status 2.
  for (const QStringList& arguments : {QStringList{"-u", "relative.ini"}, QStringList{"-u="}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const TToolRun refused = run(arguments, untouched);
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_NE(refused.Err.find("usage: corvallumen"), std::string::npos) << refused.Err;
    EXPECT_EQ(refused.Out, "");
    // The two names a report could have here: the one used for a run without a file name, and the
    // one that belongs to relative.ini.
    EXPECT_FALSE(FileExists(JoinPath(Folder, "autosetup.txt")));
    EXPECT_FALSE(FileExists(JoinPath(Folder, "relative.txt")));
    // The folder did not exist before, so its absence shows that the program never got as far as
    // creating its data.
    EXPECT_FALSE(DirectoryExists(untouched));
  }
}

TEST_F(AutoSetupTest, FullFileBuildsTheDatabaseItDescribes) {
  const std::string ini = Place("full.ini");
  EXPECT_EQ(RunSetup(ini), ReadFile(kAutoSetupFixtures + "full-report.txt"));
  EXPECT_TRUE(FileExists(ini));  // DeleteINI is false

  StartServer();
  // Missing names give -1. Only alice needs the check against 0: the chain of comparisons below
  // puts the other ids above hers, so none of them can be -1.
  const int32_t alice = UserId("alice"), bob = UserId("bob"), ten = UserId("abcdefghij"), boss = UserId("boss");
  ASSERT_GT(alice, 0);
  // The users in file order, and on a new database the administrator last.
  EXPECT_LT(alice, bob);
  EXPECT_LT(bob, ten);
  EXPECT_LT(ten, boss);

  const int32_t research = GroupId("Research"), editors = GroupId("Editors");
  ASSERT_NE(research, 0);
  ASSERT_NE(editors, 0);
  size_t groups = 0;
  OnServer([&] { groups = static_cast<size_t>(Server->Workgroups->Count()); });
  // Shows that the repeated workgroup of the file did not get in as one more row.
  EXPECT_EQ(groups, 4u);  // Administration, My Workgroup, and the file's two

  struct Membership {
    int32_t User, Group;
    bool Member;
  };
  // Lists absent memberships beside the present ones, so a user put into too many groups fails as
  // well. The administrator is in the administration group alone, and bob is in one of the two
  // groups alice is in.
  for (const Membership& m : {Membership{boss, kAdministrationGroup, true}, {boss, research, false},
                              {alice, research, true}, {alice, editors, true}, {alice, kAdministrationGroup, false},
                              {bob, research, true}, {bob, editors, false}, {ten, research, false}}) {
    // The user id is printed in decimal and the group id, which comes after the switch to hex, in
    // hexadecimal.
    EXPECT_EQ(IsMember(m.User, m.Group), m.Member) << m.User << " in " << std::hex << m.Group;
  }

  const TEnumUser aliceRec = User(alice), bobRec = User(bob), bossRec = User(boss);
  EXPECT_EQ(aliceRec.FullName, "Alice Liddell");
  EXPECT_EQ(aliceRec.Description, "Lead researcher");
  EXPECT_EQ(aliceRec.Email, "alice@example.org");
  // 12.5 has an exact binary form, so reading it from the file loses nothing.
  EXPECT_FLOAT_EQ(aliceRec.BillingUnitCost, 12.5f);
  EXPECT_TRUE(CheckPassword("Wonder-1865", aliceRec.Password));
  EXPECT_TRUE(CheckPassword("bob", bobRec.Password));  // an empty password becomes the login name
  // Position 0 means the stored text starts with the mark of an Argon2id hash, so the password is
  // not kept in plain form.
  EXPECT_EQ(bossRec.Password.rfind("$argon2id$", 0), 0u);
  EXPECT_TRUE(CheckPassword("Adm1n-Secret", bossRec.Password));

  // "Work\Teams\Research" made two folders; "Work" alone made none.
  EXPECT_EQ(ChildNames(kWork), (std::vector<std::string>{"Sample Projects", "Community", "Teams"}));
  const int32_t teams = Child(kWork, "Teams");
  const int32_t teamResearch = Child(teams, "Research");
  ASSERT_GT(teamResearch, 0);
  // Both folders made for the path get the same owner and rights, not just the last one.
  for (int32_t id : {teams, teamResearch}) {
    TEnumFolder node = Node(id);
    EXPECT_EQ(node.Kind, fkFolder);
    EXPECT_EQ(node.OwnerId, boss);
    // The workgroup's and the user's new-project rights, plus adding projects.
    EXPECT_EQ(Rights(research, id, pcProjectAccess), prView | prAdd | prModify) << id;
    EXPECT_EQ(Rights(research, id, pcSnippets), 15) << id;
    EXPECT_EQ(Rights(alice, id, pcProjectAccess), prView | prAdd | prModify) << id;
    EXPECT_EQ(Rights(alice, id, pcExport), 15) << id;
    // No value at all is expected: this category must have no entry, which is different from an
    // entry without rights.
    EXPECT_EQ(Rights(alice, id, pcBlockedUrls), std::nullopt) << id;
    // Bob belongs to Research, which does have entries here. A member gets no entry of his own
    // through his workgroup.
    EXPECT_FALSE(HasAnyEntry(bob, id)) << id;
  }
  // The base folder is named in the path but existed before, so it is left without an entry.
  EXPECT_FALSE(HasAnyEntry(research, kWork));

  // Three elements, the middle one existing: only the last is made, and only
  // it gets rights; it starts with what its parent grants.
  EXPECT_EQ(ChildNames(kSampleProjects), (std::vector<std::string>{"Sample", "Handbooks"}));
  // The path's last element; Child finds it under the sample folder and the ids below refer to it
  // alone.
  const int32_t handbooks = Child(kSampleProjects, "Handbooks");
  EXPECT_EQ(Rights(bob, handbooks, pcProjectAccess), prView | prAdd | prModify);
  EXPECT_EQ(Rights(bob, handbooks, pcBookmarks), 15);
  EXPECT_FALSE(HasAnyEntry(bob, kSampleProjects));
  EXPECT_EQ(Rights(kTemplateGroup, handbooks, pcProjectAccess), Rights(kTemplateGroup, kSampleProjects, pcProjectAccess));

  std::string smtp;
  // Copied out inside OnServer, so the comparison works on the test's own string.
  OnServer([&] { smtp = Server->Config->SmtpServer; });
  EXPECT_EQ(smtp, "mail.example.org");
}

TEST_F(AutoSetupTest, CheckPassRefusesBadEntriesAndWritesNothing) {
  // These pieces are valid and end in a line end. A case can append one bad key to a section or
  // put another section after it.
  const std::string user = "[user1]\nusername=amy\nfullname=Amy Pond\nemail=amy@example.org\n";
  const std::string group = "[workgroup1]\nname=Research\ndescription=Research staff\n";
  // Just the header: each folder case adds its own keys, as the path is what most of them vary.
  const std::string folder = "[workfolder1]\n";
  struct Case {
    const char* Name;
    std::string Ini, Lines;
  };
  // Nearly every case has a single fault in an otherwise valid file, so exactly one line is
  // expected. Lengths go one past the limit: 26 against 25, 65 against 64, and for the email 69
  // letters plus the 12 of "@example.org" make 81 against 80. Despite the words "less than", the
  // limit itself is allowed: full.ini creates the user "abcdefghij" with 10 characters, while 11
  // are refused here. The last case shows that the check goes on to later entries after an error.
  const Case cases[] = {
      {"only admin", ReadFile(kAutoSetupFixtures + "only-admin.ini"), "AutoSetup contains no entries to process"},
      {"no admin", user, "Error 160: Required [admin] section is missing - add section to file and retry"},
      {"admin key", kAdmin + "colour=blue\n" + user, "Error 171: Unknown field \"colour\" found for user \"[admin]\""},
      {"admin name 11", "[admin]\nusername=abcdefghijk\nfullname=B\nemail=b@example.org\n" + user,
       "Error 1: Field \"username\" for user \"admin\" must be less than 10 characters"},
      {"username empty", kAdmin + "[user1]\nfullname=Amy Pond\nemail=amy@example.org\n",
       "Error 0: Field \"username\" for user \"[user1]\" cannot be empty"},
      {"username 11", kAdmin + "[user1]\nusername=abcdefghijk\nfullname=Amy Pond\nemail=amy@example.org\n",
       "Error 1: Field \"username\" for user \"[user1]\" must be less than 10 characters"},
      {"fullname empty", kAdmin + "[user1]\nusername=amy\nemail=amy@example.org\n",
       "Error 2: Field \"fullname\" for user \"[user1]\" cannot be empty"},
      {"fullname 26", kAdmin + "[user1]\nusername=amy\nfullname=" + std::string(26, 'f') + "\nemail=amy@example.org\n",
       "Error 3: Field \"fullname\" for user \"[user1]\" must be less than 25 characters"},
      {"password 26", kAdmin + user + "password=" + std::string(26, 'p') + "\n",
       "Error 5: Field \"password\" for user \"[user1]\" must be less than 25 characters"},
      {"email empty", kAdmin + "[user1]\nusername=amy\nfullname=Amy Pond\n",
       "Error 6: Field \"email\" for user \"[user1]\" cannot be empty"},
      {"email 81", kAdmin + "[user1]\nusername=amy\nfullname=Amy Pond\nemail=" + std::string(69, 'a') + "@example.org\n",
       "Error 7: Field \"email\" for user \"[user1]\" must be less than 80 characters"},
      {"email no at", kAdmin + "[user1]\nusername=amy\nfullname=Amy Pond\nemail=amy.example.org\n",
       "Error 8: Field \"email\" for user \"[user1]\" invalid"},
      {"email at first", kAdmin + "[user1]\nusername=amy\nfullname=Amy Pond\nemail=@example.org\n",
       "Error 8: Field \"email\" for user \"[user1]\" invalid"},
      {"email at last", kAdmin + "[user1]\nusername=amy\nfullname=Amy Pond\nemail=amy@\n",
       "Error 8: Field \"email\" for user \"[user1]\" invalid"},
      {"billing high", kAdmin + user + "billing=1000001\n",
       "Error 8: Field \"billing\" for user \"[user1]\" must be between 0 and 1000000"},
      {"billing negative", kAdmin + user + "billing=-0.5\n",
       "Error 8: Field \"billing\" for user \"[user1]\" must be between 0 and 1000000"},
      {"user key", kAdmin + user + "deleteini=true\n", "Error 171: Unknown field \"deleteini\" found for user \"[user1]\""},
      {"user unknown group", kAdmin + user + "workgroup=Nobody\n",
       "Error 111: Unknown workgroup \"Nobody\" for entry \"[user1]\""},
      {"user reserved group", kAdmin + user + "workgroup7=My Workgroup\n",
       "Error 32: Field \"name\" for workgroup \"user1\" is reserved - choose another"},
      {"group name empty", kAdmin + "[workgroup1]\ndescription=Research staff\n",
       "Error 30: Field \"name\" for workgroup \"[workgroup1]\" cannot be empty"},
      {"group name 26", kAdmin + "[workgroup1]\nname=" + std::string(26, 'g') + "\ndescription=Staff\n",
       "Error 31: Field \"name\" for workgroup \"[workgroup1]\" must be less than 25 characters"},
      {"group reserved", kAdmin + "[workgroup1]\nname=ADMINISTRATION\ndescription=Staff\n",
       "Error 32: Field \"name\" for workgroup \"[workgroup1]\" is reserved - choose another"},
      {"group description empty", kAdmin + "[workgroup1]\nname=Research\n",
       "Error 33: Field \"description\" for workgroup \"[workgroup1]\" cannot be empty"},
      {"group description 65", kAdmin + "[workgroup1]\nname=Research\ndescription=" + std::string(65, 'd') + "\n",
       "Error 34: Field \"description\" for workgroup \"[workgroup1]\" must be less than 64 characters"},
      {"group key", kAdmin + group + "members=amy\n",
       "Error 90: Unknown field \"members\" found for workgroup \"[workgroup1]\""},
      {"folder key", kAdmin + folder + "path=Work\\Teams\nowner=boss\n",
       "Error 132: Unknown field \"owner\" found for folder \"[workfolder1]\""},
      {"folder no path", kAdmin + folder + "workgroup=\n", "Error 150: Field \"path\" for folder \"workfolder1\" is missing "},
      {"folder base", kAdmin + folder + "path=Projects\\Teams\n",
       "Error 151: Field \"path\" for folder \"workfolder1\" does not begin with a known base folder (i.e. \"Work\")"},
      {"folder empty element", kAdmin + folder + "path=Work\\\\Teams\n",
       "Error 71: Field \"name\" for folder \"workfolder1\" cannot be empty"},
      {"folder element 26", kAdmin + folder + "path=Work\\" + std::string(26, 'n') + "\n",
       "Error 70: Field \"name\" for folder \"workfolder1\" must be less than 25 characters"},
      {"folder unknown group", kAdmin + folder + "path=Work\\Teams\nworkgroup=Nobody\n",
       "Error 111: Unknown workgroup \"Nobody\" for entry \"[workfolder1]\""},
      {"folder unknown user", kAdmin + folder + "path=Work\\Teams\nuser=nobody\n",
       "Error 142: Unknown user \"nobody\" for folder \"workfolder1\""},
      {"folder user 11", kAdmin + folder + "path=Work\\Teams\nuser=abcdefghijk\n",
       "Error 140: User name must be less than 10 characters"},
      {"folder through project", kAdmin + folder + "path=Work\\Sample Projects\\Sample\\Deeper\n",
       "Error 152: Project named \"Sample\" already exists under the parent folder \"Work\\Sample Projects\""},
      {"config key", kAdmin + "[config]\nport=80\n" + group, "Error 172: Unknown field \"port\" found for \"[config]\""},
      {"config ports", kAdmin + "[config]\nserverports=none\n" + group,
       "Error 173: Field \"serverports\" for \"config\" invalid - enter one or more port numbers between 1 to 65535 "
       "separated by ;"},
      {"two bad entries", kAdmin + "[user1]\nusername=amy\n[user2]\nusername=rory\nfullname=Rory\nemail=rory\n",
       "Error 2: Field \"fullname\" for user \"[user1]\" cannot be empty\n"
       "Error 8: Field \"email\" for user \"[user2]\" invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // All cases run on the same database and reuse one file name. They stay independent only
    // because a refused file leaves nothing behind, which is checked after the loop.
    EXPECT_EQ(RunSetup(WriteIni("bad.ini", c.Ini)), Refused(c.Lines));
  }

  // The check pass wrote nothing: no account, no workgroup beyond the two
  // every database has, no folder beyond the first-run ones.
  StartServer();
  // Zero rows means that even the valid administrator of these files was not created.
  EXPECT_EQ(UserRows(), 0u);
  EXPECT_EQ(GroupId("Research"), 0);
  EXPECT_EQ(ChildNames(kWork), (std::vector<std::string>{"Sample Projects", "Community"}));
}

TEST_F(AutoSetupTest, ChecksTheAdminAgainstAnExistingDatabase) {
  // Fatal, because the cases below log on as the administrator and clash with the names this run
  // creates.
  ASSERT_EQ(RunSetup(Place("full.ini")), ReadFile(kAutoSetupFixtures + "full-report.txt"));

  const std::string dave = "[user dave]\nusername=dave\nfullname=Dave Bowman\nemail=dave@example.org\n";
  // Full name and email are filler and differ from the stored ones. The successful run below uses
  // them too, so for an existing administrator only login name and password are compared.
  auto admin = [](const std::string& name, const std::string& password) {
    return "[admin]\nusername=" + name + "\nfullname=Anyone\nemail=a@example.org\npassword=" + password + "\n";
  };
  struct Case {
    const char* Name;
    std::string Ini, Lines;
  };
  // The first four files include dave so that they have an entry to process. The wrong password
  // differs from the right one in a single letter's case. An empty password stands for the login
  // name, here "boss", which is not the stored one. The last two cases show that existing names
  // are found whatever their case: "Alice" meets alice, and "RESEARCH" meets Research.
  const Case cases[] = {
      {"unknown", admin("nobody", "Adm1n-Secret") + dave, "Error 161: User name \"nobody\" entered for [admin] unknown"},
      {"not an administrator", admin("alice", "Wonder-1865") + dave,
       "Error 162: User name \"alice\" does not have administration privilege"},
      {"wrong password", admin("boss", "adm1n-secret") + dave, "Error 163: Password for [admin] user name \"boss\" incorrect"},
      {"empty password is the login name", admin("boss", "") + dave,
       "Error 163: Password for [admin] user name \"boss\" incorrect"},
      {"user exists", admin("boss", "Adm1n-Secret") + "[user1]\nusername=Alice\nfullname=A\nemail=a@example.org\n",
       "Error 50: Unable to add user \"[user1]\" - username \"Alice\" already exists"},
      {"workgroup exists", admin("boss", "Adm1n-Secret") + "[workgroup1]\nname=RESEARCH\ndescription=Again\n",
       "Error 51: Unable to add workgroup \"[workgroup1]\" - workgroup name \"RESEARCH\" already exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RunSetup(WriteIni("again.ini", c.Ini)), Refused(c.Lines));
  }

  // The stored administrator (login name in any case): the file's entries
  // are made, and no second administrator.
  const std::string ini = WriteIni("again.ini", admin("BOSS", "Adm1n-Secret") + dave + "workgroup=Editors\n" +
                                                    "[workfolder drafts]\npath=Work\\Teams\\Research\\Drafts\nuser=dave\n");
  EXPECT_EQ(RunSetup(ini), "AutoSetup Report - <date>\n\nAutoSetup Completed\n\n0 workgroup(s) created\n\n"
                           "1 user(s) created\n\n1 folder(s) created");
  StartServer();
  const int32_t boss = UserId("boss"), daveId = UserId("dave");
  ASSERT_GT(daveId, 0);
  EXPECT_TRUE(IsMember(daveId, GroupId("Editors")));
  EXPECT_FALSE(IsMember(daveId, kAdministrationGroup));
  std::vector<std::string> admins;
  OnServer([&] { admins = Server->GetAdministrators(); });
  // The list holds ids as text. One element, the first run's administrator, shows that "BOSS" did
  // not become a second account.
  EXPECT_EQ(admins, std::vector<std::string>{std::to_string(boss)});
  const int32_t teams = Child(kWork, "Teams"), research = Child(teams, "Research");
  const int32_t drafts = Child(research, "Drafts");
  ASSERT_GT(drafts, 0);
  // The new folder belongs to the administrator named in the file, not to the user who gets rights
  // on it.
  EXPECT_EQ(Node(drafts).OwnerId, boss);
  EXPECT_EQ(Rights(daveId, drafts, pcProjectAccess), prView | prAdd | prModify);
  // The parent existed before, so dave gets no entry there.
  EXPECT_FALSE(HasAnyEntry(daveId, research));
}

TEST_F(AutoSetupTest, DeleteIniRemovesTheFileOnlyWhenEveryEntryWasDone) {
  // Place copies the fixture, so it is the copy that gets deleted.
  const std::string ini = Place("delete-ini.ini");
  EXPECT_EQ(RunSetup(ini), "AutoSetup Report - <date>\n\nAutoSetup Completed\n\n1 workgroup(s) created\n\n"
                           "1 user(s) created\n\n0 folder(s) created");
  // The INI file is gone but its report stays, so the outcome can still be read.
  EXPECT_FALSE(FileExists(ini));
  EXPECT_TRUE(FileExists(JoinPath(Folder, "delete-ini.txt")));

  // The second workgroup repeats the first: the real pass reports it, and
  // the file stays.
  const std::string kept = WriteIni("kept.ini", kAdmin + "DeleteINI=TRUE\n" +
                                                    "[workgroup1]\nname=Design\ndescription=Designers\n"
                                                    "[workgroup2]\nname=design\ndescription=Again\n");
  // The repetition is inside the file, so the check pass lets it through and the real pass meets
  // it when the first workgroup exists. That one is kept: the count is 1 and the error is listed
  // below it.
  EXPECT_EQ(RunSetup(kept), "AutoSetup Report - <date>\n\nAutoSetup Completed\n\n1 workgroup(s) created\n\n"
                            "0 user(s) created\n\n0 folder(s) created\n\nThe following errors were encountered:\n\n"
                            "Error 51: Unable to add workgroup \"[workgroup2]\" - workgroup name \"design\" already "
                            "exists\n");
  EXPECT_TRUE(FileExists(kept));
}

TEST_F(AutoSetupTest, MissingUnnamedAndRelativeFilesAreReported) {
  const std::string absent = JoinPath(Folder, "absent.ini");
  // A missing file ends with its own message, without the heading used for errors found in a file.
  EXPECT_EQ(RunSetup(absent), "AutoSetup Report - <date>\n\nFile \"" + absent + "\" not found\n");

  // Names without a folder are taken from the current folder, and so is
  // the report of a run without any name.
  char previous[4096];
  // The current folder belongs to the whole process, so it is noted here to be put back.
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(Folder.c_str()), 0);
  // WriteIni puts the file into Folder, which is now the current folder, so the bare name finds
  // it.
  WriteIni("relative.ini", ReadFile(kAutoSetupFixtures + "only-admin.ini"));
  std::string relative = RunSetup("relative.ini", JoinPath(Folder, "relative.txt"));
  // With no name to derive the report's name from, "autosetup.txt" is used.
  std::string unnamed = RunSetup("", JoinPath(Folder, "autosetup.txt"));
  // The results are only kept until here and compared afterwards, so a wrong report cannot leave
  // later tests in another folder.
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_EQ(relative, Refused("AutoSetup contains no entries to process"));
  EXPECT_EQ(unnamed, "AutoSetup Report - <date>\n\nSpecify an AutoSetup INI file\n");
}

TEST_F(AutoSetupTest, AFileItCannotReadOrADatabaseInUseEndsTheCheck) {
  // The filler alone has kMaxBytes characters; the [admin] section in front of it takes the file
  // past the limit.
  const std::string large = WriteIni("large.ini", kAdmin + std::string(TIniFile::kMaxBytes, ';'));
  EXPECT_EQ(RunSetup(large), Refused("Unable to open file \"" + large + "\" (File too large)"));

  StartServer();  // holds the database's lock
  // The file itself is good, as other tests show, so the lock is the only reason for this refusal.
  EXPECT_EQ(RunSetup(Place("full.ini")),
            Refused("Cannot start server - another server is using project database " + DbFolder()));
  // Asked of the server that kept running: nothing from the file reached its database.
  EXPECT_EQ(UserId("alice"), -1);
}

TEST_F(AutoSetupTest, ConfigSectionSetsPortsAndMailServer) {
  const int first = loopback::FreePort();
  // Two calls may return the same port, and the test needs different ones to see that both are
  // kept.
  int second = loopback::FreePort();
  while (second == first) second = loopback::FreePort();
  // 99999 is above 65535 and is left out while its neighbours are kept: "first;99999;second" is
  // stored as "first;second". This differs from the refused "none", where no usable number
  // remains. The blanks around "=" must not become part of the values.
  const std::string ini = WriteIni(
      "config.ini", kAdmin + "[config]\nserverports = " + std::to_string(first) + ";99999;" + std::to_string(second) +
                        "\nsmtpmailserver = smtp.example.org\n[workgroup1]\nname=Research\ndescription=Staff\n");
  EXPECT_EQ(RunSetup(ini), "AutoSetup Report - <date>\n\nAutoSetup Completed\n\n1 workgroup(s) created\n\n"
                           "0 user(s) created\n\n0 folder(s) created");
  TServerConfig config;
  // Reads the file on disk without starting a server, so what is checked is what the set-up
  // stored.
  for (const TRow& row : ReadRows(DbFolder() + "Config.dat")) {
    // Rows with another id are passed over. If the wanted row were missing, config would keep its
    // defaults and the comparisons below would fail.
    if (row.at("BlobID").AsInteger() == crConfig) {
      ASSERT_TRUE(DecodeServerConfig(row.at("Blob").AsString(), config));
    }
  }
  std::string packed;
  // The expected packed form is built from the two valid ports by the same function that parses
  // port lists, so the test does not depend on how it is laid out.
  ASSERT_TRUE(ParsePortNumbers(std::to_string(first) + ";" + std::to_string(second), packed));
  EXPECT_EQ(config.PortList, packed);
  EXPECT_EQ(config.ServerPorts, std::to_string(first) + ";" + std::to_string(second));
  EXPECT_EQ(config.SmtpServer, "smtp.example.org");
}

// Only the name is worked out here; no set-up runs and the paths need not exist.
TEST(AutoSetupReport, IsNamedAfterTheIniFile) {
  struct Case {
    const char *Ini, *Report;
  };
  // An extension is replaced, and a name without one gets ".txt". The dot in "/data.d" belongs to
  // a folder and does not count as an extension. ".TXT" becomes ".txt", which is a different name
  // where case matters. An INI file already called setup.txt gets a second extension, since the
  // report would otherwise overwrite it.
  for (const Case& c : {Case{"/data/setup.ini", "/data/setup.txt"}, {"/data/setup", "/data/setup.txt"},
                        {"/data.d/setup", "/data.d/setup.txt"}, {"/data/setup.TXT", "/data/setup.txt"},
                        {"/data/setup.txt", "/data/setup.txt.txt"}}) {
    TAutoSetup setup;
    setup.SetFileName(c.Ini);
    EXPECT_EQ(setup.ReportFileName(), c.Report) << c.Ini;
  }
}

// Billing files, byte for byte against fixtures/billing/: the active-
// sessions line written by UserActiveTimeUpdate and replaced in place, other
// users' lines kept, and on switching projects the finished-sessions line
// appended and the active one removed. The reference's "/" and ":" become
// hyphens in the file names; a project without a reference has no files.
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "TasksStatsTestUtil.h"
#include "core/TimeUtils.h"
#include "TestFiles.h"

using namespace servertest;

namespace {

const std::string kBillingFixtures = std::string(CV_TESTS_SOURCE_DIR) + "/server/fixtures/billing/";

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.insert(e->d_name);
    ::closedir(d);
  }
  return names;
}

double At(int year, int month, int day, int hour, int minute, int second = 0) {
  TDateFields f;
  f.Year = year, f.Month = month, f.Day = day, f.Hour = hour, f.Minute = minute, f.Second = second;
  double t = 0;
  EXPECT_TRUE(TryEncodeDateTime(f, t));
  return t;
}

class BillingFiles : public TasksStatsTest {
 protected:
  void SetUp() override {
    TasksStatsTest::SetUp();
    Q = NewProject("Clutch");
    // The server's zone is one hour east of UTC.
    const double utc = At(2025, 3, 2, 9, 30);
    OnServer([&] {
      Server->Clock.UtcNow = [utc] { return utc; };
      Server->Clock.LocalNow = [utc] { return utc + 1.0 / 24; };
      TEnumProject* project = nullptr;
      ASSERT_TRUE(Server->GetProject(P, project));
      project->BillingRef = " ACME/Q3:retainer ";
      project->FolioRef = "F-17";
      ASSERT_TRUE(Server->SaveProject(*project, false));
      Server->ReleaseProject(project);
      TEnumUser* root = nullptr;
      ASSERT_TRUE(Server->GetUser(AdminId, root));
      root->BillingUnitCost = 12.5f;
      ASSERT_TRUE(Server->SaveUser(*root, false));
      Server->ReleaseUser(root);
    });
    SaveState(AdminId, P, TUserProjectBlob{});
    SaveState(AdminId, Q, TUserProjectBlob{});
    Folder = JoinPath(DbFolder(), "Billing") + "/";
  }
  void Report(double days) {
    OnServer([&] { Admin->UserActiveTimeUpdate(AdminId, P, days, 0); });
  }
  static double Hms(int h, int m, int s) { return (h * 3600 + m * 60 + s) / 86400.0; }

  int32_t Q = 0;
  std::string Folder;
};

TEST_F(BillingFiles, ActiveLineWhileWorkingAndFinishedLineOnSwitching) {
  OnServer([&] { Admin->OpenProject(P, 2); });
  ASSERT_NE(Admin->UserSession, nullptr);
  Report(Hms(1, 2, 3));
  const std::string active = Folder + "ACME-Q3-retainer.dat", finished = Folder + "ACME-Q3-retainer.log";
  EXPECT_EQ(ReadFile(active), ReadFile(kBillingFixtures + "active.dat"));

  // Another user's line stays where it is; this user's line is replaced.
  {
    std::ofstream out(active, std::ios::binary | std::ios::app);
    out << "pete\tpete Full\t$3.00 per 15 minute(s)\tGearbox\t01Mar2025 08:00:00\t0:10:00\tF-17\r\n";
  }
  Report(Hms(2, 0, 0));
  EXPECT_EQ(ReadFile(active), ReadFile(kBillingFixtures + "active_updated.dat"));
  EXPECT_EQ(FilesIn(Folder), (std::set<std::string>{"ACME-Q3-retainer.dat"}));

  OnServer([&] { Admin->OpenProject(Q, 2); });  // Q has no reference: no files of its own
  EXPECT_EQ(ReadFile(finished), ReadFile(kBillingFixtures + "finished.log"));
  EXPECT_EQ(ReadFile(active), ReadFile(kBillingFixtures + "active_closed.dat"));
  EXPECT_EQ(FilesIn(Folder), (std::set<std::string>{"ACME-Q3-retainer.dat", "ACME-Q3-retainer.log"}));
  EXPECT_EQ(LoadState(AdminId, P).Timer2, 0);  // the visit's time was reset after billing

  // A session without a line leaves the active file as it is.
  OnServer([&] {
    TUserSession visit;
    visit.UserId = static_cast<uint16_t>(OlgaId);
    visit.ProjectId = static_cast<uint16_t>(P);
    EXPECT_TRUE(Server->UpdateBillingSession(visit, false));
  });
  EXPECT_EQ(ReadFile(active), ReadFile(kBillingFixtures + "active_closed.dat"));
}

// A finished-sessions log edited by hand may end without a line break: the
// next session still goes on a line of its own.
TEST_F(BillingFiles, ALogEndingWithoutALineBreakGetsTheNextSessionOnALineOfItsOwn) {
  const std::string finished = Folder + "ACME-Q3-retainer.log";
  for (const std::string ending : {"", "\r\n", "\n"}) {
    SCOPED_TRACE(ending.size());
    ASSERT_TRUE(ForceDirectories(Folder));
    {
      std::ofstream out(finished, std::ios::binary | std::ios::trunc);
      out << "!Checked by accounts 2025-03-01" << ending;
    }
    OnServer([&] { Admin->OpenProject(P, 2); });
    Report(Hms(0, 5, 0));
    OnServer([&] { Admin->OpenProject(Q, 2); });
    const std::string text = ReadFile(finished);
    const std::string lineBreak = ending.empty() ? "\r\n" : ending;
    EXPECT_EQ(text.rfind("!Checked by accounts 2025-03-01" + lineBreak + "root\t", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  }
}

TEST_F(BillingFiles, AFileThatCannotBeReplacedIsReportedAndLeavesNothingBehind) {
  OnServer([&] { Admin->OpenProject(P, 2); });
  ASSERT_TRUE(ForceDirectories(Folder + "ACME-Q3-retainer.log"));  // a folder where the log should be
  Report(Hms(0, 1, 0));
  const std::string active = ReadFile(Folder + "ACME-Q3-retainer.dat");
  OnServer([&] {
    EXPECT_FALSE(Server->AppendBillingLog(*Admin->UserSession));
    EXPECT_EQ(LastErr().Code, srverr::kBillingFileFailed);
  });
  ASSERT_TRUE(ForceDirectories(Folder + "x"));
  ::rmdir((Folder + "ACME-Q3-retainer.log").c_str());
  ::rename((Folder + "ACME-Q3-retainer.dat").c_str(), (Folder + "x/keep.dat").c_str());
  ASSERT_TRUE(ForceDirectories(Folder + "ACME-Q3-retainer.dat"));  // and where the active file should be
  OnServer([&] { EXPECT_FALSE(Server->UpdateBillingSession(*Admin->UserSession, true)); });
  EXPECT_EQ(FilesIn(Folder), (std::set<std::string>{"ACME-Q3-retainer.dat", "x"}));
  EXPECT_EQ(ReadFile(Folder + "x/keep.dat"), active);
}

TEST_F(BillingFiles, FileNamesAndTheirAbsence) {
  OnServer([&] {
    EXPECT_EQ(Server->BillingFilePath(P, 1), Folder + "ACME-Q3-retainer.dat");
    EXPECT_EQ(Server->BillingFilePath(P, 2), Folder + "ACME-Q3-retainer.log");
    EXPECT_EQ(Server->BillingFilePath(P, 3), "");
    EXPECT_EQ(Server->BillingFilePath(Q, 1), "");
    EXPECT_EQ(Server->BillingFilePath(999999, 1), "");
    TEnumProject* project = nullptr;
    ASSERT_TRUE(Server->GetProject(Q, project));
    project->BillingRef = "a\"b*c<d>e?f\\g|h\x01i/../j";
    ASSERT_TRUE(Server->SaveProject(*project, false));
    Server->ReleaseProject(project);
    EXPECT_EQ(Server->BillingFilePath(Q, 1), Folder + "a-b-c-d-e-f-g-h-i-..-j.dat");
  });
}

}  // namespace

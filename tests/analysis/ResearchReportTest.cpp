// The research-statistics reports built from the server's answers as they
// arrive on the hub, compared with golden documents, and the rules of their
// rows, periods and request ids.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "StatsFixture.h"
#include "rpc/RemoteOperations.h"

using namespace statsfixture;

namespace {

// Returns the stored document to compare with. When CV_WRITE_GOLDEN is set it first stores what
// the test just made; the temporary stream closes at the end of that statement, so the read below
// sees the whole new text. A file that cannot be opened reads as an empty string, which fails
// against a real report.
std::string Golden(const std::string& name, const std::string& made) {
  const std::string path = std::string(CV_TESTS_SOURCE_DIR) + "/analysis/fixtures/" + name;
  if (std::getenv("CV_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << made;
  std::ifstream file(path, std::ios::binary);
  std::stringstream golden;
  golden << file.rdbuf();
  return golden.str();
}

std::vector<uint16_t> Functions(const TPacketCapturingClient& client) {
  std::vector<uint16_t> out;
  for (const auto& p : client.Sent) out.push_back(p->Function());
  return out;
}

// The project report of the fixture world after the whole answer arrived.
struct ProjectReportTest : ::testing::Test {
  // Order matters: Stats is built on World's client and Report on Stats and World's directory, so
  // they are declared in this order and destroyed in reverse.
  TStatsWorld World;
  TProjectStats2 Stats{World.Client, [this] { return &World.Hub; }};
  TResearchReport Report{Stats, World.Dir, TResearchReport::Cells, TResearchReport::ProjectReport};
  int Completions = 0;

  void SetUp() override {
    // Ann is the logged-on user and works in the reported project, which makes the report take her
    // times from LiveTimes below instead of those AnswerAll streams for her.
    Stats.LoggedOnUser = [] { return kAnn; };
    Stats.CurrentProject = [] { return kProject; };
    // Ann's running clock: 1:02:05 active, 1:06:40 open.
    Stats.LiveTimes = [](double& active, double& open) {
      active = 3725 / 86400.0;
      open = 4000 / 86400.0;
    };
    Stats.OnComplete = [this] { ++Completions; };
    Stats.SetProject(kProject);
  }

  // The project record goes first because its contributor list is what makes Stats ask for the two
  // streams that follow. All parts answer under one request id, so passing an older id plays a
  // stale answer.
  void AnswerAll(uint32_t request) {
    World.Send(kStatsRecord, chProjectStats, request, Text(ProjectRecord({kCy, kBob, kAnn})));
    World.Stream(chProjectUserStats, request,
                 {Text(UserInProject(kAnn, 10, 600, 4, 3, kDay - 0.5, 2)),
                  Text(UserInProject(kBob, 200, 1800, 27, 1, kDay - 3, 5)),
                  Text(UserInProject(kCy, 6, 360, 1, 0, 0, 1))});
    World.Stream(chUserProjectStats, request,
                 {Text(Times(kAnn, 0.5, 0.1, 0.2)), Text(Times(kBob, 1500 / 86400.0, 61 / 86400.0, 0.01)),
                  Text(Times(kCy, 0.25, 0, 0))});
  }
};

TEST_F(ProjectReportTest, WholeAnswerGivesTheGoldenReport) {
  Stats.RequestProjectStats();
  const uint32_t request = Stats.RequestId;
  ASSERT_EQ(Functions(World.Client), std::vector<uint16_t>{opProjectStatsGet});
  // All three parts are awaited from the start, though only the project request has gone out, so
  // the report cannot count as complete between the project record and the contributors' streams.
  EXPECT_EQ(Stats.Pending, psProject | psProjectUsers | psUserProjectTimes);
  AnswerAll(request);
  // The project record asks for the contributors' statistics and times.
  EXPECT_EQ(Functions(World.Client),
            (std::vector<uint16_t>{opProjectStatsGet, opProjectUserStatsGet, opUserProjectStatsGet}));
  EXPECT_EQ(Stats.Pending, 0);
  EXPECT_GE(Completions, 1);

  const std::string rtf = Report.BuildReport();
  EXPECT_EQ(rtf, Golden("project-report.rtf", rtf));
  // User blocks follow the text order of the ids: 10 before 3 before 9... as text "10" < "3" < "9".
  const auto cy = rtf.find("Cy Field (cy@example.net)"), ann = rtf.find("Ann Smith (ann@example.org)"),
             bob = rtf.find("Bob Jones (bob@example.org)");
  ASSERT_NE(cy, std::string::npos);
  EXPECT_LT(cy, ann);
  EXPECT_LT(ann, bob);
  // Halves go to the even number: 12.5 down to 12, but Bob's 27 of 200, which is 13.5 %, up to 14.
  // Rounding every half up would print 13 in the first case.
  EXPECT_NE(rtf.find("2 (12%)"), std::string::npos) << "12.5 % shows as 12";
  EXPECT_NE(rtf.find("27 (14%)"), std::string::npos) << "13.5 % shows as 14";
  EXPECT_NE(rtf.find("[external user]"), std::string::npos);
  EXPECT_NE(rtf.find("[de-activated user]"), std::string::npos);
  EXPECT_NE(rtf.find("[currently accessing project]"), std::string::npos);
  EXPECT_NE(rtf.find("from template project 'Market Survey'"), std::string::npos);
}

// Ann's 3725 s from the live clock and Bob's 1561 s add up to 5286 s, which is 1:28:06. The
// charges are 5 x 20, 2 x 30 and 24 x 40, that is 100 + 60 + 960 = 1120, so Cy's hours are missing
// from the time total but not from the money.
TEST_F(ProjectReportTest, ExternalUserTimesAreHiddenAndLeftOutOfTheProjectButCharged) {
  Stats.RequestProjectStats();
  AnswerAll(Stats.RequestId);
  const std::string rtf = Report.BuildReport();
  // Cy's block: research, active and open time and the charge read "(n/a)".
  const std::string cyBlock = rtf.substr(rtf.find("Cy Field"), rtf.find("Ann Smith (") - rtf.find("Cy Field"));
  size_t naCount = 0;
  for (size_t at = cyBlock.find("(n/a)"); at != std::string::npos; at = cyBlock.find("(n/a)", at + 1)) ++naCount;
  EXPECT_EQ(naCount, 4u);
  // Project active time: Ann live 1:02:05 + Bob 1500 + 61 s = 1:28:06; Cy's 6 hours are not in it.
  EXPECT_NE(rtf.find("1:28:06"), std::string::npos);
  // Project charge: Ann 5 units x 20 + Bob 2 units x 30 + Cy 24 units x 40 (unit 0 counts as 15 minutes;
  // Bob's 1561 s make 2 units, 61 s alone would make one).
  EXPECT_NE(rtf.find("$1120.00"), std::string::npos);
}

// An empty contributor list leaves nothing more to ask for, so the project record itself has to
// clear every pending bit and report completion, exactly once.
TEST_F(ProjectReportTest, NoContributorsCompletesAfterTheProjectRecordAlone) {
  Stats.RequestProjectStats();
  World.Send(kStatsRecord, chProjectStats, Stats.RequestId, Text(ProjectRecord({})));
  EXPECT_EQ(Stats.Pending, 0);
  EXPECT_EQ(Completions, 1);
  EXPECT_EQ(Functions(World.Client), std::vector<uint16_t>{opProjectStatsGet});
  const std::string rtf = Report.BuildReport();
  // Both searches must hit the same place: the first "User" in the text is the one opening this
  // heading, so no user block comes before it.
  EXPECT_EQ(rtf.find("User"), rtf.find("User last access history"));
}

TEST_F(ProjectReportTest, RepliesOfAnotherRequestAndForeignErrorsAreIgnored) {
  Stats.RequestProjectStats();
  const uint32_t old = Stats.RequestId;
  Stats.RequestProjectStats();
  AnswerAll(old);
  EXPECT_TRUE(Stats.ProjectUserStatsList.empty());
  EXPECT_EQ(Stats.Pending, psProject | psProjectUsers | psUserProjectTimes);
  EXPECT_EQ(Completions, 0);

  int errors = 0;
  Stats.OnError = [&](const TDoErrorRec&) { ++errors; };
  // This failure carries the current id, but no stream has been begun under that id, so it is
  // neither reported nor taken as the end of a part. In the user report below, a failure between
  // begin and end does reach OnError.
  World.Send(kStatsFailed, chProjectUserStats, Stats.RequestId, ErrorRecToStr({7, 0, "no"}));
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(Stats.Pending, psProject | psProjectUsers | psUserProjectTimes);

  // After the request is forgotten (log-off) its answer changes nothing.
  Stats.Forget();
  AnswerAll(old + 1);
  EXPECT_TRUE(Stats.ProjectUserStatsList.empty());
  EXPECT_EQ(Completions, 0);
}

TEST_F(ProjectReportTest, ProjectUserStatsOfAnotherProjectAreNotKept) {
  Stats.RequestProjectStats();
  // Request id and channel are right here; only the project id inside the record is foreign, so
  // matching the request alone is not enough to keep a record.
  TUserProjectStats other = UserInProject(kAnn, 1, 1, 0, 0, 0, 1);
  other.ProjectId = kProject + 1;
  World.Stream(chProjectUserStats, Stats.RequestId, {Text(other)});
  EXPECT_TRUE(Stats.ProjectUserStatsList.empty());
}

// The user report: one user over all projects in a range.
TEST(UserReport, WholeAnswerGivesTheGoldenReport) {
  TStatsWorld world;
  TProjectStats2 stats(world.Client, [&] { return &world.Hub; });
  TResearchReport report(stats, world.Dir, TResearchReport::OneRowPerLine, TResearchReport::UserReport);
  stats.SetProject(0);
  report.UserId = kAnn;
  // The start at noon and the end at 06:00 widen to whole days, from 4 December 00:00 to the last
  // second of 14 December, which gives the range printed in the report.
  report.SetPeriod(kDay - 10 + 0.5, kDay + 0.25);
  int errors = 0;
  stats.OnError = [&](const TDoErrorRec& e) { errors += e.Code == 77; };
  stats.RequestUserStats(kAnn, 1.0 / 24);
  EXPECT_EQ(Functions(world.Client),
            (std::vector<uint16_t>{opUserStatsGet, opSessionStatsGet, opUserPersonalTimeGet}));
  const uint32_t request = stats.RequestId;

  TUserStats user = UserInProject(kAnn, 40, 3000, 10, 6, kDay - 1.25, 7);
  user.ActiveSeconds = 61;
  TFocusQuotient focus;
  focus.UserId = kAnn;
  // The int32 field holds the bit pattern of a float; assigning 0.625 directly would store 0.
  focus.Quotient = std::bit_cast<int32_t>(0.625f);
  TUserPersonalTime personal;
  personal.UserId = kAnn;
  personal.OwnTime = 61 / 86400.0;
  personal.ProjectTime = 1000 / 86400.0;
  world.Stream(chUserStats, request, {Text(user)});
  world.Stream(chSessionStats, request, {Text(focus)});
  // Sent piece by piece so that a failure can fall between the record and the end. The error is
  // reported once, yet the record is still used and the part still completes.
  world.Send(kStatsBegin, chPersonalTime, request);
  world.Send(kStatsRecord, chPersonalTime, request, Text(personal));
  world.Send(kStatsFailed, chPersonalTime, request, ErrorRecToStr({77, 0, "user 99 is unknown"}));
  world.Send(kStatsEnd, chPersonalTime, request);
  EXPECT_EQ(stats.Pending, 0);
  EXPECT_EQ(errors, 1);

  const std::string rtf = report.BuildReport();
  EXPECT_EQ(rtf, Golden("user-report.rtf", rtf));
  EXPECT_NE(rtf.find("(range: 04Dec2026 to 14Dec2026)"), std::string::npos);
  EXPECT_NE(rtf.find("Research, ??"), std::string::npos) << "an unknown workgroup reads ??";
  EXPECT_NE(rtf.find("0.250 (25%)"), std::string::npos) << "research ratio 1000 / (1000 + 3000)";
  EXPECT_NE(rtf.find("0.500 (50%)"), std::string::npos) << "active ratio 61 / (61 + 61)";
}

TEST(UserReport, WithoutStatisticsShowsTheLegendAlone) {
  TStatsWorld world;
  TProjectStats2 stats(world.Client, [&] { return &world.Hub; });
  TResearchReport report(stats, world.Dir, TResearchReport::OneRowPerLine, TResearchReport::UserReport);
  report.UserId = 12345;
  const std::string rtf = report.BuildReport();
  EXPECT_EQ(rtf.find("User Statistics"), std::string::npos);
  EXPECT_NE(rtf.find("Legend - includes data for ALL projects user has accessed"), std::string::npos);
}

// A start is rounded down to midnight and an end up to the next midnight less one second, so kDay
// + 3.25 becomes kDay + 4 - 1 s. A zero on either side stays zero instead of turning into the
// second before day 0.
TEST(ResearchReportRules, PeriodIsWholeDays) {
  TStatsWorld world;
  TProjectStats2 stats(world.Client, [&] { return &world.Hub; });
  TResearchReport report(stats, world.Dir, TResearchReport::OneRowPerLine, TResearchReport::UserReport);
  const struct {
    double Start, End, WantStart, WantEnd;
  } cases[] = {
      {kDay + 0.5, kDay + 3.25, kDay, kDay + 4 - 1 / 86400.0},
      {0, kDay, 0, kDay - 1 / 86400.0},  // an end at midnight is the day before's last second
      {kDay, 0, kDay, 0},
  };
  for (const auto& c : cases) {
    report.SetPeriod(c.Start, c.End);
    EXPECT_DOUBLE_EQ(stats.PeriodStart, c.WantStart) << c.Start;
    EXPECT_DOUBLE_EQ(stats.PeriodEnd, c.WantEnd) << c.End;
  }
}

TEST(ResearchReportRules, CellsAndRowsPadToTheirColumns) {
  TStatsWorld world;
  TProjectStats2 stats(world.Client, [&] { return &world.Hub; });
  TResearchReport cells(stats, world.Dir, TResearchReport::Cells, TResearchReport::ProjectReport);
  TResearchReport rows(stats, world.Dir, TResearchReport::OneRowPerLine, TResearchReport::UserReport);
  // For a text of blanks only, find_last_not_of gives npos and the unsigned subtraction wraps
  // round to the full length.
  auto trailingSpaces = [](const std::string& s) {
    const size_t last = s.find_last_not_of(' ');
    return s.size() - 1 - last;
  };
  const struct {
    std::string Label, Value;
    size_t Spaces;
  } cellCases[] = {
      {"Pages visited", "16", 33 - (13 + 3 + 2)},  // label, ": ", value: 32 wide
      {"", "never logged on", 33 - 16},
      {"A label long enough to fill", "and a long value", 0},  // wider than the cell: no padding
  };
  for (const auto& c : cellCases)
    EXPECT_EQ(trailingSpaces(cells.FormatRow(c.Label, c.Value, 0, false, true)), c.Spaces) << c.Label;
  // One row per line: the label column is 22 wide, a longer label is not padded.
  const std::string shortRow = rows.FormatRow("Pages visited", "16", 0, false, true);
  // The 13 letters of the label leave 22 - 13 = 9 blanks in front of the colon.
  EXPECT_NE(shortRow.find(std::string(9, ' ') + ": "), std::string::npos);
  const std::string longRow = rows.FormatRow("Research time (work): and more", "1", 0, false, true);
  EXPECT_NE(longRow.find("and more: "), std::string::npos) << longRow;
  EXPECT_EQ(rows.HMS(3725), "1:02:05");
  // Changed after rows was built, yet the next HMS uses it, so the separator must not be copied at
  // construction. The 108059 s also show that hours run on past 24.
  world.Dir.TimeSeparator = ".";
  EXPECT_EQ(rows.HMS(36000 * 3 + 59), "30.00.59");
}

}  // namespace

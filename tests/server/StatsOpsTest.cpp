// The statistics queries (their brackets exactly, user statistics by period
// and as totals, the focus quotient, personal time, a user's state in a
// project), the recalculation of a project's statistics and the active
// time a client reports.
#include <bit>
#include <cmath>
#include <limits>

#include "TasksStatsTestUtil.h"
#include "core/Streams.h"
#include "core/records/ProjectStats.h"
#include "core/records/UserStats.h"
#include "server/PackedIds.h"

using namespace servertest;

namespace {

// The tests write sessions, project states and totals straight into the server's store, call a
// query on a logged-on session, and read the answer from that session's message log. Answer checks
// the begin and end messages around the records, returns the record texts and clears the log, and
// Read turns one text back into its record. Times are in days, with fractions for parts of a day,
// while sessions and statistics count seconds; many expected values rest on 86400 seconds to a
// day.
constexpr double kDay = 46000;  // the tests' "today" (UTC)

class StatsOps : public TasksStatsTest {
 protected:
  // A finished (or, with open, a running) session of the user, stored.
  void AddSession(int32_t userId, int32_t sessionNo, int32_t projectId, double start, double end, int32_t entries,
                  int32_t seconds, bool open = false) {
    OnServer([&] {
      TUserSession* s = Server->GetUserSession(userId, sessionNo);
      ASSERT_NE(s, nullptr);
      // The session keeps its project id in 16 bits, so the test projects need ids that fit.
      s->ProjectId = static_cast<uint16_t>(projectId);
      s->StartTime = start;
      s->EndTime = end;
      s->LastChange = end;
      s->EntryCount = entries;
      s->EntrySeconds = seconds;
      // Bit 0x01 marks a session that is still running.
      s->SessionFlags = open ? 0x01 : 0x00;
      ASSERT_TRUE(Server->SaveUserSession(*s));
      Server->ReleaseUserSession(s);
    });
  }
  // The records between the brackets of a query, after checking the brackets.
  std::vector<std::string> Answer(TMessageLog& log, int32_t channel, uint32_t requestId, const char* begin,
                                  const char* end) {
    const auto all = log.All();
    EXPECT_GE(all.size(), 2u);
    // The EXPECT above doesn't stop the function, and front() on an empty log would be undefined.
    if (all.size() < 2) return {};
    EXPECT_EQ(all.front().Code, 0x0400 | channel);
    EXPECT_EQ(all.front().Text, begin);
    EXPECT_EQ(all.back().Code, 0x0500 | channel);
    EXPECT_EQ(all.back().Text, end);
    std::vector<std::string> out;
    for (const TMessage& m : all) {
      EXPECT_EQ(m.Value, static_cast<int32_t>(requestId));
      // Records carry the bare channel as their code. Other messages between the brackets, such as
      // errors, must have the request id too but are not returned.
      if (m.Code == channel) out.push_back(m.Text);
    }
    // Leaves the log ready for the next query; a test that needs the other messages has to copy
    // them before calling Answer.
    log.Clear();
    return out;
  }
  template <class R>
  static R Read(const std::string& text) {
    R rec;
    EXPECT_TRUE(LoadRecordText(text, rec));
    return rec;
  }
};

// The bracket texts are compared letter for letter and differ between channels in spelling and
// case, so they can't be replaced by one shared constant. An empty id list must give the two
// brackets and no record.
TEST_F(StatsOps, BracketsAreSentExactlyAsClientsExpect) {
  struct TCase {
    std::function<void()> Call;
    int32_t Channel;
    const char *Begin, *End;
  } cases[] = {
      {[&] { Olga->UserProjectStatsGet("", P, 7); }, 0x1B, "BeignUpdate", "EndUpdate"},
      {[&] { Olga->UserStatsGet(7, "", 0, 0, 0); }, 0x1C, "BeginUpdate", "EndUpdate"},
      {[&] { Olga->ProjectStatsGet(7, ""); }, 0x1D, "BeginUpdate", "EndUpdate"},
      {[&] { Olga->ProjectUserStatsGet(7, "", PackIds({P})); }, 0x1E, "BeginUpdate", "EndUpdate"},
      {[&] { Olga->SessionStatsGet(7, "", 0, 0, 0); }, 0x1F, "beginUpdate", "endUpdate"},
      {[&] { Olga->UserPersonalTimeGet("", 7); }, 0x20, "BeginUpdate", "EndUpdate"},
  };
  for (const TCase& c : cases) {
    OlgaLog->Clear();
    OnServer(c.Call);
    EXPECT_EQ(OlgaLog->All().size(), 2u) << c.Channel;
    EXPECT_TRUE(Answer(*OlgaLog, c.Channel, 7, c.Begin, c.End).empty()) << c.Channel;
  }
  // A text that isn't a packed id list is refused with an error.
  OnServer([&] { Olga->ProjectStatsGet(7, "abc"); });
  EXPECT_EQ(Errors(*OlgaLog), std::vector<int32_t>{srverr::kRequestRecordInvalid});
}

TEST_F(StatsOps, UserStatsByPeriodAndAsTotals) {
  // Periods are in the client's local time: offset one hour east of UTC.
  const double hour = 1.0 / 24;
  AddSession(OlgaId, 1, P, kDay - 2, kDay - 2 + hour, 10, 100);          // before the period
  AddSession(OlgaId, 2, P, kDay - 0.5, kDay + 0.25, 20, 200);           // began before, ended inside
  AddSession(OlgaId, 3, P, kDay + 0.5, kDay + 0.5 + hour, 40, 400);     // inside
  AddSession(OlgaId, 4, P, kDay + 3, kDay + 3 + hour, 80, 800);         // after
  OnServer([&] {
    TUserStats* totals = nullptr;
    Server->GetUserStats(OlgaId, totals);
    // The sessions add up to 10 + 20 + 40 + 80 = 150 entries, so 777 can only come from the stored
    // totals.
    totals->EntryCount = 777;
    Server->SaveUserStats(*totals);
    Server->ReleaseUserStats(totals);
  });
  // The sessions lie far enough from both ends of the period that the one-hour offset doesn't
  // change which of them count.
  OnServer([&] { Olga->UserStatsGet(9, PackIds({OlgaId}), kDay, kDay + 1, hour); });
  auto inPeriod = Answer(*OlgaLog, 0x1C, 9, "BeginUpdate", "EndUpdate");
  ASSERT_EQ(inPeriod.size(), 1u);
  TUserStats period = Read<TUserStats>(inPeriod[0]);
  EXPECT_EQ(period.OwnerId, OlgaId);
  // Sessions 2 and 3 count, each in full: 20 + 40 = 60 entries and 200 + 400 = 600 seconds. A
  // session that began before the period is not cut at its start.
  EXPECT_EQ(period.EntryCount, 60);
  EXPECT_EQ(period.EntrySeconds, 600);

  // With 0 for both start and end the answer comes from the stored totals and not from the
  // sessions.
  OnServer([&] { Olga->UserStatsGet(9, PackIds({OlgaId}), 0, 0, hour); });
  auto totals = Answer(*OlgaLog, 0x1C, 9, "BeginUpdate", "EndUpdate");
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(Read<TUserStats>(totals[0]).EntryCount, 777);
}

// The quotient is E * D * (S - P) / n^4, where P are the seconds spent in personal projects. With
// three sessions the divisor is 81, so Olga's value is 1.08e10 / 81, about 133333333.
TEST_F(StatsOps, FocusQuotientInDoublePrecisionAndZeroWithoutSessions) {
  const int32_t personal = NewProject("Diary", 15, 1, pfPersonal);
  // E = 60000 entries, D = 2 projects, S - P = 120000 - 30000 seconds, n = 3:
  // the product, 1.08e10, does not fit 32 bits.
  AddSession(OlgaId, 1, P, kDay, kDay + 0.1, 50000, 90000);
  AddSession(OlgaId, 2, personal, kDay, kDay + 0.1, 10000, 30000);
  AddSession(OlgaId, 3, P, kDay, kDay + 0.1, 7, 7, true);  // running: counted in n only
  OnServer([&] { Olga->SessionStatsGet(5, PackIds({OlgaId, PeteId}), 0, 0, 0); });
  auto records = Answer(*OlgaLog, 0x1F, 5, "beginUpdate", "endUpdate");
  ASSERT_EQ(records.size(), 2u);
  const TFocusQuotient olga = Read<TFocusQuotient>(records[0]);
  EXPECT_EQ(olga.UserId, OlgaId);
  // The record holds the bit pattern of a 32-bit float in an integer field, so it has to be
  // reinterpreted and not converted.
  EXPECT_EQ(std::bit_cast<float>(olga.Quotient), static_cast<float>(60000.0 * 2 * 90000 / 81));
  const TFocusQuotient pete = Read<TFocusQuotient>(records[1]);
  EXPECT_EQ(pete.UserId, PeteId);
  // Pete has no sessions, so n is 0; he still gets a record, with 0 in place of a division by
  // zero.
  EXPECT_EQ(std::bit_cast<float>(pete.Quotient), 0.0f);
}

TEST_F(StatsOps, PersonalTimeCountsOnlyProjectsWithAStateOfTheirOwn) {
  int32_t folder = 0;
  OnServer([&] {
    TEnumUser* user = nullptr;
    ASSERT_TRUE(Server->GetUser(OlgaId, user));
    folder = user->PersonalFolderId;
    Server->ReleaseUser(user);
  });
  int32_t a = 0, b = 0, nested = 0;
  OnServer([&] {
    a = Server->CreateFolder(folder, OlgaId, pfPersonal, "A", fkProject);
    b = Server->CreateFolder(folder, OlgaId, pfPersonal, "B", fkProject);
    const int32_t sub = Server->CreateFolder(folder, OlgaId, pfPersonal, "Sub", fkFolder);
    // Lies one level deeper, so the sum is right only if subfolders are searched as well.
    nested = Server->CreateFolder(sub, OlgaId, pfPersonal, "Nested", fkProject);
    ASSERT_TRUE(a && b && sub && nested);
    TProjectStats* stats = nullptr;
    Server->GetProjectStats(b, stats);
    TStatsEntry entry;
    entry.UserId = OlgaId;
    // 43200 / 86400 = 0.5, the ProjectTime expected below; B gets statistics but no state of the
    // user.
    entry.Seconds = 43200;  // half a day
    stats->AddUrl(entry, nullptr);
    Server->SaveProjectStats(*stats);
    Server->ReleaseProjectStats(stats);
  });
  TUserProjectBlob state;
  state.Timer1 = 1.0;
  state.Timer2 = 0.5;
  SaveState(OlgaId, a, state);
  state.Timer1 = 0.25;
  state.Timer2 = -0.1;  // a current time not above 0 adds nothing
  SaveState(OlgaId, nested, state);
  // The second id belongs to no user, which brings the error checked at the end.
  OnServer([&] { Olga->UserPersonalTimeGet(PackIds({OlgaId, 999999}), 3); });
  // Copied first, because Answer clears the log and doesn't return the error message.
  const auto all = OlgaLog->All();
  auto records = Answer(*OlgaLog, 0x20, 3, "BeginUpdate", "EndUpdate");
  ASSERT_EQ(records.size(), 1u);
  const TUserPersonalTime time = Read<TUserPersonalTime>(records[0]);
  EXPECT_EQ(time.UserId, OlgaId);
  // A gives 1.0 + 0.5 and Nested 0.25, its negative time being left out: 1.75 in all.
  EXPECT_DOUBLE_EQ(time.OwnTime, 1.75);  // B, without a state, adds nothing
  EXPECT_DOUBLE_EQ(time.ProjectTime, 0.5);
  // Begin, Olga's record, the error and end: an unknown user is reported in his place in the list
  // and doesn't break off the query.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2].Code, 0x0B20);
  EXPECT_EQ(all[2].Value, 3);
  TDoErrorRec rec;
  ASSERT_TRUE(StrToErrorRec(all[2].Text, rec));
  EXPECT_EQ(rec.Code, 2215);
  EXPECT_EQ(rec.Text, "Error locating user");
}

TEST_F(StatsOps, UserProjectSummaryFromTheStoredState) {
  TUserProjectBlob state;
  state.Timer1 = 1.5;
  state.Timer2 = 0.25;
  state.Timer3 = 0.125;
  SaveState(OlgaId, P, state);
  OnServer([&] { Olga->UserProjectStatsGet(PackIds({OlgaId, PeteId}), P, 4); });
  auto records = Answer(*OlgaLog, 0x1B, 4, "BeignUpdate", "EndUpdate");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Read<TUserProjectStatsBlob>(records[0]),
            (TUserProjectStatsBlob{1.5, 0.25, static_cast<uint32_t>(OlgaId), static_cast<uint32_t>(P), 0.125}));
  // Pete has no stored state for the project but still gets a record, with his ids and zero times.
  EXPECT_EQ(Read<TUserProjectStatsBlob>(records[1]),
            (TUserProjectStatsBlob{0, 0, static_cast<uint32_t>(PeteId), static_cast<uint32_t>(P), 0}));
}

// Negative and NaN times are set to 0, while a valid time and the unrelated Time6 keep their
// values. Pete, without the right to modify, is refused.
TEST_F(StatsOps, RecalcNeedsModifyAndRepairsTheCallersTimes) {
  TUserProjectBlob state;
  state.Timer1 = -2;
  state.Timer2 = 0.5;
  state.Timer3 = std::numeric_limits<double>::quiet_NaN();
  state.Time6 = 45000;
  SaveState(OlgaId, P, state);
  OnServer([&] { Pete->ProjectRecalcStats(P); });
  EXPECT_EQ(Errors(*PeteLog), std::vector<int32_t>{srverr::kRecalcStatsRefused});
  OnServer([&] { Olga->ProjectRecalcStats(P); });
  const auto heard = OlgaLog->All();
  // The caller hears a single message, whose value is the project id.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].Code, 0x061D);
  EXPECT_EQ(heard[0].Value, P);
  const TUserProjectBlob now = LoadState(OlgaId, P);
  EXPECT_EQ(now.Timer1, 0);
  EXPECT_EQ(now.Timer2, 0.5);
  EXPECT_EQ(now.Timer3, 0);
  EXPECT_EQ(now.Time6, 45000);
}

TEST_F(StatsOps, ActiveTimeIsTheCallersOwnInHisOpenProject) {
  SaveState(OlgaId, P, TUserProjectBlob{});
  // Without an open visit the report is dropped, so the stored time stays at 0.
  OnServer([&] { Olga->UserActiveTimeUpdate(OlgaId, P, 0.5, 0.1); });  // no visit: nothing
  EXPECT_EQ(LoadState(OlgaId, P).Timer2, 0);
  StartVisit(Olga, P);
  OnServer([&] { Olga->UserActiveTimeUpdate(OlgaId, P, 0.5, 0.1); });
  OnServer([&] { Olga->UserActiveTimeUpdate(OlgaId, P, 0.75, 0); });
  const TUserProjectBlob state = LoadState(OlgaId, P);
  // Each report carries the whole current time and replaces the last one; adding them up would
  // give 1.25.
  EXPECT_EQ(state.Timer2, 0.75);
  EXPECT_EQ(state.Timer3, 0.1);  // a pause time of 0 keeps the one stored
  // 0.75 * 86400 = 64800. The 43200 seconds of the first report are taken off before the new ones
  // are added, otherwise the sum would be 108000.
  OnServer([&] { EXPECT_EQ(Olga->UserSession->ActiveSeconds, 64800); });  // taken out, then added back

  // Pete reports time under Olga's id, which is refused whatever the values are.
  OnServer([&] { Pete->UserActiveTimeUpdate(OlgaId, P, 2, 2); });
  EXPECT_EQ(Errors(*PeteLog), std::vector<int32_t>{srverr::kActiveTimeOwnOnly});
  // An infinite time is not stored, and the last good value stays.
  OnServer([&] { Olga->UserActiveTimeUpdate(OlgaId, P, std::numeric_limits<double>::infinity(), 0); });
  EXPECT_EQ(LoadState(OlgaId, P).Timer2, 0.75);
}

}  // namespace
